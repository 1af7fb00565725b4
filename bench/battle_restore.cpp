// A saved battle of 60 units and 200 floor objects on the largest demo floor: rebuilt from its record, and
// its record written as an automatic save writes it.
#include "battle/btFloor.h"
#include "battle/btSystem.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "bench/BenchDemoTables.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "scene/pre_shared.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle restore: 60 units and 200 floor objects rebuilt from a save, vs 20 ms", "RestoreBattle",
             "20ms", 1.0);
BENCH_FIGURE("battle save: the record of 60 units and 200 floor objects written, vs 2 ms", "WriteBattleState",
             "2ms", 1.0);

using benchdemo::DemoFile;

struct State {
    testsupport::FakeDataFiles files;
    std::shared_ptr<system_t> battle;
    std::vector<uint8_t> record;

    State() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        benchdemo::ServeDemoTables(files,
                                   {{"btRoom", "room"}, {"btUnit", "unit"}, {"btFloorVelmorra", "floor"}});
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::init_game_state();
        data::ivalues().assign(40, 0);
        set_field_set_loader([](core::view_t&, CFieldMap*, std::vector<CModel*>&, const floor_holder_t&,
                                int32_t, const std::string&, bool) { return true; });
        battle = Populated();
        record = Write(*battle);
    }

    static std::shared_ptr<system_t> Populated() {
        auto b = pre_shared::make_pre_shared<system_t>(false, false);
        b->load_numbered_floor(0, 2, "CAVE", 2, false);
        const stratum::floor_t& floor = *b->field_view->floor;
        std::vector<stratum::grid_point> cells;
        for (int32_t room = 0; cells.size() < 260; ++room) {
            const stratum::grid_rect r = floor.room_bounds(room % 8);
            for (int32_t y = r.low.y; y < r.high.y && cells.size() < 260; ++y)
                for (int32_t x = r.low.x; x < r.high.x && cells.size() < 260; ++x)
                    cells.push_back({x, y});
        }
        b->create_player(10, cells[0], 4, 5);
        const std::array<uint32_t, 4> words{b->seeds.x, b->seeds.y, b->seeds.z, b->seeds.w};
        for (size_t k = 1; k < 60; ++k) {
            std::optional<info::unitinf_t> row = info::unit_row(536875008 + int32_t(k % 4));
            unit::enemy_init_t enemy;
            enemy.level = 1 + int32_t(k % 7);
            b->insert_unit(system_t::make_enemy_unit(
                unit::make_unit_init(b.get(), *b->shared_counter, row->data(), cells[k], 4, words, 0x100),
                enemy));
        }
        const std::optional<info::unitinf_t> trap = info::unit_row(16777217);
        for (size_t k = 0; k < 200; ++k)
            b->add_lower(*trap, cells[60 + k], 0, 1, nullptr);
        return b;
    }

    static std::vector<uint8_t> Write(system_t& b) {
        std::vector<uint8_t> bytes;
        data::tagged_writer_t w = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        b.write_state(w);
        w.finish(bytes);
        return bytes;
    }
};

State& Shared() {
    static State state;
    return state;
}

void RestoreBattle(benchmark::State& s) {
    State& state = Shared();
    const uint8_t* cursor = state.record.data();
    const data::tagged_document_t document =
        data::deserialize(cursor, state.record.data() + state.record.size(), false);
    state.battle.reset();
    for (auto _ : s) {
        s.PauseTiming();
        auto b = pre_shared::make_pre_shared<system_t>(false, false);
        s.ResumeTiming();
        b->restore(document.root());
        s.PauseTiming();
        s.counters["units"] = double(b->units.size());
        s.counters["objects"] = double(b->lowers.entries.size());
        b.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(RestoreBattle)->Unit(benchmark::kMillisecond);

void WriteBattleState(benchmark::State& s) {
    State& state = Shared();
    if (!state.battle)
        state.battle = State::Populated();
    for (auto _ : s) {
        std::vector<uint8_t> bytes = State::Write(*state.battle);
        benchmark::DoNotOptimize(bytes.data());
        s.counters["bytes"] = double(bytes.size());
    }
}
BENCHMARK(WriteBattleState);

} // namespace
