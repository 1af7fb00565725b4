// Restoring a loaded game by replay (the player's load time): the script runs again silently from its save
// point through 50, 200 and 500 pages, each of which replaces 20 scene layers with a one-second move and fade
// that the replay lets finish, on the recording device.
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "qlib/FileName.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/script/PageScript.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

namespace bench_replay_restore {

namespace {

using namespace scenario;

constexpr const char* kGame = R"(
define_labels("game", {
    top = function()
        for p = 1, 100000 do
            for i = 1, 20 do _layer("L" .. i, i % 5) end
            _text("Page " .. p)
            page()
        end
    end,
})
)";

// A colour layer replaced with a move and a fade of one second (which the replay skips).
int Layer(lua_State* L) {
    const std::u16string name = ToWideChar(lua_tostring(L, 1));
    CreateColorLayer(name, 0xFF8090A0, (int32_t)lua_tonumber(L, 2), 128, 72);
    if (CLayer* layer = FindLayerByName(name)) {
        TrackList t;
        t.emplace_back(Track::kMoveBy, 1, 40.0f, 10.0f, 1.0);
        t.emplace_back(Track::kAlpha, 128, 1.0);
        SetLayerTracks(layer, t, 0);
    }
    replayTime += 1.0;
    return 0;
}

void OpenCommands(lua_State* L) {
    scripttest::RegisterPageStandIns(L);
    lua_register(L, "_layer", &Layer);
}

struct World : benchdevice::RecordingDevice {
    World() {
        testsupport::UseProgramHome(home.path(), home.path() / "game");
        home.write("game/script/_global.lua", scripttest::kLabelProtocol);
        home.write("game/script/game.lua", kGame);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        Script::SetPackageOpener(&OpenCommands);
        Script::Init();
    }
    ~World() {
        RemoveObjects(nullptr);
        Script::Shutdown();
        Script::SetPackageOpener(nullptr);
        while (CProcess* p = GetTopProcess())
            delete p;
    }
    testsupport::TempDir home;
};

void Restore(benchmark::State& state) {
    World world;
    const std::u16string game = ScriptFileNameA("game");
    for (auto _ : state) {
        state.PauseTiming();
        RemoveObjects(nullptr);
        GetScenarioState().Clear();
        Script::ErrorCount = 0;
        ExecScript(game.c_str(), "top");
        pageCounter = (int32_t)state.range(0);
        state.ResumeTiming();
        if (!RestoreByReplay())
            state.SkipWithError("the replay did not reach its page");
    }
    benchmark::DoNotOptimize(SceneObjects().size());
}
BENCHMARK(Restore)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCH_FIGURE("replay restore: 500 pages of a 20-layer scene", "Restore/500", "1s", 1.0);

} // namespace bench_replay_restore
