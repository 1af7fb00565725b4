// Floor progression through the game variables (entering a floor row, the next-floor step, a stage's entry
// floor, floor names and terrains), the direction from a cell to the player, and the field set loader the
// battle's floor layout hands its 3D layer.
#pragma once

#include "battle/state/battle_state.h"
#include "battle/state/distributer.h"
#include "battle/stratum/field_set.h"
#include "data/MasterRows.h"
#include "scene/has_3d.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CFieldMap;
class CModel;

namespace quillon::battle {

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

// Fills an empty race table from a floor row: {the row's weight, the race} for every race column of the
// floor table's header row (id 0x80000000) whose weight in the row is above 0; then prepares the table.
void fill_race_table(race_distributer_t& races, const info::floorinf_t& row);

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

} // namespace quillon::battle
