// The knockback of a column of six units down a corridor against its wall: the whole after-computation step
// (the push with its passes, the knock records, the log lines and the collision damage) per iteration.
#include "battle/act/action_t.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/fighter_t.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "bench/BenchBattleUnits.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/FloorPicture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace bench_battle_knockback {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle knockback: a column of six units pushed against a wall vs 50 us", "KnockbackColumnOfSix",
             "50us", 1.0);

struct State {
    testsupport::FakeDataFiles files;
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(
                                 benchbattle::kUnitLayout,
                                 R"([{"id": 120, "type": 1, "size": 1, "stats": [1000, 1, 1, 1]}])"));
        benchbattle::ReloadTables();
    }
};

void KnockbackColumnOfSix(benchmark::State& s) {
    static State state;
    stratum::build_floor({}, nullptr, nullptr,
                         battletest::picture_recipe({"############", "#1111111111#", "############"}));
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    std::vector<std::shared_ptr<unit::enemy_unit_t>> units;
    for (int i = 0; i < 7; ++i) {
        auto u = std::make_shared<unit::enemy_unit_t>(benchbattle::UnitInit(*battle, 120, {1 + i, 1}, 0x100),
                                                      unit::enemy_init_t{});
        battle->units[u->id] = u;
        units.push_back(u);
    }
    // The first unit pushes the column of the other six eight cells: the last one reaches the wall at
    // column 11.
    std::array<uint8_t, 88> row{};
    const int32_t id = 0x22000091, kind = 21, distance = 8;
    std::memcpy(row.data(), &id, 4);
    std::memcpy(row.data() + 28, &kind, 4);
    std::memcpy(row.data() + 36, &distance, 4);
    logic::fighter_t actor(units[0]);
    std::deque<logic::fighter_t> snapshots;
    logic::fighters_t victims;
    victims.push_back(&snapshots.emplace_back(units[1]));
    std::set<int32_t> identified;
    for (auto _ : s) {
        for (int i = 1; i < 7; ++i) {
            units[size_t(i)]->area = {{1 + i, 1}, {2 + i, 2}};
            units[size_t(i)]->set_life(1000.0, false);
        }
        act::action_t record;
        act::subject_t subject;
        subject.id = units[1]->id;
        subject.area = subject.area_now = units[1]->area;
        subject.count_a = 2;
        record.subjects.push_back(std::move(subject));
        auto action = logic::make_action(&record, &actor, &identified, nullptr, row.data(), nullptr);
        dynamic_cast<logic::has_global_after_compute_t&>(*action).after_compute(victims, 2);
        benchmark::DoNotOptimize(record.subjects.front().next);
    }
    if (units.back()->area.low.x != 10)
        s.SkipWithError("the column did not reach the wall");
    units.clear();
    battle.reset();
    stratum::release_floor();
    stratum::clear_grid_size();
}
BENCHMARK(KnockbackColumnOfSix);

} // namespace

} // namespace bench_battle_knockback
