// A saved battle of 60 units and 200 floor objects on the largest demo floor: rebuilt from its record, and
// its record written as an automatic save writes it.
#include "battle/logic/btFloor.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "bench/BenchBattleUnits.h"
#include "bench/BenchCave.h"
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

namespace bench_battle_restore {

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
        benchbattle::QuietLog();
        benchdemo::ServeDemoTables(files,
                                   {{"btRoom", "room"}, {"btUnit", "unit"}, {"btFloorVelmorra", "floor"}});
        benchbattle::ReloadTables();
        data::ivalues().assign(40, 0);
        set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                            const floor_holder_t&, int32_t, const std::string&,
                                            bool) { return true; });
        battle = Populated();
        record = Write(*battle);
    }

    static std::shared_ptr<system_t> Populated() { return benchdemo::PopulatedCave(59, 200); }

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

} // namespace bench_battle_restore
