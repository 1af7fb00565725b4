// The costs of the catalog's largest single elemental requests on the recording fake device (the effects'
// own CPU time): the smoke screen's 600 puffs and the rock field's 25 spikes, each requested and carried
// through its first frame (factory, update and draw of the layers they use).
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"

#include <benchmark/benchmark.h>

namespace bench_effect_catalog_elements {

namespace {

void BM_ElementRequestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        SEffectRequest q;
        q.id = (int)state.range(0);
        q.position = D3DXVECTOR3(0, 0, 20);
        q.scale = D3DXVECTOR3(12, 12, 12);
        CreateEffect(q);
        CEffect::UpdateAll(1.0 / 60);
        device->BeginScene();
        for (int layer : {2, 5})
            CEffect::DrawLayer(layer, -1);
        device->EndScene();
        CALLGRIND_TOGGLE_COLLECT;
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_ElementRequestFrameFakeDevice)->Arg(4)->Arg(56)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: the smoke screen's request and first frame, 600 puffs (fake device)",
             "BM_ElementRequestFrameFakeDevice/4", "1ms", 1.0);
BENCH_FIGURE("catalog: the rock field's request and first frame, 25 spikes (fake device)",
             "BM_ElementRequestFrameFakeDevice/56", "1ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_elements
