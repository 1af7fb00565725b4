// Tests of the act state orders and suborders: orders applied after one start node of the main container,
// suborders on lanes of their own with fixed anchors, and the trace read as "name(arguments)" calls and
// start times.
#pragma once

#include "tests/battle/act/ActFixture.h"

#include <string>
#include <vector>

namespace acttest {

class StateTest : public ActTest {
  protected:
    // Anchors: t0 0.1 (1), t5 0.2 (2), t1 0.4 (3), t6 0.6 (4), t2 0.7 (5), t3 0.8 (6), t8 1.0 (7).
    StateTest();
    // Applies the order after the start node (the trace keeps only what it made) and answers its answer.
    quillon::driver::node_ptr Apply(quillon::battle::act::toppable_t& order);
    // Applies the suborder on the lanes (the trace keeps only what it made).
    void Apply(quillon::battle::act::suborder_t& suborder);
    // "name(arguments)" of every traced command in order, or only of the names given.
    std::vector<std::string> Calls(const std::vector<std::string>& names = {}) const;
    // Seconds after the start completed at which the i-th command of a name started (-1: not yet).
    double Started(const std::string& name, size_t i = 0) const;
    // The node of the i-th command of a name.
    quillon::driver::node_ptr Command(const std::string& name, size_t i = 0) const;
    // The side lane's time whose node the i-th command of a name hangs off (NaN: none).
    double LaneTime(const std::string& name, size_t i = 0) const;
    // Steps until `seconds` after the start have passed.
    void RunFor(double seconds);

    quillon::driver::node_ptr start;
    quillon::battle::act::context_t context;
    quillon::battle::act::lane_pair_t lanes;
    quillon::battle::act::timing_t timing;
};

} // namespace acttest
