#include "battle/api/ApiRestore.h"

#include "battle/logic/btFloorStart.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"

#include <lua.hpp>

namespace quillon::battle {

namespace {

int has_restore(lua_State* L) {
    lua_pushboolean(L, has_battle_restore());
    return 1;
}

int restore_data(lua_State* L) {
    lua_pushboolean(L, restore_battle_data());
    return 1;
}

// No arguments: the difficulty's reveal flags go into the dungeon record first, where the reveal reads them.
int on_initialized_floor(lua_State* L) {
    if (lua_gettop(L) > 0)
        return luaL_error(L, "BTL_OnInitializedFloor takes no argument");
    if (system_t* battle = current_battle()) {
        logic::set_reveal_flags(battle->difficulty.u32(192));
        logic::floor_start_passives(*battle);
        logic::floor_start_reveal(*battle);
    }
    return 0;
}

int added_summons(lua_State*) {
    if (system_t* battle = current_battle())
        battle->announce_new_summons();
    return 0;
}

} // namespace

void bind_restore_script(lua_State* L) {
    lua_register(L, "BTL_HasRestore", &has_restore);
    lua_register(L, "BTL_RestoreData", &restore_data);
    lua_register(L, "BTL_OnInitializedFloor", &on_initialized_floor);
    lua_register(L, "BTL_AddedSummons", &added_summons);
}

} // namespace quillon::battle
