// The non-player phase of one turn with 20, 40 and 80 enemies: its schedule with each enemy's decision a
// stand-in that passes (the rest of the phase the game's own) and the demo's own decision makers on a long
// floor; and a whole simulated battle on
// that floor (the player's recorded steps, strikes and waits, 2 valets, 20 enemies and the reinforcements of
// the floor's row) of 200 turns, timed whole and turn by turn.
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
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
#include "tests/support/battle/ReinforcedFloor.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_battle_npc_phase {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle non-player phase: one turn of 80 enemies vs 2 ms", "NpcPhaseOneTurn/80", "2ms", 1.0);
// A turn is computed inside one frame of the window thread: within 2 ms it leaves a 60 Hz frame its drawing.
BENCH_FIGURE("battle simulation: 200 turns with 20 enemies, 2 valets and reinforcements vs 400 ms",
             "SimulatedBattle", "400ms", 1.0);
BENCH_FIGURE("battle simulation: one turn of that battle vs 2 ms", "SimulatedBattleTurn", "2ms", 1.0);
BENCH_FIGURE("battle non-player phase: one turn of 80 deciding enemies vs 8 ms", "NpcPhaseDecidingTurn/80",
             "8ms", 1.0);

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
    // Its own tables for each run: the simulation's runs between serve theirs and let them go.
    State state;
    Scene scene(int(s.range(0)), 0);
    logic::reset_npc_phase_hooks_for_testing();
    // Every enemy moves once: each round asks the ones that have not moved yet.
    logic::npc_phase_hooks_for_testing().dispatch_npc_action = [](logic::npc_phase_t&, unit::unit_t&, int32_t, int32_t,
                                                      bool, bool, bool) { return -1; };
    for (auto _ : s) {
        logic::begin_player_turn(*scene.battle);
        benchmark::DoNotOptimize(logic::run_npc_phase(*scene.player, logic::command_t(), false, false));
    }
    logic::reset_npc_phase_hooks_for_testing();
}
BENCHMARK(NpcPhaseOneTurn)->Arg(20)->Arg(40)->Arg(80);

// The long floor with reinforcements of the headless simulation outside a test: the demo's party and rules,
// `enemies` cave hounds and a floor row that sends one more every 5 turns while at most 16 to 20 live, up to
// 24 at once.
class Simulation : public battletest::ReinforcedFloorSimulation {
  public:
    void TestBody() override {}
    void Up(int32_t enemies) {
        SetUp();
        UseDemoBattle();
        // The party holds out the whole battle with a thousand times its life on a floor where nobody
        // starves: twenty cave hounds would bring it down in a few turns.
        std::string units = battletest::DemoTableFile("btUnit.json");
        const std::string stats = "\"stats\": [";
        for (const int32_t id : {10, 0x20000001, 0x20000002}) {
            const size_t row = units.find("{\"id\": " + std::to_string(id) + ",");
            const size_t at = row == std::string::npos ? row : units.find(stats, row);
            const size_t end = at == std::string::npos ? at : units.find(',', at);
            if (end == std::string::npos)
                throw std::runtime_error("the demo's party rows have changed");
            const size_t life = at + stats.size();
            units.replace(life, end - life, std::to_string(1000 * std::stoi(units.substr(life, end - life))));
        }
        SetTable(u"btUnit", "unit", units);
        battletest::reinforced_floor_t floor;
        floor.cap_low = 16;
        floor.cap_high = 20;
        floor.enemy_limit = 24;
        floor.flags = 0x20;
        floor.weights = {1.0f, 0.0f}; // hounds only: a rat's poison takes a share of any life
        floor.size = {40, 10};
        floor.enemies = enemies;
        UseReinforcedFloorTable(floor);
        BuildReinforcedFloor(floor, {0x2545F491u, 0x9E3779B9u, 0x7F4A7C15u, 0x1B873593u});
    }
    void Down() { TearDown(); }
    std::string Play(const std::vector<battletest::recorded_input_t>& inputs, int first_turn) {
        return Replay(inputs, first_turn);
    }
    bool PlayerStands() { return player_unit && Battle().units.count(player_unit->id) != 0; }
    using ReinforcedFloorSimulation::Battle;
    using ReinforcedFloorSimulation::player_unit;
};

constexpr int kBattleTurns = 200;

// The player's part of the battle: half a second a turn, steps east, strikes ahead and waits in a fixed
// round.
std::vector<battletest::recorded_input_t> BattleInputs() {
    const std::array<const char*, 10> round{"move", "move", "attack", "wait", "attack",
                                            "wait", "move", "attack", "wait", "attack"};
    std::vector<battletest::recorded_input_t> inputs;
    for (int turn = 0; turn < kBattleTurns; ++turn) {
        battletest::recorded_input_t input;
        input.time = 0.5 * (turn + 1);
        input.command = round[size_t(turn) % round.size()];
        if (input.command == "move")
            input.args = {2};
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// What a battle must have shown for its time to count: reinforcements came and the player lived to the end.
bool CheckBattle(benchmark::State& s, Simulation& sim, const std::string& trace) {
    if (trace.find("add_unit_actor_t") == std::string::npos) {
        s.SkipWithError("no reinforcement came");
        return false;
    }
    if (!sim.PlayerStands()) {
        s.SkipWithError("the player fell before the battle's end");
        return false;
    }
    return true;
}

void SimulatedBattle(benchmark::State& s) {
    benchbattle::QuietLog();
    const std::vector<battletest::recorded_input_t> inputs = BattleInputs();
    for (auto _ : s) {
        s.PauseTiming();
        Simulation sim;
        sim.Up(20);
        s.ResumeTiming();
        const std::string trace = sim.Play(inputs, 1);
        s.PauseTiming();
        const bool ok = CheckBattle(s, sim, trace);
        sim.Down();
        if (!ok)
            break;
        s.ResumeTiming();
    }
    s.counters["turn"] = benchmark::Counter(double(s.iterations()) * kBattleTurns,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SimulatedBattle)->Unit(benchmark::kMillisecond);

// One turn of the same battle an iteration, the battles following one another (each made anew untimed).
void SimulatedBattleTurn(benchmark::State& s) {
    benchbattle::QuietLog();
    const std::vector<battletest::recorded_input_t> inputs = BattleInputs();
    std::unique_ptr<Simulation> sim;
    std::string trace;
    int turn = kBattleTurns;
    for (auto _ : s) {
        if (turn == kBattleTurns) {
            if (sim) {
                if (!CheckBattle(s, *sim, trace))
                    break;
                sim->Down();
                sim.reset(); // before the next one serves its files
            }
            sim = std::make_unique<Simulation>();
            sim->Up(20);
            trace.clear();
            turn = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        trace += sim->Play({inputs[size_t(turn)]}, turn + 1);
        s.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++turn;
    }
    if (sim)
        sim->Down();
}
BENCHMARK(SimulatedBattleTurn)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The phase of one turn with the demo's decision makers, the player standing still: a fresh floor every 8
// turns (made untimed) keeps the enemies near their opening places.
void NpcPhaseDecidingTurn(benchmark::State& s) {
    benchbattle::QuietLog();
    std::unique_ptr<Simulation> sim;
    int turn = 8;
    for (auto _ : s) {
        if (turn == 8) {
            s.PauseTiming();
            if (sim)
                sim->Down();
            sim.reset(); // before the next one serves its files
            sim = std::make_unique<Simulation>();
            sim->Up(int32_t(s.range(0)));
            turn = 0;
            s.ResumeTiming();
        }
        system_t& b = sim->Battle();
        logic::begin_player_turn(b);
        ++logic::action_serial();
        benchmark::DoNotOptimize(logic::run_npc_phase(*sim->player_unit, logic::command_t(), false, false));
        ++turn;
    }
    if (sim)
        sim->Down();
}
BENCHMARK(NpcPhaseDecidingTurn)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_battle_npc_phase
