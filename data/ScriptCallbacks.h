// The data side of the script functions that are neither item-list nor valet operations: the status reset
// and the developer status set-up, the reseed of the dungeon seed words, the item selection with its queries
// and operations, moving everything into storage, and the storage settings the scripts are asked for. No
// body raises an error to the script; the script API binds them and checks their arguments.
#pragma once

#include "data/GameState.h"
#include "data/ItemRolls.h"

#include <array>
#include <cstdint>
#include <utility>

struct lua_State;

namespace quillon::data {

// "_BTL_ResetStatus": best experience recorded, transient valets dropped, status record dropped; then
// everyone at level 1 (to_level_one) or back to their best; "avalet" emptied. Always true.
bool reset_status(bool to_level_one);
// The pc back to max(its exp, bexp[0]) with the level derived under entry 6.
void restore_pc_best();
// "BTL_ResetGameData": four fresh seed words into ivalues 8-11; the dungeon records are rebuilt on next use.
bool reseed_game_data();
// "_BTL_TestStatus" (a5 and a6 are not used).
void test_status(const std::array<double, 9>& a);
bool player_exists(int32_t id);
// "BTL_AddValet": {id or 0, created}.
std::pair<int32_t, bool> script_add_valet(int32_t id);
void clear_active_valets();

// Row queries of "_DAT_GetSelectItem*" (null row: 0 or 1).
uint32_t static_item_flags(const uint8_t* row);
int32_t initial_stack_of(const uint8_t* row);
int32_t stack_limit_of(const uint8_t* row);

bool set_selected_item_flags(uint32_t flags);
// The running battle's generator, when a battle runs (the battle installs the question; default none).
using battle_random_query_t = random64_t* (*)();
void set_battle_random_query(battle_random_query_t query);
bool reroll_selected_equipment(int32_t floor_id);

bool select_item_at(item_list_id_t list, int32_t position);
bool find_selected_item(item_list_id_t list);
int can_add_selected(item_list_id_t destination);
// Does not test: callers ask can_add_selected first.
bool add_selected(item_list_id_t destination);
// "DAT_EraseItem2": true when an entry was erased (taking units from a stack alone answers false).
bool remove_items_by_id(int32_t id, int32_t n);
int can_store_all(int32_t mode);
bool store_all(int32_t mode);
// Moves what a scratch list holds back into "items", then "strage", then "delivery".
void put_back_items(item_list_t& scratch);

// "BTL_ResetDisableZako", "BTL_GetCannotImportItems": empty the stack, return nothing.
int script_noop(lua_State* L);

// Calls the scripts' "DAT_GetStorageSettings" (no arguments, three results: base, maximum, per expansion);
// the stack height is restored in every case. Installed as the storage settings' fetch.
storage_settings_fetch_t call_storage_settings_script(lua_State* L);
storage_settings_fetch_t fetch_storage_settings_from_scripts();

} // namespace quillon::data
