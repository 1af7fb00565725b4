#include "battle/act/moves.h"

#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/interface/interface_t.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::act {

int32_t last_lead_diagonal = 0;

namespace {
constexpr double kMovesSqrt2 = 1.4142135623730951;
} // namespace

imm_move_t::imm_move_t(UNIT_ID unit, stratum::grid_point cell, int32_t direction)
    : toppable_t(1), moving(unit), cell(cell), direction(direction) {
    this->unit = unit;
}

driver::node_ptr imm_move_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr node = after.push(cmd::turn(iface, moving, direction, false, false));
    node = node->push(cmd::place_actor(iface, moving, cell));
    return node->push(cmd::subside(iface, moving, double(std::numeric_limits<float>::max())));
}

move_t::move_t(UNIT_ID unit, stratum::grid_point cell, int32_t direction, double step_time, bool lead,
               bool hold_fast_forward, int32_t speed_class, UNIT_ID regard_unit)
    : unit(unit), cell_x(cell.x), cell_y(cell.y), direction(direction), step_time(step_time), lead(lead),
      hold_fast_forward(hold_fast_forward), speed_class(speed_class), regard_unit(regard_unit) {}

double move_t::seconds_per_cell() {
    const bool diagonal = (direction & 1) != 0;
    double s;
    if (!std::isnan(step_time)) {
        // A diagonal step then lasts as long as a straight one.
        s = diagonal ? step_time / kMovesSqrt2 : step_time;
    } else {
        s = 0.25;
        // A follower whose diagonality differs from its leader's matches the leader's step length.
        if (!lead && last_lead_diagonal != 0 && (last_lead_diagonal > 0) != diagonal)
            s = diagonal ? 0.25 / kMovesSqrt2 : 0.25 * kMovesSqrt2;
        if (speed_class == 1)
            s *= 0.49;
        else if (speed_class == 2)
            s *= 0.3233333333333333;
    }
    if (lead)
        last_lead_diagonal = diagonal ? 1 : -1;
    else
        s *= 0.9999; // followers finish just before their leader
    return s;
}

void move_t::apply(context_t& context) {
    interface_t& iface = *context.iface;
    driver::node_ptr node = context.busy_start(unit);
    const double s = seconds_per_cell();
    std::shared_ptr<int> token;
    if (hold_fast_forward) {
        token = std::make_shared<int>(0);
        node = node->push(cmd::hold_boost(iface, token));
    }
    if (regard_unit != 0)
        node = node->push(cmd::regard(iface, regard_unit));
    node = node->push(cmd::turn(iface, unit, direction, false, false));
    node = node->push(cmd::run(iface, unit, {cell_x, cell_y}, s));
    if (token)
        node->push(cmd::callback(iface, std::move(token)));
}

still_t::still_t(UNIT_ID unit, int32_t direction, bool run_in_place)
    : unit(unit), direction(direction), run_in_place(run_in_place) {}

void still_t::apply(context_t& context) {
    interface_t& iface = *context.iface;
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    const double length = cmd::motion_length(iface, unit, "RUN2");
    driver::node_ptr node = context.busy_start(unit);
    if (direction != -1)
        node = node->push(cmd::turn(iface, unit, direction, false, false));
    const std::weak_ptr<const void> watch_a = a;
    const std::weak_ptr<const void> watch_b = b;
    node->push(cmd::callback(iface, std::move(b)));
    if (run_in_place)
        node->push(cmd::motion(iface, unit, 111, watch_a, nullptr, false));
    else
        node->push(cmd::wait_watch(iface, watch_a));
    node->push(cmd::wait_time(iface, 0.275));
    // The run on the spot lasts half the "RUN2" length, at least 0.375 s and at most the whole length,
    // measured on the second container apart from the unit's own chain.
    driver::node_ptr side = cmd::push_side(iface, cmd::wait_watch(iface, watch_b));
    side = side->push(cmd::wait_time(iface, std::min(length, std::max(length * 0.5, 0.375))));
    side->push(cmd::callback(iface, std::move(a)));
}

} // namespace quillon::battle::act
