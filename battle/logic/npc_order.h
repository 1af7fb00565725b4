// The order in which the valets and the enemies of one round of the non-player phase take their turns, and
// its two tests: a valet stacked on another party member's cell, and an enemy that can strike the party.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quillon::battle::unit {
class unit_t;
class player_unit_t;
} // namespace quillon::battle::unit

namespace quillon::battle::logic {

// What one ordering of a round's units works out once: each unit's stacked and threat answers (an answer
// once stored holds for the rest of the sort) and the player with its cell and room. Made anew for every
// sort and dropped after it.
struct order_memo_t {
    std::map<const unit::unit_t*, bool> stacked;
    std::map<const unit::unit_t*, int32_t> threat;
    bool player_known = false;
    std::shared_ptr<unit::player_unit_t> player;
    stratum::grid_point player_cell{0, 0};
    int32_t player_room = -1;
};

// A valet on the player's cell (not the player), or on the cell of another registered party unit.
bool is_stacked_valet(const unit::unit_t& unit, order_memo_t* memo = nullptr);
// 1 when the unit's normal attack reaches the player or another registered party unit, else 0.
int32_t threat_of(unit::unit_t& unit, order_memo_t* memo = nullptr);

// Whether a takes its turn before b. Neither relation is a strict weak ordering: the phase orders its units
// with a sort that stays safe under them. Without a memo each call works everything out afresh.
bool valet_order_less(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b,
                      order_memo_t* memo = nullptr);
bool enemy_order_less(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b,
                      order_memo_t* memo = nullptr);

} // namespace quillon::battle::logic
