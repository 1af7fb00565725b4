// The bounds of the game's Lua state: a memory ceiling and a largest single value kept by the state's
// allocator, and a budget per call from the program, kept by a count hook, that counts the work of library
// functions (the bytes they allocate, the steps of the pattern matcher) as well as Lua instructions, with a
// time limit behind it for native work nothing counts. A script that runs away (an endless loop, a memory
// hog) is stopped with a log line that names it, and the game goes on. A script is also stopped at once when
// the session ends, so that the program can end in order.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace ScriptLimits {

struct Limits {
    // Lua instructions one call from the program may run, nested calls into Lua included; what the call
    // allocates and the work of library functions count into it too.
    uint64_t instructions = 100'000'000;
    // Bytes the state may hold while a call from the program runs.
    size_t memory = size_t(512) << 20;
    // Bytes one value may take while a call runs: a text, or the array or hash part of a table. Comparing
    // two long texts is one instruction that reads through both (in the user's collation order, a second for
    // texts of 16 MiB), and no script of the game needs a text or table near this size.
    size_t block = size_t(4) << 20;
    // Milliseconds one call may take, for native work that no count sees (comparing long texts). The clock
    // also runs through the program's own functions a script calls, so it is set far beyond the longest of
    // them (loading a battle on a slow machine).
    uint64_t milliseconds = 30'000;
};

// What allocating costs in instructions: each block (or growth of one) as much as the Lua machine's
// instructions take while the allocator, the string table and later the collector deal with it, and one
// more for this many bytes, about what filling fresh memory with them takes.
constexpr uint64_t kInstructionsPerAllocation = 32;
constexpr uint64_t kBytesPerInstruction = 8;

// The defaults above unless changed; a change holds for every later call.
Limits Current();
void Set(const Limits& limits);

// A new state whose allocator counts its bytes and whose main thread carries the budget hook (coroutines
// inherit it); null when no memory is left. Close it with Close.
lua_State* NewState();
void Close(lua_State* L);
// Replaces the library functions whose work in native code no count would see by bounded ones: string.rep,
// the pattern functions, collectgarbage, table.insert, remove, sort, concat and maxn, and tonumber.
void BoundLibraries(lua_State* L);
// Bytes the state holds now (0 for a state not made by NewState).
size_t MemoryInUse(lua_State* L);

// Work done in native code on the script's behalf, in instructions, counted into the running call's budget.
// Past the budget (or once the session ends) the call is stopped as a runaway loop is: with a log line and a
// Lua error raised here.
void Charge(lua_State* L, uint64_t instructions);
// What the running call may still spend; unbounded outside a call from the program.
uint64_t Remaining();

// One call from the program into Lua: the outermost scope starts a fresh budget and switches the memory
// ceiling on. `what` names the call in the log lines ("calling function<_trial_loop_>"); it must outlive the
// scope. The garbage of a call that was stopped is collected when its outermost scope ends, and a call
// finds the state collected first when it holds more than half its ceiling.
class CallScope {
  public:
    CallScope(lua_State* L, const char* what);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    lua_State* L_;
    const char* outer_;
};

} // namespace ScriptLimits
