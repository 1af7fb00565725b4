// Hand-written bindings of the commands that ask the player something: links, the choice menu and its
// items (argument lists of varying length). Texts arrive in the thread's ANSI code page.
#include "script/LuaCall.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/ChoiceCommands.h"
#include "script/scenario/Links.h"

#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string Text(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TSTRING ? std::u16string(ToWideChar(lua_tostring(L, index)))
                                             : std::u16string();
}

std::string NarrowText(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TSTRING ? std::string(lua_tostring(L, index)) : std::string();
}

// A whole number from a Lua number (truncated) or a numeric text; 0 otherwise.
int32_t Int(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        const double v = lua_tonumber(L, index);
        return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0 ? (int32_t)v : 0;
    }
    if (lua_type(L, index) == LUA_TSTRING)
        return (int32_t)std::strtol(lua_tostring(L, index), nullptr, 0);
    return 0;
}

bool Flag(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TNUMBER ? lua_tonumber(L, index) != 0 : lua_toboolean(L, index) != 0;
}

// _select (choice id, cancelable, default cursor, text...)
int Select(lua_State* L) {
    const int32_t choice = Int(L, 1);
    const bool cancelable = Flag(L, 2);
    const int32_t cursor = Int(L, 3);
    std::vector<std::u16string> texts;
    for (int i = 4; i <= lua_gettop(L) && texts.size() < 15; ++i)
        texts.push_back(Text(L, i));
    lua_settop(L, 0);
    scenario::SelectCommand(choice, cancelable, cursor, texts);
    return 0;
}

// _param (text, data)
int Param(lua_State* L) {
    const std::u16string text = Text(L, 1);
    const int32_t data = Int(L, 2);
    lua_settop(L, 0);
    scenario::ParamCommand(text, data);
    return 0;
}

// _setlink (sprite name, code, animation of state 0 .. 4)
int SetLink(lua_State* L) {
    const std::u16string name = Text(L, 1);
    const int32_t code = Int(L, 2);
    std::vector<std::string> animations;
    for (int i = 3; i <= 7; ++i)
        animations.push_back(NarrowText(L, i));
    lua_settop(L, 0);
    scenario::SetLinkCommand(name, code, animations);
    return 0;
}

// _startlink (cancelable, target, cancel target)
int StartLink(lua_State* L) {
    const bool cancelable = Flag(L, 1);
    const std::u16string target = Text(L, 2), cancelTarget = Text(L, 3);
    lua_settop(L, 0);
    scenario::StartLinkCommand(cancelable, target, cancelTarget);
    return 0;
}

int ClearLink(lua_State* L) {
    lua_settop(L, 0);
    scenario::ClearLinks();
    return 0;
}

int SetMenuPos(lua_State* L) {
    const float x = lua_isnumber(L, 1) ? (float)lua_tonumber(L, 1) : 0.5f;
    const float y = lua_isnumber(L, 2) ? (float)lua_tonumber(L, 2) : 0.5f;
    lua_settop(L, 0);
    scenario::SetMenuPosCommand(x, y);
    return 0;
}

// _SetMenuColor (colour): 0xFF000000 and above arrive beyond the int32 range.
int SetMenuColor(lua_State* L) {
    const double v = lua_isnumber(L, 1) ? lua_tonumber(L, 1) : 4294967295.0;
    lua_settop(L, 0);
    const bool valid = std::isfinite(v) && v >= -2147483648.0 && v <= 4294967295.0;
    scenario::SetMenuColorCommand(valid ? (DWORD)(int64_t)v : 0xFFFFFFFFu);
    return 0;
}

} // namespace

void RegisterChoiceBindings(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"_select", Select},
        {"_param", Param},
        {"_setlink", SetLink},
        {"_startlink", StartLink},
        {"_clearlink", ClearLink},
        {"_SetMenuPos", SetMenuPos},
        {"_SetMenuColor", SetMenuColor},
    };
    for (const luaL_Reg& r : kFunctions) {
        lua_pushcfunction(L, r.func);
        lua_setglobal(L, r.name);
    }
}
