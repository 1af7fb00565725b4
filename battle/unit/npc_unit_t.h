// Non-player battle units (enemies and valets) as the battle logic sees them: the decision maker's record.
#pragma once

#include "battle/unit/unit_t.h"

#include <memory>

namespace quillon::battle::unit {

class npc_unit_t : public unit_t {
  public:
    using unit_t::unit_t;

    // The decision maker's record, made on first use.
    logic::ai_t& get_ai();
    // A shared pointer from the weak self reference, as a non-player unit.
    std::shared_ptr<npc_unit_t> shared_npc() { return std::static_pointer_cast<npc_unit_t>(shared_object()); }

    std::shared_ptr<logic::ai_t> ai_slot;
};

} // namespace quillon::battle::unit
