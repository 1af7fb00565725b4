// Floor progression through the game variables (entering a floor row, the next-floor step, a stage's entry
// floor, floor names and terrains), the direction from a cell to the player, the layout a floor row asks for
// and the field set loader the battle's floor layout hands its 3D layer.
#pragma once

#include "battle/state/battle_state.h"
#include "battle/stratum/field_set.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"
#include "scene/has_3d.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CFieldMap;
class CModel;

namespace quillon::battle {

// Writes game variables 6, 7, 18 and 22 for entering a floor row; true.
bool enter_floor_row(const info::floorinf_t& row);
// Sets the maze context for the floor `id` names (a stage id names its entry floor, any other number a
// serial) and enters it; the entered row's stage id, or 0 when no floor was entered.
int32_t init_floor(int32_t id, int32_t maze_flag, int32_t value, bool flag);
// One step of the floor progression; true when the game variables now describe the next floor or form.
bool next_floor(bool first, bool second, bool third);
// The serial of the entry floor of the stage `id` names (a stage id, or the serial of one of its floors);
// 0 when there is none.
int32_t find_entry_floor_serial(int32_t id);
// The short and the full display name of the floor of a serial; empty when it has none.
std::u16string floor_name(int32_t serial);
std::u16string floor_name_ex(int32_t serial);
// The terrain record of a row's field set (the table's default record for an empty or unknown name).
stratum::field_entry_t floor_terrain(const info::floorinf_t& row);
// The terrain id of a floor of a stage with any of bits 20 to 23, else its stage id; 0 for no floor.
int32_t floor_terrain_id(int32_t serial);
// The direction from a cell (grid coordinates; INT32_MIN unset) to the battle's player's centre, the cell
// widened by the race's size; -1 when they coincide, 4 without a battle (null) or a player.
int32_t opposite_direction(const battle_state_t* battle, int32_t x, int32_t z, int32_t race);

// A field set name the layout accepts: one plain name component (no separator, no "..", no drive prefix,
// no control character); the empty name is accepted (no dressing).
bool plain_field_set_name(std::string_view name);

// What dresses a laid-out floor: the 3D layer's view, its fresh field map and model list, the floor
// holder, the version (the variant mode of the pieces), the field set's name and the layout's flag.
using field_set_loader_t =
    std::function<bool(core::view_t& view, CFieldMap* map, std::vector<CModel*>& models,
                       const floor_holder_t& holder, int32_t version, const std::string& name, bool flag)>;
// Replaces the field set loader (tests); an empty one restores the floor's own dressing.
void set_field_set_loader_for_testing(field_set_loader_t loader);

// The seed bytes of a floor built for the battle: its four seed words, each little-endian.
stratum::floor_seed_t floor_seed(const Xorshift::xorshift_t<128>& seeds);

// Starts laying out the floor of the current row on the state: the stage record from game variables 6, 7
// and 18, the floor row beside it, a fresh flag word, the floor entry slots emptied, and whether the race
// distributer waits (a floor without bit 29). The row, or none when the serial names no floor.
std::optional<info::floorinf_t> start_floor_layout(battle_state_t& state);

// How a floor row is built: by number in a mode (0 generated, 1 and 2 one room of the parameter row), else
// as one room of x by z cells; then dressed with the row's field set in the version given.
struct floor_layout_t {
    bool numbered = true;
    int32_t mode = 0;
    int32_t number = 0;
    int32_t x = 0;
    int32_t z = 0;
    std::string name;
    int32_t version = 2;
};
// The layout of a row under a floor word (game variable 6): by its type, 1 and 4 numbered in mode 2, 2 a
// room of btConfig 91 by 92 (5 by 5), 3 the row's room (numbered in mode 1 without a z size), 5 a room of
// btConfig 93 by 94 (9 by 9); any other the row's room when its word has bit 29 and a z size, else numbered
// in mode 0. A size entry not above 0 takes its default.
floor_layout_t floor_layout(const info::floorinf_t& row, uint32_t word);

// The loader that dresses the battle's laid-out floor with a field set: the installed test loader with the
// state's floor holder, else the held floor of the state's view with the battle's seed, the version as the
// variant mode (false without a floor).
core::has_3d_t::loader_t field_set_dressing(battle_state_t& state, int32_t version, const std::string& name,
                                            bool flag);

} // namespace quillon::battle
