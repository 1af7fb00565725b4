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

} // namespace

void bind_result_script(lua_State* L) {
    lua_register(L, "BTL_SetLatestResult", &set_latest_result);
}

} // namespace quillon::battle
