#include "battle/api/ApiResult.h"

#include "data/GameState.h"

#include <lua.hpp>

namespace quillon::battle {

namespace {

// BTL_SetLatestResult(code): the latest battle's result; 0 stands for none (-1).
int set_latest_result(lua_State* L) {
    const int32_t code = int32_t(int64_t(luaL_optnumber(L, 1, 0)));
    data::last_result().code = code == 0 ? -1 : code;
    return 0;
}

// BTL_SetLatestValue(value) and BTL_SetLatestFlags(flags): what goes with the result.
int set_latest_value(lua_State* L) {
    data::last_result().value = int32_t(int64_t(luaL_optnumber(L, 1, 0)));
    return 0;
}

int set_latest_flags(lua_State* L) {
    data::last_result().flags = uint32_t(int64_t(luaL_optnumber(L, 1, 0)));
    return 0;
}

// BTL_GetLatestResult() -> code, value: how the latest battle ended (-1 while undecided) and the value that
// goes with it, so that a script tells the floor's stair (an exit's code) from a win or a defeat.
int get_latest_result(lua_State* L) {
    const data::last_result_t& result = data::last_result();
    lua_pushinteger(L, result.code);
    lua_pushinteger(L, result.value);
    return 2;
}

} // namespace

void bind_result_script(lua_State* L) {
    lua_register(L, "BTL_SetLatestResult", &set_latest_result);
    lua_register(L, "BTL_SetLatestValue", &set_latest_value);
    lua_register(L, "BTL_SetLatestFlags", &set_latest_flags);
    lua_register(L, "BTL_GetLatestResult", &get_latest_result);
}

} // namespace quillon::battle
