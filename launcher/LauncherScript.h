// The launcher's script functions: "IsLogin" and "_GetLoginParam" (the connection test's login state and
// session values) and "_OpenConfig" (the settings sheet on its sound tab).
#pragma once

struct lua_State;

namespace launcher {

void OpenLauncherPackage(lua_State* L);

} // namespace launcher
