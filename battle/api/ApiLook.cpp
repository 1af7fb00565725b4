#include "battle/api/ApiLook.h"

#include "battle/btProcess.h"
#include "battle/btSystem.h"

#include <cmath>

#include <lua.hpp>

namespace quillon::battle {

namespace {

// _BTL_LookPlayer(duration): NaN (or nothing) lets the camera take its own time.
int look_player(lua_State* L) {
    const double duration = lua_isnumber(L, 1) ? lua_tonumber(L, 1) : NAN;
    system_t* battle = current_battle();
    lua_pushboolean(L, battle && battle->look_player(duration));
    return 1;
}

} // namespace

void bind_look_script(lua_State* L) {
    lua_register(L, "_BTL_LookPlayer", &look_player);
}

} // namespace quillon::battle
