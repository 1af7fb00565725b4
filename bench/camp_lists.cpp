// The camp's item lists: organising 1,000 held items (merging stacks and the stable sort of the camp's
// order), as a list in organising mode does at every build.
#include "bench/BenchFigure.h"
#include "camp/item_order.h"
#include "qlib/Xorshift.h"
#include "tests/support/camp/ItemFixtures.h"

#include <vector>

namespace bench_camp_lists {

namespace {

using namespace quillon;

BENCH_FIGURE("camp: organising 1,000 items vs 1 ms", "OrganizeThousandItems", "1ms", 1.0);

void OrganizeThousandItems(benchmark::State& state) {
    camptest::item_rows_t rows;
    std::vector<camptest::row_spec_t> specs;
    Xorshift::xorshift_t<32> random(99);
    for (int i = 0; i < 40; ++i)
        specs.push_back({0x23000001 + i, 6 + int32_t(random() % 4), int32_t(random() % 6),
                         int32_t(random() % 20), int32_t(random() % 4) + 1, uint8_t(random() % 2)});
    data::item_list_t original;
    for (int i = 0; i < 1000; ++i) {
        const camptest::row_spec_t& spec = specs[random() % specs.size()];
        const uint32_t known = random() % 4 == 0 ? data::item_flag::unidentified : 0;
        if (spec.type >= 7 && spec.type <= 9)
            original.items.push_back(
                rows.unique(spec, random() % 8 == 0 ? 10 : 0, int32_t(random() % 9), known));
        else
            original.items.push_back(rows.stack(spec, int32_t(random() % 3) + 1, known));
    }
    const data::stats_t stats{40, 12, 9, 7};
    for (auto _ : state) {
        state.PauseTiming();
        data::item_list_t list = original;
        state.ResumeTiming();
        camp::organize_items(list, 10, stats);
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(OrganizeThousandItems)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_camp_lists
