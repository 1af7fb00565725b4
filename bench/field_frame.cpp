// One frame of the demo field on llvmpipe at 1280 x 720 (reflection, glare, shadows, landscape record) at the
// default settings, with "ReflectLevel" 2, and with "FieldReduce" 1.
#include "bench/BenchDevice.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/text/XFileExtend.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_field_frame {

namespace {

void BM_FieldFrame(benchmark::State& state) {
    benchdevice::UseGameFolder(VELMORRA_GAME_DIR);
    benchdevice::MakeAppDevice();
    D3DXRegisterFieldEffects();
    InstallFieldModels();
    RegWriteDword(DWORD(state.range(0)), u"main", u"ReflectLevel");
    RegWriteDword(DWORD(state.range(1)), u"main", u"FieldReduce");
    CFieldMap* map = new CFieldMap();
    const LPCWSTR path = CreateFileName(21, u"demo01");
    std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
    if (!map->Load(path, extend.get(), nullptr, 0, 0, 0x110)) {
        state.SkipWithError("the demo field does not load");
        map->Release();
        return;
    }
    _FLDPERS record;
    record.Load(u"mesh\\map\\demo01_env.txt");
    D3DApplication* app = D3DApplication::Get();
    IDirect3DDevice9Ex* device = app->device;
    auto frame = [&] {
        const auto& p = record.perspectiveValues;
        app->SetPerspective(p.fov, 1280.0f / 720.0f, p.zn, p.zf);
        record.SetupView();
        record.ApplyLights();
        record.ApplyAmbient();
        record.ApplyFog();
        CModel::UpdateAll(map, 1.0 / 60);
        device->BeginScene();
        CFieldMap::Render(nullptr, &record, nullptr, map);
        device->EndScene();
        d3d9test::Finish(device);
    };
    // The first frames of a setting compile its programs and make its targets, once in a game: untimed, or a
    // frame that outlasts the minimum time would be the repetition's only one.
    for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
        frame();
    for (auto _ : state)
        frame();
    map->Release();
    WaitSkinning();
}
BENCHMARK(BM_FieldFrame)
    ->ArgNames({"ReflectLevel", "FieldReduce"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace bench_field_frame
