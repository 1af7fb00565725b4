// The effect factory's heaviest composite rows (a rain of curses with 80 delayed sounds, five rounds of hit
// sparks, 28 wind swirls, 32 crushing rings, 20 explosion sprites with three blasts, a barrier built in 60
// steps), each request with a catalog that makes one billboard for every call it receives, as the real
// catalog's spawners do at the least. One iteration = the request, then the effect table emptied again.
#include "app/Volume.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/EffectCatalog.h"

#include <benchmark/benchmark.h>

namespace bench_effect_factory {

namespace {

// One billboard on layer 5 at the request's position per call.
class BillboardCatalog : public IEffectCatalog {
  public:
    CEffect* Call(CatalogOp, const SEffectRequest& request, std::span<const CatalogArg>) override {
        SBillboardParam param(0, request.position, D3DXVECTOR2(0.5f, 0.5f), 0xFFFFFFFF,
                              D3DXVECTOR4(0, 0, 1, 1));
        CVertexMgr::AddPrimitive(new CBillboard(1.0, &param, 5));
        ++calls;
        return nullptr;
    }
    size_t calls = 0;
};

HRESULT NoSound(int, const WCHAR*, int) {
    return S_OK;
}

void BM_FactoryHeavyId(benchmark::State& state) {
    BillboardCatalog catalog;
    SetEffectCatalog(&catalog);
    SetEffectSoundSink(&NoSound);
    const int32_t savedLevel = quillon::sound::g_sound_level;
    quillon::sound::g_sound_level = 10000;
    SEffectRequest request;
    request.id = (int32_t)state.range(0);
    request.position = D3DXVECTOR3(0, 0, 20);
    request.target = D3DXVECTOR3(5, 0, 20);
    request.scale = D3DXVECTOR3(1, 1, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CreateEffect(request));
        CEffect::ClearAll();
    }
    state.counters["calls"] = benchmark::Counter((double)catalog.calls / (double)state.iterations());
    quillon::sound::g_sound_level = savedLevel;
    SetEffectSoundSink(nullptr);
    SetEffectCatalog(nullptr);
}
BENCHMARK(BM_FactoryHeavyId)
    ->Arg(422)
    ->Arg(455)
    ->Arg(464)
    ->Arg(582)
    ->Arg(686)
    ->Arg(713)
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_effect_factory
