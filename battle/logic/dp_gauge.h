// The player's DP gauge for the deviltry skills: a gain by the gauge's rate curve with the skills it opens,
// the decay of every turn that sends the party's reference units away once it runs dry, and how a gain is
// shown inside an action or as orders.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle {
class battle_state_t;
}
namespace quillon::battle::unit {
class player_unit_t;
class npc_unit_t;
} // namespace quillon::battle::unit

namespace quillon::battle::logic {

// What a gain did: the deviltry skills it opened (skill ids, in table order), the new DP and whether it
// changed.
struct dp_result_t {
    std::vector<int32_t> opened;
    int32_t dp = 0;
    bool changed = false;
};

// Adds `amount` times the rate of the next threshold (the highest one past them all) to the DP (a negative
// DP counting 0), up to the gauge's maximum.
dp_result_t add_dp(unit::player_unit_t& player, int32_t amount);
// Lowers the DP by btConfig 70 when a reference unit lives; the reference units when the DP fell below 1
// (the turn cycle sends them away) and whether the decay ran.
std::pair<std::vector<std::shared_ptr<unit::npc_unit_t>>, bool> decay_dp(battle_state_t& state);

// A gain inside an action of a battle (nothing without one): the gauge's suborder, a line per opened skill
// and every unit flashing.
void show_dp_gain(act::action_t& action, int32_t amount);
// A gain as orders of the player.
void change_dp_gain(order_list_t& orders, unit::player_unit_t& player, int32_t amount,
                    const subject_slot_t& subject);
// The gauge order: the unit alone, or the unit and `second` as its subject list.
void make_change_dp(const unit::unit_t& unit, const unit::unit_t* second, int32_t dp, order_list_t& orders);

} // namespace quillon::battle::logic
