// Whether a defeat (or a floor's reward) yields a kotodama, youkon or youriki: by the floor's rates, the
// scripts' switches and the limits; the youkon level, and the first defeat of a family.
#pragma once

#include <cstdint>
#include <set>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

// The kotodama text id a defeat of the unit's family yields (0: none).
int32_t kotodama_drop(battle_state_t& state, int32_t unit_id, bool boss);
// A youkon: 1 ordinary, 2 boss (0: none).
int32_t youkon_drop(battle_state_t& state, bool boss, bool alternative);
// The level of a youkon of that kind (0 for none).
int32_t drop_level(battle_state_t& state, int32_t kind);
// A youriki of the unit's race: 1, or 2 for a boss-like defeat (0: none).
int32_t youriki_drop(battle_state_t& state, int32_t unit_id, const unit::unit_t& defeated, bool alternative);
// A variant-A defeat is its family's first (boss-like) when no other member of its family lives; the family
// then counts as met.
bool first_family_defeat(const battle_state_t& state, std::set<int32_t>& families,
                         const unit::unit_t& defeated);

} // namespace quillon::battle::logic
