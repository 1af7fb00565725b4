#include "battle/act/unit_orders.h"

#include "battle/act/commands.h"
#include "battle/act/state_orders.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"
#include "data/MasterTables.h"
#include "script/LuaScript.h"

#include <limits>

namespace quillon::battle::act {

namespace {

constexpr int32_t kUnitOrdersDeadMotion = 7;
constexpr double kUnitOrdersSmallest = 2.2250738585072014e-308;

// The death pose, kept by the actor with the token for as long as the actor lives.
void death_motion(interface_t& iface, const driver::node_ptr& node, UNIT_ID unit,
                  const std::shared_ptr<void>& token) {
    node->push(cmd::motion(iface, unit, kUnitOrdersDeadMotion, token, nullptr, false))
        ->push(cmd::make_actor_callback(iface, unit, token));
}

double death_wait(interface_t& iface, UNIT_ID unit, bool no_extra) {
    return cmd::motion_length(iface, unit, "DEAD") + (no_extra ? 0.0 : 0.5);
}

} // namespace

death_bits_t death_bits(int32_t row_id) {
    death_bits_t bits;
    if (const std::optional<info::unitinf_t> row = info::unit_row(row_id)) {
        bits.wait_motion = (row->flags70() & 0x04) != 0;
        bits.no_extra = (row->item_flags2() & 0x20) != 0;
    }
    return bits;
}

driver::node_ptr present_death(interface_t& iface, driver::has_push_t& after, const death_t& d) {
    driver::node_ptr out = same_node(after);
    driver::has_push_t* o = &after;
    auto chain = [&](driver::node_ptr command) {
        out = o->push(std::move(command));
        o = out.get();
    };
    if (!d.no_anim) {
        if (d.outcome != 3) {
            driver::node_ptr motion =
                after.push(cmd::motion(iface, d.unit, kUnitOrdersDeadMotion, d.token, nullptr, false));
            motion->push(cmd::make_actor_callback(iface, d.unit, d.token));
        }
        if (!d.no_event) {
            const bool flag = d.outcome <= 0 ? d.result : (d.outcome == 1 || d.outcome == 4);
            const int32_t row_id = d.row_id;
            // The scenario host writes the words as it takes the request.
            chain(cmd::request_adv(iface, d.outcome <= 0 ? "kill" : "seize", [row_id, flag] {
                Script::SetWord("BtlParam", row_id);
                Script::SetWord("BtlResult", flag ? 1 : 0);
            }));
            chain(cmd::wait_adv(iface));
        }
        if (d.bits.wait_motion)
            chain(cmd::wait_time(iface, death_wait(iface, d.unit, d.bits.no_extra)));
    }
    if (d.outcome == 4 || d.outcome == 5)
        chain(cmd::play_singly(iface, 31, d.area, d.unit, d.area));
    chain(cmd::dead(iface, d.unit, d.no_anim));
    chain(cmd::callback(iface, d.token));
    return out;
}

driver::node_ptr pop_hp_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr wait;
    delayed(iface, after, delay, wait)
        .push(cmd::pop_number(iface, area, target, double(change.shown_delta()), flag));
    return same_node(after);
}

driver::node_ptr change_hp_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr wait;
    driver::has_push_t& s = delayed(iface, after, delay, wait);
    if (is_pc)
        s.push(cmd::set_pc_hp(iface, change.to, change.max, false));
    else if (is_valet)
        s.push(cmd::set_valet_hp(iface, target, change.to, change.max));
    s.push(cmd::footer_hp(iface, target, change.to, change.max, footer_flag));
    if (pop) {
        const int32_t v = change.shown_delta();
        if (v != 0)
            s.push(cmd::pop_number(iface, area, target, double(v), change.delta < 0.0));
    }
    return same_node(after);
}

driver::node_ptr change_lv_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr k = same_node(after);
    driver::has_push_t* at = &after;
    auto chain = [&](driver::node_ptr command) {
        k = at->push(std::move(command));
        at = k.get();
    };
    bool moved = false;
    if (is_pc || is_valet) {
        driver::has_push_t& start = *at;
        if (is_pc) {
            chain(cmd::set_pc_level(iface, level));
            chain(cmd::set_pc_hp(iface, hp, max_hp, false));
        } else {
            chain(cmd::set_valet_level(iface, target, level));
            chain(cmd::set_valet_hp(iface, target, hp, max_hp));
        }
        if (levels > 0)
            start.push(cmd::pop_levelup(iface, area, target, pop));
    } else if (regard != 0) {
        // The camera leaves what it followed and looks at the unit first.
        chain(cmd::end_regard(iface));
        chain(cmd::set_camera_cell(iface, 0, area, std::numeric_limits<double>::quiet_NaN()));
        chain(cmd::wait_time(iface, 0.5));
        moved = true;
    }
    at->push(cmd::footer_hp(iface, target, hp, max_hp, footer_flag));
    if (regard != 0) {
        chain(cmd::play_singly(iface, 81, area, target, area));
        chain(cmd::wait_time(iface, 0.75));
    }
    if (moved && regard != -1)
        at->push(cmd::regard(iface, regard));
    return k;
}

driver::node_ptr add_unit_actor_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    const driver::node_ptr n = same_node(after);
    run_placed([&](const std::shared_ptr<void>& unit, UNIT_ID id, const stratum::grid_rect& area) {
        driver::node_ptr r = n ? cmd::enter_unit_actor(iface, n, id, unit) : nullptr;
        if (kind != 1 || !r)
            return;
        r->push(cmd::set_actor_height(iface, id, 10.0f))
            ->push(cmd::subside(iface, id, 1.0))
            ->push(cmd::play_singly(iface, 41, area, id, area));
    });
    return n;
}

driver::node_ptr del_unit_actor_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    if (delay > 0.0) {
        auto token = std::make_shared<int32_t>(0);
        after.push(cmd::hide_actor(iface, target, token, false, false, -1, 0.0))
            ->push(cmd::wait_time(iface, delay))
            ->push(cmd::erase_actor(iface, target))
            ->push(cmd::callback(iface, std::move(token)));
    } else {
        after.push(cmd::erase_actor(iface, target));
    }
    return same_node(after);
}

driver::node_ptr dead_anime_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    auto token = std::make_shared<int32_t>(0);
    driver::node_ptr wait;
    driver::has_push_t& s = delayed(iface, after, delay, wait);
    s.push(cmd::motion(iface, target, kUnitOrdersDeadMotion, token, nullptr, false))
        ->push(cmd::make_actor_callback(iface, target, token));
    return same_node(after);
}

driver::node_ptr modify_actor_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    const bool effects = !quiet && (always_effects || !cmd::has_active_modifier(iface, target));
    driver::node_ptr node;
    if (effects) {
        const double w1 = quick ? kUnitOrdersSmallest : 0.5, w2 = quick ? kUnitOrdersSmallest : 0.3;
        node = after.push(cmd::play_singly(iface, 40, area, target, area));
        for (int32_t effect : {41, 42, 43})
            node = node->push(cmd::play_singly(iface, effect, area, target, area));
        node = node->push(cmd::se(iface, u"sc112", 1.0f))->push(cmd::wait_time(iface, w1));
        node = node->push(cmd::modify_actor(iface, target, look));
        node = node->push(footer_text.empty() ? cmd::footer_hp(iface, target, hp, max_hp, footer_flag)
                                              : cmd::footer(iface, target, footer_text));
        node->push(cmd::wait_time(iface, w2));
    } else {
        node = after.push(cmd::modify_actor(iface, target, look));
        node->push(footer_text.empty() ? cmd::footer_hp(iface, target, hp, max_hp, footer_flag)
                                       : cmd::footer(iface, target, footer_text));
    }
    return same_node(after);
}

driver::node_ptr dead_to_hide_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    death_t d;
    d.unit = target;
    d.row_id = row_id;
    d.area = area;
    d.no_event = no_event;
    d.result = result;
    d.no_anim = no_anim;
    d.token = std::make_shared<int32_t>(0);
    d.outcome = outcome;
    d.bits = death_bits(row_id);
    present_death(iface, after, d);
    return same_node(after);
}

driver::node_ptr dead_to_hide_like_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    auto token = std::make_shared<int32_t>(0);
    const death_bits_t bits = death_bits(row_id);
    driver::node_ptr wait;
    driver::has_push_t* o = &delayed(iface, after, delay, wait);
    driver::node_ptr motion_wait;
    if (!no_anim && bits.wait_motion) {
        motion_wait = o->push(cmd::wait_time(iface, death_wait(iface, target, bits.no_extra)));
        o = motion_wait.get();
    }
    o->push(cmd::dead(iface, target, no_anim))->push(cmd::callback(iface, std::move(token)));
    return same_node(after);
}

void dead_to_hide_like_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    driver::node_ptr t = lanes.side.node_at(timing.t8);
    if (!with_motion) {
        t->push(cmd::dead(iface, unit, no_anim));
        return;
    }
    auto token = std::make_shared<int32_t>(0);
    if (!no_anim) {
        death_motion(iface, t, unit, token);
        if (death_bits(row_id).wait_motion)
            t = t->push(cmd::wait_time(iface, death_wait(iface, unit, false)));
    }
    t->push(cmd::dead(iface, unit, no_anim))->push(cmd::callback(iface, std::move(token)));
}

} // namespace quillon::battle::act
