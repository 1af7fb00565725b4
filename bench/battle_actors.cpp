// Battle actors: the registry's lookup of the two units a command usually alternates between among 30
// actors, a battle's worth of actors made and removed (30 units entering and leaving the stage), and one
// frame of 30 actors running, stepping and blurring at once while waiters watch their commands.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "scene/driver.h"
#include "bench/BenchFigure.h"
#include "qlib/log.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench_battle_actors {

namespace {

// Figures of a kind letter: 88 without bodies (the registry's own cost, not the bodies' loading), 83 sprites.
std::string Rows(int kind = 88) {
    std::string json = "[";
    for (int race = 1; race <= 3; ++race)
        json += std::string(race > 1 ? ", " : "") + R"({"race": )" + std::to_string(race) + R"(, "kind": )" +
                std::to_string(kind) +
                R"(, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5})";
    return json + "]";
}

// The unit sprite "UNIT\CH001" with a standing and a running animation, in a program folder.
struct SpriteFolder {
    testsupport::ProgramFolder folder;
    SpriteFolder() {
        std::vector<sprctool::Cell> cells;
        for (uint16_t f = 1; f <= 4; ++f)
            cells.push_back({0, f, int16_t((f - 1) * 16), 0, 16, 32, -8, -32});
        std::vector<sprctool::Animation> animations;
        for (int d = 0; d < 5; ++d) {
            animations.push_back({"STAND_" + std::to_string(d), "s150 p1-4"});
            animations.push_back({"RUN_" + std::to_string(d), "s100 p1-4"});
        }
        folder.Write("sprite/UNIT/CH001.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA5", cells, animations, "")));
    }
};

struct Quiet {
    Quiet() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

void FindActorAlternating(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(Rows());
    for (int32_t unit = 1; unit <= 30; ++unit)
        stage.Make(unit, 1 + unit % 3, {unit % 6, unit / 6});
    quillon::Interface::implement_t& registry = *stage.handle.implement;
    int32_t units[2] = {7, 23};
    size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            found += registry.find_actor(units[i & 1]) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(FindActorAlternating)->Unit(benchmark::kMicrosecond);
// 100 lookups: commands and decorations look their actor up every frame.
BENCH_FIGURE("actors: 100 lookups alternating two units of 30", "FindActorAlternating", "10us", 1.0);

void MakeAndRemoveActors(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(Rows());
    quillon::Interface::implement_t& registry = *stage.handle.implement;
    for (auto _ : state) {
        for (int32_t unit = 1; unit <= 30; ++unit)
            stage.Make(unit, 1 + unit % 3, {unit % 6, unit / 6}, unit % 8);
        for (int32_t unit = 1; unit <= 30; ++unit)
            registry.remove_actor(unit);
    }
    state.counters["snapshots"] = double(registry.residua->size());
}
BENCHMARK(MakeAndRemoveActors)->Unit(benchmark::kMicrosecond);
// A battle's units entering and leaving within a frame's share.
BENCH_FIGURE("actors: 30 made and removed", "MakeAndRemoveActors", "1ms", 1.0);

void StageDirectionsFrame(benchmark::State& state) {
    Quiet quiet;
    quillon::stratum::set_grid_size(20, 20);
    SpriteFolder sprites;
    {
        battletest::ActorStage stage(
            Rows(83), {}, R"({"S": {"UNIT\\CH001": {"STAND": [[8, "STAND"]], "RUN": [[8, "RUN"]]}}})");
        const quillon::Interface::interface_t& h = stage.handle;
        std::vector<quillon::driver::node_ptr> running(30);
        std::vector<std::shared_ptr<int>> blurs;
        for (int32_t unit = 1; unit <= 30; ++unit) {
            stage.Make(unit, 1 + unit % 3, {unit % 10, unit / 10 * 3});
            if (unit % 3 == 0) {
                blurs.push_back(std::make_shared<int>(0));
                h.driver2()->push(h.blur(unit, blurs.back())); // beside the chain: nobody waits for it
            }
        }
        int64_t frame = 0, commands = 0;
        for (auto _ : state) {
            for (int32_t unit = 1; unit <= 30; ++unit) {
                quillon::driver::node_ptr& command = running[size_t(unit - 1)];
                if (command && !command->finished)
                    continue;
                const int32_t row = unit / 10 * 3, to = int32_t((frame / 7 + unit) % 10);
                command = (frame + unit) % 2 ? h.run(unit, {to, row}, 0.15)
                                             : h.step(unit, {to, row}, 2, 1.0f, 0.1, 0.15, 0.2);
                h.driver()->push(command);
                // The order that follows waits for the unit's commands.
                h.visit_actor_commands(unit)->push(h.callback(std::function<void()>()));
                ++commands;
            }
            stage.Step(1.0 / 60);
            ++frame;
        }
        state.counters["commands"] = double(commands);
        state.counters["afterimages"] = double(stage.core->owned->size());
    }
    quillon::stratum::clear_grid_size();
}
BENCHMARK(StageDirectionsFrame)->Unit(benchmark::kMicrosecond);
// A share of the battle frame's 2 ms.
BENCH_FIGURE("actors: 30 running, stepping and blurring in one frame", "StageDirectionsFrame", "250us", 1.0);

} // namespace

} // namespace bench_battle_actors
