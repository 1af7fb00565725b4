// The script core's frame: one RunScript that hands over through three chained labels and back to the
// first, as a scene's labels do when they pass control within a frame.
#include "qlib/FileName.h"
#include "qlib/PackArchive.h"
#include "platform/win32/debug.h"
#include "platform/win32/paths.h"
#include "script/LuaScript.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* kChain = R"(
local step = 0
function _chain_jump_(l) end
function _chain_loop_(l)
    if l == "a" then
        if step == 1 then step = 0 return nil end
        step = 1
        return "j", "", "b"
    elseif l == "b" then return "j", "", "c"
    else return "j", "", "a" end
end
function _chain_exist_(l) return true end
)";

void BM_RunScriptThroughThreeLabels(benchmark::State& state) {
    SetDebugOutputSink([](const std::string&) {});
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    testsupport::PakWriter w;
    w.add_file("script/chain.lua", kChain);
    dir.write("bench.pak", w.build());
    OpenPackArchive((GamePathFromHostPath(dir.path().string()) + u"\\bench.pak").c_str());
    Script::Init();
    Script::Get()->callback = nullptr;
    ExecScript(ScriptFileNameA("chain").c_str(), "a");
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScript());
    Script::Shutdown();
    ClosePackArchives();
    unsetenv("VELMORRA_PROGRAM_DIR");
    SetDebugOutputSink({});
}
BENCHMARK(BM_RunScriptThroughThreeLabels);

} // namespace
