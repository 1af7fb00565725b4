#include "tests/support/battle/ActPlay.h"

#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"

namespace battletest {

using namespace quillon::battle::act;

void PlayMotion(ActorStage& stage, const motion_t& motion, action_t& action) {
    context_t context(&stage.handle);
    const quillon::driver::node_ptr start = context.action_start(1, action.subjects, 0, false);
    lane_pair_t lanes{timeline_t(&stage.handle, start),
                      timeline_t(&stage.handle, stage.handle.side_mark(start))};
    timing_t timing;
    timing.t0 = 0.1;
    timing.t1 = 0.3;
    timing.t2 = 0.6;
    timing.t3 = 0.6;
    timing.t8 = 0.8;
    prepare_motion(motion, context, action, timing);
    run_motion(motion, lanes, context, action, timing, false);
}

std::string FortyPartMotionJson(const std::string& key) {
    std::string entries;
    const char* group[] = {"[4194305, 0.3]",
                           "[2, 3, 0]",
                           "[3, \"sb024\", 1.0, true]",
                           "[4, 52]",
                           "[9, 0.2, 0.1]",
                           "[18, 1.0, 0.5, 0.1, 0.1]",
                           "[21, 1.2, 0.5, -0.25, -0.5]",
                           "[15, 1]",
                           "[17, 25]",
                           "[24, 0.6, 0.1]"};
    for (int i = 0; i < 10; ++i) {
        entries += ", [" + std::to_string(i % 2 ? 1024 : 256) + ", " + std::to_string(0.05 * i) + "]";
        for (int k = 0; k < 4; ++k)
            entries += std::string(", ") + group[(i + k) % 10];
    }
    return "{\"" + key + R"(": {"0": ["ATTACK0")" + entries + R"(, [4096, 0.2], [128]]}})";
}

} // namespace battletest
