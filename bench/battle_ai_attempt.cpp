// The non-player turn decision: one action attempt of an enemy with eight skills and five units in reach, and
// one whole enemy decision, each among 40 units on a 70 x 70 floor of the demo's tables. Each run reports the
// allocations per call (counted by this program's own operator new).
#include "battle/act/action_t.h"
#include "battle/logic/ai_action.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_table.h"
#include "battle/system/btSystem.h"

#include "bench/BenchFigure.h"
#include "bench/CountingAllocator.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_battle_ai_attempt {

namespace {

using namespace quillon;

BENCH_FIGURE("battle ai: one action attempt with eight skills and five units in reach vs 500 us",
             "ActionAttempt", "500us", 1.0);
BENCH_FIGURE("battle ai: one enemy decision among 40 units vs 1 ms", "EnemyDecision", "1ms", 1.0);
BENCH_FIGURE("battle ai: the decided non-player turn of 80 enemies and 2 valets vs 10 ms", "NpcTurn/80",
             "10ms", 1.0);

// The demo's units, with the first enemy kind taught eight skills (the demo's normal attack first).
class Bench : public battletest::BattleBench {
  public:
    void TestBody() override {}
    void Up() {
        SetUp();
        UseDemoTables();
        SetTable(u"btMaster", "master", R"([{"unit_id": 536875009,
            "skill0": 570425345, "from0": 1, "to0": 100,
            "skill1": 570425360, "from1": 1, "to1": 100, "rest1": "0000f041",
            "skill2": 570425361, "from2": 1, "to2": 100, "rest2": "0000c841",
            "skill3": 570425346, "from3": 1, "to3": 100, "rest3": "00002041",
            "skill4": 570425349, "from4": 1, "to4": 100, "rest4": "00002041",
            "skill5": 570425351, "from5": 1, "to5": 100, "rest5": "00002041",
            "skill6": 570425353, "from6": 1, "to6": 100, "rest6": "00002041",
            "skill7": 570425354, "from7": 1, "to7": 100, "rest7": "00002041"}])");
        files.set(u"btRange", testsupport::tagged_from_json(battletest::DemoTableFile("btRange.json")));
        battle::logic::rangeinf_t::reset_table();
        std::vector<std::string> picture(70, std::string(70, '#'));
        for (size_t y = 1; y < 69; ++y)
            picture[y] = "#" + std::string(68, '1') + "#";
        UsePictureFloor(picture);
        data::status().get().hp = 1e9;
        player = AddPlayer(0x20000001, 35, 36);
        // Four valets around the enemy (five units in its reach with the player), 35 enemies elsewhere.
        const int32_t near[4][2] = {{34, 34}, {36, 34}, {34, 36}, {36, 36}};
        for (const auto& at : near) {
            auto v = AddValet(0x20000001, at[0], at[1]);
            Battle().register_object(v);
        }
        enemy = AddEnemy(0x20001001, 35, 35, 2);
        for (int i = 0; i < 35; ++i)
            far = AddEnemy(0x20001001, 5 + 2 * (i % 7), 5 + 3 * (i / 7), 2);
    }
    // The demo's player, its two valets beside it and `enemies` demo enemies of the three kinds spread over
    // the floor, every one deciding for itself through the installed decision makers.
    void UpCrowd(int enemies) {
        SetUp();
        UseDemoTables();
        files.set(u"btRange", testsupport::tagged_from_json(battletest::DemoTableFile("btRange.json")));
        battle::logic::rangeinf_t::reset_table();
        std::vector<std::string> picture(70, std::string(70, '#'));
        for (size_t y = 1; y < 69; ++y)
            picture[y] = "#" + std::string(68, '1') + "#";
        UsePictureFloor(picture);
        data::status().get().hp = 1e9;
        player = AddPlayer(0x20000001, 35, 35);
        for (int32_t row : {0x20000002, 0x20000003}) {
            auto v = AddValet(row, 34 + (row & 1) * 2, 36);
            Battle().register_object(v);
            crowd.push_back(v);
        }
        for (int i = 0; i < enemies; ++i)
            crowd.push_back(AddEnemy(0x20001001 + i % 3, 3 + (i * 7) % 64, 3 + (i * 13) % 64, 2));
        for (const auto& u : crowd)
            starts.push_back(u->area);
    }
    void BeginTurn() { battle::logic::begin_player_turn(Battle()); }
    // Everybody back where the crowd started.
    void Reset() {
        for (size_t k = 0; k < crowd.size(); ++k)
            crowd[k]->area = starts[k];
        data::status().get().hp = 1e9;
    }
    void Down() {
        crowd.clear();
        TearDown();
    }
    // The last enemy made: far from everybody.
    battle::unit::unit_t& FarEnemy() { return *far; }

    std::shared_ptr<battle::unit::player_unit_t> player;
    std::shared_ptr<battle::unit::enemy_unit_t> enemy, far;
    std::vector<std::shared_ptr<battle::unit::unit_t>> crowd;
    std::vector<stratum::grid_rect> starts;
};

void ActionAttempt(benchmark::State& s) {
    Bench bench;
    bench.Up();
    battle::logic::ai_attempt_t args;
    args.reference = bench.player.get();
    battle::act::order_list_t orders;
    std::shared_ptr<battle::act::action_t> action;
    uint64_t allocations = 0, calls = 0;
    for (auto _ : s) {
        orders.clear();
        const uint64_t before = g_allocations;
        benchmark::DoNotOptimize(battle::logic::try_ai_action(orders, action, *bench.enemy, args));
        allocations += g_allocations - before;
        ++calls;
    }
    s.counters["allocations_per_call"] = double(allocations) / double(calls ? calls : 1);
    bench.Down();
}
BENCHMARK(ActionAttempt)->Unit(benchmark::kMicrosecond);

void EnemyDecision(benchmark::State& s) {
    Bench bench;
    bench.Up();
    battle::act::order_list_t orders;
    std::shared_ptr<battle::act::action_t> action;
    uint64_t allocations = 0, calls = 0;
    // A far enemy: it perceives nobody, finds nobody in reach and walks.
    battle::unit::unit_t& walker = bench.FarEnemy();
    const auto start = walker.area;
    for (auto _ : s) {
        orders.clear();
        walker.area = start;
        const uint64_t before = g_allocations;
        battle::logic::npc_call_t call{orders, action, walker, 0, bench.player.get(), 2, true, true};
        benchmark::DoNotOptimize(battle::logic::decide_enemy_action(call));
        allocations += g_allocations - before;
        ++calls;
    }
    s.counters["allocations_per_call"] = double(allocations) / double(calls ? calls : 1);
    bench.Down();
}
BENCHMARK(EnemyDecision)->Unit(benchmark::kMicrosecond);

// One non-player turn: the valets' and the enemies' orders, their turn starts, every unit's own decision and
// the end-of-phase updates, from the same places each time.
void NpcTurn(benchmark::State& s) {
    Bench bench;
    bench.UpCrowd(int(s.range(0)));
    for (auto _ : s) {
        s.PauseTiming();
        bench.Reset();
        bench.BeginTurn();
        s.ResumeTiming();
        benchmark::DoNotOptimize(
            battle::logic::run_npc_phase(*bench.player, battle::logic::command_t(), false, false));
    }
    bench.Down();
}
BENCHMARK(NpcTurn)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_battle_ai_attempt
