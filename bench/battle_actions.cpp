// The effect action factory: the actions of a 10-row skill made and dropped per use, as the execution engine
// does once per use.
#include "battle/logic/actions/action_factory.h"
#include "bench/BenchFigure.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace bench_battle_actions {

namespace {

using namespace quillon::battle::logic;

BENCH_FIGURE("battle actions: the actions of a 10-row skill vs 1 us", "MakeSkillActions", "1us", 1.0);

void MakeSkillActions(benchmark::State& state) {
    // A header row, then rows of kinds with and without a class.
    const int32_t kinds[10] = {1, 91, 87, 24, 65, 88, 2, 89, 91, 10};
    std::array<std::array<uint8_t, 88>, 10> rows{};
    for (size_t i = 0; i < 10; ++i)
        std::memcpy(rows[i].data() + 28, &kinds[i], 4);
    std::set<int32_t> identified;
    std::vector<std::unique_ptr<action_t>> actions;
    actions.reserve(10);
    for (auto _ : state) {
        for (const auto& row : rows)
            if (std::unique_ptr<action_t> a =
                    make_action(nullptr, nullptr, &identified, nullptr, row.data(), rows[0].data()))
                actions.push_back(std::move(a));
        benchmark::DoNotOptimize(actions.data());
        actions.clear();
    }
}
BENCHMARK(MakeSkillActions);

} // namespace

} // namespace bench_battle_actions
