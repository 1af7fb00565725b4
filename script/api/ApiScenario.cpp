// Hand-written bindings whose results depend on whether a scenario process exists.
#include "script/api/ScriptApi.h"
#include "script/scenario/ScriptProcess.h"

#include <lua.hpp>

namespace {

// _SetCancelLabel ([label]): no label, nil or "" empties it and clears the cancel input.
int SetCancelLabel(lua_State* L) {
    CScriptProcess* p = CScriptProcess::TopMost();
    const char* label = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    lua_settop(L, 0);
    if (!p)
        return 0;
    if (!label || !*label) {
        p->cancelLabel.clear();
        p->cancelInput = false;
    } else {
        p->cancelLabel = label;
    }
    return 0;
}

int GetCancelLabel(lua_State* L) {
    lua_settop(L, 0);
    CScriptProcess* p = CScriptProcess::TopMost();
    if (!p)
        return 0;
    lua_pushlstring(L, p->cancelLabel.data(), p->cancelLabel.size());
    return 1;
}

int IsCancelInput(lua_State* L) {
    lua_settop(L, 0);
    CScriptProcess* p = CScriptProcess::TopMost();
    if (!p)
        return 0;
    lua_pushboolean(L, p->cancelInput);
    return 1;
}

} // namespace

void RegisterScenarioBindings(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"_SetCancelLabel", SetCancelLabel},
        {"_GetCancelLabel", GetCancelLabel},
        {"_IsCancelInput", IsCancelInput},
    };
    for (const luaL_Reg& r : kFunctions) {
        lua_pushcfunction(L, r.func);
        lua_setglobal(L, r.name);
    }
}
