// Floor items: the items a fresh floor starts with and a reward laid out after a fight, on the largest demo
// floor (room key 2) with the demo's unit, floor, difficulty and drop rows.
#include "battle/logic/btFloorObjects.h"
#include "battle/logic/btFloorRewards.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "bench/BenchDemoTables.h"
#include "bench/BenchFigure.h"
#include "data/DropTables.h"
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

namespace bench_battle_floor_items {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle floor items: a fresh floor's items on the largest demo floor, vs 2 ms", "InitialItems",
             "2ms", 1.0);
BENCH_FIGURE("battle floor items: one reward with special drops on the largest demo floor, vs 2 ms",
             "RewardItems", "2ms", 1.0);

using benchdemo::DemoFile;

struct State {
    testsupport::FakeDataFiles files;
    State() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        std::vector<std::pair<std::string, std::string>> tables = {{"btRoom", "room"},
                                                                   {"btUnit", "unit"},
                                                                   {"btFloorVelmorra", "floor"},
                                                                   {"btDifficulty", "difficulty"}};
        for (int kind = 0; kind < info::drop_table_kinds; ++kind) {
            const std::u16string name = info::drop_table_names[kind];
            tables.push_back({std::string(name.begin(), name.end()), "dropped"});
        }
        for (const auto& [name, layout] : tables)
            files.set(std::u16string(name.begin(), name.end()),
                      testsupport::fld_from_json(DemoFile("tables/layout/" + layout + ".json"),
                                                 DemoFile("tables/" + name + ".json")));
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::init_game_state();
    }
};

std::shared_ptr<system_t> DemoBattle() {
    static State state;
    stratum::release_floor();
    stratum::floor_seed_t seed{};
    seed[0] = 0x5A;
    seed[5] = 0x13;
    stratum::make_floor(seed, nullptr, nullptr, 0, 2);
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    battle->stage_floor_row = info::floor_row(21)->data();
    (*battle->stage_record)[0] = 1;
    (*battle->stage_record)[1] = 21;
    (*battle->stage_record)[2] = 3;
    return battle;
}

void InitialItems(benchmark::State& s) {
    std::shared_ptr<system_t> battle = DemoBattle();
    for (auto _ : s) {
        benchmark::DoNotOptimize(logic::add_initial_items(*battle, false));
        s.PauseTiming();
        s.counters["items"] = double(battle->lowers.entries.size());
        battle->lowers.entries.clear();
        s.ResumeTiming();
    }
    battle.reset();
    stratum::release_floor();
}
BENCHMARK(InitialItems);

void RewardItems(benchmark::State& s) {
    std::shared_ptr<system_t> battle = DemoBattle();
    const stratum::grid_rect room = stratum::held_floor()->room_bounds(0);
    data::set_ivalue(13, 3);
    for (auto _ : s) {
        benchmark::DoNotOptimize(logic::add_reward_items(*battle, room.low, 4, 0, false, 1.0f));
        s.PauseTiming();
        s.counters["items"] = double(battle->lowers.entries.size());
        battle->lowers.entries.clear();
        s.ResumeTiming();
    }
    battle.reset();
    stratum::release_floor();
}
BENCHMARK(RewardItems);

} // namespace

} // namespace bench_battle_floor_items
