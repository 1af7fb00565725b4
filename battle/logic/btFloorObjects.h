// The floor objects of a fresh floor: the stops, traps and items its tables give, placed on free cells
// through the battle's makers, and what an item found on the floor is known as.
#pragma once

#include "data/MasterRows.h"
#include "scene/driver.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// Which traps a floor draws and how many.
struct trap_request_t {
    std::optional<info::floorinf_t> entry; // none: the current floor entry
    int32_t count = 0;
    bool exclude = false;
    bool fixed_list = false;
    bool limited = false;
    std::shared_ptr<const void> hold; // keeps every trap placed hidden while it lives
};

// An item found on the floor (origins 0, 2 to 4, and 5 when still undecided) is known at once when the
// dungeon remembers its id as identified.
void identify_found_item(data::item_t& item, int32_t origin);

// The stops of a count pair drawn from the floor's stop candidates (the special stops as the terrain allows),
// on corridor or room cells; true when one was placed.
bool add_initial_stops(battle_state_t& state, int32_t mode_value, uint8_t low, uint8_t high,
                       bool corridors_only, bool rooms_only, bool fixed_list);
// The weight factor of stop 1014 (computed once per battle from the floor's races).
double stop_1014_weight(battle_state_t& state);
// Traps drawn from the floor's candidates onto room cells (a unique trap at most once); the number placed.
int32_t add_initial_traps(battle_state_t& state, const trap_request_t& request);
// The traps of the current floor entry's count pair (its maximum when asked) with the floor's fixed list;
// true when one was placed.
bool add_script_traps(battle_state_t& state, bool take_maximum, bool exclude);
// The items of a fresh floor: the count pairs of the item floor entry fitted to their total, two special
// drops, the floor's fixed items and weighted draws per category; true when one was placed.
bool add_initial_items(battle_state_t& state, bool all_at_maximum);

} // namespace quillon::battle::logic
