#include "script/GlobalHelpers.h"

#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "qlib/FileName.h"
#include "qlib/Grapheme.h"
#include "qlib/IntegerConversion.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScriptLimits.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::shared_ptr<INPUTTEXTINFO> g_pendingInput;
ITextInputBox* g_textBox = nullptr;

const char16_t* WideArg(lua_State* L, int i) {
    return ToWideChar(lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : "");
}

int FindEntries(lua_State* L, bool folders) {
    std::u16string pattern = u"*";
    if (int n = lua_gettop(L); n >= 1)
        pattern = ToWideChar(luaL_checklstring(L, n, nullptr));
    std::u16string path = CreateFileName(0, pattern.c_str());
    lua_settop(L, 0);
    lua_newtable(L);
    if (path.empty())
        return 1;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    int index = 0;
    do {
        const char16_t* name = data.cFileName[0] ? data.cFileName : data.cAlternateFileName;
        // Hidden entries, the dot entries among them, are never listed.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || name[0] == u'.')
            continue;
        if (((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders)
            continue;
        Script::PushWideString(L, name);
        lua_rawseti(L, 1, ++index);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return 1;
}

int FindFile(lua_State* L) {
    return FindEntries(L, false);
}

int FindDir(lua_State* L) {
    return FindEntries(L, true);
}

int InputText(lua_State* L) {
    std::u16string prompt = WideArg(L, 1);
    std::u16string initial = WideArg(L, 2);
    lua_settop(L, 0);
    // No key press may leak into the box or back into the game.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_UNICHAR, PM_REMOVE)) {
    }
    ShellServices().InputRefresh(false);
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->first = prompt;
    request->second = initial;
    request->maxLength = 0x7FFFFFFF;
    g_pendingInput = request;
    if (g_textBox)
        g_textBox->Open(request);
    return 0;
}

int InputedText(lua_State* L) {
    lua_settop(L, 0);
    std::shared_ptr<INPUTTEXTINFO> request = std::move(g_pendingInput);
    g_pendingInput.reset();
    if (!request) {
        lua_pushnumber(L, -2);
        return 1;
    }
    lua_pushnumber(L, request->accepted ? 1 : 0);
    Script::PushWideString(L, request->second.c_str());
    return 2;
}

int Argc(lua_State* L) {
    lua_pushnumber(L, lua_gettop(L));
    return 1;
}

int Argv(lua_State* L) {
    int total = lua_gettop(L);
    int n = lua_type(L, 1) == LUA_TNUMBER ? quillon::truncate_to_int32(lua_tonumber(L, 1)) : 0;
    if (n < 0)
        n += total;
    if (n <= 0 || n >= total) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, n + 1);
    return 1;
}

int Reduce(lua_State* L) {
    int total = lua_gettop(L);
    if (total == 0)
        return luaL_error(L, "There is nothing in the arguments.");
    int n = lua_type(L, 1) == LUA_TNUMBER ? quillon::truncate_to_int32(lua_tonumber(L, 1)) : 0;
    int rest = total - 1;
    if (n >= 0) {
        int drop = n < rest ? n : rest;
        return rest - drop; // the last values on the stack
    }
    long long keep = (long long)rest + n;
    if (keep <= 0)
        return 0;
    lua_settop(L, 1 + (int)keep);
    return (int)keep;
}

int NilCoalescing(lua_State* L) {
    int total = lua_gettop(L);
    for (int i = 1; i <= total; ++i)
        if (!lua_isnil(L, i)) {
            lua_pushvalue(L, i);
            return 1;
        }
    return luaL_error(L, "There is no non-nil arguments.");
}

int RemoveNoPrint(lua_State* L) {
    std::u16string text = WideArg(L, 1);
    bool strip = lua_toboolean(L, 2) != 0;
    std::u16string out = RemoveNoPrintChar(text, strip);
    lua_settop(L, 0);
    Script::PushWideString(L, out.c_str());
    return 1;
}

template <int Kind> int Classify(lua_State* L) {
    bool result = false;
    if (lua_gettop(L) >= 1) {
        if (lua_type(L, 1) == LUA_TNUMBER) {
            double x = lua_tonumber(L, 1);
            result = Kind == 0 ? std::isfinite(x) : Kind == 1 ? std::isinf(x) : std::isnan(x);
        }
        lua_settop(L, 0);
    }
    lua_pushboolean(L, result);
    return 1;
}

bool IsTagCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

} // namespace

void SetTextInputBox(ITextInputBox* box) {
    g_textBox = box;
}

std::u16string RemoveNoPrintChar(const std::u16string& text, bool stripPrefix) {
    std::u16string printable;
    GRAPHEME::segment(text.c_str(), (int32_t)text.size(), [&](const GRAPHEME::SSEGMENT& g) {
        int32_t len = g.end - g.begin;
        if (GRAPHEME::is_class(GRAPHEME::CLASS_PRINT, text.c_str() + g.begin, len))
            printable.append(text, (size_t)g.begin, (size_t)len);
        return true;
    });
    size_t at = 0;
    if (stripPrefix) {
        const size_t n = printable.size();
        for (;;) {
            if (at < n && (printable[at] == u'*' || printable[at] == u'@' || printable[at] == u'+' ||
                           printable[at] == u'!')) {
                ++at;
                continue;
            }
            if (at < n && printable[at] == u'&') {
                size_t p = at + 1;
                if (p + 1 < n && (printable[p] == u'+' || printable[p] == u'-') &&
                    !IsLineTerminator(printable[p + 1]))
                    at = p + 2;
                else if (p < n && !IsLineTerminator(printable[p]))
                    at = p + 1;
                else
                    break;
                continue;
            }
            break;
        }
    }
    std::u16string out;
    for (size_t i = at; i < printable.size();) {
        char16_t open = printable[i];
        if (open == u'[' || open == u'{') {
            char16_t close = open == u'[' ? u']' : u'}';
            size_t j = i + 1;
            while (j < printable.size() && IsTagCharacter(printable[j]))
                ++j;
            if (j < printable.size() && printable[j] == close) {
                i = j + 1;
                continue;
            }
        }
        out += printable[i++];
    }
    return out;
}

bool bind_to_global_for_lua() {
    Script* core = Script::Get();
    if (!core)
        return false;
    lua_State* L = core->L;
    if (!L)
        return true;
    static const luaL_Reg kHelpers[] = {
        {"_find_file", FindFile},
        {"_find_dir", FindDir},
        {"_input_text", InputText},
        {"_inputed_text", InputedText},
        {"_argc", Argc},
        {"_argv", Argv},
        {"_reduce", Reduce},
        {"_nil_coalescing", NilCoalescing},
        {"_remove_no_print_char", RemoveNoPrint},
        {"IsFinite", Classify<0>},
        {"IsInfinite", Classify<1>},
        {"IsNaN", Classify<2>},
    };
    for (const luaL_Reg& r : kHelpers) {
        lua_pushcfunction(L, r.func);
        lua_setglobal(L, r.name);
    }
    Script::StateHook binder = Script::BattleDataBinder();
    quillon::lua::run_once_per_state(L, "_quillon::bind_to_global_for_lua", [binder](lua_State* state) {
        if (binder)
            binder(state);
    });
    return true;
}

namespace {

// Where the calling script stands: "script\main.lua(12)".
std::string CallerPosition(lua_State* L) {
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
        return std::string(ar.short_src) + "(" + std::to_string(ar.currentline) + ")";
    return "(no script)";
}

// A library function scripts may not use: every call is logged and fails.
int GlobalHelpersRefuse(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    quillon::log_print("error: %s: %s is not available to scripts.", CallerPosition(L).c_str(), name);
    return luaL_error(L, "%s is not available to scripts", name);
}

void PushRefusal(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &GlobalHelpersRefuse, 1);
}

// Any field of a refused library reads as a refusal named after it.
int RefusedLibraryField(lua_State* L) {
    const char* library = lua_tostring(L, lua_upvalueindex(1));
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
    PushRefusal(L, std::string(library) + "." + key);
    return 1;
}

// A table that stands for a whole library: empty, read-only, every field a refusal.
void PushRefusedLibrary(lua_State* L, const char* name) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushcclosure(L, &RefusedLibraryField, 1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, name);
    lua_pushcclosure(L, &GlobalHelpersRefuse, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

// Lua runs precompiled chunks without checking them, so text is the only thing a script may compile.
int RefuseBytecode(lua_State* L, const char* function) {
    quillon::log_print("error: %s: %s: a precompiled chunk is accepted only from the program's archives.",
                       CallerPosition(L).c_str(), function);
    lua_pushnil(L);
    lua_pushstring(L, "precompiled chunks are not accepted");
    return 2;
}

int LoadText(lua_State* L, const char* text, size_t length, const char* chunkName, const char* function) {
    if (length > 0 && text[0] == LUA_SIGNATURE[0])
        return RefuseBytecode(L, function);
    if (luaL_loadbuffer(L, text, length, chunkName) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int SafeLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    return LoadText(L, text, length, chunkName, "loadstring");
}

// load: the reader's pieces are joined first, so the whole chunk is seen before it compiles.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    std::string text;
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        size_t length = 0;
        const char* piece = lua_tolstring(L, -1, &length);
        if (length == 0) {
            lua_pop(L, 1);
            break;
        }
        if (text.size() + length > ScriptLimits::Current().memory)
            return luaL_error(L, "not enough memory");
        text.append(piece, length);
        lua_pop(L, 1);
    }
    return LoadText(L, text.data(), text.size(), chunkName, "load");
}

// collectgarbage: the options that would leave the collector stopped or ever running for every later call
// are refused; a full collection or a step walks the whole heap, which the running call pays for.
int GuardedCollectGarbage(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    for (const char* refused : {"stop", "setpause", "setstepmul"})
        if (std::strcmp(option, refused) == 0) {
            const std::string name = std::string("collectgarbage(\"") + refused + "\")";
            quillon::log_print("error: %s: %s is not available to scripts.", CallerPosition(L).c_str(),
                               name.c_str());
            return luaL_error(L, "%s is not available to scripts", name.c_str());
        }
    if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0)
        ScriptLimits::Charge(L, ScriptLimits::MemoryInUse(L) / ScriptLimits::kBytesPerInstruction);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

void RestrictLibraries(lua_State* L) {
    int top = lua_gettop(L);
    // os keeps its clock and calendar; everything that reaches the process, its files or its locale goes.
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        std::vector<std::string> names;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING)
                names.emplace_back(lua_tostring(L, -1));
        }
        for (const std::string& name : names) {
            if (name == "clock" || name == "date" || name == "difftime" || name == "time")
                continue;
            PushRefusal(L, "os." + name);
            lua_setfield(L, -2, name.c_str());
        }
    }
    lua_pop(L, 1);
    // io and debug go whole, also where require would find them.
    lua_getglobal(L, "package");
    const bool havePackage = lua_istable(L, -1);
    int loaded = 0;
    if (havePackage) {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1))
            loaded = lua_gettop(L);
    }
    for (const char* library : {"io", "debug"}) {
        PushRefusedLibrary(L, library);
        if (loaded) {
            lua_pushvalue(L, -1);
            lua_setfield(L, loaded, library);
        }
        lua_setglobal(L, library);
    }
    // Keep only the searcher of preloaded modules; no native library may be opened.
    if (havePackage) {
        PushRefusal(L, "package.loadlib");
        lua_setfield(L, top + 1, "loadlib");
        lua_getfield(L, top + 1, "loaders");
        if (lua_istable(L, -1))
            for (int i = (int)lua_objlen(L, -1); i >= 2; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
    }
    lua_settop(L, top);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        PushRefusal(L, "string.dump");
        lua_setfield(L, -2, "dump");
    }
    lua_pop(L, 1);
    // newproxy is the only way for a script to give a value a finalizer, and finalizers run with no count
    // looking (a finalizer that loops would hang the game).
    for (const char* name : {"dofile", "loadfile", "newproxy"}) {
        PushRefusal(L, name);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, "collectgarbage");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, &GuardedCollectGarbage, 1);
        lua_setglobal(L, "collectgarbage");
    } else {
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, &SafeLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, &SafeLoadString);
    lua_setglobal(L, "loadstring");
    lua_settop(L, top);
}
