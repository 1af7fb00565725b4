// Master data: the first use of 5,000-row btUnit, btSkill and btPassive tables (read, step after loading,
// stable sort by id), and one floor's weighted item list over two 500-row drop tables.
#include "data/DropTables.h"
#include "bench/BenchFigure.h"
#include "data/MasterTables.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench_master_tables {

namespace {

// `count` records of `size` bytes with pseudo-random ids (some repeated) and a little content.
std::string records(size_t count, size_t size, uint32_t seed) {
    std::string out(count * size, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        uint8_t* r = reinterpret_cast<uint8_t*>(out.data()) + i * size;
        put_le_i32(r, int32_t(x % (count * 3 / 4)));
        put_le_i32(r + 12, int32_t(x >> 24));
    }
    return out;
}

struct Files {
    testsupport::FakeDataFiles files;
    Files() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        auto put = [&](const char16_t* name, size_t size, uint32_t seed) {
            files.set(name, testsupport::fld_table({}, uint32_t(size), records(5000, size, seed)));
        };
        put(u"btUnit", 76, 1);
        put(u"btSkill", 88, 2);
        put(u"btPassive", 48, 3);
        // Drop rows: ids across the categories, present on floors 1-30, a rate curve, style bit 0.
        // Half of the style table's rows share ids with the difficulty table's.
        struct {
            const char16_t* name;
            int32_t shift;
        } tables[] = {{u"btDroppednormal", 0}, {u"btDropped", 1000}};
        for (const auto& [name, shift] : tables) {
            std::string rows(500 * 36, '\0');
            for (int i = 0; i < 500; ++i) {
                uint8_t* r = reinterpret_cast<uint8_t*>(rows.data()) + i * 36;
                int32_t id = (i % 3 == 0) ? 0x01000000 + i : 0x23000000 + i;
                id += (i % 2) * shift;
                put_le_i32(r, id);
                put_le_i16(r + 4, 1);
                put_le_i16(r + 6, 30);
                put_le_i32(r + 8, 1);
                int16_t segment[8] = {1, 15, 10, 90, 16, 30, 90, 20};
                for (int k = 0; k < 8; ++k)
                    put_le_i16(r + 16 + 2 * k, segment[k]);
                r[32] = 1;
            }
            files.set(name, testsupport::fld_table({}, 36, rows));
        }
    }
};

Files& files() {
    static Files f;
    return f;
}

template <class Table> void first_use(benchmark::State& state, Table& (*get)()) {
    files();
    for (auto _ : state) {
        Table& table = get();
        table.invalidate();
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
}

void BM_FirstUseUnitTable(benchmark::State& state) {
    first_use(state, &quillon::info::unit_table);
}
void BM_FirstUseSkillTable(benchmark::State& state) {
    first_use(state, &quillon::info::skill_table);
}
void BM_FirstUsePassiveTable(benchmark::State& state) {
    first_use(state, &quillon::info::passive_table);
}

void BM_FloorItemCandidates(benchmark::State& state) {
    files();
    quillon::info::reset_dungeon_style();
    for (auto _ : state) {
        auto list = quillon::info::mode_drop_candidates(12, 0);
        benchmark::DoNotOptimize(list.total);
    }
}

} // namespace

BENCHMARK(BM_FirstUseUnitTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUseSkillTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUsePassiveTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorItemCandidates)->Unit(benchmark::kMicrosecond);

BENCH_FIGURE("master data: first use of a 5,000-row btUnit", "BM_FirstUseUnitTable", "2ms", 1.0);
BENCH_FIGURE("master data: one floor's item candidates over 2 x 500 drop rows", "BM_FloorItemCandidates",
             "100us", 1.0);

} // namespace bench_master_tables
