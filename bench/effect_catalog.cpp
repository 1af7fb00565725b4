// The effect catalog's costs. 1,000 spreading rings spawned by texture name (the cache lookup of each
// piece's texture, as every spawner does it) against the same rings given a texture already held, on the
// headless GL device where the pictures load; the texture stays held by the benchmark, as a preloading
// effect holds it, so both sides find it in the cache. Busy frames of catalog effects at 60 fps on the
// counting fake device in the game folder (the effects' own CPU time, their pictures and models loaded as
// the game loads them): update pass and draw of the layers they use. A busy frame is reached through tens of
// frames off the clock, which the minimum time does not count, so those benchmarks run a fixed 30 iterations
// (the median of the repetitions is taken over their means).
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Billboard.h"
#include "effects/EffectResources.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/UpwardBlow.h"
#include "effects/EffectModel.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "app/D3DApplication.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <benchmark/benchmark.h>

namespace bench_effect_catalog {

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

// 50 upward blows alive at every frame (a cone every 0.05 s, a spark every 0.005 s each): the ones that
// end are replaced, as a battle full of hits keeps making them. Argument 0: the update pass alone; 1: with
// the draw of layer 5 (about 300 live cone models and 2,700 quads).
void BM_FiftyUpwardBlowsFakeDevice(benchmark::State& state) {
    benchfx::FakeDeviceInGameFolder run(state);
    if (!run.ready())
        return;
    std::vector<EffectRef<efEffect::CUpper>> blows(50);
    auto refill = [&blows] {
        for (size_t i = 0; i < blows.size(); ++i)
            if (!blows[i]) {
                const D3DXVECTOR3 at((float)(i % 10) - 5, (float)(i / 10) - 2, 20);
                blows[i] = new efEffect::CUpper(&at, 1.5f, i % 2 ? 0xC8C85032 : 0xC8000000, 1.0f, 0, 5);
            }
    };
    refill();
    for (int i = 0; i < 30; ++i) { // into the steady state
        CEffect::UpdateAll(1.0 / 60);
        refill();
    }
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        CEffect::UpdateAll(1.0 / 60);
        if (state.range(0)) {
            device->BeginScene();
            CEffect::DrawLayer(5, -1);
            device->EndScene();
        }
        refill();
        state.counters["calls"] = (double)benchfx::Fake()->device->CallCount();
        benchfx::Fake()->device->ClearCalls();
        CALLGRIND_TOGGLE_COLLECT;
    }
    state.counters["quads"] = (double)CVertexMgr::ForLayer(5)->LiveCount();
}
BENCHMARK(BM_FiftyUpwardBlowsFakeDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("catalog: 50 live upward blows, one frame at 60 fps (fake device)",
             "BM_FiftyUpwardBlowsFakeDevice/1", "1ms", 1.0);

// The busiest frames of the dark swirl storm (id 464: its 28 swirls and two spark fields made at once) and
// of the breath fan (id 462 over a span of 1: 25 streams, two rounds of five dropping smoke at 0.3 s), at
// 60 fps on the fake device: the request's frame and the frame at 0.3 s, each updated and drawn.
void BM_BusiestFireFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    SEffectRequest q;
    q.id = (int32_t)state.range(0);
    q.position = D3DXVECTOR3(0, 0, 20);
    q.target = D3DXVECTOR3(0, 0, 60);
    q.scale = D3DXVECTOR3(2, 2, 2);
    q.SetValue(1.0f);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    auto frame = [device] {
        CEffect::UpdateAll(1.0 / 60);
        device->BeginScene();
        for (int layer : {2, 3, 5})
            CEffect::DrawLayer(layer, -1);
        device->EndScene();
    };
    for (auto _ : state) {
        CreateEffect(q);
        frame();
        state.PauseTiming();
        for (int i = 1; i < 17; ++i)
            frame();
        state.ResumeTiming();
        frame();
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_BusiestFireFrameFakeDevice)->Arg(464)->Arg(462)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCH_FIGURE("catalog: the dark swirl storm's busiest frames at 60 fps (fake device)",
             "BM_BusiestFireFrameFakeDevice/464", "1ms", 1.0);
BENCH_FIGURE("catalog: the breath fan's busiest frames at 60 fps (fake device)",
             "BM_BusiestFireFrameFakeDevice/462", "1ms", 1.0);

} // namespace

namespace {

// The busiest frames of the ice and thunder spells at 60 fps on the fake device: the wide blizzard (id 684,
// four storms) and its silent form (700) once their streaks and flakes have piled up, the large thunder storm
// (540) among its strikes and thunder balls, and the planet spark (105) just after its burst of two thunder
// bombs and two fireball shells amid four thunder beams. Frame `range(1)` after the request, updated and
// drawn.
void BM_BusiestIceThunderFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    SEffectRequest q;
    q.id = (int32_t)state.range(0);
    q.position = D3DXVECTOR3(0, 0, 20);
    q.scale = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    auto frame = [device] {
        CEffect::UpdateAll(1.0 / 60);
        device->BeginScene();
        for (int layer : {2, 3, 5, 6})
            CEffect::DrawLayer(layer, -1);
        device->EndScene();
    };
    const int64_t busiest = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        // A handed-back effect is driven by the frames, as its holder would drive it.
        if (CEffect* made = CreateEffect(q); made && !(made->flags & EFFECT_REGISTERED))
            made->Register(1);
        for (int64_t i = 0; i < busiest; ++i)
            frame();
        state.ResumeTiming();
        frame();
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_BusiestIceThunderFrameFakeDevice)
    ->Args({684, 50})
    ->Args({700, 50})
    ->Args({540, 20})
    ->Args({105, 86})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCH_FIGURE("catalog: the wide blizzard's busiest frame at 60 fps (fake device)",
             "BM_BusiestIceThunderFrameFakeDevice/684/50", "1ms", 1.0);
BENCH_FIGURE("catalog: the silent wide blizzard's busiest frame at 60 fps (fake device)",
             "BM_BusiestIceThunderFrameFakeDevice/700/50", "1ms", 1.0);
BENCH_FIGURE("catalog: the large thunder storm's busiest frame at 60 fps (fake device)",
             "BM_BusiestIceThunderFrameFakeDevice/540/20", "1ms", 1.0);
BENCH_FIGURE("catalog: the planet spark's burst frame at 60 fps (fake device)",
             "BM_BusiestIceThunderFrameFakeDevice/105/86", "1ms", 1.0);

} // namespace

namespace {

// The busiest frames of the rain of fire (id 98: meteors and blasts with their stone shells together, at
// 1.0 s) and of the falling ice field (id 671: 24 falls of five crystals made at once, then their frames
// at 0.5 s) at 60 fps on the fake device; the cost of one crystal model reported per sphere made.
void BM_BusiestFireIceFrameFakeDevice(benchmark::State& state) {
    BM_BusiestIceThunderFrameFakeDevice(state); // the same request, frames and layers
}
BENCHMARK(BM_BusiestFireIceFrameFakeDevice)
    ->Args({98, 60})
    ->Args({671, 30})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCH_FIGURE("catalog: the rain of fire's busiest frame at 60 fps (fake device)",
             "BM_BusiestFireIceFrameFakeDevice/98/60", "1ms", 1.0);
BENCH_FIGURE("catalog: the falling ice field's busiest frame at 60 fps (fake device)",
             "BM_BusiestFireIceFrameFakeDevice/671/30", "1ms", 1.0);

// One ice crystal model made (its sphere mesh, texture and tracks) and deleted, on the fake device.
void BM_IceCrystalModelFakeDevice(benchmark::State& state) {
    benchfx::FakeDeviceInGameFolder run(state);
    if (!run.ready())
        return;
    IceCrystalShape shape;
    shape.place = D3DXVECTOR3(0, 0, 20);
    shape.width = 3;
    shape.height = 12;
    shape.power = 17;
    for (auto _ : state) {
        CEffectModel* crystal = MakeIceCrystal(shape);
        benchmark::DoNotOptimize(crystal);
        state.PauseTiming();
        delete crystal;
        benchfx::Fake()->device->ClearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IceCrystalModelFakeDevice)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The busiest frames of an arrow and a blow at 60 fps on the fake device: the strongest arrow shot (id 76,
// flying 0.49 s with its sparks, streaks, trail and head) in the frame it arrives and plays its hit with
// the spark burst, the fireball, the rings and the rotating hit; the rose burst (id 555) in its request's
// frame, where everything it makes starts. Frame `range(1)` after the request, updated and drawn.
void BM_BusiestArrowAndBlowFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    SEffectRequest q;
    q.id = (int32_t)state.range(0);
    q.position = D3DXVECTOR3(0, 0, 20);
    q.target = D3DXVECTOR3(10, 0, 60);
    q.scale = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
    q.SetValue(0.49f);
    q.SetValue2(4.0f);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    auto frame = [device] {
        CEffect::UpdateAll(1.0 / 60);
        device->BeginScene();
        for (int layer : {0, 2, 3, 5})
            CEffect::DrawLayer(layer, -1);
        device->EndScene();
    };
    const int64_t before = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        if (before > 0) {
            CreateEffect(q);
            for (int64_t i = 0; i < before; ++i)
                frame();
            state.ResumeTiming();
        } else {
            state.ResumeTiming();
            CreateEffect(q);
        }
        frame();
        benchfx::ClearUntimed(state);
    }
}
BENCHMARK(BM_BusiestArrowAndBlowFrameFakeDevice)
    ->Args({76, 30})
    ->Args({555, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCH_FIGURE("catalog: the strongest arrow shot's arrival frame at 60 fps (fake device)",
             "BM_BusiestArrowAndBlowFrameFakeDevice/76/30", "1ms", 1.0);
BENCH_FIGURE("catalog: the rose burst's request frame at 60 fps (fake device)",
             "BM_BusiestArrowAndBlowFrameFakeDevice/555/0", "1ms", 1.0);

} // namespace

} // namespace bench_effect_catalog
