// The battle logic's helpers: a spiral free-cell search on a 64 x 64 floor with 30 units standing on it,
// 10,000 weighted picks over 16 entries and a shuffle of 1,000 cells; each well under a microsecond per item.
#include "battle/logic/free_cell.h"
#include "battle/logic/spiral.h"
#include "battle/logic/weighted_pick.h"
#include "bench/BenchFigure.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench_battle_logic {

namespace {

using namespace quillon;

void FreeCellSearchOn64x64With30Units(benchmark::State& state) {
    std::vector<uint8_t> occupied(64 * 64, 0);
    // 30 units packed around the search spot, so a search walks a few rings.
    for (int i = 0; i < 30; ++i)
        occupied[size_t((30 + i % 6) * 64 + 30 + i / 6)] = 1;
    auto accept = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < 64 && y < 64 && !occupied[size_t(y * 64 + x)];
    };
    auto offset = [](int32_t n, int32_t d, int32_t& dx, int32_t& dy) {
        const stratum::grid_point o = battle::logic::spiral_offset(n, d);
        dx = o.x;
        dy = o.y;
    };
    const int32_t gx = 40, gy = 40;
    for (auto _ : state) {
        auto c = battle::logic::best_spiral_cell(32, 32, 0, 0, &gx, &gy, offset, accept);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(FreeCellSearchOn64x64With30Units);
BENCH_FIGURE("battle logic: a free-cell search on a 64 x 64 floor", "FreeCellSearchOn64x64With30Units", "1us",
             1.0);

void TenThousandPicksOver16Entries(benchmark::State& state) {
    battle::logic::weighted_table_t table;
    double total = 0;
    for (int i = 0; i < 16; ++i) {
        table.push_back({1.0 + i, i});
        total += 1.0 + i;
    }
    Xorshift::xorshift_t<32> e;
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(battle::logic::pick_weighted(e, table, total));
}
BENCHMARK(TenThousandPicksOver16Entries);
BENCH_FIGURE("battle logic: 10,000 picks over 16 entries", "TenThousandPicksOver16Entries", "10ms", 1.0);

void ShuffleOf1000Cells(benchmark::State& state) {
    std::vector<int32_t> cells(1000);
    for (int i = 0; i < 1000; ++i)
        cells[size_t(i)] = i;
    Xorshift::xorshift_t<32> e;
    for (auto _ : state) {
        Xorshift::shuffle31(cells.begin(), cells.end(), e);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(ShuffleOf1000Cells);
BENCH_FIGURE("battle logic: a shuffle of 1,000 cells", "ShuffleOf1000Cells", "1ms", 1.0);

} // namespace

} // namespace bench_battle_logic
