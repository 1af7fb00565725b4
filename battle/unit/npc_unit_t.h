// Non-player battle units (enemies and valets): the decision maker's record, the presence fields and the two
// operations the non-player kinds add.
#pragma once

#include "battle/unit/unit_t.h"

#include <memory>

namespace quillon::battle::unit {

class npc_unit_t : public unit_t {
  public:
    using unit_t::unit_t;

    // ---- the two operations added to the unit table ----
    // 0 nothing to do, 1 hide, 2 show.
    virtual int32_t presence_decision(bool force) { return (void)force, 0; }
    // The hide level of this unit's hide orders.
    virtual double passive_91_value() const { return 0.0; }

    // The decision maker's record, made on first use.
    std::shared_ptr<logic::ai_t> get_ai();
    logic::log_t& get_log() override;
    // The cells its record keeps, in order.
    std::vector<int32_t> remembered_cells() const override;
    // Awake and hidden by the presence rule.
    bool is_hidden() const override;
    bool is_present() const override { return !is_hidden(); }

    // A shared pointer from the weak self reference, as a non-player unit.
    std::shared_ptr<npc_unit_t> shared_npc() { return std::static_pointer_cast<npc_unit_t>(shared_object()); }

    uint32_t npc_words[4] = {0, 0, 0, 0};
    double hide_level = 0.0;
    int32_t watch_state = 0;
    bool tracked = false;
    std::shared_ptr<int32_t> presence_cell;
};

} // namespace quillon::battle::unit
