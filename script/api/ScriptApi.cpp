#include "script/api/ScriptApi.h"

#include "script/LuaScript.h"

#include <lua.hpp>

#include <algorithm>
#include <vector>

// Made by tolua++ from script_api.pkg.
int tolua_script_api_open(lua_State* L);

namespace {
std::vector<void (*)(lua_State*)>& Packages() {
    static std::vector<void (*)(lua_State*)> packages;
    return packages;
}
} // namespace

void AddScriptApiPackage(void (*open)(lua_State* L)) {
    auto& packages = Packages();
    if (open && std::find(packages.begin(), packages.end(), open) == packages.end())
        packages.push_back(open);
}

void OpenScriptApi(lua_State* L) {
    int top = lua_gettop(L);
    tolua_script_api_open(L);
    RegisterScenarioBindings(L);
    RegisterVoiceBindings(L);
    RegisterChoiceBindings(L);
    for (void (*open)(lua_State*) : Packages())
        open(L);
    lua_settop(L, top);
}

void InstallScriptApi() {
    Script::SetPackageOpener(&OpenScriptApi);
}
