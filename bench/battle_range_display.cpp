// The range display a battle screen asks for while a skill is chosen, aimed (slot 31): the player's reach,
// aim and the bodies hit on the demo's cave with 30 units and 200 floor objects, for the quake (an area
// skill over every unit it reaches) and the normal attack.
#include "battle/io/btIo.h"
#include "battle/logic/btFloor.h"
#include "battle/logic/range_table.h"
#include "battle/system/btSystem.h"
#include "bench/BenchBattleUnits.h"
#include "bench/BenchCave.h"
#include "bench/BenchDemoTables.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace bench_battle_range_display {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle range display: the aimed reach of the quake over 30 units, vs 0.5 ms",
             "AimedRangeDisplay/0", "500us", 1.0);

constexpr int32_t kSkills[] = {0x22000009, 0x22000001};

struct State {
    testsupport::FakeDataFiles files;
    std::shared_ptr<system_t> battle;
    std::unique_ptr<io_t> view;

    State() {
        benchbattle::QuietLog();
        benchdemo::ServeDemoTables(
            files,
            {{"btRoom", "room"}, {"btUnit", "unit"}, {"btFloorVelmorra", "floor"}, {"btSkill", "skill"}});
        files.set(u"btRange", testsupport::tagged_from_json(battletest::DemoTableFile("btRange.json")));
        benchbattle::ReloadTables();
        logic::rangeinf_t::reset_table();
        data::ivalues().assign(40, 0);
        set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                            const floor_holder_t&, int32_t, const std::string&,
                                            bool) { return true; });
        battle = benchdemo::PopulatedCave(29, 200);
        view = std::make_unique<io_t>(battle.get(), nullptr);
    }
};

State& Shared() {
    static State state;
    return state;
}

void AimedRangeDisplay(benchmark::State& s) {
    State& state = Shared();
    const std::optional<info::skillinf_t> row = info::skill_row(kSkills[s.range(0)]);
    if (!row) {
        s.SkipWithError("the demo skill row is missing");
        return;
    }
    for (auto _ : s) {
        camp::screen_views_t::view_part_t shown = state.view->show_action_range_aimed(row->data(), nullptr);
        benchmark::DoNotOptimize(shown.first);
    }
    const io_t::range_display_t shown = state.view->range_display(row->data(), true);
    s.counters["units"] = double(state.battle->units.size());
    s.counters["cells"] = double(shown.reach.size() + shown.aim.size() + shown.bodies.size());
}
BENCHMARK(AimedRangeDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_battle_range_display
