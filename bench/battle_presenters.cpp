// The presentation bridge's makers: one enemy phase's worth of orders (30 units, about 200 log and state
// orders) made through the shared and the effect makers, and one turn's condition changes of 30 units
// presented as orders.
#include "app/SoundCache.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/unit_presenters.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/unit_t.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace bench_battle_presenters {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle presenters: one enemy phase's 210 orders for 30 units through the makers, vs 100 us",
             "EnemyPhaseOrders", "100us", 1.0);
BENCH_FIGURE("battle presenters: one turn's condition changes of 30 units as orders, vs 100 us",
             "TurnConditionChanges", "100us", 1.0);

constexpr int units = 30;
constexpr const char* unit_layout =
    R"({"record_size": 76, "fields": [{"name": "id", "type": "i32", "offset": 0},
    {"name": "type", "type": "i32", "offset": 12}, {"name": "size", "type": "i32", "offset": 16},
    {"name": "stats", "type": "f32", "offset": 44, "count": 4}]})";

struct State {
    testsupport::FakeDataFiles files;
    std::shared_ptr<system_t> battle;
    std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;
    State() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        files.set(u"btUnit",
                  testsupport::fld_from_json(
                      unit_layout, R"([{"id": 120, "type": 2, "size": 1, "stats": [10, 1, 1, 1]}])"));
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"120": "Slime"},
            "2": {"24": "<unit> wakes.", "27": "<unit> can move.", "33": "<unit> looks up."}})"));
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        btText::reset();
        btText::install_text_source();
        data::init_game_state();
        data::status();
        stratum::set_grid_size(16, 16);
        battle = pre_shared::make_pre_shared<system_t>(false, false);
        for (int i = 0; i < units; ++i) {
            const std::array<uint32_t, 4> words{battle->seeds.x, battle->seeds.y, battle->seeds.z,
                                                battle->seeds.w};
            unit::enemy_init_t init;
            init.level = 1;
            auto enemy = std::make_shared<unit::enemy_unit_t>(
                unit::make_unit_init(battle.get(), *battle->shared_counter, info::unit_row(120)->data(),
                                     {i % 16, i / 16}, 4, words, 0x100),
                init);
            battle->units[enemy->id] = enemy;
            enemies.push_back(enemy);
        }
    }
};

State& state() {
    static State s;
    return s;
}

void EnemyPhaseOrders(benchmark::State& s) {
    State& st = state();
    logic::order_list_t orders;
    orders.reserve(256);
    const logic::text_t line(u"The slime moves.");
    Interface::gauge_change_t change;
    change.from = 10.0;
    change.to = 7.0;
    change.max = 10.0;
    change.delta = -3.0;
    for (auto _ : s) {
        orders.clear();
        const unit::unit_t* previous = nullptr;
        for (const auto& enemy : st.enemies) {
            orders.push_back(logic::make_log(*enemy, previous, line));
            orders.push_back(logic::make_change_hp(*enemy, previous, change, true, 0.0));
            orders.push_back(logic::make_pop_hp(*enemy, nullptr, change, false, 0.25));
            orders.push_back(logic::make_singly_od(*enemy, 31, enemy->id, enemy->area));
            orders.push_back(logic::make_actor_condition(*enemy, 0, {0x24000001}));
            orders.push_back(logic::make_footer(*enemy, 0, line));
            orders.push_back(logic::make_log(*enemy, nullptr, line, 0.1));
            previous = enemy.get();
        }
        benchmark::DoNotOptimize(orders.data());
    }
    s.counters["orders"] = double(orders.size());
}
BENCHMARK(EnemyPhaseOrders);

void TurnConditionChanges(benchmark::State& s) {
    State& st = state();
    logic::order_list_t orders;
    orders.reserve(256);
    const std::vector<int32_t> before{0x24000001, 0x24000002, 0x24000004}, after{0x24000004};
    const logic::unit_presenters_t presenters;
    for (auto _ : s) {
        orders.clear();
        for (const auto& enemy : st.enemies)
            logic::present_unit_change_orders(orders, *enemy, before, after, presenters);
        benchmark::DoNotOptimize(orders.data());
    }
    s.counters["orders"] = double(orders.size());
}
BENCHMARK(TurnConditionChanges);

} // namespace

} // namespace bench_battle_presenters
