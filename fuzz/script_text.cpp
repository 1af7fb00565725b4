// Fuzzes script text through the core's chunk loader in the game's own Lua state, confined and bounded as the
// game runs it (with a smaller instruction budget and memory ceiling, so that each input ends quickly):
// compiling, running, the refused library functions and the error reports with their call stack dumps.
#include "fuzz/harness/FuzzHarness.h"
#include "script/LuaScript.h"
#include "script/ScriptLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static bool once = [] {
        Script::Init();
        return true;
    }();
    (void)once;
    // The smaller bounds hold for this input only: other targets of the same program keep the game's own.
    const ScriptLimits::Limits game = ScriptLimits::Current();
    ScriptLimits::Limits limits = game;
    limits.instructions = 200000;
    limits.memory = size_t(64) << 20;
    ScriptLimits::Set(limits);
    Script::NewState();
    if (Script::Get()->L) {
        Script::LoadBuffer(data, size, u"fuzz");
        Script::CallFunction("main");
        Script::Clear();
    }
    ScriptLimits::Set(game);
    return 0;
}
