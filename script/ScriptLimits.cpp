#include "script/ScriptLimits.h"

#include "platform/user/sessionend.h"
#include "qlib/log.h"
#include "script/StringPatterns.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ScriptLimits {

namespace {

using Clock = std::chrono::steady_clock;

// Instructions between two looks of the hook while the instructions are quick.
constexpr int kHookStep = 1000;
// The hook aims to look at least this often: a thread whose instructions are slow (each one a long native
// call) is looked at after fewer of them, so that the time limit and an ending session are seen in time.
constexpr Clock::duration kLookInterval = std::chrono::milliseconds(10);
// Object headers beside a value's own bytes: a text of exactly the largest size still fits its block.
constexpr size_t kHeaderRoom = 64;
// Once a call is stopped, the bytes it may still allocate: enough to raise and report the error, too few
// for a library function to go on with its work.
constexpr size_t kStoppedAllowance = size_t(1) << 20;

Limits g_limits;
int g_depth = 0;         // nested call scopes
const char* g_what = ""; // the innermost call, for the log lines
// The outermost call: its instructions so far, the bytes and blocks it allocated, when it started, whether it
// was stopped (and what the error says) and the bytes allocated since, and which ceiling lines it wrote.
uint64_t g_spent = 0;
uint64_t g_allocated = 0;
uint64_t g_allocations = 0;
Clock::time_point g_started;
bool g_stopped = false;
char g_stopMessage[160] = "";
size_t g_allocatedSinceStop = 0;
bool g_memoryReported = false;
bool g_blockReported = false;
// When the hook last looked, for its pace.
Clock::time_point g_lastLook;
// The end of the session was seen and said; it is said once.
bool g_sessionEndReported = false;

struct StateMemory {
    size_t used = 0;
};

uint64_t Spent() {
    return g_spent + g_allocated / kBytesPerInstruction + g_allocations * kInstructionsPerAllocation;
}

bool OverTime() {
    return Clock::now() - g_started > std::chrono::milliseconds(g_limits.milliseconds);
}

int FullStep() {
    return g_limits.instructions < (uint64_t)kHookStep
               ? (int)(g_limits.instructions ? g_limits.instructions : 1)
               : kHookStep;
}

// How many instructions the hook lets run before its next look: the full step while they are quick, fewer
// when the last `counted` took longer than the look interval.
int NextStep(int counted) {
    const Clock::time_point now = Clock::now();
    const Clock::duration took = now - g_lastLook;
    g_lastLook = now;
    const int full = FullStep();
    if (took <= kLookInterval || counted <= 0)
        return full;
    const double scaled = (double)counted * ((double)kLookInterval.count() / (double)took.count());
    return std::clamp((int)scaled, 1, full);
}

// "script\main.lua(12)": the innermost script function with a line, or empty.
std::string Where(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; L && lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return std::string(ar.short_src) + "(" + std::to_string(ar.currentline) + ")";
    }
    return std::string();
}

void LogStop(const std::string& where, const char* why) {
    if (where.empty())
        quillon::log_print("error: %s: %s and is stopped.", g_what, why);
    else
        quillon::log_print("error: %s: %s: %s and is stopped.", where.c_str(), g_what, why);
}

// Stops the outermost call with a log line (where it stood, when known) and the error every later
// instruction of it raises.
void Stop(const std::string& where, const char* why) {
    g_stopped = true;
    g_allocatedSinceStop = 0;
    LogStop(where, why);
    std::snprintf(g_stopMessage, sizeof g_stopMessage, "%s and was stopped", why);
}

void StopOverBudget(const std::string& where) {
    char why[128];
    std::snprintf(why, sizeof why, "the script ran %llu instructions in one call",
                  (unsigned long long)g_limits.instructions);
    Stop(where, why);
}

void StopOverTime(const std::string& where) {
    char why[128];
    std::snprintf(why, sizeof why, "the script ran longer than %llu ms in one call",
                  (unsigned long long)g_limits.milliseconds);
    Stop(where, why);
}

constexpr const char* kSessionEnds = "the session is ending";

// Whether the session is ending; says so once, naming the script that is stopped for it.
bool SessionEnding(lua_State* L) {
    if (!platform::SessionEndCaught())
        return false;
    if (!g_sessionEndReported) {
        g_sessionEndReported = true;
        const std::string where = Where(L);
        quillon::log_print("error: %s%s%s: %s; the script is stopped.", where.c_str(),
                           where.empty() ? "" : ": ", g_what[0] ? g_what : "a script", kSessionEnds);
    }
    return true;
}

// Lua never asks for a zero-byte block with a live pointer except to free it, and a shrink must not fail.
void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    StateMemory* memory = static_cast<StateMemory*>(ud);
    if (newSize == 0) {
        std::free(block);
        memory->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && g_depth > 0) {
        if (newSize > g_limits.block + kHeaderRoom) {
            if (!g_blockReported) {
                g_blockReported = true;
                quillon::log_print("error: %s: a value of %llu bytes would pass the limit of %u MiB for one "
                                   "value; the script is stopped.",
                                   g_what, (unsigned long long)newSize, (unsigned)(g_limits.block >> 20));
            }
            return nullptr;
        }
        if (memory->used - oldSize + newSize > g_limits.memory) {
            if (!g_memoryReported) {
                g_memoryReported = true;
                quillon::log_print(
                    "error: %s: the script's memory would pass its ceiling of %u MiB; the script is "
                    "stopped.",
                    g_what, (unsigned)(g_limits.memory >> 20));
            }
            return nullptr;
        }
        const size_t growth = newSize - oldSize;
        if (g_stopped) {
            g_allocatedSinceStop += growth;
            if (g_allocatedSinceStop > kStoppedAllowance)
                return nullptr;
        } else {
            g_allocated += growth;
            ++g_allocations;
            if (Spent() > g_limits.instructions)
                StopOverBudget(std::string());
        }
    }
    void* p = std::realloc(block, newSize);
    if (p)
        memory->used = memory->used - oldSize + newSize;
    return p;
}

[[noreturn]] void Raise(lua_State* L, const char* message) {
    lua_pushstring(L, message);
    lua_error(L);
    std::abort(); // lua_error does not come back
}

void Hook(lua_State* L, lua_Debug* ar) {
    const int counted = lua_gethookcount(L);
    const int next = NextStep(counted);
    if (SessionEnding(L)) {
        lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
        Raise(L, kSessionEnds);
    }
    if (g_depth == 0) {
        // A call that is not the program's own (no budget runs); it looks at instructions at the usual pace.
        if (counted != next)
            lua_sethook(L, &Hook, LUA_MASKCOUNT, next);
        return;
    }
    if (!g_stopped) {
        g_spent += (uint64_t)counted;
        const bool overBudget = Spent() > g_limits.instructions;
        if (!overBudget && !OverTime()) {
            // A coroutine stopped in an earlier call still looks at every instruction.
            if (counted != next)
                lua_sethook(L, &Hook, LUA_MASKCOUNT, next);
            return;
        }
        lua_getinfo(L, "Sl", ar);
        const std::string where = std::string(ar->short_src) + "(" + std::to_string(ar->currentline) + ")";
        if (overBudget)
            StopOverBudget(where);
        else
            StopOverTime(where);
    }
    // From now on every instruction raises again, so a script that catches the error cannot go on looping.
    lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
    Raise(L, g_stopMessage);
}

// ---- library functions whose native work is bounded ----

// string.rep repeats in native code, where no count sees it: the result's size is checked against the
// largest value first, and the copies double up instead of going one piece at a time. The buffer and the
// result are allocated through the state, so their bytes are charged to the budget.
int BoundedRep(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const lua_Number count = std::floor(luaL_checknumber(L, 2));
    if (!(count >= 1) || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (count * (lua_Number)length > (lua_Number)g_limits.block) {
        const std::string where = Where(L);
        quillon::log_print(
            "error: %s: string.rep: a text of %.0f bytes would pass the limit of %u MiB for one "
            "value.",
            where.empty() ? g_what : where.c_str(), count * (lua_Number)length,
            (unsigned)(g_limits.block >> 20));
        return luaL_error(L, "string.rep: the text would pass the limit of %d MiB for one value",
                          (int)(g_limits.block >> 20));
    }
    // A look at the budget, the clock and the session before the copying: a loop of long repetitions is
    // stopped here as soon as its call has to be.
    Charge(L, 1);
    const size_t total = (size_t)count * length;
    char* buffer = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(buffer, text, length);
    for (size_t filled = length; filled < total;) {
        const size_t piece = std::min(filled, total - filled);
        std::memcpy(buffer + filled, buffer, piece);
        filled += piece;
    }
    lua_pushlstring(L, buffer, total);
    return 1;
}

// A library function called through a closure that first charges what its arguments will cost it.
using CostOf = uint64_t (*)(lua_State* L);

int ChargedCall(lua_State* L) {
    const CostOf cost = reinterpret_cast<CostOf>(lua_touserdata(L, lua_upvalueindex(2)));
    Charge(L, cost(L));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The cost functions check the arguments as the library function does, so that a bad one is reported
// under the function's own name.
uint64_t TableLength(lua_State* L, int arg) {
    luaL_checktype(L, arg, LUA_TTABLE);
    return (uint64_t)lua_objlen(L, arg);
}

// table.insert with a position and table.remove with one move every element behind it.
uint64_t InsertCost(lua_State* L) {
    const uint64_t n = TableLength(L, 1);
    return lua_gettop(L) >= 3 ? 1 + n : 1;
}

uint64_t RemoveCost(lua_State* L) {
    const uint64_t n = TableLength(L, 1);
    return lua_gettop(L) >= 2 ? 1 + n : 1;
}

// The comparisons of a sort; a comparison function's own instructions are counted as it runs.
uint64_t SortCost(lua_State* L) {
    const uint64_t n = TableLength(L, 1);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    return 1 + n * (uint64_t)std::ceil(std::log2((double)n + 1));
}

uint64_t ConcatCost(lua_State* L) {
    luaL_optstring(L, 2, "");
    const lua_Number last = (lua_Number)TableLength(L, 1);
    const lua_Number first = (lua_Number)luaL_optint(L, 3, 1);
    const lua_Number end = lua_isnoneornil(L, 4) ? last : (lua_Number)luaL_checkint(L, 4);
    return end >= first ? 1 + (uint64_t)(end - first) : 1;
}

// tonumber reads through the whole text.
uint64_t ToNumberCost(lua_State* L) {
    luaL_checkany(L, 1);
    const int base = luaL_optint(L, 2, 10);
    luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
    size_t length = 0;
    if (lua_type(L, 1) == LUA_TSTRING)
        lua_tolstring(L, 1, &length);
    return 1 + length / kBytesPerInstruction;
}

// table.maxn looks at every key of the table: our own walk charges as it goes.
int ChargedMaxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    constexpr uint64_t kBatch = 1024;
    lua_Number largest = 0;
    uint64_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) > largest)
            largest = lua_tonumber(L, -1);
        if (++keys % kBatch == 0)
            Charge(L, kBatch);
    }
    Charge(L, 1 + keys % kBatch);
    lua_pushnumber(L, largest);
    return 1;
}

// Replaces field `name` of the table at `index` by a charged closure over the function it holds.
void ChargeField(lua_State* L, int index, const char* name, CostOf cost) {
    lua_getfield(L, index, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, reinterpret_cast<void*>(cost));
    lua_pushcclosure(L, &ChargedCall, 2);
    lua_setfield(L, index, name);
}

} // namespace

void Charge(lua_State* L, uint64_t instructions) {
    if (SessionEnding(L))
        Raise(L, kSessionEnds);
    if (g_depth == 0)
        return;
    if (!g_stopped) {
        g_spent += instructions;
        if (Spent() > g_limits.instructions)
            StopOverBudget(Where(L));
        else if (OverTime())
            StopOverTime(Where(L));
    }
    if (g_stopped)
        Raise(L, g_stopMessage);
}

uint64_t Remaining() {
    if (g_depth == 0)
        return std::numeric_limits<uint64_t>::max();
    const uint64_t spent = Spent();
    return g_stopped || spent >= g_limits.instructions ? 0 : g_limits.instructions - spent;
}

void BoundLibraries(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &BoundedRep);
        lua_setfield(L, -2, "rep");
        StringPatterns::Register(L, -1);
    }
    lua_settop(L, top);
    lua_getglobal(L, "table");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        ChargeField(L, table, "insert", &InsertCost);
        ChargeField(L, table, "remove", &RemoveCost);
        ChargeField(L, table, "sort", &SortCost);
        ChargeField(L, table, "concat", &ConcatCost);
        lua_pushcfunction(L, &ChargedMaxn);
        lua_setfield(L, table, "maxn");
    }
    lua_settop(L, top);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ChargeField(L, lua_gettop(L), "tonumber", &ToNumberCost);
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
    lua_sethook(L, &Hook, LUA_MASKCOUNT, FullStep());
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

CallScope::CallScope(lua_State* L, const char* what) : L_(L), outer_(g_what) {
    // Lua collects only as it allocates and never when an allocation fails: a call starts with the garbage
    // of earlier ones gone once the state holds half its ceiling.
    if (g_depth == 0 && L && MemoryInUse(L) > g_limits.memory / 2)
        lua_gc(L, LUA_GCCOLLECT, 0);
    if (g_depth++ == 0) {
        g_spent = 0;
        g_allocated = 0;
        g_allocations = 0;
        g_started = g_lastLook = Clock::now();
        g_stopped = false;
        g_memoryReported = false;
        g_blockReported = false;
        if (L && lua_gethook(L) == &Hook && lua_gethookcount(L) != FullStep())
            lua_sethook(L, &Hook, LUA_MASKCOUNT, FullStep());
    }
    g_what = what ? what : "";
}

CallScope::~CallScope() {
    g_what = outer_;
    // What a stopped call held goes at once, so that the next call has the room again.
    if (--g_depth == 0 && L_ && (g_stopped || g_memoryReported || g_blockReported))
        lua_gc(L_, LUA_GCCOLLECT, 0);
}

} // namespace ScriptLimits
