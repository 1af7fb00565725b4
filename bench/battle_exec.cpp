// The execution engine's uses: a normal attack on the unit in front, and a skill of three effect rows over
// the cells around the player that reaches the five units there, each run as a command of the player among 30
// units in a 30 x 30 room. Each run reports the allocations per use (counted by this program's own operator
// new) and the units it reached.
#include "battle/act/action_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/range_table.h"
#include "battle/system/btSystem.h"

#include "bench/BenchFigure.h"
#include "bench/CountingAllocator.h"
#include "data/GameState.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace bench_battle_exec {

namespace {

using namespace quillon;

constexpr int32_t walker = 0x20000011;
constexpr int32_t attack_id = 0x22000050, wide_id = 0x22000051;

BENCH_FIGURE("battle exec: a normal attack on the unit in front among 30 units vs 100 us", "ExecuteUse/0",
             "100us", 1.0);
BENCH_FIGURE("battle exec: a three-row skill on five units around the player among 30 vs 500 us",
             "ExecuteUse/1", "500us", 1.0);

// A damaging attack row of an id on a range and an area (the range's cells grouped into one aim by area
// 0x220000F0), aimed at the other side.
std::array<uint8_t, 88> AttackRow(int32_t id, int32_t range, int32_t area) {
    std::array<uint8_t, 88> row{};
    const int32_t kind = 2, attribute = -1;
    const float one = 1.0f;
    std::memcpy(row.data(), &id, 4);
    std::memcpy(row.data() + 12, &range, 4);
    std::memcpy(row.data() + 16, &area, 4);
    std::memcpy(row.data() + 28, &kind, 4);
    row[32] = 0x01;
    row[84] = 0x20; // aimed at the other side
    std::memcpy(row.data() + 52, &one, 4);
    std::memcpy(row.data() + 60, &one, 4);
    std::memcpy(row.data() + 68, &attribute, 4);
    return row;
}

// The bench battle outside a test: its set-up and tear-down run around the measured loop.
class Bench : public battletest::BattleBench {
  public:
    void TestBody() override {}
    void Up() {
        SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5]}])");
        // The wide skill's two extra rows (id | 0x800000), each a plain attack.
        SetTable(u"btSkill", "skill", R"([
            {"id": 578813969, "kind": 2, "record_order": 1, "parameters": [1]},
            {"id": 578813969, "kind": 2, "record_order": 2, "parameters": [1]}])");
        files.set(u"btRange", testsupport::tagged_from_json(R"({
            "570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
            "5": {"1": [512, [-2, -2, -1, -2, 0, -2, 1, -2, 2, -2, -2, -1, -1, -1, 0, -1, 1, -1, 2, -1,
                            -2, 0, -1, 0, 1, 0, 2, 0, -2, 1, -1, 1, 0, 1, 1, 1, 2, 1,
                            -2, 2, -1, 2, 0, 2, 1, 2, 2, 2]]}})"));
        battle::logic::rangeinf_t::reset_table();
        // One room of 30 x 30 cells inside a wall.
        std::vector<std::string> picture(32, std::string(32, '#'));
        for (size_t y = 1; y < 31; ++y)
            picture[y] = "#" + std::string(30, '1') + "#";
        UsePictureFloor(picture);
        data::status().get().hp = 100.0;
        player = AddPlayer(walker, 16, 16);
        player->dir = 0;
        // One unit in front of the player and four more around it; the rest far away.
        const int32_t near[5][2] = {{16, 15}, {14, 16}, {18, 16}, {15, 18}, {17, 18}};
        for (const auto& at : near)
            enemies.push_back(AddEnemy(walker, at[0], at[1]));
        for (int32_t i = 0; i < 24; ++i)
            enemies.push_back(AddEnemy(walker, 2 + (i % 6) * 5, 2 + (i / 6) * 3));
    }
    void Down() { TearDown(); }
    using BattleBench::Battle;
    std::shared_ptr<battle::unit::player_unit_t> player;
    std::vector<std::shared_ptr<battle::unit::enemy_unit_t>> enemies;
};

void ExecuteUse(benchmark::State& state) {
    Bench bench;
    bench.Up();
    const std::array<uint8_t, 88> row = state.range(0) == 0 ? AttackRow(attack_id, 0x220000F1, 0x220000F1)
                                                            : AttackRow(wide_id, 5, 0x220000F0);
    battle::logic::command_orders_t orders;
    uint64_t uses = 0;
    size_t subjects = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        orders.clear();
        for (const auto& e : bench.enemies)
            e->set_life(e->max_life(), false);
        state.ResumeTiming();
        const uint64_t before = g_allocations.load();
        battle::logic::exec_request_t request(row.data(), 0, {}, false);
        benchmark::DoNotOptimize(
            battle::logic::start_unit_command(orders, *bench.player, request, nullptr, false));
        allocations += g_allocations.load() - before;
        ++uses;
        if (!orders.empty())
            if (const auto* action = dynamic_cast<const battle::act::action_t*>(orders.back().get()))
                subjects = action->subjects.size();
    }
    state.counters["allocations_per_use"] = uses ? double(allocations) / double(uses) : 0.0;
    state.counters["targets"] = double(subjects);
    orders.clear();
    bench.Down();
}
BENCHMARK(ExecuteUse)->Arg(0)->Arg(1);

} // namespace

} // namespace bench_battle_exec
