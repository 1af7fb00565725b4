// The reward layout of a battle: the buckets the reward candidates of a floor are collected into, the
// context the candidate walk fills, the special drops a reward rate gives, the reward items laid out around a
// cell, and a floor object's actor sinking into the floor.
#pragma once

#include "battle/stratum/grid.h"
#include "data/Items.h"
#include "qlib/Xorshift.h"
#include "scene/driver.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace quillon::battle {

class battle_state_t;
namespace unit {
class lower_t;
}

// One slot of the reward layout: the candidate items offered to it in order, whether it still wants more
// (the candidate walk offers nothing to a slot that does not) and how many it wants.
struct reward_bucket_t {
    std::deque<data::item_t> items;
    bool needs_more = true;
    int32_t limit = 0;
};

// What the candidate walk reads and fills: the exclusion switch, the number of equipped slots and their
// rows (null: nothing equipped), and the eight buckets an offered row goes into by its slot.
struct reward_context_t {
    bool exclude = false;
    int32_t slot_count = 0;
    std::array<const uint8_t*, 3> slot_rows{};
    std::array<reward_bucket_t, 8> buckets;
};

// The eight special drop ids a reward may pick from.
constexpr int32_t first_special_drop = 0x06300001;
constexpr int32_t last_special_drop = 0x06300008;

// The special drops of a rate, as the picked ids in placing order: above 0.9999 floor(rate + 0.00015) sure
// ones, then one more on a chance of the remainder; without a remainder the generator steps once instead.
// Nothing (and no draw) for a rate of 0 or less.
std::vector<int32_t> special_drop_picks(double rate, Xorshift::xorshift_t<64>& rng);

// The reward tier's bucket limits and placing order (bucket numbers; 8 stands for none); tier 1 to 3.
std::array<int32_t, 8> reward_limits(int32_t tier);
const std::array<int32_t, 9>& reward_order(int32_t tier);

namespace logic {

// The floor's reward candidates: the drop rows of the difficulty's table the battle mode selects, then the
// mode table's other rows, each on a chance of its rate at the floor's level (rng_item); an item of an
// offered row goes into the bucket of its slot while that bucket wants more.
void reward_candidates(battle_state_t& state, reward_context_t& context);
// Reward items around a cell (unset coordinates: the middle of the floor's first room) by the reward tier,
// the floor's special drops when `special` is positive, then the kotodama or youkon the reward carries: its
// kotodama group (> 0), minus a youkon level (< 0) or 0. rng_item and rng_acquire stay as they were.
int32_t add_reward_items(battle_state_t& state, stratum::grid_point cell, int32_t direction,
                         int32_t kotodama_source, bool exclude, float special);
// The object's actor raised and, after the command waited for and a delay, sunk into the floor (nothing
// without an actor command or a presentation); the sinking command.
driver::node_ptr present_sinking(battle_state_t& state, const driver::node_ptr& command,
                                 unit::lower_t& object, const driver::node_ptr& wait_for, double delay);

} // namespace logic

} // namespace quillon::battle
