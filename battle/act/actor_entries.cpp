#include "battle/act/actor_entries.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::act {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The scale of a flying object's rise by the angle of its flight against the grid's rows.
float flight_scale(double dx, double dy) {
    const double s = std::atan2(std::fabs(dy), std::fabs(dx)) / kHalfPi * 0.375 + 1.125;
    return float(std::clamp(s, 1.125, 1.5));
}

// The scatter's generator: seeded once from a fresh id unless a test seeded it first.
struct scatter_engine_t {
    Xorshift::xorshift_t<32> engine;
    bool seeded = false;
};

scatter_engine_t& scatter_engine() {
    static scatter_engine_t e;
    if (!e.seeded) {
        e.engine.seed_random();
        e.seeded = true;
    }
    return e;
}

// Uniform in [a, b): a double from two draws, a float from one.
double uniform_double(Xorshift::xorshift_t<32>& e, double a, double b) {
    return a + (b - a) * Xorshift::canonical32(e);
}

float uniform_float(Xorshift::xorshift_t<32>& e, float a, float b) {
    return a + (b - a) * (float(e.next()) / 2147483648.0f);
}

} // namespace

void base_add_unit_actor_t::run_placed(
    const std::function<void(const std::shared_ptr<void>& unit, UNIT_ID id, const stratum::grid_rect& area)>&
        entry) const {
    std::shared_ptr<void> unit = placement.unit.lock();
    if (!unit)
        return;
    Interface::battle_link_t& link = Interface::battle_link();
    link.run_placed(unit, placement.cell, placement.facing, [&] {
        const Interface::unit_stand_t stand = link.unit_stand(unit);
        entry(unit, stand.id, stand.area);
    });
}

void add_actor_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr n = lanes.side.node_at(anchor_time(timing, 3));
    run_placed([&](const std::shared_ptr<void>& placed, UNIT_ID, const stratum::grid_rect& area) {
        driver::node_ptr entry = n;
        switch (kind) {
        case 1: {
            cmd::enter_unit_actor(iface, n, unit, placed);
            driver::node_ptr node = n->push(cmd::set_actor_height(iface, unit, 10.0f));
            node = node->push(cmd::discard_objects(iface, release));
            node = node->push(cmd::subside(iface, unit, 1.0));
            node->push(cmd::play_singly(iface, 41, area, unit, area));
            break;
        }
        case 2:
        case 3: {
            n->push(cmd::play_singly(iface, kind == 2 ? 35 : 32, area, unit, area))
                ->push(cmd::discard_objects(iface, release));
            entry = n->push(cmd::wait_time(iface, 0.2));
            cmd::enter_unit_actor(iface, entry, unit, placed);
            break;
        }
        case 5:
            cmd::enter_unit_actor(iface, n, unit, placed);
            n->push(cmd::play_motion(iface, unit, "ENTRY", 5, true, 0.0, nullptr));
            break;
        default:
            n->push(cmd::discard_objects(iface, release));
            cmd::enter_unit_actor(iface, n, unit, placed);
            if (kind == 4) {
                // Hidden for one second, then it shows.
                auto token = std::make_shared<int32_t>(0);
                n->push(cmd::hide_actor(iface, unit, token, true, false, -1, 0.0));
                n->push(cmd::wait_time(iface, 1.0))->push(cmd::callback(iface, std::move(token)));
            }
            break;
        }
        if (!hide_holder.expired())
            entry->push(cmd::hide(iface, unit, hide_holder, true, false, -1, 0.0));
        entry->push(cmd::footer_hp(iface, unit, hp, max_hp, 0))
            ->push(cmd::actor_condition(iface, unit, conditions, changes));
    });
}

void erase_actor_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr n = lanes.side.node_at(anchor_time(timing, late ? 4 : 3));
    if (fade > 0.0) {
        auto token = std::make_shared<int32_t>(0);
        n->push(cmd::hide_actor(iface, unit, token, false, false, -1, 0.0));
        n->push(cmd::wait_time(iface, fade))
            ->push(cmd::erase_actor(iface, unit))
            ->push(cmd::callback(iface, std::move(token)));
    } else {
        n->push(cmd::erase_actor(iface, unit));
    }
}

void erase_actors_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    driver::node_ptr node = lanes.side.node_at(anchor_time(timing, late ? 4 : 3));
    if (held)
        node = node->push(cmd::callback(iface, held));
    for (UNIT_ID u : units) {
        if (dust_rounds == 0)
            node->push(cmd::erase_actor(iface, u));
        else
            node->push(cmd::dust(iface, u, dust_rounds))->push(cmd::erase_actor(iface, u));
    }
}

void hide_actor_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr n = lanes.side.node_at(anchor_time(timing, 3));
    if (make_handle) {
        handle = std::make_shared<int32_t>(0);
        n->push(cmd::make_actor_callback(iface, unit, handle));
    }
    if (handle)
        n->push(cmd::hide_actor(iface, unit, handle, first, second, -1, 0.0));
}

void modify_actor_s::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr n = lanes.side.node_at(anchor_time(timing, 3));
    driver::node_ptr node = n->push(cmd::modify_actor(iface, unit, look));
    if (!footer_text.empty())
        node->push(cmd::footer(iface, unit, footer_text));
    else
        node->push(cmd::footer_hp(iface, unit, hp, max_hp, footer_flag));
}

void reset_marker_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    driver::node_ptr node = lanes.side.node_at(anchor_time(timing, 3));
    if (all_first)
        node = node->push(cmd::update_markers(iface, markers));
    node->push(cmd::reset_marker(iface, marker));
}

void ignite_actor_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr n = lanes.side.node_at(anchor_time(timing, 3));
    n->push(cmd::ignite(iface, unit, on));
    if (with_sound && on)
        n->push(cmd::wait_time(iface, 0.1))->push(cmd::se(iface, u"sb050", 1.0f));
}

void dash_actor_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    driver::node_ptr node = lanes.side.node_at(anchor_time(timing, 6));
    if (camera) {
        node = node->push(cmd::end_regard(iface));
        node = node->push(
            cmd::set_camera_at_cell(iface, 0, cell, 0.0, std::numeric_limits<double>::quiet_NaN()));
    }
    node->push(cmd::turn(iface, unit, direction, false, false))->push(cmd::place_actor(iface, unit, cell));
}

void combine_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const double a1 = anchor_time(timing, 1), a3 = anchor_time(timing, 3);
    const driver::node_ptr& s = lanes.side.start;
    s->push(cmd::play_motion(iface, unit_a, "COMBINE", 5, false, 0.0, nullptr));
    s->push(cmd::turn(iface, unit_a, facing1, false, false))
        ->push(cmd::wait_time(iface, a3 - 0.5333333333333333))
        ->push(cmd::turn(iface, unit_a, facing2, false, false));
    s->push(cmd::wait_time(iface, a1))
        ->push(cmd::dynamic(iface, unit_a, argument_a, facing1, facing2, unit_b, argument_b, a3 - a1, 0.0f));
    driver::node_ptr node = lanes.side.node_at(a3);
    if (held)
        node = node->push(cmd::callback(iface, held))->push(cmd::wait_time(iface, 1.0 / 60.0));
    if (!placement) {
        node->push(cmd::erase_actor(iface, unit_a));
        node->push(cmd::erase_actor(iface, unit_b));
        return;
    }
    const driver::node_ptr n4 = lanes.side.node_at(anchor_time(timing, 4));
    n4->push(cmd::turn(iface, unit_b, placement->facing_b, false, true));
    n4->push(cmd::turn(iface, unit_a, placement->facing_a, false, true));
    n4->push(cmd::place_actor_on(iface, unit_b, placement->cell_b, 0.0f));
    n4->push(cmd::place_actor_on(iface, unit_a, placement->cell_a, 0.0f));
    // A flinch of a usable length plays once; one of no length or of ten seconds or more loops for 0.5 s.
    std::shared_ptr<int32_t> token;
    for (UNIT_ID u : {unit_b, unit_a}) {
        const double length = cmd::motion_length(iface, u, "DAMAGE");
        if (length <= 2.220446049250313e-16 || length >= 10.0) {
            if (!token)
                token = std::make_shared<int32_t>(0);
            n4->push(cmd::motion(iface, u, 11, token, nullptr, false));
        } else {
            n4->push(cmd::motion_by_id(iface, u, 11, length, nullptr));
        }
    }
    if (token)
        n4->push(cmd::wait_time(iface, 0.5))->push(cmd::callback(iface, std::move(token)));
}

void seed_scatter(uint32_t seed) {
    scatter_engine().engine = Xorshift::xorshift_t<32>(seed);
}

void present_throw(interface_t& iface, lane_pair_t& lanes, const timing_t& timing, const throw_info_t& info,
                   uint64_t serial) {
    const UNIT_ID unit = info.thrown;
    const double flight = timing.t10;
    auto token = std::make_shared<int32_t>(0);
    driver::node_ptr r = lanes.side.node_at(anchor_time(timing, 2))
                             ->push(cmd::set_actor_height(iface, unit, 3.0f))
                             ->push(cmd::attach_to_actor(iface, unit, token))
                             ->push(cmd::callback(iface, info.held));
    if (info.blur)
        r->push(cmd::blur(iface, unit, token));
    const bool arc = info.arc_height > 0.01f;
    if (arc) {
        if (info.start_x != info.end_x || info.start_y != info.end_y)
            r->push(cmd::hiscale(
                iface, unit, token, info.arc_height,
                flight_scale(double(info.end_x) - info.start_x, double(info.end_y) - info.start_y)));
        r->push(cmd::toss(iface, unit, info.arc_height, flight, info.flight_ratio));
    }
    driver::node_ptr node = r->push(cmd::fly(iface, unit, {info.end_x, info.end_y}, flight));
    const int32_t mode = info.landing_mode;
    if (mode == 0 || mode == 3) {
        if (!arc || info.flight_ratio < double(0.99f))
            node = node->push(cmd::subside(iface, unit, 1.0));
        if (mode == 3)
            node = node->push(cmd::se(iface, u"ef093", 1.0f));
    }
    if (mode == 0)
        node = node->push(cmd::place_actor(iface, unit, {info.landing_x, info.landing_y}));
    else
        node = node->push(cmd::erase_actor(iface, unit));
    node = node->push(cmd::callback(iface, std::move(token)));
    if (!info.log_text.empty())
        node->push(cmd::log(iface, serial, info.log_text));
}

void present_scatter(interface_t& iface, lane_pair_t& lanes, const timing_t& timing,
                     const scatter_list_t& list, uint64_t serial) {
    for (const scatter_list_t::entry_t& e : list.entries) {
        auto token = std::make_shared<int32_t>(0);
        driver::node_ptr node = lanes.side.node_at(anchor_time(timing, e.kind == 1 ? 3 : 2))
                                    ->push(cmd::wait_watch(iface, e.wait_for))
                                    ->push(cmd::attach_to_actor(iface, e.unit, token))
                                    ->push(cmd::callback(iface, e.release));
        const bool unset = e.target.x == stratum::unset_coord || e.target.y == stratum::unset_coord;
        if (unset) {
            // Without a target the object only rises and settles.
            node = node->push(cmd::set_actor_height(iface, e.unit, 3.0f))
                       ->push(cmd::subside(iface, e.unit, 1.0));
        } else {
            const double dx = double(e.target.x) - list.origin_x, dy = double(e.target.y) - list.origin_y;
            const double reach = std::pow(std::max(std::sqrt(dx * dx + dy * dy), 1.5), 0.8);
            Xorshift::xorshift_t<32>& rng = scatter_engine().engine;
            const double t0 = uniform_double(rng, 0.1, 0.3) * reach;
            const double base = 2.0 * reach;
            double flight;
            float peak;
            if (e.high_arc) {
                flight = uniform_double(rng, 0.0, 0.2) + 0.25 + t0;
                peak = float(base + uniform_float(rng, 0.0f, 3.0f) + 7.0);
            } else {
                flight = uniform_double(rng, 0.0, 0.2) + t0;
                peak = float(base + uniform_float(rng, 1.0f, 5.0f));
            }
            node = node->push(cmd::place_actor_at(iface, e.unit, {list.origin_x, list.origin_y}, 5.0f));
            node->push(cmd::hiscale(iface, e.unit, token, peak, flight_scale(dx, dy)));
            node->push(cmd::toss(iface, e.unit, peak, flight, 1.0));
            node = node->push(cmd::fly(iface, e.unit, e.target, flight));
        }
        if (e.landing_mode == 1 || e.landing_mode == 2)
            node->push(cmd::se(iface, u"ef093", 1.0f));
        else
            node->push(cmd::se(iface, u"sc033", 0.75f));
        if (e.landing_mode != 0 && e.landing_mode != 2)
            node->push(cmd::erase_actor(iface, e.unit));
        if (!e.log_text.empty())
            node->push(cmd::log(iface, serial, e.log_text));
        node->push(cmd::callback(iface, std::move(token)));
    }
}

void present_popups(interface_t& iface, lane_pair_t& lanes, const popup_list_t& list,
                    const stratum::grid_rect& area, bool late) {
    const driver::node_ptr n = lanes.side.node_at(late ? 0.35 : 0.2);
    for (size_t i = 0; i < list.rows.size(); ++i)
        n->push(cmd::wait_time(iface, 0.5 * double(i)))
            ->push(cmd::pop_any(iface, list.rows[i], area.low, 1, 0));
}

} // namespace quillon::battle::act
