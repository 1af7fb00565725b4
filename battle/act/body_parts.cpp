#include "battle/act/body_parts.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/step_parts.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::act {

namespace {

const double kBodyPartsNaN = std::numeric_limits<double>::quiet_NaN();

float body_parts_coordinate(int32_t v) {
    return v == stratum::unset_coord ? std::numeric_limits<float>::quiet_NaN() : float(v);
}

// The middle of an area in grid units, less half the unit's size when it has a master row.
stratum::float_point middle(const stratum::grid_rect& a, const uint8_t* row) {
    const float x0 = body_parts_coordinate(a.low.x), y0 = body_parts_coordinate(a.low.y);
    const float x1 = body_parts_coordinate(a.high.x), y1 = body_parts_coordinate(a.high.y);
    stratum::float_point p{x0 + (x1 - x0) * 0.5f, y0 + (y1 - y0) * 0.5f};
    if (row) {
        const float half = float(row_unit_size(row)) * 0.5f;
        p.x -= half;
        p.y -= half;
    }
    return p;
}

void place_riders(const interface_t& iface, const pre_unit_t& unit, const driver::node_ptr& node,
                  bool after) {
    for (const auto& [rider, areas] : unit.riders)
        node->push(cmd::place_actor(iface, rider, after ? areas.second.low : areas.first.low));
}

// A one-unit effect over an area, sized from the unit's actor.
driver::node_ptr unit_effect(const interface_t& iface, int32_t id, const stratum::grid_rect& area,
                             UNIT_ID unit) {
    return cmd::play_singly(iface, id, area, unit, area);
}

} // namespace

std::shared_ptr<part_t> rise_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<rise_t>();
    part->duration = args.real(1.0);
    return part;
}

void rise_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                 const motion_t&, bool) {
    const interface_t& iface = *context.iface;
    const user_t& user = action.user;
    place_riders(iface, user, nodes.side, false);
    nodes.side->push(unit_effect(iface, 41, user.area, user.id))->push(cmd::launch(iface, user.id, duration));
}

std::shared_ptr<part_t> fall_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<fall_t>();
    part->drop_time = args.real(1.0);
    part->pause = args.real(0.0);
    part->step_time = args.real(0.5);
    part->step_amount = args.single(1.0f);
    return part;
}

void fall_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                 const motion_t&, bool) {
    const interface_t& iface = *context.iface;
    const user_t& user = action.user;
    const stratum::float_point p_old = middle(action.creation_area, user.row);
    const stratum::float_point p_new = middle(user.area_now, user.row);
    place_riders(iface, user, nodes.side, false);
    driver::node_ptr n = nodes.side->push(cmd::place_actor_at(iface, user.id, p_old, 60.0f));
    n = n->push(cmd::subside(iface, user.id, drop_time))->push(cmd::wait_time(iface, 0.05));
    n = n->push(unit_effect(iface, 41, action.creation_area, user.id))
            ->push(unit_effect(iface, 40, action.creation_area, user.id));
    n = n->push(cmd::wait_time(iface, pause));
    n = n->push(cmd::stepback(iface, user.id, p_new, user.direction, step_amount, step_time));
    n->push(unit_effect(iface, 41, user.area_now, user.id));
}

std::shared_ptr<part_t> toss_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<toss_t>();
    part->height = args.single(1.0f);
    part->duration = args.real(1.0);
    part->span = args.real(1.0);
    part->value4 = args.single(0.0f);
    part->value5 = args.single(0.0f);
    return part;
}

void toss_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                 const motion_t&, bool) {
    nodes.side->push(cmd::toss(*context.iface, action.user.id, height, duration, span));
}

std::shared_ptr<part_t> recipro_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<recipro_t>();
    part->target_mode = args.integer(0);
    part->time_a = args.real(0.0);
    part->time_b = args.real(0.0);
    part->time_c = args.real(0.0);
    part->offset_x = args.single(0.0f);
    part->offset_y = args.single(0.0f);
    return part;
}

void recipro_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                    const motion_t&, bool second_motion) {
    if (second_motion)
        return;
    const user_t& user = action.user;
    stratum::float_point p = target_mode == 1
                                 ? stratum::cell_center(action.creation_area)
                                 : stratum::float_point{body_parts_coordinate(user.area_now.low.x),
                                                        body_parts_coordinate(user.area_now.low.y)};
    if (!std::isnan(offset_x))
        p.x += offset_x;
    if (!std::isnan(offset_y))
        p.y += offset_y;
    nodes.main->push(cmd::recipro(*context.iface, user.id, user.area_now.low, p, time_a, time_b, time_c));
}

std::shared_ptr<part_t> user_move_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<user_move_t>();
    part->anchor_kind = args.integer(1);
    part->offset = args.real(0.0);
    part->move_value = args.single(0.0f);
    part->move_flag = args.boolean(false);
    return part;
}

double user_move_t::move_time(const action_t& action) {
    const D3DXVECTOR3 a = stratum::rect_to_world(action.user.area);
    const D3DXVECTOR3 b = stratum::rect_to_world(action.user.area_now);
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y),
                 dz = double(a.z) - double(b.z);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return d > 0.0 ? d / 5.0 * 0.5 : 0.0;
}

void user_move_t::prepare(context_t&, action_t& action, double, timing_t& timing) {
    const double d = move_time(action);
    if (!(d > 0.0))
        return;
    auto delay = std::make_shared<timing_t::delay_t>();
    delay->delay = d;
    delay->base = timing.t8;
    delay->motion = "READY";
    delay->count = 3;
    timing.t10 = d;
    timing.t5 = timing.t0;
    for (double* anchor : {&timing.t0, &timing.t1, &timing.t2, &timing.t3, &timing.t8})
        *anchor += d;
    timing.delay = std::move(delay);
}

void user_move_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double t,
                      timing_t& timing, const motion_t&, bool second_motion) {
    if (second_motion)
        return;
    const interface_t& iface = *context.iface;
    const user_t& user = action.user;
    double anchor;
    switch (anchor_kind) {
    case 0:
        anchor = 0.0;
        break;
    case 1:
        anchor = timing.t0;
        break;
    case 2:
        anchor = timing.t1;
        break;
    case 3:
        anchor = timing.t6;
        break;
    case 4:
        anchor = timing.t2;
        break;
    default:
        anchor = timing.t8;
        break;
    }
    const double d = std::max(0.0, std::min(anchor + offset, timing.t8) - t);
    const bool followed = (user.group & 1) != 0;
    if (followed)
        nodes.main->push(cmd::regard(iface, user.id));
    for (const auto& [id, other] : action.others)
        nodes.main->push(cmd::move2(iface, other.id, other.area_now.low, -1, d, false, 0.0f));
    driver::node_ptr n =
        nodes.main->push(cmd::move2(iface, user.id, user.area_now.low, -1, d, move_flag, move_value));
    if (followed)
        n->push(cmd::end_regard(iface))
            ->push(cmd::set_camera_at(iface, user.id, stratum::cell_center(user.area_now), kBodyPartsNaN));
}

std::shared_ptr<part_t> passive_anime_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<passive_anime_t>();
    part->motion = args.integer(0);
    part->hold = args.real(0.0);
    return part;
}

void passive_anime_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                          const motion_t&, bool) {
    if (motion == 0)
        return;
    const interface_t& iface = *context.iface;
    auto token = std::make_shared<int>(0);
    nodes.side->push(cmd::motion(iface, action.user.id, motion, token, nullptr, false));
    nodes.side->push(cmd::wait_time(iface, hold))->push(cmd::callback(iface, std::move(token)));
}

std::shared_ptr<part_t> warp_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<warp_t>();
    part->mode = args.integer(0);
    return part;
}

void warp_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                 const motion_t&, bool) {
    if (mode != 1 && mode != 2)
        return;
    const interface_t& iface = *context.iface;
    for (const subject_t* e : action.struck_subjects) {
        if (mode == 1) {
            place_riders(iface, *e, nodes.main, false);
            nodes.main->push(cmd::place_actor(iface, e->id, e->area.low))
                ->push(unit_effect(iface, 41, e->area, e->id))
                ->push(cmd::launch(iface, e->id, 1.0));
            continue;
        }
        driver::node_ptr n = nodes.main;
        if (e->group & 1)
            n = n->push(cmd::end_regard(iface))
                    ->push(cmd::set_camera_at_cell(iface, e->id, e->area_now.low, kBodyPartsNaN, 0.0));
        place_riders(iface, *e, n, true);
        n = n->push(cmd::place_actor(iface, e->id, e->area_now.low))
                ->push(cmd::subside(iface, e->id, 1.0))
                ->push(cmd::wait_time(iface, 0.05));
        n->push(unit_effect(iface, 41, e->area_now, e->id))->push(unit_effect(iface, 40, e->area_now, e->id));
    }
}

} // namespace quillon::battle::act
