// Fuzzes script text through the core's chunk loader: compiling, running under an instruction budget and
// a memory limit, and the error reports with their call stack dumps.
#include "fuzz/harness/FuzzHarness.h"
#include "script/LuaScript.h"

#include <lua.hpp>

#include <cstdlib>

namespace {

// Blocks made before the limit was set are freed through it too, so the count may go below 0.
long long g_used = 0;
constexpr long long kMemoryLimit = 64ll << 20;

void* LimitedAlloc(void*, void* block, size_t old_size, size_t new_size) {
    if (new_size == 0) {
        std::free(block);
        g_used -= (long long)old_size;
        return nullptr;
    }
    if (new_size > old_size && g_used + (long long)(new_size - old_size) > kMemoryLimit)
        return nullptr;
    void* p = std::realloc(block, new_size);
    if (p)
        g_used += (long long)new_size - (long long)old_size;
    return p;
}

void Budget(lua_State* L, lua_Debug*) {
    luaL_error(L, "instruction budget spent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static bool once = [] {
        Script::Init();
        return true;
    }();
    (void)once;
    Script::NewState();
    lua_State* L = Script::Get()->L;
    if (!L)
        return 0;
    g_used = 0;
    lua_setallocf(L, &LimitedAlloc, nullptr);
    // Nothing that waits for input or leaves the state.
    for (const char* name : {"io", "os", "require", "module", "collectgarbage"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_sethook(L, &Budget, LUA_MASKCOUNT, 200000);
    Script::LoadBuffer(data, size, u"fuzz");
    Script::CallFunction("main");
    Script::Clear();
    return 0;
}
