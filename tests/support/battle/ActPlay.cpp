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

} // namespace battletest
