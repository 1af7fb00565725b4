// Fuzzes script text through the core's chunk loader in the game's own Lua state, confined and bounded as the
// game runs it (with a smaller instruction budget and memory ceiling, so that each input ends quickly):
// compiling, running, the refused library functions and the error reports with their call stack dumps.
#include "fuzz/harness/FuzzHarness.h"
#include "script/LuaScript.h"
#include "script/ScriptLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static bool once = [] {
        ScriptLimits::Limits limits;
        limits.instructions = 200000;
        limits.memory = size_t(64) << 20;
        ScriptLimits::Set(limits);
        Script::Init();
        return true;
    }();
    (void)once;
    Script::NewState();
    if (!Script::Get()->L)
        return 0;
    Script::LoadBuffer(data, size, u"fuzz");
    Script::CallFunction("main");
    Script::Clear();
    return 0;
}
