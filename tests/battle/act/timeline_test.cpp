// The action timeline: part start times, one wait node per distinct time, and the prepare and run passes
// over a motion's tracks with the end marker.
#include "battle/act/action_t.h"
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace timeline_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

// A part that records its calls; with `shift` its prepare moves t2 later.
class ProbePart : public part_t {
  public:
    explicit ProbePart(bool timing = false, double shift = 0.0) : timing(timing), shift(shift) {}
    bool holds_timing() const override { return timing; }
    void prepare(context_t&, action_t&, double t, timing_t& record) override {
        prepared.push_back(t);
        record.t2 += shift;
    }
    void run(const node_pair_t& nodes, context_t&, action_t&, double t, timing_t&, const motion_t&,
             bool) override {
        runs.push_back({nodes, t});
    }
    struct Run {
        node_pair_t nodes;
        double t;
    };
    bool timing;
    double shift;
    std::vector<double> prepared;
    std::vector<Run> runs;
};

timing_t Record() {
    timing_t t;
    t.t0 = 0.5;
    t.t1 = 1.0;
    t.t2 = 1.5;
    t.t3 = 2.0;
    t.t6 = 3.0;
    t.t8 = 2.5;
    return t;
}

TEST(PartStartTime, AnchorsAndSecondAnchors) {
    const timing_t t = Record();
    struct Case {
        uint32_t flags;
        double offset;
        double expected;
    };
    const Case cases[] = {
        {0x100, 0.25, 0.25},                           // absolute
        {0, 0.0, 2.0},                                 // no flag: t3
        {0x200, 0.1, 0.6},                             // t0 + offset
        {0x800, -0.5, 2.5},                            // t6 + offset
        {0x1000, 0.0, 1.5},                            // t2
        {0x200 | 0x400, 1.7, 1.0 + (1.7 - 1.0) * 0.5}, // t1 + (v - t1) * t0
        {0x200 | 0x400, 1.0, 1.0},                     // exactly t1 at v = t1
        {0x100 | 0x400, 0.3, 1.0},                     // t1 for every offset
        {0x100 | 0x400, 7.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(part_start_time(t, c.flags, c.offset), c.expected)
            << std::hex << c.flags << " " << c.offset;
    EXPECT_EQ(second_anchor(0x200 | 0x400, 0x200), 0x400u);
    EXPECT_EQ(second_anchor(0x400, 0x400), 0u);
    EXPECT_EQ(second_anchor(0x1000 | 0x100, 0x100), 0x1000u);
}

class Timeline : public acttest::ActTest {
  protected:
    Timeline()
        : lanes{timeline_t(&stage.handle, stage.handle.driver()->push(stage.handle.wait_time(0.0))),
                timeline_t(&stage.handle, stage.handle.driver2()->push(stage.handle.wait_time(0.0)))},
          context(&stage.handle) {}

    lane_pair_t lanes;
    context_t context;
    action_t action;
};

TEST_F(Timeline, EqualTimesShareANodeAndNaNIsTimeZero) {
    driver::node_ptr a = lanes.main.node_at(0.5);
    EXPECT_EQ(lanes.main.node_at(0.5), a);
    EXPECT_NE(lanes.main.node_at(0.25), a);
    driver::node_ptr zero = lanes.main.node_at(0.0);
    EXPECT_EQ(lanes.main.node_at(std::numeric_limits<double>::quiet_NaN()), zero);
    EXPECT_EQ(lanes.main.times.size(), 3u);
    // Every wait hangs directly off the start.
    EXPECT_EQ(lanes.main.start->successors.size(), 3u);
}

TEST_F(Timeline, WaitingMovesBothStartsAndForgetsTheTimes) {
    lanes.side.node_at(0.5);
    const driver::node_ptr old_main = lanes.main.start;
    lanes.wait(0.3);
    EXPECT_TRUE(lanes.side.times.empty());
    ASSERT_EQ(old_main->successors.size(), 1u);
    EXPECT_EQ(old_main->successors[0], lanes.main.start);
    EXPECT_EQ(trace.Named("wait_time").back()->arguments, "0.3");
}

TEST_F(Timeline, PartsRunAtTheirTimesGroupedOnSharedNodes) {
    motion_t motion;
    auto absolute = std::make_shared<ProbePart>();
    auto early = std::make_shared<ProbePart>();
    auto by_hit = std::make_shared<ProbePart>();
    auto same_time = std::make_shared<ProbePart>();
    motion.always[0x100][0.25].push_back(absolute);
    motion.always[0x100][-0.1].push_back(early);
    motion.always[0x400][-0.5].push_back(by_hit); // t1 - 0.5 = 0.5
    motion.always[0x100][0.5].push_back(same_time);
    timing_t record = Record();
    run_motion(motion, lanes, context, action, record, false);

    ASSERT_EQ(absolute->runs.size(), 1u);
    EXPECT_EQ(absolute->runs[0].t, 0.25);
    EXPECT_EQ(absolute->runs[0].nodes.main, lanes.main.times.at(0.25));
    EXPECT_EQ(absolute->runs[0].nodes.side, lanes.side.times.at(0.25));
    ASSERT_EQ(early->runs.size(), 1u);
    EXPECT_EQ(early->runs[0].nodes.main, lanes.main.start);
    EXPECT_EQ(early->runs[0].nodes.side, lanes.side.start);
    ASSERT_EQ(by_hit->runs.size(), 1u);
    ASSERT_EQ(same_time->runs.size(), 1u);
    EXPECT_EQ(by_hit->runs[0].nodes.main, same_time->runs[0].nodes.main);
    EXPECT_EQ(by_hit->runs[0].nodes.side, same_time->runs[0].nodes.side);
    EXPECT_EQ(lanes.main.times.size(), 2u);
}

TEST_F(Timeline, TheActionSelectsThreeTracks) {
    motion_t motion;
    auto always = std::make_shared<ProbePart>(), multi = std::make_shared<ProbePart>(),
         some = std::make_shared<ProbePart>(), none = std::make_shared<ProbePart>(),
         moved = std::make_shared<ProbePart>(), stayed = std::make_shared<ProbePart>();
    motion.always[0x100][0.0].push_back(always);
    motion.multi[0x100][0.0].push_back(multi);
    motion.some[0x100][0.0].push_back(some);
    motion.none[0x100][0.0].push_back(none);
    motion.moved[0x100][0.0].push_back(moved);
    motion.stayed[0x100][0.0].push_back(stayed);
    timing_t record = Record();

    action.count = 1;
    run_motion(motion, lanes, context, action, record, false);
    EXPECT_EQ(always->runs.size() + none->runs.size() + stayed->runs.size(), 3u);
    EXPECT_TRUE(multi->runs.empty() && some->runs.empty() && moved->runs.empty());

    subject_t subject;
    action.subjects.push_back(std::move(subject));
    action.second_subjects.push_back(&action.subjects[0]);
    action.user.area = {{1, 1}, {2, 2}};
    action.user.area_now = {{2, 1}, {3, 2}};
    run_motion(motion, lanes, context, action, record, false);
    EXPECT_EQ(some->runs.size(), 1u);
    EXPECT_EQ(moved->runs.size(), 1u);

    action.count = 2;
    run_motion(motion, lanes, context, action, record, false);
    EXPECT_EQ(multi->runs.size(), 1u);
}

TEST_F(Timeline, ThePreparePassRunsOnlyForTimingMotions) {
    motion_t motion;
    auto first = std::make_shared<ProbePart>(true, 1.0);
    auto second = std::make_shared<ProbePart>();
    motion.always[0x100][0.1].push_back(first);
    motion.always[0x1000][0.0].push_back(second); // at t2, read after the first part moved it
    timing_t record = Record();
    prepare_motion(motion, context, action, record);
    EXPECT_TRUE(first->prepared.empty());
    EXPECT_TRUE(second->prepared.empty());

    motion.has_timing_part = true;
    prepare_motion(motion, context, action, record);
    EXPECT_EQ(first->prepared, std::vector<double>{0.1});
    EXPECT_EQ(second->prepared, std::vector<double>{2.5});
}

TEST_F(Timeline, TheEndMarkerRaisesTheEndTimes) {
    struct Case {
        int32_t flags;
        int32_t count;
        bool second_subjects;
        bool raises_all;
    };
    const Case cases[] = {
        {0, 0, false, true},        {0x20000, 1, false, false}, {0x10000, 2, false, true},
        {0x20000, 2, false, false}, {0x4000000, 2, true, true},
    };
    subject_t subject;
    action.subjects.push_back(std::move(subject));
    for (const Case& c : cases) {
        motion_t motion; // no timing part: only the end marker
        motion.end_anchor = 0x400;
        motion.end_time = 3.0; // t1 + 3.0 = 4.0
        motion.end_flags = c.flags;
        action.count = c.count;
        action.second_subjects.clear();
        if (c.second_subjects)
            action.second_subjects.push_back(&action.subjects[0]);
        timing_t record = Record();
        prepare_motion(motion, context, action, record);
        EXPECT_EQ(record.t3, 4.0) << c.flags;
        EXPECT_EQ(record.t2, c.raises_all ? 4.0 : 1.5) << c.flags << " " << c.count;
        EXPECT_EQ(record.t8, c.raises_all ? 4.0 : 2.5) << c.flags << " " << c.count;
    }
    // An end before t3 changes nothing.
    motion_t early;
    early.end_anchor = 0x100;
    early.end_time = 1.0;
    timing_t record = Record();
    prepare_motion(early, context, action, record);
    EXPECT_EQ(record.t3, 2.0);
    EXPECT_EQ(record.t2, 1.5);
}

} // namespace

} // namespace timeline_test
