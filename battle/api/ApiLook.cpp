#include "battle/api/ApiLook.h"

#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"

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

// _BTL_LookBoss(mode, x, height, z [, first angle, second angle, distance, view angle, light, time]): the
// first four are numbers, the rest numbers or nil (0); NaN is not given. Angles in degrees.
int look_boss(lua_State* L) {
    const int count = lua_gettop(L);
    if (count > 10)
        return luaL_error(L, "_BTL_LookBoss takes at most ten arguments");
    double v[10];
    for (int i = 0; i < 10; ++i) {
        if (i < 4)
            v[i] = luaL_checknumber(L, i + 1);
        else if (i < count && !lua_isnil(L, i + 1))
            v[i] = luaL_checknumber(L, i + 1);
        else
            v[i] = 0.0;
    }
    system_t* battle = current_battle();
    if (!battle) {
        lua_pushboolean(L, false);
        return 1;
    }
    constexpr double degree = double(0.017453292f);
    system_t::look_request_t r;
    r.mode = int32_t(int64_t(v[0]));
    r.x = v[1];
    r.height = v[2];
    r.z = v[3];
    r.first_angle = v[4] * degree;
    r.second_angle = v[5] * degree;
    r.distance = v[6];
    r.view_angle = v[7] * degree;
    r.light = v[8];
    r.time = v[9];
    lua_pushboolean(L, battle->look_at(r));
    return 1;
}

} // namespace

void bind_look_script(lua_State* L) {
    lua_register(L, "_BTL_LookBoss", &look_boss);
    lua_register(L, "_BTL_LookPlayer", &look_player);
}

} // namespace quillon::battle
