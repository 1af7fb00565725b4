// The costs of the catalog's most frequent and busiest marks on the counting fake device (the effects' own
// CPU time): a hundred four-digit pop-ups in one frame (factory, first update and draw), thirty trap markers
// and ten ground fires kept alive for a frame, and single requests of the lightning sword (30 bolts), the
// spiral slash (160 sparks) and the piercing thrust (256 motes).
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_effect_catalog_marks {

namespace {

SEffectRequest At(int id, float x) {
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(x, 0, 20);
    q.scale = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
    return q;
}

void DrawLayers(std::initializer_list<int> layers) {
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->BeginScene();
    for (int layer : layers)
        CEffect::DrawLayer(layer, -1);
    device->EndScene();
}

void BM_HundredPopupsFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            SEffectRequest q = At(706, (float)(i % 10) - 5);
            q.SetValue(1234);
            CreateEffect(q);
        }
        CEffect::UpdateAll(1.0 / 60);
        DrawLayers({8});
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_HundredPopupsFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: 100 four-digit pop-ups in a frame, under 20 us each (fake device)",
             "BM_HundredPopupsFakeDevice", "2ms", 1.0);

void BM_TrapMarkersAndFiresFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    std::vector<std::unique_ptr<CEffect>> held;
    for (int i = 0; i < 30; ++i) {
        CEffect* trap = CreateEffect(At(i % 2 ? 480 : 469, (float)(i % 10) - 5));
        trap->Register(1); // as a puppet's effect part holds it
        held.emplace_back(trap);
    }
    std::vector<std::unique_ptr<CEffect>> fires;
    for (int i = 0; i < 10; ++i)
        fires.emplace_back(CreateEffect(At(i % 2 ? 283 : 282, (float)i - 5)));
    auto frame = [&fires] {
        CEffect::UpdateAll(1.0 / 60);
        for (auto& fire : fires) { // their owner drives the fires
            fire->time += 1.0 / 60;
            fire->Update(1.0 / 60);
        }
        DrawLayers({2, 5});
    };
    for (int i = 0; i < 120; ++i) // into the steady state of two seconds' parts
        frame();
    for (auto _ : state) {
        frame();
        benchfx::Fake()->device->ClearCalls();
    }
    fires.clear();
    held.clear();
    CEffect::ClearAll();
}
BENCHMARK(BM_TrapMarkersAndFiresFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: 30 live trap markers and 10 ground fires, one frame (fake device)",
             "BM_TrapMarkersAndFiresFakeDevice", "0.5ms", 1.0);

// One request of the id: the factory and its first frame.
void BM_SkillRequestFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    for (auto _ : state) {
        SEffectRequest q = At((int)state.range(0), 0);
        q.direction.x = 0.5f;
        CreateEffect(q);
        CEffect::UpdateAll(1.0 / 60);
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_SkillRequestFakeDevice)->Arg(202)->Arg(624)->Arg(556)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: the lightning sword's request, 30 bolts (fake device)",
             "BM_SkillRequestFakeDevice/202", "0.5ms", 1.0);
BENCH_FIGURE("catalog: the spiral slash's request, 160 sparks (fake device)", "BM_SkillRequestFakeDevice/624",
             "0.5ms", 1.0);
BENCH_FIGURE("catalog: the piercing thrust's request, 256 motes (fake device)",
             "BM_SkillRequestFakeDevice/556", "0.5ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_marks
