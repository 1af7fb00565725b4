#include "battle/api/ApiSetup.h"

#include "battle/logic/btFloorObjects.h"
#include "battle/logic/floor_entries.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/ScriptCallbacks.h"
#include "data/Valets.h"
#include "qlib/qdlDiagnostics.h"

#include <string>

#include <lua.hpp>

namespace quillon::battle {

namespace {

int32_t whole_argument(lua_State* L, int index) {
    return int32_t(int64_t(luaL_optnumber(L, index, 0)));
}

// BTL_EnterPlayer(id) and BTL_LeavePlayer(id): the party's member set ("exist").
int enter_player(lua_State* L) {
    data::sections().exist.edit().insert(whole_argument(L, 1));
    return 0;
}

int leave_player(lua_State* L) {
    data::sections().exist.edit().erase(whole_argument(L, 1));
    return 0;
}

// BTL_IsValetActive(id) and BTL_SetValetActive(id, active): the valets the party takes into its next battle
// ("avalet"); the set-up calls them beside the player. Only a valet of the roster can be taken along: another
// id is refused with a log line, as the set-up could not call it. The setter answers whether the set changed.
int is_valet_active(lua_State* L) {
    lua_pushboolean(L, data::sections().avalet.get().count(whole_argument(L, 1)) != 0);
    return 1;
}

int set_valet_active(lua_State* L) {
    const int32_t id = whole_argument(L, 1);
    const bool active = lua_isnone(L, 2) || lua_toboolean(L, 2);
    if (active && !data::valet_exists(id)) {
        data::report_warning("battle/api/ApiSetup", __LINE__,
                             u"BTL_SetValetActive: no valet " + data::wide_text(std::to_string(id).c_str()));
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, data::avalet_lookup(id, active) != 0);
    return 1;
}

int on_change_mp(lua_State*) {
    show_current_mp();
    return 0;
}

int initialized(lua_State* L) {
    lua_pushboolean(L, finish_setup());
    return 1;
}

// The stops of the floor's start: room stops, then corridor stops with the floor's fixed list.
int add_initial_stop(lua_State* L) {
    bool placed = false;
    if (system_t* battle = current_battle())
        if (std::optional<info::floorinf_t> entry = logic::current_floor_entry(*battle)) {
            const int32_t mode = 0;
            placed |=
                logic::add_initial_stops(*battle, mode, entry->u8(72), entry->u8(73), false, true, false);
            placed |=
                logic::add_initial_stops(*battle, mode, entry->u8(74), entry->u8(75), true, false, true);
        }
    lua_pushboolean(L, placed);
    return 1;
}

int add_initial_trap(lua_State* L) {
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && logic::add_script_traps(*battle, lua_toboolean(L, 1), lua_toboolean(L, 2)));
    return 1;
}

int add_initial_item(lua_State* L) {
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && logic::add_initial_items(*battle, false));
    return 1;
}

// BTL_ResetGameData(): fresh dungeon seed words, so that the next dungeon is laid out anew.
int reset_game_data(lua_State* L) {
    lua_pushboolean(L, data::reseed_game_data());
    return 1;
}

} // namespace

void bind_setup_script(lua_State* L) {
    lua_register(L, "BTL_EnterPlayer", &enter_player);
    lua_register(L, "BTL_LeavePlayer", &leave_player);
    lua_register(L, "BTL_IsValetActive", &is_valet_active);
    lua_register(L, "BTL_SetValetActive", &set_valet_active);
    lua_register(L, "BTL_OnChangeMP", &on_change_mp);
    lua_register(L, "BTL_Initialized", &initialized);
    lua_register(L, "BTL_AddInitialStop", &add_initial_stop);
    lua_register(L, "_BTL_AddInitialTrap", &add_initial_trap);
    lua_register(L, "BTL_AddInitialItem", &add_initial_item);
    lua_register(L, "BTL_ResetGameData", &reset_game_data);
}

} // namespace quillon::battle
