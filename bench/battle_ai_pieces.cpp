// The decision makers' pieces over one turn of 30 non-player units: each restricts its 8 skill candidates by
// its suppression sets, keeps the known ones, and orders the other 29 units as targets.
#include "battle/logic/ai_candidates.h"
#include "battle/logic/predicates.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/unit_t.h"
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
#include <deque>
#include <string>
#include <vector>

namespace bench_battle_ai_pieces {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle AI pieces: candidate filtering and target ordering of 30 units, one turn, vs 200 us",
             "CandidatesAndTargetsOf30Units", "200us", 1.0);

constexpr const char* skill_layout =
    R"({"record_size": 88, "fields": [{"name": "id", "type": "i32", "offset": 0},
    {"name": "kind", "type": "i32", "offset": 28}, {"name": "b84", "type": "u8", "offset": 84}]})";

struct State {
    testsupport::FakeDataFiles files;
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(
                                 benchbattle::kUnitLayout,
                                 R"([{"id": 120, "type": 2, "size": 1, "stats": [10, 1, 1, 1]}])"));
        std::string skills = "[";
        for (int i = 0; i < 8; ++i)
            skills += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(0x22000010 + i) +
                      ", \"kind\": " + std::to_string(1 + i % 3) +
                      ", \"b84\": " + std::to_string(16 * (i % 4)) + "}";
        files.set(u"btSkill", testsupport::fld_from_json(skill_layout, skills + "]"));
        benchbattle::ReloadTables();
    }
};

void CandidatesAndTargetsOf30Units(benchmark::State& s) {
    static State state;
    stratum::set_grid_size(32, 32);
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    std::vector<std::shared_ptr<unit::enemy_unit_t>> units;
    for (int i = 0; i < 30; ++i) {
        auto u = std::make_shared<unit::enemy_unit_t>(
            benchbattle::UnitInit(*battle, 120, {1 + i % 10, 1 + i / 10}, 0x200), unit::enemy_init_t{});
        battle->units[u->id] = u;
        battle->register_object(u);
        units.push_back(u);
    }
    std::deque<unit::default_attack_t> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({0x22000010 + i, 0, 0x7FFF, 100.0f});
    std::vector<unit::unit_t*> targets;
    for (auto& u : units)
        targets.push_back(u.get());
    for (auto _ : s) {
        for (auto& u : units) {
            logic::candidate_list_t candidates;
            for (auto& e : entries)
                candidates.push_back({&e, 0, 0});
            logic::restrict_candidates(*u, candidates);
            logic::keep_known_skills(candidates);
            benchmark::DoNotOptimize(logic::find_skill_b84_5(candidates));
            logic::target_context_t context;
            context.point = u->center();
            context.direction = u->dir;
            context.area = u->area;
            benchmark::DoNotOptimize(logic::better_target(targets, context));
        }
    }
    units.clear();
    battle.reset();
    stratum::clear_grid_size();
}
BENCHMARK(CandidatesAndTargetsOf30Units);

} // namespace

} // namespace bench_battle_ai_pieces
