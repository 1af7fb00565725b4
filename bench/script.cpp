// The script core's frame: one RunScript that hands over through three chained labels and back to the
// first, as a scene's labels do when they pass control within a frame. The message layout of a 200-glyph
// page at text speed 11 (one glyph event per glyph) and 12 (drawn at once).
#include "qlib/FileName.h"
#include "qlib/PackArchive.h"
#include "platform/win32/debug.h"
#include "platform/win32/paths.h"
#include "app/Settings.h"
#include "script/LuaScript.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/TextPacing.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_script {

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

void NoDraw(int, int, D3DFont*, DWORD, scenario::LayoutColourState*, const char16_t*, int) {}

void BM_LayOutAPageOf200Glyphs(benchmark::State& state) {
    SetDebugOutputSink([](const std::string&) {});
    g_settings.textSpeed = (DWORD)state.range(0);
    scenario::textDrawTime = -1;
    scenario::LayoutMetrics metrics;
    metrics.width = [](const char16_t*, int length) { return 12 * length; };
    metrics.height = 27;
    // Words of four letters and a space, with a colour run in the middle: 200 glyphs over several lines.
    std::u16string page;
    for (int i = 0; i < 40; ++i)
        page += i == 20 ? u"[ff4020]lamp[] " : u"road ";
    for (auto _ : state) {
        int lines = 0, glyphs = 0;
        scenario::ClearGlyphEvents();
        scenario::glyphTime = 0;
        benchmark::DoNotOptimize(scenario::LayoutMessageText(0, 0, 39, page.c_str(), 0xFFFFFFFF, &NoDraw,
                                                             nullptr, metrics, true, lines, glyphs));
        benchmark::DoNotOptimize(glyphs);
    }
    scenario::ClearGlyphEvents();
    g_settings = GameSettings{};
    SetDebugOutputSink({});
}
BENCHMARK(BM_LayOutAPageOf200Glyphs)->Arg(11)->Arg(12);

} // namespace

} // namespace bench_script
