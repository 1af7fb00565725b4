// The effect pass: 200 live effects of 8 billboards each (1,600 quads on layers 2 and 5), UpdateAll plus the
// draw of both layers per frame, on the counting fake device (the effect code's own CPU time: projection,
// vertex writing, batching, device calls) and on the headless GL device; and a burst of 1,000 registrations
// in one frame. The same frame again with 50 lightning strips, 50 beam trails and drifting scene particles.
//
// Target: the fake-device frame under 1 ms of CPU time on the development machine.
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Beam.h"
#include "effects/Effect.h"
#include "effects/Lightning.h"
#include "effects/SceneParticles.h"
#include "effects/VertexMgr.h"

#include <benchmark/benchmark.h>

namespace bench_effects {

namespace {

class Quiet : public CEffect {
  public:
    Quiet() : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {}
    bool Update(double) override { return false; }
};

// 50 flickering 16-segment bolts and 50 trails of 64 points across the view, and fireflies at rate 4.
void AddStripsAndParticles() {
    for (int i = 0; i < 50; ++i) {
        const float x = (i % 10) - 5.0f, y = (i / 10) - 2.5f;
        const D3DXVECTOR3 from(x, y, 15), via(x + 0.5f, y + 0.5f, 15), to(x + 1, y, 15);
        auto* bolt = new CEffectThunder(&from, &via, &to, 0.05f, 0.2f, 0.03f);
        bolt->segments = 16;
        bolt->lastVisible = 16;
        bolt->Generate();
        auto* beam = new CEffectBeam(0xFFFFFFFF, i % 2 != 0, 100.0, 0.05f, 0.5f);
        for (int k = 0; k < 64; ++k) {
            const D3DXVECTOR3 p(x + 0.02f * k, y - 0.3f + 0.01f * k, 15);
            beam->AddPoint(&p);
        }
    }
    GetSceneSettings() = SceneSettings();
    SceneSetInfo(1, nullptr, 1, 1, 4);
    SceneExec(true);
}

void BM_EffectFrameFakeDevice(benchmark::State& state) {
    benchfx::TimeSteadyFrame(state, true);
}
BENCHMARK(BM_EffectFrameFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("effects: UpdateAll + two layers of 1,600 quads (fake device)", "BM_EffectFrameFakeDevice",
             "1ms", 1.0);

void BM_EffectFrameWithStripsFakeDevice(benchmark::State& state) {
    benchfx::TimeSteadyFrame(state, true, &AddStripsAndParticles);
}
BENCHMARK(BM_EffectFrameWithStripsFakeDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("effects: the same frame + 50 bolts, 50 trails and fireflies (fake device)",
             "BM_EffectFrameWithStripsFakeDevice", "1ms", 1.0);

void BM_EffectFrameGlDevice(benchmark::State& state) {
    benchfx::TimeSteadyFrame(state, false);
}
BENCHMARK(BM_EffectFrameGlDevice)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_ThousandRegistrationsInOneFrame(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            new Quiet();
        CEffect::UpdateAll(1.0 / 60); // each finishes in its first update
    }
    CEffect::ClearAll();
}
BENCHMARK(BM_ThousandRegistrationsInOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_effects
