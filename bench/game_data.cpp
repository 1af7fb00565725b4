// The game-data blob of a large state (400 stored items, 100 valets, 100 valet battle states): writing it
// with every section changed and with every section clean, and reading it back with every section decoded.
#include "bench/BenchFigure.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

namespace bench_game_data {

namespace {

using namespace quillon::data;

struct State {
    testsupport::FakeDataFiles files;
    State() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        std::string rows(80 * 76, '\0');
        for (int i = 0; i < 80; ++i) {
            uint8_t* r = reinterpret_cast<uint8_t*>(rows.data()) + i * 76;
            put_le_i32(r, 0x23000000 + i);
            put_le_i32(r + 12, i < 40 ? 6 : 7);
            put_le_i32(r + 24, 9);
            r[68] = 1;
        }
        files.set(u"btUnit", testsupport::fld_table({}, 76, rows));
        set_dungeon_clock_for_testing([] { return 0.0; });
        reset_game_state();
        for (int i = 0; i < 60; ++i)
            set_ivalue(i, i * 7);
        item_list_t& storage = item_section(item_list_id_t::strage).edit();
        for (int i = 0; i < 400; ++i) {
            item_t item;
            item.id = 0x23000000 + i % 80;
            item.info = item_row_of(item.id);
            if (i % 80 >= 40) {
                item.flags = item_flag::unique;
                item.level() = i % 5;
                item.append(0) = i % 3;
            } else {
                item.stack() = 1 + i % 9;
            }
            storage.items.push_back(item);
        }
        auto& roster = dvalet_for_change();
        status_t& st = status().edit();
        for (int i = 0; i < 100; ++i) {
            int32_t id = 0x20000000 + i;
            roster[id] = valet_t{id, {0, i, i, i}, 0, level_t(1 + i % 50, 1 + i % 60, i * 100)};
            sections().bexp.edit()[id] = i * 120;
            st.valet_state(id).hp() = 10.0 + i;
            st.valet_state(id).bytes_valid = 0;
        }
        dungeon().edit();
    }
};

State& state() {
    static State s;
    return s;
}

void mark_all_changed() {
    game_sections_t& s = sections();
    auto dirty = [](auto& holder) {
        holder.get();
        holder.bytes_valid = 0;
    };
    dirty(s.ivalue), dirty(s.fvalue), dirty(s.svalue), dirty(s.pc), dirty(s.exist), dirty(s.dvalet);
    dirty(s.avalet), dirty(s.cvalet), dirty(s.vyriki), dirty(s.ryriki), dirty(s.rdrp), dirty(s.items);
    dirty(s.strage), dirty(s.delivery), dirty(s.notimport), dirty(s.build), dirty(s.shortcut), dirty(s.kill);
    dirty(s.bexp), dirty(s.result), dirty(status()), dirty(dungeon());
    for (auto& [id, st] : status().get().valet_states) {
        st.get();
        st.bytes_valid = 0;
    }
}

void BM_WriteAllChanged(benchmark::State& bench) {
    state();
    for (auto _ : bench) {
        bench.PauseTiming();
        mark_all_changed();
        bench.ResumeTiming();
        std::vector<uint8_t> blob;
        write_game_data(blob);
        benchmark::DoNotOptimize(blob.data());
    }
}

void BM_WriteAllClean(benchmark::State& bench) {
    state();
    std::vector<uint8_t> first;
    write_game_data(first);
    for (auto _ : bench) {
        std::vector<uint8_t> blob;
        write_game_data(blob);
        benchmark::DoNotOptimize(blob.data());
    }
}

void BM_ReadAndDecode(benchmark::State& bench) {
    state();
    std::vector<uint8_t> blob;
    write_game_data(blob);
    for (auto _ : bench) {
        read_game_data(blob.data(), blob.size());
        mark_all_changed(); // decodes every section
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(blob.size()));
    // Leave the state as it was built for the other runs.
    read_game_data(blob.data(), blob.size());
}

} // namespace

BENCHMARK(BM_WriteAllChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteAllClean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMicrosecond);

BENCH_FIGURE("game data: encoding the whole blob of a large state", "BM_WriteAllChanged", "5ms", 1.0);

} // namespace bench_game_data
