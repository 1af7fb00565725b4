// The non-player action attempt: a unit's usable skills, the streak-limited yes/no of its use rates, and the
// one routine through which an enemy or a valet uses a skill (choosing the skill, its direction and its
// target, then running it through the execution engine).
#pragma once

#include "battle/act/context_t.h"
#include "battle/logic/ai_choice.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quillon::battle {
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

class warpable_t;
class reserved_cell_guard_t;

// A skill slot: the skill id, the level window and the use rate in percent.
struct ai_skill_slot_t {
    int32_t skill_id = 0;
    int16_t low = 0;
    int16_t high = 0x7FFF;
    float rate = 100.0f;
};

// One entry of a unit's skill list as the attempt works on it.
struct skill_candidate_t {
    ai_skill_slot_t slot;
    int32_t value = 0;
    uint8_t flag = 0;
};

// The skills a unit may choose from (its master's skills at its level, and its normal attack when its master
// does not list it) and its reach in cells (unlimited as the largest 32-bit value).
struct usable_skills_t {
    std::vector<skill_candidate_t> list;
    int32_t reach = std::numeric_limits<int32_t>::max();
};
usable_skills_t usable_skills(unit::unit_t& unit);

// The first "btSkill" row of a skill id, null when it has none.
const uint8_t* first_skill_row(int32_t skill_id);
// A row of the normal-attack class (byte 84 bit 7 or byte 80 bit 6).
bool is_normal_attack(const uint8_t* row);

// Whether a streak of `a` breaks a share `x` (the bands of the damped yes/no draws); a NaN share never does.
bool streak_block(double x, uint32_t a);

struct weighted_outcome_t {
    double weight = 0.0;
    uint8_t outcome = 0;
};
// The weighted pick that keeps a rare outcome from repeating and a common one from being left out too long;
// `stream_copy` advances by one step when a draw is made; the pick is recorded in the history.
uint8_t streak_limited_pick(choice_history_t& history, std::vector<weighted_outcome_t> choices,
                            Xorshift::xorshift_t<64>& stream_copy, uint8_t fallback);

// The deciders' aim of one attempt: a direction (or -1), whether only normal attacks count with it, and the
// two retry switches.
struct ai_aim_t {
    int32_t direction = -1;
    bool attack_only = false;
    bool clear_retry = true;
    bool check_retry = true;
};

// The arguments of one attempt after the order vector and the act-action holder.
struct ai_attempt_t {
    unit::unit_t* reference = nullptr; // the unit the decider measures against (the player)
    int32_t mode = 0;                  // decision mode 0, 1 or 2
    warpable_t* warp = nullptr;        // null: free, nothing warps
    bool blind = false;
    reserved_cell_guard_t* guard = nullptr;
    int32_t repeat_floor = 2;
    ai_aim_t aim;
};

// One attempt of a non-player unit to use a skill: the engine's result of the chosen use (non-zero: the unit
// acted), or 0. The controller's second and third streams advance by one step only after an action.
int32_t try_ai_action(act::order_list_t& orders, std::shared_ptr<act::action_t>& action, unit::unit_t& unit,
                      const ai_attempt_t& args);

} // namespace quillon::battle::logic
