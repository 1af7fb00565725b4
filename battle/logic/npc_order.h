// The order in which the valets and the enemies of one round of the non-player phase take their turns, and
// its two tests: a valet stacked on another party member's cell, and an enemy that can strike the party.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

// A valet on the player's cell (not the player), or on the cell of another registered party unit.
bool is_stacked_valet(const unit::unit_t& unit);
// 1 when the unit's normal attack reaches the player or another registered party unit, else 0.
int32_t threat_of(unit::unit_t& unit);

// Whether a takes its turn before b. Neither relation is a strict weak ordering: the phase orders its units
// with a sort that stays safe under them.
bool valet_order_less(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b);
bool enemy_order_less(const std::weak_ptr<unit::unit_t>& a, const std::weak_ptr<unit::unit_t>& b);

} // namespace quillon::battle::logic
