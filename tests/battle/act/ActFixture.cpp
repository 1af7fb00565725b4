#include "tests/battle/act/ActFixture.h"

#include "battle/act/commands.h"

namespace acttest {

using namespace quillon;

driver::node_ptr ProbeOrder::apply_after(Interface::interface_t& iface, driver::has_push_t& after_node) {
    after = &after_node;
    made = after_node.push(battle::act::cmd::wait_time(iface, 0.1));
    return answers ? made : nullptr;
}

ActTest::ActTest() : stage("[]") {}

void ActTest::Step(double dt) {
    stage.Step(dt);
    now += dt;
    trace.Poll(now);
}

void ActTest::StepFor(double seconds, double dt) {
    const int steps = int(seconds / dt + 0.5);
    for (int i = 0; i < steps; ++i)
        Step(dt);
}

} // namespace acttest
