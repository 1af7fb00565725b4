// The bounds of the game's Lua state: a memory ceiling kept by the state's allocator and an instruction
// budget per call from the program, kept by a count hook. A script that runs away (an endless loop, a memory
// hog) is stopped with a log line that names it, and the game goes on.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace ScriptLimits {

struct Limits {
    // Lua instructions one call from the program may run, nested calls into Lua included.
    uint64_t instructions = 100'000'000;
    // Bytes the state may hold while a call from the program runs.
    size_t memory = size_t(512) << 20;
};

// The defaults above unless changed; a change holds for every later call.
Limits Current();
void Set(const Limits& limits);

// A new state whose allocator counts its bytes and whose main thread carries the budget hook (coroutines
// inherit it); null when no memory is left. Close it with Close.
lua_State* NewState();
void Close(lua_State* L);
// Replaces the library functions that loop in native code by bounded ones (string.rep).
void BoundLibraries(lua_State* L);
// Bytes the state holds now (0 for a state not made by NewState).
size_t MemoryInUse(lua_State* L);

// One call from the program into Lua: the outermost scope starts a fresh budget and switches the memory
// ceiling on. `what` names the call in the log lines ("calling function<_trial_loop_>"); it must outlive the
// scope.
class CallScope {
  public:
    CallScope(lua_State* L, const char* what);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    const char* outer_;
};

} // namespace ScriptLimits
