// The battle's full state dump of 30 units and 200 floor objects on the largest demo floor, composed and
// handed to the log.
#include "battle/debug/btDebug.h"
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
#include "scene/pre_shared.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench_battle_dump {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle dump: the full state of 30 units and 200 floor objects to the log, vs 5 ms",
             "DumpBattleState", "5ms", 1.0);

using benchdemo::DemoFile;

struct State {
    testsupport::FakeDataFiles files;
    std::shared_ptr<system_t> battle;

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
    }

    static std::shared_ptr<system_t> Populated() { return benchdemo::PopulatedCave(29, 200); }
};

State& Shared() {
    static State state;
    return state;
}

void DumpBattleState(benchmark::State& s) {
    State& state = Shared();
    for (auto _ : s)
        debug_full_dump(*state.battle, "@BENCH");
    s.counters["units"] = double(state.battle->units.size());
    s.counters["objects"] = double(state.battle->lowers.entries.size());
}
BENCHMARK(DumpBattleState)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_battle_dump
