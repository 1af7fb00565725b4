// Giving a condition: one condition added to, and taken again from, a unit that holds 20 others (the
// duration from the row's table, the side effects of a new entry).
#include "battle/logic/actions/condition_actions.h"
#include "battle/unit/npc_unit_t.h"
#include "bench/BenchFigure.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace bench_battle_conditions {

namespace {

using namespace quillon;
using namespace quillon::battle;

constexpr int32_t unit_row = 0x20000011, first_condition = 0x24000100;
constexpr int conditions = 21;

using Unit = battletest::BenchUnit;

struct Tables {
    testsupport::FakeDataFiles files;
    Tables() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        std::string unit(76, '\0');
        put_le_i32(reinterpret_cast<uint8_t*>(unit.data()), unit_row);
        put_le_i32(reinterpret_cast<uint8_t*>(unit.data()) + 12, 1);
        files.set(u"btUnit", testsupport::fld_table({}, 76, unit));
        // Each condition lasts 5 turns on every side and grants one passive of a kind of its own.
        std::string rows, passives;
        for (int i = 0; i < conditions; ++i) {
            std::string c(54, '\0');
            uint8_t* p = reinterpret_cast<uint8_t*>(c.data());
            put_le_i32(p, first_condition + i);
            for (int k = 0; k < 12; ++k)
                put_le_i16(p + 24 + 2 * k, 5);
            rows += c;
            std::string r(48, '\0');
            uint8_t* q = reinterpret_cast<uint8_t*>(r.data());
            put_le_i32(q, first_condition + i);
            put_le_i32(q + 4, 1);
            put_le_i32(q + 12, 900 + i);
            passives += r;
        }
        files.set(u"btCondition", testsupport::fld_table({}, 54, rows));
        files.set(u"btPassive", testsupport::fld_table({}, 48, passives));
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::reset_game_state();
        data::init_game_state();
    }
};

void AddConditionTo20(benchmark::State& state) {
    static Tables tables;
    unit::unit_init_t init;
    init.id = 0x20000001;
    init.row = info::unit_row(unit_row)->data();
    init.type = 0x100;
    auto u = std::make_shared<Unit>(init);
    u->life_value = 50.0;
    for (int i = 0; i < conditions - 1; ++i)
        u->add_condition_passives(info::condition_row(first_condition + i)->data(), 5);
    const uint8_t* last = info::condition_row(first_condition + conditions - 1)->data();
    for (auto _ : state) {
        const logic::condition_added_t r = logic::add_condition_to_unit(*u, last, 0, INT32_MIN, 0, nullptr);
        benchmark::DoNotOptimize(r.changed);
        data::remove_conditions_of_source(u->condition_list, first_condition + conditions - 1);
    }
}
BENCHMARK(AddConditionTo20);

BENCH_FIGURE("battle conditions: one condition given to a unit holding 20 vs 20 us", "AddConditionTo20",
             "20us", 1.0);

} // namespace

} // namespace bench_battle_conditions
