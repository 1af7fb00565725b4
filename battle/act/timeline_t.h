// The action timeline: the timing record of an action's key times, the timeline that hands out one wait
// node per distinct time off one start node (an action has two: the main lane and the side lane), the
// start times of a motion's parts and the prepare and run passes over its tracks.
#pragma once

#include "battle/act/motion_t.h"
#include "qlib/basic_string.h"
#include "scene/driver.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace quillon::Interface {
class interface_t;
}

namespace quillon::battle::act {

class context_t;
class action_t;

// The key times of one action in seconds from its start node (filled by the action builder).
struct timing_t {
    // The hold the actor keeps after its motion (made by the user-move part).
    struct delay_t {
        double delay = 0.0;
        double base = 0.0; // t8 before the delay was added
        basic_string_t<char> motion;
        int32_t count = 0;
    };

    double t0 = 0.0;             // anchor 1, part flag 0x200
    double t1 = 0.0;             // anchor 3, part flag 0x400
    double t2 = 0.0;             // anchor 5, part flag 0x1000
    double t3 = 0.0;             // anchor 6, the default part anchor
    std::array<uint8_t, 8> t4{}; // the motion timing's flag field
    double t5 = 0.0;             // anchor 2
    double t6 = 0.0;             // anchor 4, part flag 0x800
    double t7 = 0.0;
    double t8 = 0.0; // anchor 7 (anchor 8 is t8 + 1/30 s)
    double t9 = 0.0;
    double t10 = 0.0;
    bool stepped = false;
    std::shared_ptr<delay_t> delay;
};

// Wait nodes by time, all hanging directly off one start node.
class timeline_t {
  public:
    timeline_t(Interface::interface_t* iface, driver::node_ptr start)
        : iface(iface), start(std::move(start)) {}

    // The node that completes `t` seconds after the start has; equal times share one node. A time that is
    // not a number counts as 0.
    driver::node_ptr node_at(double t);

    std::map<double, driver::node_ptr> times;
    Interface::interface_t* iface;
    driver::node_ptr start;
};

// The main lane (the acting unit's own chain) and the side lane (everything that runs beside it).
struct lane_pair_t {
    // Both lanes start `t` seconds later (the side lane first); later lookups count from there.
    void wait(double t);

    timeline_t main;
    timeline_t side;
};

// The start time of a part filed under `flags` and `offset`.
double part_start_time(const timing_t& timing, uint32_t flags, double offset);
// The first of 0x100, 0x200, 0x400, 0x800, 0x1000 set in `flags` other than `primary`, or 0.
uint32_t second_anchor(uint32_t flags, uint32_t primary);

// The prepare pass over the action's tracks, then the end marker (it may raise t3, t2 and t8).
void prepare_motion(const motion_t& motion, context_t& context, action_t& action, timing_t& timing);
// The run pass: every part of the action's tracks emits its commands at its start time.
void run_motion(const motion_t& motion, lane_pair_t& lanes, context_t& context, action_t& action,
                timing_t& timing, bool second_motion);
// The walk of one track.
void run_timeline(const motion_t::track_t& track, lane_pair_t& lanes, context_t& context, action_t& action,
                  timing_t& timing, const motion_t& motion, bool second_motion);

} // namespace quillon::battle::act
