// The busiest effects as a player meets them: the curse rain (id 422) and the lightning storm (id 429) asked
// for in the middle of the demo cave's picture, as a skill's effect row asks (scale 3, in the interface's
// time group), and drawn by the battle's own frame: the field's passes with the effect layers between them
// under the field's blend states, seen through the battle's camera, on the headless GL device at 1280 x 720.
// The effect's busiest frame is the one with the most live effects and pieces in six seconds. Each iteration
// asks for the effect afresh, runs the battle's update up to the frame before, then times that frame (the
// battle's update and draw and the present, by the main thread's processor time, the driver idle before and
// after), then the same battle's frame without the effect; the iteration's time is what the effect adds to
// the frame.
//
// Two figures for each effect. The GL driver works on a thread of its own, so the main thread's processor
// time is what the game's own thread pays for the effect (what is left of a frame for the game's logic),
// while the driver's share runs beside it, which that figure alone would hide. The second figure is the
// frame's wall time from its start until the driver has finished drawing it (its pixels are done): what
// the player waits for on the frame. Both are differences with the same frame without the effect.
#include "bench/BenchDemoCave.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "platform/d3d9/d3d9test.h"
#include "qlib/Xorshift.h"
#include "scene/has_3d.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_effect_frame {

namespace {

using benchdemo::DemoCave;

BENCH_FIGURE(
    "effects: the curse rain's busiest frame in the cave's battle, llvmpipe, main-thread CPU it adds "
    "(id 422)",
    "BusiestEffectFrame/422/manual_time", "1ms", 1.0);
BENCH_FIGURE(
    "effects: the lightning storm's busiest frame in the cave's battle, llvmpipe, main-thread CPU it "
    "adds (id 429)",
    "BusiestEffectFrame/429/manual_time", "1ms", 1.0);
BENCH_FIGURE(
    "effects: the curse rain's busiest frame in the cave's battle, llvmpipe, wall time it adds until the "
    "driver is done (id 422)",
    "BusiestEffectFrameUntilDrawn/422/manual_time", "1ms", 1.0);
BENCH_FIGURE("effects: the lightning storm's busiest frame in the cave's battle, llvmpipe, wall time it adds "
             "until the driver is done (id 429)",
             "BusiestEffectFrameUntilDrawn/429/manual_time", "1ms", 1.0);

// Which time an iteration reports.
enum class Timing { MainThread, UntilDrawn };

// Every effect goes, then the effect `id` is asked for afresh with the same draws on the ground under the
// point the battle's camera looks at (after the last drawn frame), in the middle of the picture.
void Request(int id) {
    CEffect::ClearAll();
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    SEffectRequest q;
    q.id = id;
    const D3DXVECTOR3& look = quillon::core::view_snapshot.look_at;
    q.position = q.target = D3DXVECTOR3(look.x, 0, look.z);
    q.scale = D3DXVECTOR3(3, 3, 3);
    effectInterfaceFlag = 1;
    CreateEffect(q);
    effectInterfaceFlag = 0;
}

// The effect asked for afresh and the battle updated `frames` frames without drawing.
void Advance(DemoCave& cave, int id, int frames) {
    Request(id);
    for (int i = 0; i < frames; ++i)
        cave.Update();
}

// Argument: the effect id. The iteration's time is what the effect adds by `timing`.
void TimeBusiestEffectFrame(benchmark::State& state, Timing timing) {
    DemoCave cave;
    cave.waitsAsInTheGame = true;
    if (const std::string why = cave.Build(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int id = (int)state.range(0);
    Request(id);
    const auto [busiest, most] = benchfx::FindBusiestFrame(360, [&] { cave.Update(); });
    if (most == 0) {
        state.SkipWithError("the effect made nothing");
        return;
    }
    // One untimed run of the frame first: the driver compiles the shaders of the states it first meets and
    // the effect makes its buffers and reads its textures, which no later frame pays again.
    Advance(cave, id, busiest - 1);
    cave.Frame();
    CEffect::ClearAll();
    cave.Frame();
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    double withEffect = 0, without = 0, withWall = 0, withoutWall = 0;
    uint64_t draws = 0, glDraws = 0;
    for (auto _ : state) {
        Advance(cave, id, busiest - 1);
        const uint64_t drawsBefore = d3d9test::DrawCount(device),
                       glDrawsBefore = d3d9test::GLDrawCount(device);
        double busyWall = 0, idleWall = 0;
        const double busy = cave.TimedFrame(&busyWall);
        draws = d3d9test::DrawCount(device) - drawsBefore;
        glDraws = d3d9test::GLDrawCount(device) - glDrawsBefore;
        // The same battle's frame without the effect, after frames updated without drawing too (the first
        // drawn frame after them costs more than a frame after a drawn one).
        CEffect::ClearAll();
        cave.Update();
        cave.Update();
        const double idle = cave.TimedFrame(&idleWall);
        withEffect += busy;
        without += idle;
        withWall += busyWall;
        withoutWall += idleWall;
        state.SetIterationTime(timing == Timing::MainThread ? busy - idle : busyWall - idleWall);
    }
    state.counters["frame"] = busiest;
    state.counters["live"] = (double)most;
    // The battle's frame with and without the effect, milliseconds.
    const double n = double(state.iterations());
    state.counters["with_ms"] = n > 0 ? withEffect / n * 1e3 : 0;
    state.counters["without_ms"] = n > 0 ? without / n * 1e3 : 0;
    // The same by wall time until the driver is done.
    state.counters["with_wall_ms"] = n > 0 ? withWall / n * 1e3 : 0;
    state.counters["without_wall_ms"] = n > 0 ? withoutWall / n * 1e3 : 0;
    // The frame's draw calls with the effect and the draws GL was given for them.
    state.counters["draws"] = (double)draws;
    state.counters["gl_draws"] = (double)glDraws;
}

void BusiestEffectFrame(benchmark::State& state) {
    TimeBusiestEffectFrame(state, Timing::MainThread);
}

void BusiestEffectFrameUntilDrawn(benchmark::State& state) {
    TimeBusiestEffectFrame(state, Timing::UntilDrawn);
}

BENCHMARK(BusiestEffectFrame)
    ->Arg(422)
    ->Arg(429)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BusiestEffectFrameUntilDrawn)
    ->Arg(422)
    ->Arg(429)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

} // namespace bench_battle_effect_frame
