// The recipes that fill an empty generator map: the generated floor and the floor of one room, the room
// parameter lookup ("btRoom" and the built-in row) and the engine of a floor seed.
#pragma once

#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/grid.h"
#include "data/PresentationRows.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace quillon::stratum {

// A floor's 16-byte random seed: the four words of a 128-bit xorshift state, little-endian, x first.
using floor_seed_t = std::array<uint8_t, 16>;
// Fills an empty map; throws std::domain_error ("rouge map error.") when it cannot.
using floor_recipe_t = std::function<void(ROGUE::CRogueMap&)>;

// The engine loaded from a seed; an all-zero seed (which would draw zeros forever) gives the published start
// state instead, with a log line when `log_zero` is set.
Xorshift::xorshift_t<128> seed_engine(const floor_seed_t& seed, bool log_zero = false);

// The built-in parameter row, used whenever the lookup finds none.
roominf_t default_room_row();
// The parameter row of a key: keys below 1000 climb a ladder (equal keys drawn on `engine`), larger keys
// match exactly; none when nothing fits.
std::optional<roominf_t> find_room_params(uint32_t key, Xorshift::xorshift_t<128>& engine);

// The generated floor of a room key and seed. It draws on an engine of its own loaded from the seed and
// leaves that engine's final state in the program-wide state, as if it had drawn there.
struct CreateRogueMap {
    uint32_t key = 0;
    floor_seed_t seed{};
    void operator()(ROGUE::CRogueMap& map) const;
};

// One room of w x h cells inside a wall border (two cells left, right and above, three below).
struct one_room_recipe_t {
    int32_t width = 21;
    int32_t height = 15;
    void operator()(ROGUE::CRogueMap& map) const;
};

// The recipe of a mode (0 generated, 1 one room of the row's size, 2 one room of a random size, else one room
// of 21 x 15) and the size of its single room ((0, 0) for mode 0).
floor_recipe_t floor_recipe(const floor_seed_t& seed, int32_t mode, uint32_t key,
                            horizontal_t<int32_t>* room_size);

} // namespace quillon::stratum
