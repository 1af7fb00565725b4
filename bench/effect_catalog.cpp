// The effect catalog's costs. 1,000 spreading rings spawned by texture name (the cache lookup of each
// piece's texture, as every spawner does it) against the same rings given a texture already held, on the
// headless GL device where the pictures load; the texture stays held by the benchmark, as a preloading
// effect holds it, so both sides find it in the cache.
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Billboard.h"
#include "effects/EffectResources.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogSpawners.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRings = 1000;

void RingBench(benchmark::State& state, bool byName) {
    testsupport::ProgramFolder folder;
    folder.Picture("bmp/effect/circle_11.png", 64, 64);
    if (!benchfx::MakeDevice(false)) {
        state.SkipWithError("no headless GL device");
        return;
    }
    TextureRef held;
    if (!LoadEffectTexture(&held, u"circle_11")) {
        state.SkipWithError("the ring picture does not load");
        benchfx::DropDevice(false);
        return;
    }
    const D3DXVECTOR3 at(0, 0, 20);
    for (auto _ : state) {
        for (int i = 0; i < kRings; ++i) {
            if (byName) {
                SpawnSpreadBillboardSqrt(u"circle_11", at, 0.4, 2, 0x64FFFFFF, 5);
            } else {
                SBillboardParam p = catalogkit::Param(at, 0, 0, 0x64FFFFFF);
                CBillboard* ring = CVertexMgr::AddPrimitive(new CBillboard(0.4, &p, 5));
                ring->texture = held;
                catalogkit::GrowAndFade(ring, 2, 0.7, 0, &EaseSqrt);
            }
        }
        state.PauseTiming();
        CEffect::ClearAll();
        state.ResumeTiming();
    }
    state.counters["rings"] = kRings;
    held.reset();
    benchfx::DropDevice(false);
}

void BM_RingsByTextureName(benchmark::State& state) {
    RingBench(state, true);
}
BENCHMARK(BM_RingsByTextureName)->Unit(benchmark::kMicrosecond);

void BM_RingsWithHeldTexture(benchmark::State& state) {
    RingBench(state, false);
}
BENCHMARK(BM_RingsWithHeldTexture)->Unit(benchmark::kMicrosecond);

BENCH_FIGURE("catalog: 1,000 rings spawned by texture name vs with a held texture (at most 1.5 x)",
             "BM_RingsByTextureName", "BM_RingsWithHeldTexture", 1 / 1.5);

} // namespace
