#include "battle/act/step_parts.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/actor/steps.h"
#include "battle/interface/interface_t.h"
#include "qlib/qdlFLD.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace quillon::battle::act {

namespace {

constexpr double kStepPartsSqrt2 = 1.4142135623730951;

// The facing opposite to a direction, -1 for none.
int32_t step_parts_opposite(int32_t direction) {
    return direction >= 0 && direction <= 7 ? (direction + 4) % 8 : -1;
}

float signed_like(float magnitude, float sign_of) {
    return sign_of < 0.0f ? -std::fabs(magnitude) : std::fabs(magnitude);
}

} // namespace

int32_t row_unit_size(const uint8_t* row) {
    return row ? le_i32(row + 16) : 1;
}

std::shared_ptr<part_t> step_t::make(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<step_t>();
    part->distance = args.single(0.0f);
    part->height = args.single(std::numeric_limits<float>::quiet_NaN());
    part->time_a = args.real(0.1);
    part->time_b = args.real(std::numeric_limits<double>::quiet_NaN());
    part->tail = args.real(0.25);
    part->end_mode = args.integer(1);
    part->lean = args.single(0.45f);
    part->for_actor = (code & 0x200000) != 0;
    part->for_subjects = (code & 0x400000) != 0;
    part->for_some = (code & 0x400000) && (code & 0x4000000);
    part->for_multi = (code & 0x400000) && (code & 0x10000);
    part->toward_centre = (code & 0x800000) != 0;
    part->keep_lean = (code & 0x8000000) != 0;
    if (!part->for_actor && !part->for_subjects)
        part->for_actor = true;
    return part;
}

void step_t::prepare(context_t&, action_t&, double, timing_t& timing) {
    timing.stepped = true;
}

void step_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
                 const motion_t&, bool second_motion) {
    if (second_motion)
        return;
    const interface_t& iface = *context.iface;
    double end;
    switch (end_mode) {
    case 1:
        end = timing.t9 + timing.t1;
        break;
    case 2:
        end = timing.t6;
        break;
    case 3:
        end = timing.t2;
        break;
    default:
        end = timing.t8;
        break;
    }
    end = std::min(end + tail, timing.t8);
    const double step_time = std::max(end - t, 0.0);
    const user_t& user = action.user;

    // One record's step: bigger bodies step further and lean out further.
    auto step_of = [&](const pre_unit_t& r, int32_t direction, std::shared_ptr<Interface::warp_t> warp,
                       const std::optional<stratum::float_point>& target) {
        const int32_t size = row_unit_size(r.row);
        const double scale = size >= 2                         ? std::sqrt(double(size))
                             : (r.group & (0x400 | 0x4 | 0x8)) ? kStepPartsSqrt2
                                                               : 1.0;
        const float d = float(distance * scale);
        const float h = float(height * scale);
        if (target) {
            const stratum::float_point c = stratum::cell_center(r.area_now);
            const stratum::float_point p{c.x + lean * (target->x - c.x), c.y + lean * (target->y - c.y)};
            return nodes.main->push(cmd::step_at(iface, r.id, r.area_now, direction, r.step_data.get(), d,
                                                 time_a, step_time, time_b, std::move(warp), p, h));
        }
        float l = lean;
        if (size > 1 && !keep_lean) {
            l = signed_like(float(size) + std::fabs(lean) - 1.5f, lean);
            if (user.direction >= 0 && (user.direction & 1))
                l = signed_like(float(std::fabs(l) * std::cbrt(2.0)), l);
        }
        return nodes.main->push(cmd::step(iface, r.id, r.area_now, direction, r.step_data.get(), d, time_a,
                                          step_time, time_b, std::move(warp), l, h));
    };

    if (for_actor)
        step_of(user, user.direction, action.warp, std::nullopt)->push(cmd::wait_time(iface, 0.1));
    if (for_subjects || for_some || for_multi) {
        const int32_t direction = step_parts_opposite(user.direction);
        std::optional<stratum::float_point> aim;
        if (toward_centre)
            aim = stratum::cell_center(user.area_now);
        const int32_t user_size = row_unit_size(user.row);
        for (const subject_t& s : action.subjects) {
            const bool multi = !s.mark_b && s.count_a >= 2;
            const bool some = !multi && s.count_b != 0;
            if (!(multi ? for_multi : some ? for_some : for_subjects))
                continue;
            std::optional<stratum::float_point> target = aim;
            const int32_t size = row_unit_size(s.row);
            if (target && size > user_size) {
                const float lower = float(size - user_size) * 0.5f;
                target->x -= lower;
                target->y -= lower;
            }
            step_of(s, direction, nullptr, target);
        }
    }
}

std::shared_ptr<part_t> damage_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<damage_t>();
    part->flags = args.integer(3);
    part->motion = args.integer(0);
    return part;
}

void damage_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
                   const motion_t&, bool) {
    if (flags == 0 ? action.subjects.empty()
                   : action.struck_subjects.empty() && action.second_subjects.empty())
        return;
    const interface_t& iface = *context.iface;
    const driver::node_ptr& side = nodes.side;
    auto reaction_token = std::make_shared<int>(0); // R
    std::shared_ptr<int> show_token;                // P, made on first use
    std::map<double, std::shared_ptr<int>> holds;   // M
    const double d = timing.t2 - t > 0.5 ? timing.t2 - t : 0.5;
    double reaction_end = d; // D

    auto show_step = [&](const pre_unit_t& u, const driver::node_ptr& node) {
        if (!u.state_a && !u.state_a_copy)
            return;
        if (!show_token)
            show_token = std::make_shared<int>(0);
        driver::node_ptr wait = node->push(cmd::wait_time(iface, std::max(0.0, timing.t1 - t - 0.25)));
        wait->push(cmd::show_actor(iface, u.id, show_token));
    };

    auto hit_reaction = [&](const pre_unit_t& u, pre_subject_t& link, const driver::node_ptr& node,
                            bool defeated, bool reacting, double hold) {
        if ((flags & 0x2) && link.facing != -1)
            node->push(cmd::turn(iface, u.id, link.facing, false, false));
        if ((flags & 0x1) && (defeated || reacting)) {
            const int32_t m = int32_t(std::clamp<int64_t>(int64_t(motion) + 11, 11, 111));
            if (u.id == action.user.id) {
                const double e = std::isnan(hold) ? d : std::max(timing.t8 + hold, d);
                driver::node_ptr played = node->push(cmd::motion_by_id(iface, u.id, m, e, nullptr));
                played->push(cmd::wait_time(iface, e))->push(cmd::stop_motion(iface, u.id));
            } else {
                std::shared_ptr<int> token = reaction_token;
                if (!std::isnan(hold)) {
                    std::shared_ptr<int>& slot = holds[std::max(timing.t8 + hold, d)];
                    if (!slot)
                        slot = std::make_shared<int>(0);
                    token = slot;
                }
                node->push(cmd::motion(iface, u.id, m, token, nullptr, !link.touched));
            }
            link.touched = true;
            if (defeated && !(flags & 0x8)) {
                auto dead = std::make_shared<int>(0);
                node->push(cmd::motion(iface, u.id, 6, dead, nullptr, false))
                    ->push(cmd::make_actor_callback(iface, u.id, std::move(dead)));
            }
        }
        show_step(u, node);
    };

    if (flags == 0) {
        for (const subject_t& s : action.subjects)
            show_step(s, side);
    } else {
        for (subject_t* s : action.struck_subjects) {
            if (s->next) {
                std::set<UNIT_ID> defeated;
                if (s->fate == 1)
                    defeated.insert(s->id);
                if (s->linked && s->linked->fate == 1)
                    defeated.insert(s->linked->id);
                for (pileup_t* p = s->next.get(); p; p = p->next.get()) {
                    if (p->linked && p->linked->fate == 1)
                        defeated.insert(p->linked->id);
                    if (p->crash && p->crash->fate == 1)
                        defeated.insert(p->crash->id);
                }
                hit_reaction(*s, *s, side, defeated.count(s->id) != 0, true, s->hold_time);
                for (pileup_t* p = s->next.get(); p; p = p->next.get()) {
                    reaction_end = std::max(reaction_end, p->contact_time + d);
                    driver::node_ptr wait = side->push(cmd::wait_time(iface, p->contact_time + 1.0 / 15.0));
                    hit_reaction(*p, *p, wait, defeated.count(p->id) != 0, true, 0.0);
                }
            } else {
                const bool defeated = s->fate == 1 || (s->linked && s->linked->fate == 1);
                const bool reacting = !s->no_hit_motion || s->linked;
                hit_reaction(*s, *s, side, defeated, reacting, s->hold_time);
            }
        }
        for (subject_t* s : action.second_subjects) {
            if ((flags & 0x2) && s->facing != -1)
                side->push(cmd::turn(iface, s->id, s->facing, false, false));
            if (flags & 0x1) {
                const double until = std::isnan(s->hold_time) ? timing.t2 : timing.t8 + s->hold_time;
                const double burn = std::max(until - timing.t1, 0.625);
                side->push(cmd::play_motion(iface, s->id, "FIRE", 3, true, 0.0, nullptr));
                side->push(cmd::step(iface, s->id, s->area_now, step_parts_opposite(s->facing), nullptr, 0.0f,
                                     0.1, burn, 0.2, nullptr, 0.3f, std::numeric_limits<float>::quiet_NaN()));
            }
        }
    }
    if (show_token) {
        const double at = std::max(0.0, std::min(std::max(timing.t3 - 0.25, timing.t2), d - 0.075));
        side->push(cmd::wait_time(iface, at))->push(cmd::callback(iface, std::move(show_token)));
    }
    side->push(cmd::wait_time(iface, reaction_end))->push(cmd::callback(iface, std::move(reaction_token)));
    for (auto& [end, token] : holds)
        side->push(cmd::wait_time(iface, end))->push(cmd::callback(iface, std::move(token)));
}

} // namespace quillon::battle::act
