#include "battle/api/ApiUnits.h"

#include "battle/btProcess.h"
#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "data/GameState.h"

#include <lua.hpp>

namespace quillon::battle {

namespace {

// A script coordinate: two cells inside the grid, unless it is the unset value.
int32_t grid_coordinate(lua_Number v) {
    const int32_t c = int32_t(int64_t(v));
    return c == stratum::unset_coord ? c : c + 2;
}

// _BTL_SetPlayer(x, y, facing): the player of game variable 0 when the party has it, else the party's first
// member (stored as game variable 0); false without a member or a battle.
int set_player_binding(lua_State* L) {
    if (lua_gettop(L) != 3 || !lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_isnumber(L, 3))
        return luaL_error(L, "_BTL_SetPlayer takes three numbers");
    const stratum::grid_point position{grid_coordinate(lua_tonumber(L, 1)),
                                       grid_coordinate(lua_tonumber(L, 2))};
    const int32_t facing = int32_t(int64_t(lua_tonumber(L, 3)));
    bool success = false;
    if (system_t* battle = current_battle()) {
        const data::int_set_t& party = data::exist();
        int32_t row_id = data::ivalues().empty() ? 0 : data::ivalues()[0];
        if (!party.count(row_id)) {
            row_id = party.empty() ? 0 : *party.begin();
            data::set_ivalue(0, row_id);
        }
        if (row_id != 0) {
            const system_t::set_player_result_t result = battle->set_player(row_id, position, facing, 1);
            if (result.success)
                battle->refresh_after_set_player(result);
            success = result.success;
        }
    }
    lua_pushboolean(L, success);
    return 1;
}

int add_initial_enemy_binding(lua_State* L) {
    const int32_t kind = int32_t(int64_t(luaL_optnumber(L, 1, 0)));
    const int32_t count = int32_t(int64_t(luaL_optnumber(L, 2, 0)));
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && battle->add_initial_enemies(kind, count));
    return 1;
}

int add_initial_rescue_enemy_binding(lua_State* L) {
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && battle->add_initial_enemies(0, 1));
    return 1;
}

} // namespace

void bind_unit_script(lua_State* L) {
    lua_register(L, "_BTL_SetPlayer", &set_player_binding);
    lua_register(L, "_BTL_AddInitialEnemy", &add_initial_enemy_binding);
    lua_register(L, "_BTL_AddInitialRescueEnemy", &add_initial_rescue_enemy_binding);
}

} // namespace quillon::battle
