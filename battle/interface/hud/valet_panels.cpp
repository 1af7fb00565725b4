#include "battle/interface/hud/valet_panels.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>
#include <vector>

namespace quillon::Interface {

namespace {

constexpr int32_t kValetPanelsSeparatorGlyph = 10;

// Alive, not leaving, and still owned by the core.
bool usable(const std::shared_ptr<vl_drawer_t>& panel) {
    return panel && panel->shown && panel->owner;
}

} // namespace

// ---- the panel ----

vl_drawer_t::vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, core::core_t* core, int32_t unit,
                         int32_t level, double hp, double maximum, bool shown_in)
    : movable_widgets_drawer_t(self, core, D3DXVECTOR2(-300.0f, -100.0f)), unit_id(unit), level(level),
      shown(shown_in), order_unit(unit) {
    loss = 1.0;
    set_hp(hp, maximum, true);
    background_group = add(std::make_shared<widget_group_t>());
    face_group = add(std::make_shared<widget_group_t>());
    level_group = add(std::make_shared<widget_group_t>());
    hp_group = add(std::make_shared<widget_group_t>());
    top_group = add(std::make_shared<widget_group_t>());
    if (shown) {
        refresh_face();
        refresh_level(true);
        refresh_hp(false);
    }
}

void vl_drawer_t::refresh_face() {
    if (background)
        background_group->drop(background);
    background = background_group->add(
        std::make_shared<widget::image_box_t>(1109, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
    std::shared_ptr<widget::image_box_t> next = load_face(unit_id);
    if (face)
        face_group->drop(face);
    face = next;
    if (face)
        face_group->add(face);
}

void vl_drawer_t::refresh_level(bool force) {
    const hp_layout_t& l = valet_layout;
    if (force || !level_label || !level_number) {
        level_group->clear();
        level_label = level_group->add(
            std::make_shared<widget::image_box_t>(l.level_label, l.level_label_at, 1.0, 1.0f));
        level_number = level_group->add(
            std::make_shared<widget::image_text_t>(l.level_glyphs, l.level_number_at, 1.0, 1.0f));
        level_number->set_align(-1, level_number->align_y());
    }
    level_number->set_number(level);
}

void vl_drawer_t::refresh_hp(bool force) {
    if (!hp_group)
        return;
    const hp_layout_t& l = valet_layout;
    if (force || !gauge) {
        hp_group->clear();
        frame = hp_group->add(std::make_shared<widget::solid_box_t>(frame_rect(l.gauge), 0xff000000, loss));
        maximum_text =
            hp_group->add(std::make_shared<widget::image_text_t>(l.maximum_glyphs, l.numbers_at, loss, 1.0f));
        maximum_text->set_align(-1, maximum_text->align_y()).set_prefix(kValetPanelsSeparatorGlyph);
        gauge =
            hp_group->add(std::make_shared<widget::solid_gauge_t>(l.gauge, widget::right, 0xff404040, loss));
        gauge->set_value(double(shown_of(hp_state.value)));
        current_text =
            hp_group->add(std::make_shared<widget::image_text_t>(l.current_glyphs, l.numbers_at, loss, 1.0f));
        current_text->set_align(1, current_text->align_y());
    }
    maximum_text->set_number(hp_state.maximum).set_alpha(loss);
    current_text->set_number(shown_of(hp_state.value)).set_alpha(loss);
    gauge->set_range(0.0, double(hp_state.maximum)).set_color(hp_colour()).set_alpha(loss);
    frame->set_alpha(loss);
}

void vl_drawer_t::place(int32_t row, bool jump) {
    if (!shown || !owner)
        return;
    const float y = float(26 * row + 52);
    if (position.y < 0.0f && !jump)
        move_to(D3DXVECTOR2(-300.0f, y), true, false);
    move_to(D3DXVECTOR2(0.0f, y), jump, false);
    refresh_face();
    refresh_level(true);
    refresh_hp(true);
}

void vl_drawer_t::advance(const inputter::state_t& step) {
    if (live(step) && hp_state.value.step(step_time(step)) && gauge) {
        current_text->set_number(shown_of(hp_state.value));
        gauge->set_value(double(shown_of(hp_state.value))).set_color(hp_colour());
    }
    movable_widgets_drawer_t::advance(step);
}

void valet_relocater_t::on_suicide(bool released_by_owner) {
    if (released_by_owner || !pending)
        return;
    pending = false;
    if (cockpit)
        cockpit->relocate_valets(jump);
}

// ---- the cockpit's valet column ----

void cockpit_t::add_valet_panel(int32_t unit, int32_t level, bool jump, double hp, double maximum) {
    if (unit == 0)
        return;
    std::weak_ptr<vl_drawer_t>& slot = valet_panels[unit];
    if (std::shared_ptr<vl_drawer_t> panel = slot.lock(); usable(panel)) {
        if (panel->level != level) {
            panel->level = level;
            panel->refresh_level(false);
        }
        if (panel->set_hp(hp, maximum, jump))
            panel->refresh_hp(false);
        return;
    }
    slot = pre_shared::make_pre_shared<vl_drawer_t>(core, unit, level, hp, maximum, true);
    request_relocate(jump);
}

void cockpit_t::set_valet_order(int32_t key, valet_order_t order, int32_t& unit, bool jump) {
    if (key == 0)
        return;
    if (unit == 0) {
        const auto found = valet_keys.find(key);
        if (found == valet_keys.end())
            return;
        if (std::shared_ptr<vl_drawer_t> panel = found->second.lock()) {
            unit = panel->order_unit;
            panel->order_key = valet_order_t{};
        }
        valet_keys.erase(found);
        request_relocate(jump);
        return;
    }
    const auto found = valet_panels.find(unit);
    if (found == valet_panels.end())
        return;
    std::shared_ptr<vl_drawer_t> panel = found->second.lock();
    if (!usable(panel)) {
        valet_panels.erase(found);
        return;
    }
    panel->order_key = order;
    std::weak_ptr<vl_drawer_t>& keyed = valet_keys[key];
    if (keyed.lock() != panel) {
        keyed = panel;
        request_relocate(jump);
    }
}

void cockpit_t::remove_valet_panel(int32_t key, bool jump) {
    int32_t unit = 0;
    set_valet_order(key, valet_order_t{}, unit, jump);
    const auto found = valet_panels.find(unit);
    if (found == valet_panels.end())
        return;
    std::shared_ptr<vl_drawer_t> panel = found->second.lock();
    if (usable(panel)) {
        panel->shown = false;
        panel->move_to(D3DXVECTOR2(-300.0f, panel->position.y), false, true);
    }
    for (auto it = valet_keys.begin(); it != valet_keys.end();)
        it = panel && it->second.lock() == panel ? valet_keys.erase(it) : std::next(it);
    valet_panels.erase(found);
    request_relocate(jump);
}

std::shared_ptr<vl_drawer_t> cockpit_t::find_valet_panel(int32_t unit) const {
    const auto found = valet_panels.find(unit);
    return found == valet_panels.end() ? nullptr : found->second.lock();
}

std::shared_ptr<vl_drawer_t> cockpit_t::find_valet_panel_by_key(int32_t key) const {
    const auto found = valet_keys.find(key);
    return found == valet_keys.end() ? nullptr : found->second.lock();
}

void cockpit_t::request_relocate(bool jump) {
    if (std::shared_ptr<valet_relocater_t> live = valet_slot.lock(); live && live->owner) {
        live->jump = live->jump || jump;
        return;
    }
    auto relocater = pre_shared::make_pre_shared<valet_relocater_t>(this, jump);
    if (core) {
        if (core->advancers)
            core->advancers->weak_list_push_pruned(relocater);
        if (core->owned)
            core->owned->adopt(relocater);
    }
    valet_slot = relocater;
}

void cockpit_t::relocate_valets(bool jump) {
    struct entry_t {
        valet_order_t order;
        int32_t unit;
        std::shared_ptr<vl_drawer_t> panel;
    };
    std::vector<entry_t> entries;
    for (const auto& [unit, weak] : valet_panels)
        if (std::shared_ptr<vl_drawer_t> panel = weak.lock())
            entries.push_back(entry_t{panel->order_key, unit, panel});
    std::stable_sort(entries.begin(), entries.end(), [](const entry_t& a, const entry_t& b) {
        if (a.order.flag != b.order.flag)
            return !a.order.flag;
        if (a.order.key == b.order.key)
            return a.unit < b.unit;
        return uint32_t(a.order.key) < uint32_t(b.order.key);
    });

    std::shared_ptr<dp_drawer_t> dp = dp_drawer.lock();
    if (entries.empty()) {
        if (dp) {
            if (jump)
                dp->hide(true);
            else if (dp->hide_timer < 0.0)
                dp->hide_timer = 0.1;
        }
    } else {
        if (!dp || !dp->owner) {
            dp = pre_shared::make_pre_shared<dp_drawer_t>(core, loss_value());
            dp_drawer = dp;
            dp->show(jump);
        } else if (dp->hide_timer >= 0.0) {
            dp->show(jump);
        }
        dp->set_dp(dp_value, false);
    }
    int32_t row = 1;
    for (const entry_t& entry : entries)
        entry.panel->place(row++, jump);
}

void cockpit_t::set_dp(int32_t value, bool jump) {
    dp_value = value;
    if (std::shared_ptr<dp_drawer_t> dp = dp_drawer.lock())
        dp->set_dp(value, jump);
}

} // namespace quillon::Interface
