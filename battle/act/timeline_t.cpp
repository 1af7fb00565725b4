#include "battle/act/timeline_t.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/interface/interface_t.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::act {

namespace {

constexpr uint32_t kAnchorFlags[] = {0x100, 0x200, 0x400, 0x800, 0x1000};

double anchor_value(const timing_t& timing, uint32_t flag) {
    switch (flag) {
    case 0x200:
        return timing.t0;
    case 0x400:
        return timing.t1;
    case 0x800:
        return timing.t6;
    case 0x1000:
        return timing.t2;
    default:
        return 0.0;
    }
}

// The three tracks an action plays: always, one by its count and second subjects, one by whether the
// acting unit moved.
std::array<const motion_t::track_t*, 3> selected_tracks(const motion_t& motion, const action_t& action) {
    const motion_t::track_t* by_count = action.count >= 2                 ? &motion.multi
                                        : !action.second_subjects.empty() ? &motion.some
                                                                          : &motion.none;
    const user_t& user = action.user;
    const bool moved =
        user.is_linked() || user.area.low.x != user.area_now.low.x || user.area.low.y != user.area_now.low.y;
    return {&motion.always, by_count, moved ? &motion.moved : &motion.stayed};
}

bool end_condition(int32_t flags, const action_t& action) {
    if ((flags & (0x10000 | 0x20000 | 0x4000000)) == 0)
        return true;
    if (action.count < 2)
        return false;
    if (flags & 0x10000)
        return true;
    return !action.second_subjects.empty();
}

} // namespace

driver::node_ptr timeline_t::node_at(double t) {
    // A NaN key would break the map's ordering.
    if (std::isnan(t))
        t = 0.0;
    auto found = times.find(t);
    if (found != times.end())
        return found->second;
    driver::node_ptr node = start->push(cmd::wait_time(*iface, t));
    times.emplace(t, node);
    return node;
}

void lane_pair_t::wait(double t) {
    for (timeline_t* lane : {&side, &main})
        lane->start = lane->start->push(cmd::wait_time(*lane->iface, t));
    side.times.clear();
    main.times.clear();
}

uint32_t second_anchor(uint32_t flags, uint32_t primary) {
    for (uint32_t f : kAnchorFlags)
        if ((flags & f) && f != primary)
            return f;
    return 0;
}

double part_start_time(const timing_t& timing, uint32_t flags, double offset) {
    uint32_t primary = 0;
    for (uint32_t f : kAnchorFlags)
        if (flags & f) {
            primary = f;
            break;
        }
    const double p = primary ? anchor_value(timing, primary) : timing.t3;
    const uint32_t second = primary ? second_anchor(flags, primary) : 0;
    if (!second)
        return p + offset;
    const double s = anchor_value(timing, second);
    if (offset == s)
        return s;
    return s + (offset - s) * p;
}

void prepare_motion(const motion_t& motion, context_t& context, action_t& action, timing_t& timing) {
    if (motion.has_timing_part)
        for (const motion_t::track_t* track : selected_tracks(motion, action))
            for (const auto& [flags, offsets] : *track)
                for (const auto& [offset, parts] : offsets) {
                    if (parts.empty())
                        continue;
                    const double t = part_start_time(timing, flags, offset);
                    for (const std::shared_ptr<part_t>& part : parts)
                        part->prepare(context, action, t, timing);
                }
    const double t = part_start_time(timing, motion.end_anchor, motion.end_time);
    if (t > timing.t3) {
        timing.t3 = t;
        if (end_condition(motion.end_flags, action)) {
            timing.t2 = std::max(timing.t2, t);
            timing.t8 = std::max(timing.t8, t);
        }
    }
}

void run_timeline(const motion_t::track_t& track, lane_pair_t& lanes, context_t& context, action_t& action,
                  timing_t& timing, const motion_t& motion, bool second_motion) {
    node_pair_t nodes{lanes.main.start, lanes.side.start};
    double current = 0.0;
    for (const auto& [flags, offsets] : track)
        for (const auto& [offset, parts] : offsets) {
            if (parts.empty())
                continue;
            const double t = part_start_time(timing, flags, offset);
            if (t != current) {
                current = t;
                if (t > 0.0)
                    nodes = {lanes.main.node_at(t), lanes.side.node_at(t)};
                else
                    nodes = {lanes.main.start, lanes.side.start};
            }
            for (const std::shared_ptr<part_t>& part : parts)
                part->run(nodes, context, action, current, timing, motion, second_motion);
        }
}

void run_motion(const motion_t& motion, lane_pair_t& lanes, context_t& context, action_t& action,
                timing_t& timing, bool second_motion) {
    for (const motion_t::track_t* track : selected_tracks(motion, action))
        run_timeline(*track, lanes, context, action, timing, motion, second_motion);
}

} // namespace quillon::battle::act
