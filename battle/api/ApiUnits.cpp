#include "battle/api/ApiUnits.h"

#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/logic/btScriptPlacement.h"
#include "battle/stratum/grid.h"
#include "battle/system/btActivePlayer.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "qlib/qdlDiagnostics.h"

#include <map>
#include <string>

#include <lua.hpp>

namespace quillon::battle {

namespace {

// A script coordinate: two cells inside the grid, unless it is the unset value.
int32_t api_units_grid_coordinate(lua_Number v) {
    const int32_t c = int32_t(int64_t(v));
    return c == stratum::unset_coord ? c : c + 2;
}

// _BTL_SetPlayer(x, y, facing): the player of game variable 0 when the party has it, else the party's first
// member (stored as game variable 0); false without a member or a battle.
int set_player_binding(lua_State* L) {
    if (lua_gettop(L) != 3 || !lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_isnumber(L, 3))
        return luaL_error(L, "_BTL_SetPlayer takes three numbers");
    const stratum::grid_point position{api_units_grid_coordinate(lua_tonumber(L, 1)),
                                       api_units_grid_coordinate(lua_tonumber(L, 2))};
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
            const logic::set_player_result_t result = logic::set_player(*battle, row_id, position, facing, 1);
            if (result.success)
                logic::refresh_after_set_player(*battle, result);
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
    lua_pushboolean(L, battle && logic::add_initial_enemies(*battle, kind, count));
    return 1;
}

int add_initial_rescue_enemy_binding(lua_State* L) {
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && logic::add_initial_enemies(*battle, 0, 1));
    return 1;
}

constexpr const char* kApiUnitsSource = "battle/api/ApiUnits";

int32_t int_argument(lua_State* L, int index) {
    return int32_t(int64_t(lua_tonumber(L, index)));
}

// _BTL_SetActivePlayer(race): whether the member is on the field now.
int set_active_player_binding(lua_State* L) {
    lua_pushboolean(L, set_active_player(int32_t(int64_t(luaL_checknumber(L, 1)))).switched);
    return 1;
}

// BTL_NextActivePlayer(), BTL_PrevActivePlayer(): the member switched to, 0 when nothing changed.
int next_active_player_binding(lua_State* L) {
    lua_pushnumber(L, step_active_player(true).race);
    return 1;
}

int prev_active_player_binding(lua_State* L) {
    lua_pushnumber(L, step_active_player(false).race);
    return 1;
}

// _BTL_AddAnyUnit(race, x, z, facing, value, flags, ...): the id of the unit or floor object made, or 0.
int add_any_unit_binding(lua_State* L) {
    system_t* battle = current_battle();
    int32_t id = 0;
    if (battle) {
        const stratum::grid_point cell{api_units_grid_coordinate(lua_tonumber(L, 2)),
                                       api_units_grid_coordinate(lua_tonumber(L, 3))};
        id = logic::add_any_unit(*battle, int_argument(L, 1), cell, int_argument(L, 4), int_argument(L, 5),
                                 int_argument(L, 6));
    }
    lua_pushnumber(L, id);
    return 1;
}

void log_stop_entry(const char16_t* what, size_t index) {
    data::report_error(kApiUnitsSource, __LINE__,
                       std::u16string(u"BTL_AddInitialStopSp: ") + what + u" x[" +
                           data::wide_text(std::to_string(index).c_str()) + u"]");
}

// BTL_AddInitialStopSp({percent, stop, {stop, weight}, ...}): stops on that share of the free room cells.
int add_initial_stop_sp_binding(lua_State* L) {
    system_t* battle = current_battle();
    if (battle && lua_istable(L, 1)) {
        lua_rawgeti(L, 1, 1);
        const double percent = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 1);
        if (percent > 0.0) {
            std::map<int32_t, double> weights;
            const size_t length = lua_objlen(L, 1);
            for (size_t i = 2; i <= length; ++i) {
                lua_rawgeti(L, 1, int(i));
                if (lua_istable(L, -1)) {
                    const size_t entry_length = lua_objlen(L, -1);
                    if (entry_length == 0) {
                        log_stop_entry(u"empty", i);
                    } else {
                        lua_rawgeti(L, -1, 1);
                        const int32_t id = lua_isnumber(L, -1) ? int_argument(L, -1) : 0;
                        lua_pop(L, 1);
                        double weight = 1.0;
                        if (entry_length >= 2) {
                            lua_rawgeti(L, -1, 2);
                            weight = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 1.0;
                            lua_pop(L, 1);
                        }
                        if (id != 0)
                            weights[id] += weight;
                    }
                } else if (lua_type(L, -1) == LUA_TNUMBER) {
                    if (const int32_t id = int_argument(L, -1); id != 0)
                        weights[id] += 1.0;
                } else {
                    log_stop_entry(u"unknown", i);
                }
                lua_pop(L, 1);
            }
            logic::scatter_stops(*battle, percent, weights);
        }
    }
    lua_settop(L, 0);
    return 0;
}

} // namespace

void bind_unit_script(lua_State* L) {
    lua_register(L, "_BTL_SetActivePlayer", &set_active_player_binding);
    lua_register(L, "BTL_NextActivePlayer", &next_active_player_binding);
    lua_register(L, "BTL_PrevActivePlayer", &prev_active_player_binding);
    lua_register(L, "_BTL_AddAnyUnit", &add_any_unit_binding);
    lua_register(L, "BTL_AddInitialStopSp", &add_initial_stop_sp_binding);
    lua_register(L, "_BTL_SetPlayer", &set_player_binding);
    lua_register(L, "_BTL_AddInitialEnemy", &add_initial_enemy_binding);
    lua_register(L, "_BTL_AddInitialRescueEnemy", &add_initial_rescue_enemy_binding);
}

} // namespace quillon::battle
