#include "battle/act/context_t.h"

#include "battle/act/commands.h"
#include "battle/act/order_t.h"
#include "battle/interface/interface_t.h"
#include "qlib/log.h"

#include <exception>
#include <limits>

namespace quillon::battle::act {

namespace {

// The units of a busy start: the unit and the one busy before it (none is no unit).
std::vector<UNIT_ID> busy_units(UNIT_ID unit, UNIT_ID previous) {
    std::vector<UNIT_ID> units{unit};
    if (previous != 0 && previous != unit)
        units.push_back(previous);
    return units;
}

// Runs one step of a play's end; a failure is logged and the rest of the end still runs, since the end runs
// in the context's destruction (also while an order's exception unwinds).
template <class Step> void finish_step(const char* what, Step&& step) noexcept {
    try {
        step();
    } catch (const std::exception& e) {
        log_print("play_orders: %s failed at the end of the play: %s", what, e.what());
    } catch (...) {
        log_print("play_orders: %s failed at the end of the play", what);
    }
}

} // namespace

context_t::~context_t() {
    if (iface) {
        finish_step("the owed camera turn", [this] {
            if (regard_pending)
                flush_regard(cmd::join_main(*iface));
        });
        finish_step("the hand-over token", [this] {
            if (pending_token)
                flush_hand_over(cmd::join_main(*iface));
        });
    }
    pending_token.reset();
    moved_units.clear();
    busy_node.reset();
    group_b.reset();
    group_a.reset();
    last_node.clear();
}

std::pair<UNIT_ID, bool> context_t::enter_busy(int32_t kind, UNIT_ID unit, int32_t target) {
    const bool moved = kind == 1 && moved_units.count(unit) != 0;
    const UNIT_ID previous = (busy_kind == kind && kind != 2) ? 0 : busy_unit;
    busy_unit = unit;
    busy_kind = kind;
    busy_target = target;
    busy_node.reset();
    if (kind == 1)
        moved_units.insert(unit);
    else
        moved_units.clear();
    return {previous, moved};
}

driver::node_ptr context_t::busy_start(UNIT_ID unit) {
    last_start_kind = 1;
    const auto [previous, moved] = enter_busy(1, unit, 0);
    driver::node_ptr start;
    if (!moved && detached == 0) {
        // Waits on the second container for both units, yet runs in the main one.
        start = cmd::push_main(
            *iface, cmd::watch(*iface, cmd::visit_actors_commands2(*iface, busy_units(unit, previous))));
    } else {
        detached = 0;
        start = cmd::visit_actors_commands(*iface, busy_units(unit, previous));
    }
    finish_start(unit, false, false, start);
    return start;
}

driver::node_ptr context_t::action_start(UNIT_ID unit, const std::vector<subject_t>& subjects, int32_t target,
                                         bool side) {
    const int32_t remembered = last_start_kind;
    last_start_kind = 2;
    driver::node_ptr start;
    if (target != 0 && target == busy_target && busy_kind == 2)
        start = busy_node.lock();
    const bool reused = bool(start);
    const UNIT_ID previous = enter_busy(2, unit, target).first;
    if (!reused) {
        if (side) {
            start = cmd::visit_actor_commands2(*iface, unit);
        } else {
            std::vector<UNIT_ID> units = busy_units(unit, previous);
            for (const subject_t& s : subjects)
                units.push_back(s.id);
            if (detached != 0)
                start = cmd::visit_actors_commands(*iface, units);
            else
                start =
                    cmd::push_main(*iface, cmd::watch(*iface, cmd::visit_actors_commands2(*iface, units)));
        }
    }
    if (remembered == 1)
        start = start->push(cmd::wait_time(*iface, 0.25));
    detached = 0;
    busy_node = start;
    finish_start(unit, reused, side, start);
    return start;
}

void context_t::finish_start(UNIT_ID unit, bool reused, bool side, driver::node_ptr& start) {
    if (!reused) {
        driver::node_ptr group = (side && group_b) ? group_b : group_a;
        if (group) {
            start->push(group);
            std::shared_ptr<driver::stopper_t> stopper = driver::make_stopper();
            stopper->blockers.push_back(start);
            group->push(stopper);
            start = stopper;
        }
    }
    last_node[unit] = start;
}

void context_t::hand_over(const driver::node_ptr& node, UNIT_ID unit,
                          std::shared_ptr<Interface::warp_t> source) {
    flush_hand_over(node);
    if (!source)
        return;
    if (!pending_token)
        pending_token = std::make_shared<int>(0);
    node->push(cmd::take_along(*iface, unit, std::move(source), pending_token));
    handed_over = true;
}

bool context_t::flush_hand_over(const driver::node_ptr& node) {
    if (!pending_token)
        return false;
    node->push(cmd::callback(*iface, std::move(pending_token)));
    pending_token.reset();
    return true;
}

bool context_t::flush_regard(const driver::node_ptr& node) {
    if (!regard_pending)
        return false;
    regard_pending = false;
    driver::node_ptr ended = node->push(cmd::end_regard(*iface));
    ended->push(
        cmd::set_camera_cell(*iface, regard_unit, regard_area, std::numeric_limits<double>::quiet_NaN()));
    return true;
}

void play_orders(Interface::interface_t& iface, const order_list_t& orders) {
    context_t context(&iface);
    for (const std::shared_ptr<order_t>& order : orders)
        if (order)
            order->apply(context);
}

} // namespace quillon::battle::act
