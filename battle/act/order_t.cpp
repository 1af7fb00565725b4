#include "battle/act/order_t.h"

#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"

#include <cassert>

namespace quillon::battle::act {

void toppable_t::apply(context_t& ctx) {
    // Orders are applied once per play.
    assert(fresh);
    if (!ready())
        return;
    interface_t& iface = *ctx.iface;
    const bool has_units = unit != 0 || !units.empty();
    const bool chained = has_units && chain;
    driver::node_ptr after_node;
    std::shared_ptr<driver::container_t> after_container;
    if (chained && unit != 0) {
        auto found = ctx.last_node.find(unit);
        if (found != ctx.last_node.end())
            after_node = found->second;
    }
    if (!after_node) {
        if (unit != 0 && !units.empty()) {
            units.push_back(unit);
            unit = 0;
        }
        if (!wait_actor || !has_units) {
            if (!has_units) {
                if (wait_actor)
                    after_container = iface.driver2();
                else
                    after_node = cmd::join_main(iface);
            } else if (!units.empty()) {
                after_node = cmd::visit_actors_commands(iface, units);
            } else {
                after_node = cmd::visit_actor_commands(iface, unit);
            }
        } else {
            // Starts in the second container as soon as the unit's actor has finished what it is doing.
            auto token = std::make_shared<int>(0);
            after_node = cmd::push_side(iface, cmd::wait_watch(iface, token));
            driver::node_ptr waiter;
            if (container_mode == 2)
                waiter = units.empty() ? cmd::visit_actor_commands(iface, unit)
                                       : cmd::visit_actors_commands(iface, units);
            else
                waiter = units.empty() ? cmd::visit_actor_commands2(iface, unit)
                                       : cmd::visit_actors_commands2(iface, units);
            waiter->push(cmd::callback(iface, std::move(token)));
        }
    }
    context = &ctx;
    driver::has_push_t& after = after_node ? static_cast<driver::has_push_t&>(*after_node)
                                           : static_cast<driver::has_push_t&>(*after_container);
    driver::node_ptr last = apply_after(iface, after);
    context = nullptr;
    if (chained && last) {
        if (unit != 0)
            ctx.last_node[unit] = last;
        for (UNIT_ID u : units)
            ctx.last_node[u] = last;
    }
    fresh = false;
}

double anchor_time(const timing_t& timing, int32_t anchor) {
    switch (anchor) {
    case 1:
        return timing.t0;
    case 2:
        return timing.t5;
    case 3:
        return timing.t1;
    case 4:
        return timing.t6;
    case 5:
        return timing.t2;
    case 6:
        return timing.t3;
    case 7:
        return timing.t8;
    case 8:
        return timing.t8 + 1.0 / 30.0;
    default:
        return 0.0;
    }
}

void timing_suborder_t<0>::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    apply_at(iface, lanes.side.node_at(anchor_time(timing, anchor)));
}

} // namespace quillon::battle::act
