// Restoring a loaded game by replay (the player's load time): the script runs again silently from its save
// point through 50, 200 and 500 pages, each of which replaces 20 scene layers with a one-second move and fade
// that the replay lets finish, on the recording device.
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

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

namespace {

using namespace scenario;

constexpr const char* kGlobal = R"(
function reload() end
function initialized(new_game) end
function define_labels(name, labels)
    local running = {}
    _G["_" .. name .. "_exist_"] = function(label) return labels[label] ~= nil end
    _G["_" .. name .. "_jump_"] = function(label)
        if labels[label] then running[label] = coroutine.create(labels[label]) end
    end
    _G["_" .. name .. "_loop_"] = function(label)
        local co = running[label]
        if not co then return "r", nil, nil end
        local result = { coroutine_resume(co) }
        if not result[1] then error(result[2], 0) end
        if coroutine.status(co) ~= "dead" then return nil, nil, nil end
        running[label] = nil
        return result[2] or "r", result[3], result[4]
    end
end
function page() _page() coroutine.yield() end
)";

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

// The page as the drawn one leaves it: counted, recorded, shown and waiting.
int Page(lua_State*) {
    ++pageCounter;
    MessageWindow& w = CurrentWindow();
    for (const std::u16string& t : w.texts)
        GetScenarioState().AppendLogText(t);
    w.texts.clear();
    w.lineCount = 1;
    w.state = 2;
    pageWaiting = 1;
    return 0;
}

int Text(lua_State* L) {
    CurrentWindow().texts.push_back(ToWideChar(lua_tostring(L, 1)));
    return 0;
}

void OpenCommands(lua_State* L) {
    lua_register(L, "_layer", &Layer);
    lua_register(L, "_page", &Page);
    lua_register(L, "_text", &Text);
}

struct World {
    World() {
        testsupport::UseProgramHome(home.path(), home.path() / "game");
        home.write("game/script/_global.lua", kGlobal);
        home.write("game/script/game.lua", kGame);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        scenetest::fake_d3d() = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&scenetest::FakeFactory);
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        D3DApplication::Create(false);
        D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL);
        Script::SetPackageOpener(&OpenCommands);
        Script::Init();
    }
    ~World() {
        RemoveObjects(nullptr);
        Script::Shutdown();
        Script::SetPackageOpener(nullptr);
        while (CProcess* p = GetTopProcess())
            delete p;
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        scenetest::fake_d3d()->Release();
        scenetest::fake_d3d() = nullptr;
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
