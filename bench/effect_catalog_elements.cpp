// The costs of the catalog's largest single elemental requests on the counting fake device (the effects' own
// CPU time): the smoke screen's 600 puffs and the rock field's 25 spikes, each requested and carried through
// its first frame (factory, update and draw of the layers they use).
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"

#include <benchmark/benchmark.h>

#include <initializer_list>

namespace bench_effect_catalog_elements {

namespace {

// The request and its first frame: the factory, one update and the draw of `layers`.
void RequestFrame(int id, std::initializer_list<int> layers) {
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(0, 0, 20);
    q.scale = D3DXVECTOR3(12, 12, 12);
    CreateEffect(q);
    benchfx::Frame(layers);
}

// The smoke screen (id 4): each request makes its puffs' textures from the pictures the image cache holds
// (the first request read them from the game folder) and draws its 600 puffs.
void BM_ElementRequestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        RequestFrame((int)state.range(0), {2, 5});
        CALLGRIND_TOGGLE_COLLECT;
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_ElementRequestFrameFakeDevice)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: the smoke screen's request and first frame, 600 puffs (fake device)",
             "BM_ElementRequestFrameFakeDevice/4", "1ms", 1.0);

// The rock field (id 56) as a battle meets it: 25 spikes, each loading the shared rock mesh, its flame cones'
// and ground ring's pictures, and drawing the rock (layer 0) among its pieces (layers 2 and 5). One untimed
// request first reads the pictures into the image cache, as the game's earlier requests have; each timed
// request then makes its textures from the cached pictures and reads its mesh again, as one does in a battle
// once the rock field before it has ended and let them go.
void BM_RockFieldRequestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    RequestFrame(56, {0, 2, 5});
    const bool rock = EffectGraphics().FindMeshObject(u"crush_break") != nullptr;
    CEffect::ClearAll();
    if (!rock) {
        state.SkipWithError("the rock field's mesh does not load from the game folder");
        return;
    }
    size_t calls = 0;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        RequestFrame(56, {0, 2, 5});
        CALLGRIND_TOGGLE_COLLECT;
        calls = benchfx::Fake()->device->CallCount();
        benchfx::ClearUntimed(state);
    }
    state.counters["calls"] = (double)calls;
}
BENCHMARK(BM_RockFieldRequestFrameFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: the rock field's request and first frame, 25 spikes (fake device)",
             "BM_RockFieldRequestFrameFakeDevice", "1ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_elements
