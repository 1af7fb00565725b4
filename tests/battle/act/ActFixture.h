// Act sequencer tests: a stage with the presentation handle and no actors (every waiter completes at once),
// the trace recorder polled after each step, and probe orders and parts that record what they are given.
#pragma once

#include "battle/act/context_t.h"
#include "battle/act/action_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"
#include "battle/act/timeline_t.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace acttest {

// A state-changing order that records the node it was linked after and answers a wait of its own (or
// nothing).
class ProbeOrder : public quillon::battle::act::toppable_t {
  public:
    explicit ProbeOrder(int32_t unit = 0, bool chain = false, bool wait_actor = true, bool answers = true,
                        int32_t container_mode = 0)
        : toppable_t(container_mode), answers(answers) {
        this->unit = unit;
        this->chain = chain;
        this->wait_actor = wait_actor;
    }
    quillon::driver::node_ptr apply_after(quillon::Interface::interface_t& iface,
                                          quillon::driver::has_push_t& after) override;

    bool answers;
    quillon::driver::has_push_t* after = nullptr; // what it was linked after
    quillon::driver::node_ptr made;               // its own command
};

class ActTest : public ::testing::Test {
  protected:
    ActTest();
    // Steps the stage by dt and polls the trace.
    void Step(double dt = 0.05);
    void StepFor(double seconds, double dt = 0.05);

    battletest::ActorStage stage;
    battletest::TraceRecorder trace;
    double now = 0.0;
};

// Timeline parts run on lanes of their own for one action: the acting unit 1 on cell (2, 2) facing 2, and
// t1 0.4, t2 0.7, t3 0.8, t8 1.0.
class PartTest : public ActTest {
  protected:
    PartTest();
    quillon::battle::act::subject_t& AddSubject(int32_t id, quillon::stratum::grid_rect area);
    // Every subject is struck.
    void Strike();
    // Runs the part at time t on the lanes' nodes of t (the trace holds only what it made).
    void Run(quillon::battle::act::part_t& part, double t = 0.0);
    // The arguments of the traced commands of a name, and the names of all in order.
    std::vector<std::string> Lines(const std::string& name);
    std::vector<std::string> Names();

    quillon::battle::act::lane_pair_t lanes;
    quillon::battle::act::context_t context;
    quillon::battle::act::action_t action;
    quillon::battle::act::timing_t timing;
    quillon::battle::act::motion_t motion;
};

} // namespace acttest
