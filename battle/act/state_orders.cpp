#include "battle/act/state_orders.h"

#include "app/SoundCache.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/moves.h"
#include "battle/interface/interface_t.h"

#include <cmath>

namespace quillon::battle::act {

driver::node_ptr same_node(driver::has_push_t& after) {
    if (auto* node = dynamic_cast<driver::node_t*>(&after))
        return node->shared_from_this();
    return nullptr;
}

driver::has_push_t& delayed(interface_t& iface, driver::has_push_t& after, double delay,
                            driver::node_ptr& hold) {
    if (!(delay > 0.0))
        return after;
    hold = after.push(cmd::wait_time(iface, delay));
    return *hold;
}

driver::node_ptr on_enemy_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    if (!context->handed_over || !context->group_a)
        return same_node(after);
    driver::node_ptr group = std::move(context->group_a);
    context->group_a.reset();
    // The unit goes on once the group's watch list has emptied.
    cmd::push_main(iface, group);
    driver::node_ptr linked = after.push(group);
    context->group_a = driver::make_stopper();
    return linked;
}

void turnend_t::apply(context_t& context) {
    (void)context;
    if (reset_diagonal)
        last_lead_diagonal = 0;
}

driver::node_ptr discard_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    return after.push(cmd::discard_objects(iface, objects));
}

driver::node_ptr waited_discard_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr wait;
    return delayed(iface, after, delay, wait).push(cmd::discard_objects(iface, objects));
}

driver::node_ptr scope_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::scope(iface, kind, holder, visible));
    return same_node(after);
}

driver::node_ptr hide_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::hide(iface, target, holder, option_a, option_b, value, duration));
    return same_node(after);
}

driver::node_ptr show_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::fader_hold(iface, target, holder, option_a, option_b, value));
    return same_node(after);
}

driver::node_ptr hides_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    for (const entry_t& e : entries) {
        std::shared_ptr<const void> locked = e.holder.lock();
        if (!locked)
            continue;
        after.push(cmd::hide_actor(iface, e.unit, locked, option_a, false, -1, e.duration));
    }
    return same_node(after);
}

driver::node_ptr marker_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    return after.push(cmd::marker(iface, cells));
}

driver::node_ptr marker_blind_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    return after.push(cmd::marker_blind(iface, blind));
}

driver::node_ptr upd_marker_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    if (all) {
        driver::node_ptr refreshed = after.push(cmd::update_markers(iface, uint32_t(marker_mode)));
        return refreshed->push(cmd::update_marker(iface, 0, marker));
    }
    return after.push(cmd::update_marker(iface, 0, marker));
}

driver::node_ptr end_hug_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr node = after.push(cmd::place_actor(iface, target, cell));
    node = node->push(cmd::turn(iface, target, direction, false, false));
    return node->push(cmd::end_hug(iface, target));
}

driver::node_ptr speak_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::speak_lines(iface, speaker, lines));
    return same_node(after);
}

driver::node_ptr show_alert_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::show_alert(iface, on));
    return same_node(after);
}

driver::node_ptr show_anacoustic_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::show_anacoustic(iface, on));
    return same_node(after);
}

driver::node_ptr restore_the_world_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::music_cue(iface, 2));
    return same_node(after);
}

driver::node_ptr show_loss_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::show_loss(iface, on, false));
    return same_node(after);
}

driver::node_ptr show_dark_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::show_dark(iface, level, key));
    return same_node(after);
}

driver::node_ptr change_tp_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::set_tp(iface, tp, max_tp, target, flag));
    return same_node(after);
}

driver::node_ptr change_dp_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::set_dp(iface, dp, false));
    return same_node(after);
}

driver::node_ptr change_valet_turn_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    (void)iface;
    return same_node(after);
}

driver::node_ptr flash_unit_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::actor_effect(iface, 25, target));
    return same_node(after);
}

driver::node_ptr set_passive_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::set_passive(iface, target, passive, flag_a, flag_b));
    return same_node(after);
}

driver::node_ptr actor_condition_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::actor_condition(iface, target, conditions, changes));
    return same_node(after);
}

driver::node_ptr change_aura_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::change_aura(iface, target, aura, on));
    return same_node(after);
}

driver::node_ptr change_face_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::change_face(iface, target, face));
    return same_node(after);
}

driver::node_ptr log_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr wait;
    delayed(iface, after, delay, wait).push(cmd::log_ex(iface, mute, serial, text, {}));
    return same_node(after);
}

driver::node_ptr singly_od::apply_after(interface_t& iface, driver::has_push_t& after) {
    driver::node_ptr wait;
    delayed(iface, after, delay, wait)
        .push(cmd::play_singly(iface, singly_id, source_area, target_unit, target_area));
    return same_node(after);
}

driver::node_ptr footer_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::footer(iface, target, footer));
    return same_node(after);
}

driver::node_ptr mirror_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    // The next busy start joins the main container directly.
    context->busy_kind = 0;
    context->busy_target = 0;
    context->busy_node.reset();
    context->detached = target;
    context->moved_units.clear();
    driver::node_ptr node = after.push(cmd::se(iface, u"ef906", 1.0f));
    node = node->push(cmd::play_singly(iface, 46, area, target, area));
    return node->push(cmd::wait_time(iface, 0.5));
}

driver::node_ptr se_speak_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    if (!sound.empty())
        after.push(cmd::se_named(iface, sound, 1.0f));
    if (!voices.empty())
        after.push(cmd::speak_voices(iface, voices));
    return same_node(after);
}

driver::node_ptr pop_item_t::apply_after(interface_t& iface, driver::has_push_t& after) {
    after.push(cmd::pop_any(iface, item, cell, burnt ? 2 : 1, 0));
    return same_node(after);
}

void burn_item_t<0>::apply_at(interface_t& iface, const driver::node_ptr& node) {
    node->push(cmd::pop_any(iface, item, cell, burnt != 0 ? 2 : 1, 0));
}

} // namespace quillon::battle::act
