// The battle input: one frame's polls of every key binding and shortcut of the key configuration, with a
// shared key held so that its records are walked too.
#include "app/DIApplication.h"
#include "bench/BenchFigure.h"
#include "data/InputPredicates.h"
#include "data/KeyConfig.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

namespace bench_battle_input {

namespace {

using quillon::data::KEYCFG;

void PollEveryBindingInOneFrame(benchmark::State& state) {
    if (DIApplication::Initialize() != S_OK) {
        state.SkipWithError("no input layer");
        return;
    }
    DIApplication* in = DIApplication::Get();
    in->keys_[VK_SPACE] = 0x80;
    in->previousKeys_[VK_RETURN] = 0x80;
    in->pad_state_.js.rgbButtons[2] = 0x80;
    KEYCFG config = KEYCFG::defaults();
    const std::vector<KEYCFG::binding_ref_t> bindings = config.bindings();
    const quillon::data::device_pair_t pair = quillon::data::device_pair_t::from(true);
    int fired = 0;
    for (auto _ : state) {
        for (const KEYCFG::binding_ref_t& b : bindings) {
            KEYCFG::overlapable_t::press_t press;
            fired += b.binding->poll_press(press, pair, false).fired;
        }
        benchmark::DoNotOptimize(fired);
    }
    DIApplication::Release();
}
BENCHMARK(PollEveryBindingInOneFrame);
BENCH_FIGURE("battle input: polling 25 bindings and shortcuts in one frame", "PollEveryBindingInOneFrame",
             "2us", 1.0);

} // namespace

} // namespace bench_battle_input
