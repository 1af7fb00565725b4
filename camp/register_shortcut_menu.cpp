#include "camp/register_shortcut_menu.h"

#include "app/DIApplication.h"
#include "camp/itemlike_menu.h"
#include "camp/shortcut_keys.h"
#include "camp/shortcut_viewer.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameState.h"
#include "data/GameStateInterface.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "scene/system_hooks.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"

namespace quillon::camp {

namespace {

constexpr int32_t kRegister = 78, kRemove = 79, kRegisterToo = 80, kRemoveToo = 81,
                  kRegisterShortcutMenuClose = 43;
constexpr int32_t kRegisterShortcutMenuPlayerKind = 10;
constexpr uint32_t kRegisterShortcutMenuTitleColour = 0xff00ffff, kRegisterShortcutMenuWhite = 0xffffffff,
                   kRegisterShortcutMenuGrey = 0xff808080;
constexpr float kX = 272.0f, kY = 240.0f, kViewerX = 621.0f, kViewerY = 360.0f;

// The normal attack and the three command skills may go on a shortcut whatever the player's skills are.
bool always_registered(int32_t id) {
    return id == 0x10000001 || id == 0x10000050 || id == 0x10000051 || id == 0x10000052;
}

bool is_register(int32_t id) {
    return id == kRegister || id == kRegisterToo;
}
bool is_remove(int32_t id) {
    return id == kRemove || id == kRemoveToo;
}

} // namespace

bool menu_node_t::open_register_shortcut(const inputter::state_t& state, int32_t slot,
                                         std::pair<int32_t, int32_t> entry, const parts_t& list_parts) {
    const store_t taken = cursor_state();
    std::shared_ptr<register_shortcut_menu_t> screen =
        pre_shared::make_pre_shared<register_shortcut_menu_t>(system, path, slot, entry, list_parts);
    if (!screen || !screen->menu)
        return false;
    saved_cursor = taken;
    clear_trigger(state);
    return true;
}

register_shortcut_menu_t::register_shortcut_menu_t(const std::shared_ptr<register_shortcut_menu_t>& self,
                                                   system_t* system, const path_t& creator_path, int32_t slot,
                                                   entry_t entry, parts_t parts)
    : menu_node_t(self, system, creator_path), slot(slot), entry(entry), list_parts(std::move(parts)) {
    build();
}

register_shortcut_menu_t::~register_shortcut_menu_t() {
    viewer.reset();
    list_parts.clear();
}

bool register_shortcut_menu_t::can_register_entry(entry_t entry) {
    const int32_t id = entry.first;
    if (id == 0)
        return false;
    switch (uint32_t(id) >> 24) {
    case 0x02: {
        const uint8_t* row = data::item_row_of(id);
        if (!row)
            return true;
        // Equipment only when kind 10 may wear it; a consumable is used from its slot.
        const data::item_ref_t item(row, 0);
        return !item.is_unique() || item.check_equip_target(kRegisterShortcutMenuPlayerKind) == 0;
    }
    case 0x10: {
        if (always_registered(id))
            return true;
        const std::optional<info::masterinf_t> master = info::master_row(kRegisterShortcutMenuPlayerKind);
        if (!master)
            return true;
        for (int k = 0; k < info::masterinf_t::slot_count; ++k)
            if (master->slot(k).skill_id() == id)
                return true;
        return false;
    }
    default:
        return true;
    }
}

void register_shortcut_menu_t::build() {
    const entry_t current = data::shortcut()[size_t(slot)];
    if (entry.first == 0) {
        can_register = registered_here = 0;
    } else if (current == entry) {
        can_register = 0;
        registered_here = 1;
    } else {
        registered_here = 0;
        can_register = can_register_entry(entry) ? 1 : 0;
    }
    make_menu_at(25, kX, kY, -1, -1.0f, 0,
                 [this](widget::menu::menu_t& widget, store_t&) { fill_options(widget); });
}

void register_shortcut_menu_t::fill_options(widget::menu::menu_t& widget) {
    const std::u16string header = INTERNATIONAL::format_local(
        u"%u %s", {uint64_t(shortcut_number(slot)), std::u16string_view(name_of(entry.first))});
    widget.add_line(header.c_str(), kRegisterShortcutMenuTitleColour);
    const std::u16string kind_name = name_of(kRegisterShortcutMenuPlayerKind);
    int32_t cursor = -1;
    const std::pair<int32_t, bool> options[2] = {{kRegister, can_register != 0},
                                                 {kRemove, registered_here != 0}};
    for (int k = 0; k < 2; ++k) {
        const auto [id, enabled] = options[k];
        const std::u16string text =
            INTERNATIONAL::format_local(camp_text(id), {std::u16string_view(kind_name)});
        widget.add_text(text.c_str(), any::CAny::object(option_t{id, kRegisterShortcutMenuPlayerKind}),
                        enabled ? kRegisterShortcutMenuWhite : kRegisterShortcutMenuGrey, 0);
        if (enabled && cursor < 0)
            cursor = 1 + k;
    }
    if (!io_ptr || !io_ptr->is_battle())
        widget.add_text(camp_text(kRegisterShortcutMenuClose).c_str(),
                        any::CAny::scalar(2, kRegisterShortcutMenuClose), kRegisterShortcutMenuWhite, 0);
    else
        add_close_button(widget);
    if (!viewer && system)
        viewer =
            make_shortcut_viewer(*system, kViewerX, kViewerY, kRegisterShortcutMenuPlayerKind, slot, entry);
    if (cursor >= 0)
        widget.pendingRow = cursor;
    menu2::CMenu2& grid = *widget.raw();
    menu2::CWidget::AcquireLongCancel(grid.longCancel, false);
    std::weak_ptr<node_t> weak = weak_from_this();
    grid.onAdvance = [weak](menu2::CMenu2& m, double) {
        std::shared_ptr<node_t> keep = weak.lock();
        if (auto* self = dynamic_cast<register_shortcut_menu_t*>(keep.get()))
            self->on_frame(m);
    };
}

void register_shortcut_menu_t::on_frame(menu2::CMenu2& widget) {
    if (!widget.IsVisible() || !widget.IsInputEnabled() || !widget.IsGroupActive())
        return;
    const DIApplication* in = DIApplication::Get();
    if (!widget.longCancel && (!in || in->GetPadFlags() == 0))
        menu2::CWidget::AcquireLongCancel(widget.longCancel, true);
    const int32_t k = pressed_shortcut_number();
    if (k < 0 || k >= 10 || k == slot)
        return;
    std::shared_ptr<node_t> keep = shared_from_this();
    inputter::state_t state;
    state.window_active = scene_system::hooks().main_window_active();
    state.on_top = true;
    state.running = true;
    state.accepts_input = true;
    state.fresh_input = state.window_active;
    if (open_register_shortcut(state, k, entry, list_parts)) {
        clear_trigger(state);
        suicide();
        play_sound(u"se001");
    } else {
        play_sound(u"se003");
    }
}

std::map<int32_t, int32_t> register_shortcut_menu_t::option_actions(const any::CAny& value) const {
    int32_t plain = 0;
    if (int_of(&value, plain))
        return plain == kRegisterShortcutMenuClose
                   ? std::map<int32_t, int32_t>{{0, kRegisterShortcutMenuClose}}
                   : std::map<int32_t, int32_t>{};
    const option_t* option = value.as_object<option_t>();
    if (!option || option->kind != kRegisterShortcutMenuPlayerKind)
        return {};
    if ((is_register(option->text_id) && can_register) || (is_remove(option->text_id) && registered_here))
        return {{kRegisterShortcutMenuPlayerKind, option->text_id}};
    return {};
}

void register_shortcut_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    const std::map<int32_t, int32_t> actions = value ? option_actions(*value) : std::map<int32_t, int32_t>{};
    if (!actions.empty() && actions.begin()->second == kRegisterShortcutMenuClose && system &&
        system->balloon_viewer)
        parts.push_back(system->balloon_viewer->help_part(kRegisterShortcutMenuClose));
    if (viewer) {
        auto found = actions.find(kRegisterShortcutMenuPlayerKind);
        if (std::shared_ptr<void> line = viewer->slot_line(found == actions.end() ? 0 : found->second))
            parts.push_back(std::move(line));
    }
}

void register_shortcut_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value,
                                         const inputter::state_t& state, bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    const std::map<int32_t, int32_t> actions = option_actions(value);
    if (actions.empty()) {
        play_sound(u"se003");
        return;
    }
    if (actions.begin()->second == kRegisterShortcutMenuClose) {
        menu_node_t::on_cancel(state, false);
        return;
    }
    // Storing the slot marks the "shortcut" section changed, so the next save writes it anew.
    bool applied = false;
    for (const auto& [kind, id] : actions) {
        if (kind != kRegisterShortcutMenuPlayerKind)
            continue;
        if (is_register(id))
            data::set_shortcut_slot(slot, entry);
        else if (is_remove(id))
            data::set_shortcut_slot(slot, {0, 0});
        else
            continue;
        applied = true;
    }
    if (!applied) {
        play_sound(u"se003");
        return;
    }
    play_sound(u"se001");
    clear_trigger(state);
    suicide();
}

} // namespace quillon::camp
