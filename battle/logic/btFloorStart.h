// The work of a floor's start once it is laid out: items in the party's bag that the player's passives turn
// into other items, and what the difficulty's flags reveal.
#pragma once

#include <cstdint>
#include <set>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// The player's passives of kind 110 turn bag items into others: each matching item changes by its chance
// (drawn on rng_item; an identified one logged, the first with a sound), then the chance of those that stayed
// grows for the next floor. Nothing without a player or with flag bit 10; true when one changed.
bool floor_start_passives(battle_state_t& state);
// The difficulty's reveal flags at the floor's start (from the dungeon record): bit 8 the whole radar, bits
// 9, 10 and 11 mark the enemies, the traps and the items on the grid.
void floor_start_reveal(battle_state_t& state);
// The objects those flags mark: traps of kind 3, items of kinds 6 to 11, and the enemies on the grid (or
// flagged 0x100) that are neither hidden nor carry passive 85.
std::set<int32_t> floor_start_marks(const battle_state_t& state, uint32_t flags);

} // namespace quillon::battle::logic
