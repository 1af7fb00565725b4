#include "battle/system/btHudLink.h"

#include "app/SoundCache.h"
#include "battle/act/state_orders.h"
#include "battle/act/trace_args.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/hud_commands.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/condition_advance.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/unit_division.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"

#include <algorithm>

namespace quillon::battle {

namespace {

// The radar's marker walk reveals every unit while bit 8 of the floor's reveal flags is set.
constexpr uint32_t kRevealAll = 1u << 8;

} // namespace

void hud_link_t::rebuild_markers(const std::set<int32_t>& ids) {
    if (battle_->presentation && battle_->presentation->implement)
        battle_->presentation->watch_markers(ids, (logic::reveal_flags() & kRevealAll) != 0);
}

void hud_link_t::append_actor_view(int32_t object_id, std::shared_ptr<void> view) {
    if (!view || !battle_->presentation || !battle_->presentation->implement)
        return;
    std::shared_ptr<Interface::actor_t> actor = battle_->presentation->implement->find_actor(object_id);
    if (!actor)
        return;
    // A view refreshed again is already on the list: the list keeps each display item once.
    std::vector<std::shared_ptr<void>>& list = actor->held_objects;
    if (std::find(list.begin(), list.end(), view) == list.end())
        list.push_back(std::move(view));
}

void hud_link_t::advance_animations(double dt) {
    Interface::advance_auras(dt);
}

driver::node_ptr hud_link_t::miasma(int32_t level, bool continuing) {
    return battle_->presentation->show_miasma(level, continuing);
}

driver::node_ptr hud_link_t::player_panel(int32_t unit, int32_t mp_shown, int32_t floor_level) {
    auto found = battle_->units.find(unit);
    auto* player =
        found == battle_->units.end() ? nullptr : dynamic_cast<unit::player_unit_t*>(found->second.get());
    if (!player)
        return nullptr;
    const unit::player_max_values_t maximum = player->max_values();
    const Interface::cockpit_stats_t current{player->life(), mp_shown, player->tp()};
    const int32_t level = player->level();
    Interface::implement_t* implement = battle_->presentation->implement;
    return battle_->presentation->callback([=] {
        if (implement && implement->cockpit)
            implement->cockpit->make_drawers(unit, level, current, {maximum.life, maximum.mp, maximum.tp},
                                             floor_level);
    });
}

driver::node_ptr hud_link_t::alert(bool on) {
    return battle_->presentation->show_alert(on);
}

driver::node_ptr hud_link_t::anacoustic(bool on) {
    return battle_->presentation->show_anacoustic(on);
}

driver::node_ptr hud_link_t::conditions(uint32_t mask) {
    // The battle-wide conditions are the radar's marker word: the markers follow it at once.
    const Interface::interface_t& p = *battle_->presentation;
    driver::node_ptr first = p.update_markers(mask);
    first->push(p.update_marker(false));
    return first;
}

driver::node_ptr hud_link_t::speak_voices(int32_t unit, uint8_t voice) {
    auto found = battle_->units.find(unit);
    if (voice == 0 || found == battle_->units.end() || !found->second)
        return nullptr;
    sound::voice_t line;
    line.id = uint16_t(found->second->row_id());
    line.kind = voice;
    return battle_->presentation->speak_voices({line});
}

driver::node_ptr hud_link_t::mp_gauge(int32_t mp) {
    return Interface::make_mp_callback(*battle_->presentation, mp, data::ivalue_at(14), false);
}

driver::node_ptr hud_link_t::mp_value(int32_t value) {
    // The point the gauge just gained flashes: its pip sits at the MP it rose from.
    return battle_->presentation->mp_flash(value);
}

driver::node_ptr hud_link_t::set_valet_hp(int32_t value, bool on) {
    // The DP panel heads the valets' column: the start shows the carried DP on it.
    return Interface::make_dp_callback(*battle_->presentation, value, on);
}

driver::node_ptr hud_link_t::refresh_panels() {
    return battle_->presentation->relocate_valets();
}

void show_unit_actor_again(system_t& battle, const unit::unit_t& unit, std::weak_ptr<const void> token) {
    const Interface::interface_t& p = *battle.presentation;
    const bool live = !token.expired();
    p.driver2()->push(act::traced("show_actor", act::trace_args_t()(unit.id).held(live)(true)(true)(-2),
                                  p.show(unit.id, std::move(token), true, true, -2)));
}

void refresh_enemy_footer(system_t& battle, unit::enemy_unit_t* enemy, const driver::node_ptr& after) {
    if (!enemy || !after)
        return;
    const basic_string_t<char16_t> name = enemy->name();
    const bool pinch = enemy->is_in_pinch();
    const double life = enemy->enemy_state().life;
    const double maximum = enemy->max_life();
    after->push(act::traced("footer_status",
                            act::trace_args_t()(enemy->id)(name.c_str())(pinch)(life)(maximum),
                            battle.presentation->footer_text(enemy->id, name, pinch ? 1 : 0, maximum, life)));
}

void install_battle_presenters() {
    // A divided unit's actor stays in sight until its erase: shown again at once, or, while a modifier
    // of the presentation holds it, by the action's show-and-hide pair.
    logic::set_divided_presenter(
        [](act::action_t& action, unit::unit_t& victim, const std::shared_ptr<int32_t>& hold) {
            system_t* battle = system_of(victim.state);
            if (!battle || !battle->presentation || !battle->presentation->implement)
                return;
            if (battle->presentation->has_active_modifier(victim.id))
                logic::make_show_hide_so(action, {{victim.id, std::weak_ptr<void>(hold)}}, true, true, -2);
            else
                show_unit_actor_again(*battle, victim, hold);
        });
}

} // namespace quillon::battle
