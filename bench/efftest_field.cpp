// The effect test bench's field frame: CFieldObj::Update and DrawField of the demo field at 1280 x 720, with
// 200 live effects of 8 billboards each (1,600 quads on effect layers 2 and 5, drawn inside the field's
// passes) and without effects, on llvmpipe; and the frame with effects on the recording fake device (the
// bench's and the framework's own CPU time).
//
// Targets: the effects add at most a quarter to the GL frame; the fake-device frame stays under 2 ms.
#include "app/D3DApplication.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/VertexMgr.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "tests/support/platform/FakeDevice.h"
#include "tools/efftest/FieldObj.h"

#include <benchmark/benchmark.h>


namespace bench_efftest_field {

namespace {

testsupport::FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

// A controller on the logic layer whose eight billboards (about 20 pixels across) stand around the field's
// middle and live on.
class Emitter : public CEffect {
  public:
    explicit Emitter(int index) : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {
        const int layer = index % 2 ? 5 : 2;
        for (int i = 0; i < 8; ++i) {
            SBillboardParam p(0.1f * i,
                              D3DXVECTOR3((index % 20) - 10.0f, 2.0f + (index / 20) + 0.1f * i, 0.0f),
                              D3DXVECTOR2(0.3f, 0.3f), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
            CBillboard* b = new CBillboard(1e9, &p, layer);
            b->rotationTrack.func = &TrackRateFloat;
            b->rotationTrack.a = 1.0f;
            CVertexMgr::AddPrimitive(b);
        }
    }
    bool Update(double) override { return true; }
};

bool MakeDevice(bool fake) {
    benchdevice::UseGameFolder(VELMORRA_GAME_DIR);
    if (fake) {
        g_fake = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
    }
    if (!D3DApplication::Create(false))
        return false;
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, false);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL)))
        return false;
    D3DXRegisterFieldEffects();
    InstallFieldModels();
    return true;
}

void DropDevice(bool fake) {
    CEffect::ClearAll();
    WaitSkinning();
    D3DApplication::Release();
    if (fake) {
        SetDirect3DFactory(nullptr);
        g_fake->Release();
        g_fake = nullptr;
    }
}

void Frame(benchmark::State& state, bool fake, int effects) {
    if (!MakeDevice(fake)) {
        state.SkipWithError("no device");
        return;
    }
    {
        lumenta::CFieldObj::LoadEnvironment(u"map\\demo01");
        lumenta::FieldEnvironment().cameraValues.distance = 40.0f;
        lumenta::CEffFieldObj field;
        if (!field.Load(u"map\\demo01")) {
            state.SkipWithError("the demo field does not load");
        } else {
            for (int i = 0; i < effects; ++i)
                new Emitter(i);
            IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
            auto frame = [&] {
                field.Update(1.0 / 60);
                device->BeginScene();
                field.DrawField(nullptr, nullptr);
                device->EndScene();
                if (fake)
                    g_fake->device->ClearCalls();
                else
                    d3d9test::Finish(device);
            };
            // A fresh device compiles its programs and uploads its resources in its first frames, which a
            // player meets once, not every frame: a GL frame takes longer than the minimum time, so without
            // these the repetition would time that first frame alone.
            for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
                frame();
            for (auto _ : state)
                frame();
            // Not on the bare field: the repetitions' spread of a counter that is 0 everywhere is 0 / 0, which
            // the JSON output would carry as a bare nan.
            if (effects > 0)
                state.counters["quads"] = effects * 8;
        }
        CEffect::ClearAll();
    }
    DropDevice(fake);
}

void BM_BenchFieldGl(benchmark::State& state) {
    Frame(state, false, int(state.range(0)));
}
BENCHMARK(BM_BenchFieldGl)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCH_FIGURE("efftest: field frame with 200 effects of 8 quads vs the bare field (llvmpipe)",
             "BM_BenchFieldGl/effects:200/real_time", "BM_BenchFieldGl/effects:0/real_time", 0.8);

void BM_BenchFieldFakeDevice(benchmark::State& state) {
    Frame(state, true, 200);
}
BENCHMARK(BM_BenchFieldFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("efftest: field frame with 200 effects of 8 quads (fake device)", "BM_BenchFieldFakeDevice",
             "2ms", 1.0);

} // namespace

} // namespace bench_efftest_field
