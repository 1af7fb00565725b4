// Skill target resolution, the decision makers' hot path: a normal attack, a room-wide skill and a skill
// aimed at the nearest unit, resolved for one actor among 40 units on a 70 x 70 floor. Each run reports the
// allocations per call, counted by this program's own operator new.
#include "battle/logic/range_table.h"
#include "battle/logic/target_resolution.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "bench/BenchFigure.h"
#include "bench/CountingAllocator.h"
#include "data/MasterRows.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bench_battle_targets {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle targets: a normal attack among 40 units on a 70 x 70 floor vs 20 us", "ResolveTargets/0",
             "20us", 1.0);
BENCH_FIGURE("battle targets: a room-wide skill among 40 units on a 70 x 70 floor vs 200 us",
             "ResolveTargets/1", "200us", 1.0);
BENCH_FIGURE("battle targets: a nearest-unit skill among 40 units on a 70 x 70 floor vs 100 us",
             "ResolveTargets/2", "100us", 1.0);

struct Scene {
    testsupport::FakeDataFiles files;
    std::shared_ptr<system_t> battle;
    std::shared_ptr<battletest::FakeUnit> actor;
    std::array<std::array<uint8_t, 88>, 3> skills{};

    Scene() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        // The normal attack's eight neighbours; a ring of radius 6 aimed at the nearest unit; one cell.
        std::string ring;
        for (int32_t dy = -6; dy <= 6; ++dy)
            for (int32_t dx = -6; dx <= 6; ++dx)
                if (dx || dy)
                    ring += (ring.empty() ? "" : ", ") + std::to_string(dx) + ", " + std::to_string(dy);
        files.set(u"btRange",
                  testsupport::tagged_from_json(
                      R"({"570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
                                      "10": {"1": [256, [)" +
                      ring + R"(]]}, "4": {"1": [0, [0, 0]]}})"));
        logic::rangeinf_t::reset_table();
        stratum::floor_seed_t seed{};
        stratum::build_floor(seed, nullptr, nullptr, stratum::one_room_recipe_t{66, 65});
        battle = pre_shared::make_pre_shared<system_t>(false, false);
        actor = battletest::MakeUnit(1, 500);
        actor->type = 0x02;
        actor->state = battle.get();
        actor->area = {{30, 30}, {31, 31}};
        battle->units[actor->id] = actor;
        // 40 enemies spread over the room, some next to the actor.
        for (int32_t i = 0; i < 40; ++i) {
            auto unit = battletest::MakeUnit(100 + i, 501);
            unit->type = 0x100;
            unit->state = battle.get();
            const stratum::grid_point p{28 + (i % 8) * 3 - (i % 3), 27 + (i / 8) * 4 + (i % 2)};
            unit->area = {p, {p.x + 1, p.y + 1}};
            battle->units[unit->id] = unit;
        }
        const int32_t ranges[3] = {0x22FFFFFF, 0x220000F0, 10};
        const int32_t areas[3] = {0, 0x220000F0, 4};
        for (size_t k = 0; k < 3; ++k) {
            std::memcpy(skills[k].data() + 12, &ranges[k], 4);
            std::memcpy(skills[k].data() + 16, &areas[k], 4);
            skills[k][84] = 0x20; // hostile
        }
    }
    ~Scene() {
        battle->units.clear();
        battle.reset();
        logic::rangeinf_t::reset_table();
        stratum::release_floor();
        stratum::clear_grid_size();
    }
};

void ResolveTargets(benchmark::State& state) {
    Scene scene;
    const uint8_t* row = scene.skills[size_t(state.range(0))].data();
    const logic::area_key_t key = logic::area_key_t::of(quillon::info::skillinf_t(row).i32(16));
    uint64_t calls = 0;
    size_t areas = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        logic::resolved_targets_t r = logic::resolve_targets_with_key(row, key, *scene.actor, 2, true, false);
        areas = r.areas.size();
        benchmark::DoNotOptimize(r.areas.data());
        ++calls;
    }
    state.counters["allocations_per_call"] =
        calls ? double(g_allocations.load() - before) / double(calls) : 0.0;
    state.counters["areas"] = double(areas);
}
BENCHMARK(ResolveTargets)->Arg(0)->Arg(1)->Arg(2);

} // namespace

} // namespace bench_battle_targets
