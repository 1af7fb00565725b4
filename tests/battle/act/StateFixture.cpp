#include "tests/battle/act/StateFixture.h"

#include "battle/act/commands.h"

#include <cmath>
#include <limits>

namespace acttest {

using namespace quillon;

StateTest::StateTest()
    : start(stage.handle.driver()->push(stage.handle.wait_time(0.0))), context(&stage.handle),
      lanes{
          battle::act::timeline_t(&stage.handle, stage.handle.driver()->push(stage.handle.wait_time(0.0))),
          battle::act::timeline_t(&stage.handle, stage.handle.driver2()->push(stage.handle.wait_time(0.0)))} {
    timing.t0 = 0.1;
    timing.t5 = 0.2;
    timing.t1 = 0.4;
    timing.t6 = 0.6;
    timing.t2 = 0.7;
    timing.t3 = 0.8;
    timing.t8 = 1.0;
}

driver::node_ptr StateTest::Apply(battle::act::toppable_t& order) {
    trace.entries.clear();
    order.context = &context;
    driver::node_ptr answer = order.apply_after(stage.handle, *start);
    order.context = nullptr;
    return answer;
}

void StateTest::Apply(battle::act::suborder_t& suborder) {
    trace.entries.clear();
    suborder.apply(stage.handle, lanes, timing);
    // The lanes' own wait nodes are not the suborder's commands.
    std::erase_if(trace.entries, [this](const battletest::TraceRecorder::entry_t& e) {
        if (e.name != "wait_time")
            return false;
        const driver::node_ptr command = e.command.lock();
        for (const battle::act::timeline_t* lane : {&lanes.main, &lanes.side})
            for (const auto& [t, node] : lane->times)
                if (node == command)
                    return true;
        return false;
    });
}

std::vector<std::string> StateTest::Calls(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& e : trace.entries) {
        bool wanted = names.empty();
        for (const std::string& n : names)
            wanted = wanted || n == e.name;
        if (wanted)
            out.push_back(e.name + "(" + e.arguments + ")");
    }
    return out;
}

double StateTest::Started(const std::string& name, size_t i) const {
    const auto found = trace.Named(name);
    if (i >= found.size() || found[i]->started < 0.0)
        return -1.0;
    // The start completes in the first step.
    return found[i]->started - 0.05;
}

driver::node_ptr StateTest::Command(const std::string& name, size_t i) const {
    const auto found = trace.Named(name);
    return i < found.size() ? found[i]->command.lock() : nullptr;
}

double StateTest::LaneTime(const std::string& name, size_t i) const {
    const driver::node_ptr command = Command(name, i);
    for (const auto& [t, node] : lanes.side.times)
        for (const driver::node_ptr& s : node->successors)
            if (s == command)
                return t;
    return std::numeric_limits<double>::quiet_NaN();
}

void StateTest::RunFor(double seconds) {
    StepFor(seconds + 0.05);
}

} // namespace acttest
