// The zone (effect kind 35): a struck use lays one zone object on the acting unit's cell, unless a floor
// object other than a zone or a sanctuary already lies there, which the failure line names.
#pragma once

#include "battle/logic/effect_action.h"

#include <memory>
#include <string>

namespace quillon::battle {
namespace unit {
class lower_t;
}
namespace logic {

class add_zone_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    bool is_hit(fighter_t& target) override;

    // The first floor object on the actor's cell that is neither a zone (type 12) nor a sanctuary-like trap
    // (type 4 of trap class 7); none when the cell is clear.
    std::shared_ptr<unit::lower_t> blocking_object() const;

    std::u16string log_colour = u"[40ff40]";
    std::u16string sanctuary_colour = u"[40ff40]";
};

} // namespace logic
} // namespace quillon::battle
