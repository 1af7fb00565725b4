// Non-player movement: one enemy's area approach (neighbour ranking with the threat count of 30 units) across
// a 70 x 70 floor, and the corridor path between the two ends of a 60-cell corridor.
#include "battle/logic/area_approach.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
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
#include <string>
#include <vector>

namespace bench_battle_movement {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle movement: one approach step among 30 units on a 70 x 70 floor vs 200 us",
             "ApproachAmong30Units", "200us", 1.0);
BENCH_FIGURE("battle movement: the corridor path along a 60-cell corridor vs 20 us", "CorridorPathOf60Cells",
             "20us", 1.0);

struct State {
    testsupport::FakeDataFiles files;
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(
                                 benchbattle::kUnitLayout,
                                 R"([{"id": 120, "type": 1, "size": 1, "stats": [10, 1, 1, 1]}])"));
        benchbattle::ReloadTables();
    }
};

void ApproachAmong30Units(benchmark::State& s) {
    static State state;
    stratum::floor_seed_t seed{};
    stratum::build_floor(seed, nullptr, nullptr, stratum::one_room_recipe_t{66, 65});
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    std::vector<std::shared_ptr<unit::enemy_unit_t>> units;
    for (int i = 0; i < 30; ++i) {
        auto u = std::make_shared<unit::enemy_unit_t>(
            benchbattle::UnitInit(*battle, 120, {10 + 2 * (i % 10), 10 + 2 * (i / 10)}, 0x100),
            unit::enemy_init_t{});
        u->ai = std::make_shared<logic::ai_t>(*u);
        battle->units[u->id] = u;
        units.push_back(u);
    }
    unit::enemy_unit_t& chaser = *units.front();
    const stratum::grid_rect start = chaser.area;
    const int32_t room = stratum::cell_link_at(start.low);
    const stratum::grid_rect target{{60, 60}, {61, 61}};
    logic::order_list_t orders;
    for (auto _ : s) {
        chaser.area = start;
        orders.clear();
        benchmark::DoNotOptimize(
            logic::approach_area(orders, chaser, 1, true, false, true, room, target, nullptr, nullptr));
    }
    units.clear();
    battle.reset();
    stratum::release_floor();
    stratum::clear_grid_size();
}
BENCHMARK(ApproachAmong30Units);

void CorridorPathOf60Cells(benchmark::State& s) {
    const std::string corridor(60, '.');
    stratum::build_floor(
        {}, nullptr, nullptr,
        battletest::picture_recipe({std::string(70, '#'), "#111+" + corridor + "+22#",
                                    "#111" + std::string(62, '#') + "22#", std::string(70, '#')}));
    const stratum::grid_no from = stratum::cell_index({5, 1});
    const stratum::grid_no to = stratum::cell_index({64, 1});
    for (auto _ : s)
        benchmark::DoNotOptimize(logic::corridor_path(from, to, {}).next);
    stratum::release_floor();
    stratum::clear_grid_size();
}
BENCHMARK(CorridorPathOf60Cells);

} // namespace

} // namespace bench_battle_movement
