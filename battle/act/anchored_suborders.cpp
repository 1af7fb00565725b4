#include "battle/act/anchored_suborders.h"

#include "app/SoundCache.h"
#include "battle/act/commands.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/hud/widgets_drawer.h"
#include "battle/interface/interface_t.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::act {

namespace {

driver::node_ptr at_anchor(lane_pair_t& lanes, const timing_t& timing, int32_t anchor) {
    return lanes.side.node_at(anchor_time(timing, anchor));
}

// An anchor's node, or the lane's start when the anchor lies before it.
driver::node_ptr at_anchor_or_start(lane_pair_t& lanes, const timing_t& timing, int32_t anchor,
                                    double before = 0.0) {
    return lanes.side.node_at(std::max(anchor_time(timing, anchor) - before, 0.0));
}

} // namespace

void show_log_t<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    node->push(cmd::log_ex(iface, mute, serial, text, owner));
}

void discard_object_t<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    node->push(cmd::callback(iface, std::move(object)));
    object.reset();
}

void discard_objects_t<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    node->push(cmd::discard_objects(iface, std::move(objects)));
    objects.clear();
}

void shows_so<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    for (auto& [unit, handle] : entries) {
        if (handle.expired())
            continue;
        std::weak_ptr<void> taken = std::move(handle);
        handle.reset();
        node->push(cmd::show_actor(iface, unit, taken, first, second, style));
    }
}

void hides_so<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    for (auto& [unit, seconds, handle] : entries) {
        if (handle.expired())
            continue;
        std::weak_ptr<void> taken = std::move(handle);
        handle.reset();
        node->push(cmd::hide_actor(iface, unit, taken, first, second, style, seconds));
    }
}

void scope_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 4)->push(cmd::scope(iface, kind, holder, visible));
}

void marker_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, early ? 3 : 4)->push(cmd::marker(iface, record));
}

void marker_blind_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 4)->push(cmd::marker_blind(iface, blind != 0));
}

void begin_hug_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor_or_start(lanes, timing, 3)->push(cmd::begin_hug(iface, unit, partner, flag));
}

void end_hug_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)
        ->push(cmd::place_actor(iface, unit, cell))
        ->push(cmd::turn(iface, unit, direction, false, false))
        ->push(cmd::end_hug(iface, unit));
}

void set_pasive_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)->push(cmd::set_passive(iface, unit, passive, flag_a, flag_b));
}

void actor_condition_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing,
              final    ? 7
              : middle ? 6
                       : 4)
        ->push(cmd::actor_condition(iface, unit, conditions, changes));
}

void change_aura_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 4)->push(cmd::change_aura(iface, unit, aura, on));
}

void change_face_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 6)->push(cmd::change_face(iface, unit, face));
}

update_marker_t::update_marker_t() : delay(std::numeric_limits<double>::quiet_NaN()) {}

void update_marker_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    driver::node_ptr node;
    if (std::isnan(delay))
        node = at_anchor(lanes, timing, 3);
    else
        node = at_anchor(lanes, timing, 7)->push(cmd::wait_time(iface, delay));
    if (all_first)
        node = node->push(cmd::update_markers(iface, markers));
    node->push(cmd::update_marker(iface, 0, marker));
}

void update_detect_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor_or_start(lanes, timing, 3)->push(cmd::update_markers(iface, markers));
}

void touch_ladar_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor_or_start(lanes, timing, 5)->push(cmd::touch_radar(iface, cells));
}

void hide_marker_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    if (handle.expired())
        return;
    at_anchor_or_start(lanes, timing, 3, 0.1)->push(cmd::hide_marker(iface, unit, handle));
    handle.reset();
}

void add_valet_cockpit_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 4)->push(cmd::add_valet_cockpit(iface, key, unit, level, hp, max_hp, order));
}

driver::node_ptr add_valet_cockpit_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    return after.push(cmd::add_valet_cockpit(iface, key, valet, level, hp, max_hp, order));
}

void show_alert_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)->push(cmd::show_alert(iface, on));
}

void show_anacoustic_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)->push(cmd::show_anacoustic(iface, on));
}

void the_world_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    std::weak_ptr<std::shared_ptr<const void>> slot = keeper;
    at_anchor(lanes, timing, 6)->push(cmd::the_world(iface, [slot](std::shared_ptr<const void> holder) {
        if (!holder)
            return;
        if (std::shared_ptr<std::shared_ptr<const void>> kept = slot.lock())
            *kept = std::move(holder);
    }));
}

void show_loss_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)->push(cmd::show_loss(iface, on, false));
}

void show_dark_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 3)->push(cmd::show_dark(iface, level, key));
}

void show_dp_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 7)->push(cmd::set_dp(iface, dp, false));
}

void show_tp_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    at_anchor(lanes, timing, 7)->push(cmd::set_tp(iface, tp, max_tp, unit, flag));
}

show_consumed_t::show_consumed_t()
    : hp(std::numeric_limits<double>::quiet_NaN()), dp(std::numeric_limits<float>::quiet_NaN()) {}

void show_consumed_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const bool any = !std::isnan(hp) || mp != unchanged || tp != unchanged || !std::isnan(dp);
    if (any) {
        const driver::node_ptr node = at_anchor(lanes, timing, 1);
        if (!std::isnan(hp))
            node->push(cmd::set_pc_hp(iface, hp, max_hp, false));
        if (mp != unchanged)
            node->push(cmd::set_pc_mp(iface, mp, max_mp));
        if (tp != unchanged)
            node->push(cmd::set_tp(iface, tp, max_tp, unit, false));
        if (!std::isnan(dp))
            node->push(cmd::set_dp(iface, Interface::truncated_int(double(dp)), false));
    }
    if (voices)
        lanes.side.node_at(anchor_time(timing, 6) + 0.25)->push(cmd::speak_voices(iface, *voices));
}

} // namespace quillon::battle::act
