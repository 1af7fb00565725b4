// The range cells of a wide range (every cell within 10 of the user) placed on a 70 x 70 floor, stepped and
// limited to the user's room; each placement well under a millisecond.
#include "battle/logic/range_cells.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/stratum/floor_t.h"
#include "bench/BenchFigure.h"

#include <benchmark/benchmark.h>

namespace bench_battle_ranges {

namespace {

using namespace quillon;

BENCH_FIGURE("battle ranges: a stepped range of 440 cells on a 70 x 70 floor vs 100 us",
             "PlaceRangeCells/2048", "100us", 1.0);
BENCH_FIGURE("battle ranges: a same-room range of 440 cells on a 70 x 70 floor vs 100 us",
             "PlaceRangeCells/1536", "100us", 1.0);

void PlaceRangeCells(benchmark::State& state) {
    stratum::floor_seed_t seed{};
    stratum::build_floor(seed, nullptr, nullptr, stratum::one_room_recipe_t{66, 65});
    battle::logic::rangeinf_t entry;
    entry.volume = 1;
    entry.flags = uint32_t(state.range(0));
    entry.offsets = std::make_shared<battle::logic::rangeinf_t::offsets_t>();
    for (int32_t dy = -10; dy <= 10; ++dy)
        for (int32_t dx = -10; dx <= 10; ++dx)
            if (dx || dy)
                entry.offsets->lists[0].push_back({dx, dy});
    const stratum::grid_rect area{{30, 30}, {31, 31}};
    for (auto _ : state) {
        auto cells = battle::logic::place_range_cells(entry.offsets->lists[0], &entry, nullptr, nullptr, area,
                                                      false, false);
        benchmark::DoNotOptimize(cells.data());
    }
    stratum::release_floor();
    stratum::clear_grid_size();
}
BENCHMARK(PlaceRangeCells)->Arg(0x800)->Arg(0x600);

} // namespace

} // namespace bench_battle_ranges
