// The master-data tables: one global table per data file, the registry of all 34, and the row lookups
// several parts of the game share.
#pragma once

#include "data/DropTables.h"
#include "data/MasterRows.h"
#include "data/PresentationRows.h"

#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quillon::info {

using fld_detail::no_operate;

using unit_table_t = fld_t<unitinf_t, unitinf_t::fld_less, unitinf_t::recorde_order_t>;
using grow_table_t = fld_t<growinf_t, growinf_t::fld_less>;
using level_table_t = fld_t<levelinf_t, no_operate>;
using skill_table_t = fld_t<skillinf_t, skillinf_t::fld_less, skillinf_t::recorde_order_t>;
using master_table_t = fld_t<masterinf_t, masterinf_t::fld_less>;
using shop_table_t = fld_t<shopinf_t, shopinf_t::fld_less>;
using exchange_table_t = fld_t<exchangeinf_t, exchangeinf_t::fld_less>;
using passive_table_t = fld_t<passiveinf_t, passiveinf_t::fld_less>;
using condition_table_t = fld_t<conditioninf_t, conditioninf_t::fld_less>;
using difficulty_table_t = fld_t<difficultyinf_t, difficultyinf_t::fld_less>;
using maze_table_t = fld_t<mazeinf_t, mazeinf_t::fld_less>;
using capture_table_t = fld_t<captureinf_t, captureinf_t::fld_less>;
using deviltry_table_t = fld_t<deviltryinf_t, deviltryinf_t::fld_less>;
using remover_table_t = fld_t<removerinf_t, removerinf_t::fld_less>;
using raceno_table_t = fld_t<racenoinf_t, racenoinf_t::fld_less>;
using expansion_table_t = fld_t<expansioninf_t, no_operate>;
using floor_table_t = fld_t<floorinf_t, floorinf_t::fld_less, floorinf_t::modify_t>;
using room_table_t = fld_t<stratum::roominf_t, stratum::roominf_t::fld_less>;
using field_table_t =
    fld_t<stratum::fieldinf_t, stratum::fieldinf_t::fld_less, stratum::fieldinf_t::presort_t>;
template <int Kind>
using dropped_table_t = fld_t<dropped_row_t<Kind>, typename dropped_row_t<Kind>::fld_less,
                              typename dropped_row_t<Kind>::check_steps_t>;

unit_table_t& unit_table();
grow_table_t& grow_table();
level_table_t& level_table();
skill_table_t& skill_table();
master_table_t& master_table();
shop_table_t& shop_table();
exchange_table_t& exchange_table();
passive_table_t& passive_table();
condition_table_t& condition_table();
difficulty_table_t& difficulty_table();
maze_table_t& maze_table();
capture_table_t& capture_table();
deviltry_table_t& deviltry_table();
remover_table_t& remover_table();
raceno_table_t& raceno_table();
expansion_table_t& expansion_table();
floor_table_t& floor_table();
room_table_t& room_table();
field_table_t& field_table();
template <int Kind> dropped_table_t<Kind>& dropped_table();

// ---- the registry ----

using any_table_t = fld_t<>;

// By the id read signed, by a 64-bit key, by the key read unsigned, by name, or file order.
enum class table_order_t { id, key64, key32, name, file };

struct table_entry_t {
    const char16_t* name;
    size_t row_size;
    table_order_t order;
    any_table_t& (*table)();
    // Who reads the rows: "game data", or the subsystem that owns the row kind.
    const char* owner;
};

// All 34 tables: the 26 of the game data, then the 8 of the presentation layers and the battle field.
std::span<const table_entry_t> master_tables();
// The registered table of a data-file name, or null.
any_table_t* find_master_table(std::u16string_view name);
// Invalidates the named table (window thread); false for a name not in the registry.
bool invalidate_master_table(std::u16string_view name);

// ---- lookups ----

std::optional<conditioninf_t> condition_row(int32_t id);
std::optional<floorinf_t> floor_row(int32_t id);
std::optional<captureinf_t> capture_row(int32_t id);
std::optional<masterinf_t> master_row(int32_t unit_id);
std::optional<unitinf_t> unit_row(int32_t id);
std::optional<skillinf_t> skill_row(int32_t id);
// The icon number of a "btImage" row (its second word), none without a row.
std::optional<int32_t> image_icon(int32_t id);
// A stage id (0x25000000-0x25FFFFFF) finds the first floor of that stage; any other id is a floor id.
std::optional<floorinf_t> floor_row_of(int32_t id);

// The row of a difficulty, never none (see the table's rules; an empty table answers the default row).
difficultyinf_t difficulty_row(int32_t difficulty);
// Zeros but 1.0 in the five factor fields.
difficultyinf_t default_difficulty_row();
// difficulty_row of the current difficulty, kept until the difficulty changes or the game state resets.
difficultyinf_t current_difficulty_row(int32_t difficulty);
// Forgets the current difficulty (its key becomes 0x7FFFFFFF, its row the default row).
void reset_current_difficulty();

// The race number of a unit (the "btRaceNo" row keyed (unit id, 0x20020)); 0 when there is none.
int32_t raceno_lookup(uint32_t unit_id);

} // namespace quillon::info

namespace quillon::battle::logic {
// The "btSkill" rows of one skill id, in file order; an empty range at the insertion point for none.
std::pair<info::skill_table_t::iterator, info::skill_table_t::iterator> find_attack_records(int32_t skill_id);
} // namespace quillon::battle::logic
