#include "script/api/ScriptApi.h"

#include "script/LuaScript.h"

#include <lua.hpp>

// Made by tolua++ from script_api.pkg.
int tolua_script_api_open(lua_State* L);

void OpenScriptApi(lua_State* L) {
    int top = lua_gettop(L);
    tolua_script_api_open(L);
    RegisterScenarioBindings(L);
    RegisterVoiceBindings(L);
    RegisterChoiceBindings(L);
    lua_settop(L, top);
}

void InstallScriptApi() {
    Script::SetPackageOpener(&OpenScriptApi);
}
