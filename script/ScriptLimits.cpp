#include "script/ScriptLimits.h"

#include "qlib/log.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

namespace ScriptLimits {

namespace {

// Instructions between two looks of the hook.
constexpr int kHookStep = 10000;

Limits g_limits;
int g_depth = 0;               // nested call scopes
const char* g_what = "";       // the innermost call, for the log lines
uint64_t g_spent = 0;          // instructions of the outermost call so far
bool g_stopped = false;        // the outermost call ran past its budget
bool g_memoryReported = false; // the ceiling was met in this outermost call and said so

struct StateMemory {
    size_t used = 0;
};

int HookStep() {
    return g_limits.instructions < (uint64_t)kHookStep
               ? (int)(g_limits.instructions ? g_limits.instructions : 1)
               : kHookStep;
}

// Lua never asks for a zero-byte block with a live pointer except to free it, and a shrink must not fail.
void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    StateMemory* memory = static_cast<StateMemory*>(ud);
    if (newSize == 0) {
        std::free(block);
        memory->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && g_depth > 0 && memory->used - oldSize + newSize > g_limits.memory) {
        if (!g_memoryReported) {
            g_memoryReported = true;
            quillon::log_print(
                "error: %s: the script's memory would pass its ceiling of %u MiB; the script is "
                "stopped.",
                g_what, (unsigned)(g_limits.memory >> 20));
        }
        return nullptr;
    }
    void* p = std::realloc(block, newSize);
    if (p)
        memory->used = memory->used - oldSize + newSize;
    return p;
}

void Hook(lua_State* L, lua_Debug* ar) {
    const int step = HookStep();
    if (g_depth == 0) {
        // A call that is not the program's own (no budget runs); it looks at instructions at the usual pace.
        if (lua_gethookcount(L) != step)
            lua_sethook(L, &Hook, LUA_MASKCOUNT, step);
        return;
    }
    if (!g_stopped) {
        g_spent += (uint64_t)lua_gethookcount(L);
        // A coroutine stopped in an earlier call still looks at every instruction.
        if (lua_gethookcount(L) != step)
            lua_sethook(L, &Hook, LUA_MASKCOUNT, step);
        if (g_spent <= g_limits.instructions)
            return;
        g_stopped = true;
        lua_getinfo(L, "Sl", ar);
        quillon::log_print("error: %s(%d): %s: the script ran %llu instructions in one call and is stopped.",
                           ar->short_src, ar->currentline, g_what, (unsigned long long)g_limits.instructions);
    }
    // From now on every instruction raises again, so a script that catches the error cannot go on looping.
    lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
    char count[32];
    std::snprintf(count, sizeof count, "%llu", (unsigned long long)g_limits.instructions);
    lua_pushfstring(L, "the script ran %s instructions in one call and was stopped", count);
    lua_error(L);
}

// string.rep of the standard library repeats in native code, where the budget cannot see it: an empty text
// repeated 1e15 times would hang the game. The result's length is checked against the ceiling first.
int BoundedRep(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (!(count >= 1) || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (count * (lua_Number)length > (lua_Number)g_limits.memory)
        return luaL_error(L, "not enough memory");
    const size_t n = (size_t)count;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < n; ++i)
        luaL_addlstring(&b, text, length);
    luaL_pushresult(&b);
    return 1;
}

} // namespace

void BoundLibraries(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &BoundedRep);
        lua_setfield(L, -2, "rep");
    }
    lua_settop(L, top);
}

Limits Current() {
    return g_limits;
}

void Set(const Limits& limits) {
    g_limits = limits;
}

lua_State* NewState() {
    StateMemory* memory = new StateMemory();
    lua_State* L = lua_newstate(&Allocate, memory);
    if (!L) {
        delete memory;
        return nullptr;
    }
    lua_sethook(L, &Hook, LUA_MASKCOUNT, HookStep());
    return L;
}

void Close(lua_State* L) {
    if (!L)
        return;
    void* ud = nullptr;
    const lua_Alloc alloc = lua_getallocf(L, &ud);
    lua_close(L);
    if (alloc == &Allocate)
        delete static_cast<StateMemory*>(ud);
}

size_t MemoryInUse(lua_State* L) {
    void* ud = nullptr;
    if (!L || lua_getallocf(L, &ud) != &Allocate)
        return 0;
    return static_cast<StateMemory*>(ud)->used;
}

CallScope::CallScope(lua_State* L, const char* what) : outer_(g_what) {
    if (g_depth++ == 0) {
        g_spent = 0;
        g_stopped = false;
        g_memoryReported = false;
        if (L && lua_gethook(L) == &Hook && lua_gethookcount(L) != HookStep())
            lua_sethook(L, &Hook, LUA_MASKCOUNT, HookStep());
    }
    g_what = what ? what : "";
}

CallScope::~CallScope() {
    --g_depth;
    g_what = outer_;
}

} // namespace ScriptLimits
