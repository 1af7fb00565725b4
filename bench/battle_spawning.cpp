// Enemy spawning: the floor's 20 starting enemies on the largest demo floor (room key 2) with the demo's unit
// and floor rows, the player standing in the first room.
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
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

namespace bench_battle_spawning {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle spawning: 20 starting enemies on the largest demo floor, vs 2 ms", "InitialEnemies",
             "2ms", 1.0);

using benchdemo::DemoFile;

struct State {
    testsupport::FakeDataFiles files;
    State() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        benchdemo::ServeDemoTables(files,
                                   {{"btRoom", "room"}, {"btUnit", "unit"}, {"btFloorVelmorra", "floor"}});
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::init_game_state();
    }
};

void InitialEnemies(benchmark::State& s) {
    static State state;
    stratum::release_floor();
    stratum::floor_seed_t seed{};
    seed[0] = 0x5A;
    seed[5] = 0x13;
    stratum::make_floor(seed, nullptr, nullptr, 0, 2);
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    battle->stage_floor_row = info::floor_row(21)->data();
    (*battle->stage_record)[1] = 21;
    const stratum::grid_rect room = stratum::held_floor()->room_bounds(0);
    logic::create_player(*battle, 10, room.low, 4, 5);
    for (auto _ : s) {
        benchmark::DoNotOptimize(logic::add_initial_enemies(*battle, 0, 20));
        s.PauseTiming();
        s.counters["enemies"] = double(battle->units.size() - 1);
        std::erase_if(battle->units, [](const auto& entry) { return (entry.second->type & 0xFF00) != 0; });
        battle->watch_list.clear();
        s.ResumeTiming();
    }
    battle.reset();
    stratum::release_floor();
}
BENCHMARK(InitialEnemies);

} // namespace

} // namespace bench_battle_spawning
