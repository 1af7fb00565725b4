#include "battle/act/blow_part.h"

#include "battle/act/action_t.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"

#include <cfloat>
#include <cmath>

namespace quillon::battle::act {

namespace {

constexpr double kBlowPartPi = 3.14159265358979323846;

double blow_part_squared(stratum::grid_point a, stratum::grid_point b) {
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
    return dx * dx + dy * dy;
}

// The share of the leg P -> Q after which the unit reaches S.
double contact_ratio(stratum::grid_point p, stratum::grid_point q, stratum::grid_point s) {
    const double a2 = blow_part_squared(p, s), b2 = blow_part_squared(q, s);
    return a2 + b2 == 0.0 ? 1.0 : a2 / (a2 + b2);
}

double vector_length(int32_t direction) {
    const stratum::float_point v = stratum::direction_vector(direction);
    return std::sqrt(double(v.x) * double(v.x) + double(v.y) * double(v.y));
}

} // namespace

std::shared_ptr<part_t> blow_t::make(part_args_t& args, uint32_t) {
    auto part = std::make_shared<blow_t>();
    part->time_per_cell = args.single(0.0f);
    part->turn_first = args.boolean(false);
    part->cube_root = args.boolean(false);
    return part;
}

double blow_t::leg_time(stratum::grid_point a, stratum::grid_point b) const {
    if (a.x == stratum::unset_coord || a.y == stratum::unset_coord || b.x == stratum::unset_coord ||
        b.y == stratum::unset_coord)
        return 0.0;
    double d = std::sqrt(blow_part_squared(a, b));
    if (cube_root)
        d = std::cbrt(d);
    return d * time_per_cell;
}

void blow_t::prepare(context_t&, action_t& action, double, timing_t& timing) {
    const double bump = double(bump_factor) * vector_length(action.user.direction) * 0.05;
    for (subject_t& e : action.subjects) {
        double total = 0.0;
        stratum::grid_point p = e.area.low, q = e.area_now.low;
        const linked_t* partner = e.linked.get();
        if (!e.next) {
            if (partner) {
                if (partner->immovable || p == q)
                    total = bump + leg_time(p, q) + settle;
                else
                    total = leg_time(p, q) * contact_ratio(p, q, partner->cell) + settle;
            }
        } else {
            for (pileup_t* pile = e.next.get(); pile; pile = pile->next.get()) {
                double ratio, leg;
                if (partner && (partner->immovable || p == q)) {
                    ratio = 1.0;
                    leg = bump + leg_time(p, q);
                } else {
                    ratio = contact_ratio(p, q, pile->area.low);
                    leg = leg_time(p, q);
                }
                pile->leg_time = leg;
                pile->contact_ratio = ratio;
                pile->contact_time = total + leg * ratio;
                total = pile->contact_time + settle;
                pile->start_delay = total - leg * 0.05;
                p = pile->area.low;
                q = pile->area_now.low;
                partner = pile->linked.get();
            }
        }
        timing.t3 += total;
        timing.t8 += total;
    }
}

driver::node_ptr blow_t::emit_leg(const interface_t& iface, const driver::node_ptr& node, UNIT_ID unit,
                                  int32_t facing, const stratum::grid_rect& from,
                                  const stratum::grid_rect& to, int32_t& direction, bool has_partner,
                                  bool immovable, const std::shared_ptr<int>& token) const {
    if (token)
        node->push(cmd::show_actor(iface, unit, token));
    const stratum::grid_point f = from.low, g = to.low;
    if (!(f == g)) {
        const double angle =
            std::atan2(double(g.y) - double(f.y), double(g.x) - double(f.x)) + kBlowPartPi / 2.0;
        direction = std::isnan(angle) ? -1 : stratum::dir8_from_angle(float(angle));
    }
    const double d = leg_time(f, g) + double(bump_factor) * vector_length(direction) * 0.05;
    if (has_partner && (immovable || f == g)) {
        driver::node_ptr bump =
            cmd::step_actor(iface, unit, g, direction, 2.0f, d, d + settle, 0.1, bump_factor);
        if (turn_first)
            return node->push(cmd::turn(iface, unit, facing, false, false))->push(std::move(bump));
        return node->push(std::move(bump));
    }
    return node->push(cmd::move2(iface, unit, g, turn_first ? facing : -1, d, false, 0.0f));
}

driver::node_ptr blow_t::emit_link(const interface_t& iface, const driver::node_ptr& node,
                                   const pre_unit_t& owner, const pre_subject_t& link, int32_t& direction,
                                   double delay, const std::shared_ptr<int>& token) const {
    if (delay > DBL_EPSILON) {
        driver::node_ptr sound =
            node->push(cmd::wait_time(iface, delay))->push(cmd::se_named(iface, "sb005", 1.0f));
        return emit_link(iface, sound, owner, link, direction, 0.0, token);
    }
    return emit_leg(iface, node, owner.id, link.facing, owner.area, owner.area_now, direction,
                    bool(link.linked), link.linked && link.linked->immovable, token);
}

void blow_t::run(const node_pair_t& nodes, context_t& context, action_t& action, double, timing_t&,
                 const motion_t& motion, bool) {
    const interface_t& iface = *context.iface;
    for (subject_t& e : action.subjects) {
        std::shared_ptr<int> token;
        if ((e.state_a_copy || e.state_a) && !(motion.number & 1))
            token = std::make_shared<int>(0);
        int32_t direction = action.user.direction;
        driver::node_ptr last;
        if (!e.linked && e.area.low == e.area_now.low)
            last = nodes.main->push(cmd::turn(iface, e.id, e.facing, false, false));
        else
            last = emit_link(iface, nodes.main, e, e, direction, 0.0, token);
        if (e.next) {
            std::vector<driver::node_ptr> legs{last};
            for (pileup_t* pile = e.next.get(); pile; pile = pile->next.get()) {
                if (pile->start_delay > DBL_EPSILON) {
                    driver::node_ptr sound = nodes.main->push(cmd::wait_time(iface, pile->start_delay))
                                                 ->push(cmd::se_named(iface, "sb005", 1.0f));
                    legs.push_back(emit_link(iface, sound, *pile, *pile, direction, 0.0, token));
                } else {
                    legs.push_back(emit_leg(iface, nodes.main, pile->id, pile->facing, pile->area,
                                            pile->area_now, direction, bool(pile->linked),
                                            pile->linked && pile->linked->immovable, token));
                }
            }
            last = nodes.side->push(cmd::waits_watch(iface, legs));
        }
        if (last && token)
            last->push(cmd::wait_time(iface, 0.5))->push(cmd::callback(iface, std::move(token)));
    }
}

} // namespace quillon::battle::act
