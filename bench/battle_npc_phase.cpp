// The non-player phase of one turn with 20, 40 and 80 enemies whose decisions move them, and a whole battle
// of 200 turns with 20 enemies and 2 valets played through the execution engine's link as the controller runs
// it.
#include "battle/btEngineLink.h"
#include "battle/btGlobals.h"
#include "battle/btSystem.h"
#include "battle/logic/npc_phase.h"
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

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle non-player phase: one turn of 80 enemies vs 2 ms", "NpcPhaseOneTurn/80", "2ms", 1.0);
BENCH_FIGURE("battle simulation: 200 turns with 20 enemies and 2 valets vs 50 ms", "TwoHundredTurns", "50ms",
             1.0);

struct State {
    testsupport::FakeDataFiles files;
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(
                                 benchbattle::kUnitLayout,
                                 R"([{"id": 120, "type": 2, "size": 1, "stats": [10, 1, 1, 1]}])"));
        benchbattle::ReloadTables();
    }
};

// A battle on a 32 x 32 grid: the player, `valets` valets and `enemies` enemies in rows.
struct Scene {
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    std::shared_ptr<unit::unit_t> player;

    Scene(int enemies, int valets) {
        stratum::set_grid_size(32, 32);
        auto init = [&](int x, int y, uint32_t type) {
            return benchbattle::UnitInit(*battle, 120, {x, y}, type);
        };
        player = system_t::make_player_unit(init(16, 16, 0x01));
        battle->insert_unit(player);
        for (int i = 0; i < valets; ++i)
            battle->insert_unit(system_t::make_valet_unit(init(15, 15 + i, 0x02), unit::valet_saved_t{}));
        for (int i = 0; i < enemies; ++i)
            battle->insert_unit(
                system_t::make_enemy_unit(init(1 + i % 30, 1 + i / 30, 0x100), unit::enemy_init_t{}));
    }
    ~Scene() {
        battle->units.clear();
        battle.reset();
        stratum::clear_grid_size();
    }
};

void NpcPhaseOneTurn(benchmark::State& s) {
    static State state;
    Scene scene(int(s.range(0)), 0);
    logic::reset_npc_phase_hooks();
    // Every enemy moves once: each round asks the ones that have not moved yet.
    logic::npc_phase_hooks().dispatch_npc_action = [](logic::npc_phase_t&, unit::unit_t&, int32_t, int32_t,
                                                      bool, bool, bool) { return -1; };
    for (auto _ : s) {
        logic::begin_player_turn(*scene.battle);
        benchmark::DoNotOptimize(logic::run_npc_phase(*scene.player, logic::command_t(), false, false));
    }
    logic::reset_npc_phase_hooks();
}
BENCHMARK(NpcPhaseOneTurn)->Arg(20)->Arg(40)->Arg(80);

void TwoHundredTurns(benchmark::State& s) {
    static State state;
    logic::reset_npc_phase_hooks();
    for (auto _ : s) {
        s.PauseTiming();
        auto scene = std::make_unique<Scene>(20, 2);
        s.ResumeTiming();
        for (int turn = 0; turn < 200; ++turn) {
            logic::begin_player_turn(*scene->battle);
            act::order_list_t orders;
            ++logic::action_serial();
            engine_link().walk(*scene->battle, orders, *scene->player, (turn / 4) % 2 == 0 ? 2 : 6, 0);
            benchmark::DoNotOptimize(orders);
        }
        s.PauseTiming();
        scene.reset();
        s.ResumeTiming();
    }
    s.counters["turn"] = benchmark::Counter(double(s.iterations()) * 200,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TwoHundredTurns)->Unit(benchmark::kMillisecond);

} // namespace
