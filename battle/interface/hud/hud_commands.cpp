// The handle's HUD commands: one callback each, holding copies of its arguments, that runs the cockpit's
// operation when it is driven.
#include "battle/interface/hud/hud_commands.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/hud/valet_panels.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

namespace {

// A command that runs `f` with the cockpit (nothing without one).
template <class F> driver::node_ptr on_cockpit(const interface_t& iface, F f) {
    implement_t* i = iface.implement;
    return iface.callback([i, f = std::move(f)]() mutable {
        if (i && i->cockpit)
            f(*i->cockpit);
    });
}

void valet_hp(const std::shared_ptr<vl_drawer_t>& panel, double hp, double max) {
    if (panel && panel->set_hp(hp, max, false))
        panel->refresh_hp(false);
}

void valet_level(const std::shared_ptr<vl_drawer_t>& panel, int32_t level) {
    if (panel && panel->level != level) {
        panel->level = level;
        panel->refresh_level(false);
    }
}

} // namespace

int32_t pop_image_id(uint32_t value) {
    return 1015 + int32_t((value >> 20) & 0xF);
}

int32_t tp_percentage(int32_t tp) {
    return int32_t(std::trunc(tp / 100.0 * 100.0));
}

bool tp_is_low(int32_t tp) {
    const btConfig::entry_t* entry = btConfig::at(27);
    const float ratio = entry ? entry->as_float(0.0f) : 0.0f;
    const float scaled = ratio * 100.0f;
    const int32_t threshold =
        std::isnan(scaled) ? 0 : int32_t(std::trunc(std::clamp(scaled, -2.0e9f, 2.0e9f)));
    return tp_percentage(tp) <= threshold;
}

// ---- logs and captions ----

driver::node_ptr interface_t::log(uint64_t serial, basic_string_t<char16_t> text) const {
    return on_cockpit(*this, [serial, text](cockpit_t& c) { c.add_log(serial, text); });
}

driver::node_ptr interface_t::log_ex(std::shared_ptr<const uint8_t> mute, uint64_t serial,
                                     basic_string_t<char16_t> text, std::weak_ptr<const void> owner) const {
    return on_cockpit(*this, [mute, serial, text, owner](cockpit_t& c) {
        if (mute && *mute != 0)
            return;
        c.add_log(serial, text, owner);
    });
}

driver::node_ptr interface_t::caption(basic_string_t<char16_t> text, std::shared_ptr<const void> owner,
                                      bool wide) const {
    return on_cockpit(*this,
                      [text, owner, wide](cockpit_t& c) { c.caption(text, wstring_t(), owner, wide); });
}

driver::node_ptr interface_t::caption_owned(basic_string_t<char16_t> text, basic_string_t<char16_t> second,
                                            std::shared_ptr<const void> owner) const {
    return on_cockpit(*this, [text, second, owner](cockpit_t& c) { c.caption(text, second, owner, true); });
}

// ---- the player's panels ----

driver::node_ptr interface_t::set_pc_hp(double hp, double max, bool jump) const {
    return on_cockpit(*this, [hp, max, jump](cockpit_t& c) {
        if (c.pc_drawer && c.pc_drawer->set_hp(hp, max, jump))
            c.pc_drawer->update_loss();
    });
}

driver::node_ptr interface_t::set_pc_mp(int32_t mp, int32_t max) const {
    return make_mp_callback(*this, mp, max, false);
}

driver::node_ptr make_mp_callback(const interface_t& iface, int32_t mp, int32_t max, bool jump) {
    return on_cockpit(iface, [mp, max, jump](cockpit_t& c) {
        if (c.mp_drawer)
            c.mp_drawer->set_mp(mp, max, jump);
    });
}

driver::node_ptr interface_t::mp_flash(int32_t index) const {
    return on_cockpit(*this, [index](cockpit_t& c) {
        if (c.mp_drawer && c.core)
            c.mp_drawer->mp_flash(index, *c.core);
    });
}

driver::node_ptr interface_t::set_pc_level(int32_t level) const {
    return on_cockpit(*this, [level](cockpit_t& c) {
        if (c.pc_drawer && c.pc_drawer->level != level) {
            c.pc_drawer->level = level;
            c.pc_drawer->show_level();
        }
    });
}

driver::node_ptr interface_t::set_pc_face(int32_t face) const {
    return on_cockpit(*this, [face](cockpit_t& c) {
        if (c.pc_drawer && c.pc_drawer->unit != face) {
            c.pc_drawer->unit = face;
            c.pc_drawer->attach_face();
        }
    });
}

driver::node_ptr interface_t::set_tp(int32_t tp, int32_t max, int32_t unit, bool flag) const {
    implement_t* i = implement;
    return on_cockpit(*this, [i, tp, max, unit, flag](cockpit_t& c) {
        if (c.tp_drawer)
            c.tp_drawer->set_tp(std::max(0, std::min(tp, max)));
        const bool low = tp_is_low(tp);
        if (std::shared_ptr<actor_t> actor = i->find_actor(unit))
            actor->status_display = actor_t::status_display_t{3, low, flag};
    });
}

driver::node_ptr interface_t::set_dp(int32_t value, bool flag) const {
    return make_dp_callback(*this, value, flag);
}

driver::node_ptr make_dp_callback(const interface_t& iface, int32_t value, bool flag) {
    return on_cockpit(iface, [value, flag](cockpit_t& c) { c.set_dp(value, flag); });
}

// ---- valet panels ----

driver::node_ptr interface_t::add_valet_cockpit(int32_t key, int32_t unit, int32_t level, double hp,
                                                double max, int32_t order_key, bool order_flag) const {
    return on_cockpit(*this, [=](cockpit_t& c) {
        c.add_valet_panel(unit, level, false, hp, max);
        int32_t u = unit;
        c.set_valet_order(key, valet_order_t{order_key, order_flag}, u, false);
    });
}

driver::node_ptr interface_t::relocate_valets() const {
    return on_cockpit(*this, [](cockpit_t& c) {
        c.request_relocate(true);
        // Its removal carries the relocation out.
        if (std::shared_ptr<valet_relocater_t> live = c.valet_slot.lock())
            live->suicide();
        c.valet_slot.reset();
    });
}

driver::node_ptr interface_t::set_valet_hp(int32_t key, double hp, double max) const {
    return on_cockpit(*this,
                      [key, hp, max](cockpit_t& c) { valet_hp(c.find_valet_panel_by_key(key), hp, max); });
}

driver::node_ptr interface_t::set_valet_level(int32_t key, int32_t level) const {
    return make_level_callback(*this, key, level);
}

driver::node_ptr make_level_callback(const interface_t& iface, int32_t key, int32_t level) {
    return on_cockpit(iface,
                      [key, level](cockpit_t& c) { valet_level(c.find_valet_panel_by_key(key), level); });
}

driver::node_ptr interface_t::set_valet_hp_by_unit(int32_t unit, double hp, double max) const {
    return on_cockpit(*this, [unit, hp, max](cockpit_t& c) { valet_hp(c.find_valet_panel(unit), hp, max); });
}

driver::node_ptr interface_t::set_valet_level_by_unit(int32_t unit, int32_t level) const {
    return on_cockpit(*this, [unit, level](cockpit_t& c) { valet_level(c.find_valet_panel(unit), level); });
}

// ---- overlays ----

driver::node_ptr interface_t::scope(int32_t kind, std::weak_ptr<const void> holder, bool at_once) const {
    return on_cockpit(*this, [kind, holder, at_once](cockpit_t& c) { c.show_scope(kind, holder, at_once); });
}

driver::node_ptr interface_t::show_alert(bool on) const {
    return on_cockpit(*this, [on](cockpit_t& c) { c.show_alert(on); });
}

driver::node_ptr interface_t::show_anacoustic(bool on) const {
    return on_cockpit(*this, [on](cockpit_t& c) { c.show_anacoustic(on); });
}

driver::node_ptr interface_t::show_loss(bool on, bool jump) const {
    return on_cockpit(*this, [on, jump](cockpit_t& c) { c.show_loss(on, jump); });
}

driver::node_ptr interface_t::show_dark(float level, int32_t key) const {
    return on_cockpit(*this, [level, key](cockpit_t& c) { c.set_darkness(key, level); });
}

driver::node_ptr interface_t::show_miasma(int32_t level, bool jump) const {
    return on_cockpit(*this, [level, jump](cockpit_t& c) { c.show_miasma(level, jump); });
}

// ---- pop-ups and the radar ----

driver::node_ptr interface_t::pop_exclamation(stratum::grid_point cell) const {
    return on_cockpit(*this, [cell](cockpit_t& c) { c.pop_exclamation(cell); });
}

driver::node_ptr interface_t::pop_image(uint32_t value, stratum::grid_point cell) const {
    return make_pop_image_callback(*this, value, cell);
}

driver::node_ptr make_log_callback(const interface_t& iface, uint64_t serial, basic_string_t<char16_t> text) {
    return iface.log(serial, std::move(text));
}

driver::node_ptr make_pop_image_callback(const interface_t& iface, uint32_t value, stratum::grid_point cell) {
    const int32_t id = pop_image_id(value);
    return on_cockpit(iface, [cell, id](cockpit_t& c) { c.pop_image(cell, id); });
}

driver::node_ptr interface_t::pop_image2(stratum::grid_point cell) const {
    return make_pop_image_callback2(*this, cell);
}

driver::node_ptr make_pop_image_callback2(const interface_t& iface, stratum::grid_point cell) {
    return on_cockpit(iface, [cell](cockpit_t& c) { c.pop_image(cell, 1014); });
}

driver::node_ptr interface_t::pop_any(int32_t row, stratum::grid_point cell, int32_t preset,
                                      int32_t effect_unit) const {
    return on_cockpit(*this, [=](cockpit_t& c) { c.pop_any(row, cell, preset, effect_unit); });
}

driver::node_ptr interface_t::pop_actor_image(int32_t actor_id, stratum::grid_point cell) const {
    return on_cockpit(*this, [actor_id, cell](cockpit_t& c) {
        const std::optional<actorinf_t> row = actor_row(actor_id);
        if (row && (row->kind() == 'M' || row->kind() == 'S'))
            c.pop_puppet(cell, *row);
    });
}

driver::node_ptr interface_t::reset_radar_pings(int32_t kind) const {
    return on_cockpit(*this, [kind](cockpit_t& c) {
        if (c.radar)
            c.radar->reset_pings(kind);
    });
}

} // namespace quillon::Interface
