// The battle frame: the demo's cave as its main script builds it when the player enters (the program's
// services and the battle's wiring as the game installs them, the floor dressed with the cave's models, the
// game folder's pictures and sprites), on the headless GL device at 1280 x 720.
// A frame is the battle process's update and draw as the main loop runs them, then the present. Two figures for
// each: the main thread's processor time (what a frame leaves the game's own work; the GL driver's vertex work
// runs on its GL thread and llvmpipe fills the pixels on threads of its own, with the driver's queued work
// finished off the clock), and the frame's wall time until the driver has drawn it (what the player waits for,
// against a 60 Hz display's frame). The idle frame: the player waits for input. The walking frame: a frame
// between the player's step and the moment it may act again (its walk, then the others' answer), the player
// stepping back and forth between two cells.
#include "bench/BenchDemoCave.h"
#include "bench/BenchFigure.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_frame {

namespace {

using benchdemo::DemoCave;

BENCH_FIGURE("battle frame: the demo cave idle, llvmpipe, main-thread CPU, vs 2 ms", "IdleFrame/manual_time",
             "2ms", 1.0);
BENCH_FIGURE("battle frame: the demo cave while the player walks, llvmpipe, main-thread CPU, vs 2 ms",
             "WalkingFrame/manual_time", "2ms", 1.0);
BENCH_FIGURE("battle frame: the demo cave idle, llvmpipe, wall time until the driver is done, vs a 60 Hz frame",
             "IdleFrameUntilDrawn/manual_time", "16ms", 1.0);
BENCH_FIGURE("battle frame: the demo cave while the player walks, llvmpipe, wall time until the driver is done, "
             "vs a 60 Hz frame",
             "WalkingFrameUntilDrawn/manual_time", "16ms", 1.0);

// A fixed number of frames a run: every run builds the cave afresh, and a run's length found by trial would
// build it once for each trial.
constexpr int kFrames = 60;

// Which time an iteration reports.
enum class Timing { MainThread, UntilDrawn };

double TimedFrame(DemoCave& cave, Timing timing) {
    double wall = 0;
    const double spent = cave.TimedFrame(&wall);
    return timing == Timing::MainThread ? spent : wall;
}

void TimeIdleFrame(benchmark::State& state, Timing timing) {
    DemoCave cave;
    if (const std::string why = cave.Build(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(TimedFrame(cave, timing));
    cave.Count(state);
}
void IdleFrame(benchmark::State& state) {
    TimeIdleFrame(state, Timing::MainThread);
}
void IdleFrameUntilDrawn(benchmark::State& state) {
    TimeIdleFrame(state, Timing::UntilDrawn);
}
BENCHMARK(IdleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(IdleFrameUntilDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);

void TimeWalkingFrame(benchmark::State& state, Timing timing) {
    DemoCave cave;
    if (const std::string why = cave.Build(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    int steps = 0;
    for (auto _ : state) {
        if (cave.PlayerReady()) {
            if (!cave.Step()) {
                state.SkipWithError("the player cannot step");
                break;
            }
            ++steps;
        }
        state.SetIterationTime(TimedFrame(cave, timing));
    }
    cave.Count(state);
    state.counters["steps"] = steps;
}
void WalkingFrame(benchmark::State& state) {
    TimeWalkingFrame(state, Timing::MainThread);
}
void WalkingFrameUntilDrawn(benchmark::State& state) {
    TimeWalkingFrame(state, Timing::UntilDrawn);
}
BENCHMARK(WalkingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(WalkingFrameUntilDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);

} // namespace

} // namespace bench_battle_frame
