// One full turn boundary: the player's turn start, two valets' and 40 enemies' turn starts with three
// conditions each (their advance and their per-turn damage and healing), and the end-of-phase updates.
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_start.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "bench/BenchBattleUnits.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bench_battle_turn_boundary {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle turn boundary: player, 2 valets and 40 enemies with 3 conditions each vs 1 ms",
             "TurnBoundary", "1ms", 1.0);

constexpr const char* condition_layout =
    R"({"record_size": 54, "fields": [{"name": "id", "type": "i32", "offset": 0}]})";
constexpr const char* passive_layout =
    R"({"record_size": 48, "fields": [{"name": "source_id", "type": "i32", "offset": 0},
    {"name": "passive_id", "type": "i32", "offset": 4}, {"name": "kind", "type": "i32", "offset": 12},
    {"name": "target", "type": "i32", "offset": 16}, {"name": "add", "type": "f32", "offset": 32},
    {"name": "multiply", "type": "f32", "offset": 36}, {"name": "third", "type": "f32", "offset": 40}]})";

// Three conditions: a share of max life lost, a flat loss and a flat heal per turn.
constexpr std::array<int32_t, 3> condition_ids{0x24000003, 0x24000010, 0x24000011};

struct State {
    testsupport::FakeDataFiles files;
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(
                                 benchbattle::kUnitLayout,
                                 R"([{"id": 120, "type": 2, "size": 1, "stats": [1000, 1, 1, 1]}])"));
        files.set(u"btCondition",
                  testsupport::fld_from_json(condition_layout,
                                             R"([{"id": 603979779}, {"id": 603979792}, {"id": 603979793}])"));
        files.set(u"btPassive", testsupport::fld_from_json(passive_layout, R"([
            {"source_id": 603979779, "passive_id": 1, "kind": 23, "target": 603979779, "add": -0.01,
             "multiply": -0.01, "third": -0.01},
            {"source_id": 603979792, "passive_id": 1, "kind": 22, "target": 603979792, "add": -2, "multiply": -2,
             "third": -2},
            {"source_id": 603979793, "passive_id": 1, "kind": 22, "target": 603979793, "add": 1, "multiply": 1,
             "third": 1}])"));
        benchbattle::ReloadTables();
    }
};

// A battle on a 32 x 32 grid: the player, two valets and 40 enemies in rows, each enemy with the three
// conditions for a very long time.
struct Scene {
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    std::shared_ptr<unit::unit_t> player;
    std::vector<std::shared_ptr<unit::unit_t>> valets, enemies;

    Scene() {
        stratum::set_grid_size(32, 32);
        auto init = [&](int x, int y, uint32_t type) {
            return benchbattle::UnitInit(*battle, 120, {x, y}, type);
        };
        player = system_t::make_player_unit(init(16, 16, 0x01));
        battle->insert_unit(player);
        for (int i = 0; i < 2; ++i) {
            valets.push_back(system_t::make_valet_unit(init(15, 15 + i, 0x02), unit::valet_saved_t{}));
            battle->insert_unit(valets.back());
        }
        for (int i = 0; i < 40; ++i) {
            auto enemy = system_t::make_enemy_unit(init(1 + i % 30, 1 + i / 30, 0x100), unit::enemy_init_t{});
            for (int32_t id : condition_ids)
                enemy->add_condition_passives(info::condition_row(id)->data(), 1 << 30);
            enemies.push_back(enemy);
            battle->insert_unit(enemy);
        }
    }
    ~Scene() {
        battle->units.clear();
        battle.reset();
        stratum::clear_grid_size();
    }
};

void TurnBoundary(benchmark::State& s) {
    static State state;
    Scene scene;
    for (auto _ : s) {
        benchmark::DoNotOptimize(logic::begin_player_turn_full(*scene.battle));
        logic::npc_phase_t phase(*scene.battle, *scene.player);
        for (const auto& valet : scene.valets)
            logic::process_valet_turn_start(*valet, phase.orders, nullptr, true);
        for (const auto& enemy : scene.enemies) {
            enemy->set_life(1000.0, true);
            logic::process_enemy_turn_start(*enemy, phase.orders, nullptr);
        }
        logic::run_end_of_phase(phase, true);
        benchmark::DoNotOptimize(phase.orders);
    }
}
BENCHMARK(TurnBoundary)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_battle_turn_boundary
