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

PartTest::PartTest()
    : lanes{battle::act::timeline_t(&stage.handle, stage.handle.driver()->push(stage.handle.wait_time(0.0))),
            battle::act::timeline_t(&stage.handle,
                                    stage.handle.driver2()->push(stage.handle.wait_time(0.0)))},
      context(&stage.handle) {
    action.user.id = 1;
    action.user.area = action.user.area_now = {{2, 2}, {3, 3}};
    action.user.direction = 2;
    timing.t1 = 0.4;
    timing.t2 = 0.7;
    timing.t3 = 0.8;
    timing.t8 = 1.0;
    trace.entries.clear();
}

battle::act::subject_t& PartTest::AddSubject(int32_t id, stratum::grid_rect area) {
    battle::act::subject_t s;
    s.id = id;
    s.area = s.area_now = area;
    action.subjects.push_back(std::move(s));
    return action.subjects.back();
}

void PartTest::Strike() {
    action.struck_subjects.clear();
    for (battle::act::subject_t& s : action.subjects)
        action.struck_subjects.push_back(&s);
}

void PartTest::Run(battle::act::part_t& part, double t) {
    const battle::act::node_pair_t nodes{lanes.main.node_at(t), lanes.side.node_at(t)};
    trace.entries.clear();
    part.run(nodes, context, action, t, timing, motion, false);
}

std::vector<std::string> PartTest::Lines(const std::string& name) {
    std::vector<std::string> out;
    for (const auto* e : trace.Named(name))
        out.push_back(e->arguments);
    return out;
}

std::vector<std::string> PartTest::Names() {
    std::vector<std::string> out;
    for (const auto& e : trace.entries)
        out.push_back(e.name);
    return out;
}

} // namespace acttest
