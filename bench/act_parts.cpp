// Preparing and running a 40-part motion for an action on 8 subjects, the commands made but not driven (the
// stage runs them out off the clock, at many times the motion's cost: a fixed number of motions).
#include "battle/act/action_t.h"
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"
#include "qlib/log.h"
#include "tests/support/battle/ActPlay.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_act_parts {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

void MotionOf40Parts(benchmark::State& state) {
    LOG::SetLogFileNameForTesting(u"");
    SetDebugOutputSink([](const std::string&) {});
    battletest::ActorStage stage(
        R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5}])");
    for (int32_t unit = 1; unit <= 9; ++unit)
        stage.Make(unit, 1, {unit, 2});
    const std::string json = battletest::FortyPartMotionJson("1");
    const std::string bytes = testsupport::tagged_from_json(json);
    motion_table_t table;
    read_motion_table(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table);
    const motion_t& motion = table.begin()->second;

    action_t action;
    action.user.id = 1;
    action.user.area = action.user.area_now = {{1, 2}, {2, 3}};
    action.user.direction = 2;
    action.subjects.reserve(8);
    for (int32_t unit = 2; unit <= 9; ++unit) {
        subject_t s;
        s.id = unit;
        s.area = s.area_now = {{unit, 2}, {unit + 1, 3}};
        s.facing = 6;
        s.count_a = unit % 4;
        s.state_a = unit % 3 == 0;
        action.subjects.push_back(std::move(s));
    }
    for (subject_t& s : action.subjects)
        action.struck_subjects.push_back(&s);
    for (auto _ : state) {
        battletest::PlayMotion(stage, motion, action);
        state.PauseTiming();
        for (int i = 0; i < 60; ++i)
            stage.Step(0.05);
        state.ResumeTiming();
    }
}
BENCHMARK(MotionOf40Parts)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

} // namespace bench_act_parts
