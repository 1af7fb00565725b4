#include "launcher/LauncherScript.h"

#include "app/DialogSupport.h"
#include "launcher/settings/Account.h"
#include "launcher/settings/SettingsSheet.h"
#include "script/ScriptDiagnostics.h"

#include <lua.hpp>

namespace launcher {

namespace {

// IsLogin(): true while network consent is on and a connection test has logged in.
int IsLoginBinding(lua_State* L) {
    lua_pushboolean(L, IsLoggedIn() ? 1 : 0);
    return 1;
}

// _GetLoginParam(key): the session value of the key (case ignored) in UTF-8, or nil.
int GetLoginParamBinding(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    if (const char* value = FindAnswerValue(key))
        lua_pushstring(L, ToUtf8(value));
    else
        lua_pushnil(L);
    return 1;
}

// _OpenConfig(): the settings sheet on its sound tab.
int OpenConfigBinding(lua_State*) {
    OpenSettingsSheet(41012);
    return 0;
}

} // namespace

void OpenLauncherPackage(lua_State* L) {
    lua_register(L, "IsLogin", &IsLoginBinding);
    lua_register(L, "_GetLoginParam", &GetLoginParamBinding);
    lua_register(L, "_OpenConfig", &OpenConfigBinding);
}

} // namespace launcher
