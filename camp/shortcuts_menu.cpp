#include "camp/shortcuts_menu.h"

#include "camp/shortcut_keys.h"
#include "camp/shortcut_viewer.h"
#include "camp/system_t.h"
#include "camp/target_menus.h"
#include "camp/viewers.h"
#include "data/GameState.h"
#include "data/GameStateViews.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"

#include <cstdio>

namespace quillon::camp {

namespace {

constexpr int32_t kShortcutsMenuPlayerKind = 10, kEmptyText = 106;
constexpr int32_t kShortcutsMenuThrowSkills[3] = {0x10000020, 0x10000029, 0x1000002A};

io_t* shortcuts_menu_io_of(system_t* system) {
    return system ? system->io_ptr : nullptr;
}

std::u16string numbered(int32_t number, const std::u16string& text) {
    return INTERNATIONAL::format_local(u"%d {00}%s", {int64_t(number), std::u16string_view(text)});
}

bool is_hex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An action that the view carries out closes every screen; a refused one stays.
int32_t acted(int32_t r, const inputter::state_t& state) {
    if (r == -1) {
        play_sound(u"se003");
        return -1;
    }
    clear_trigger(state);
    play_sound(u"se001");
    return 6;
}

} // namespace

std::u16string strip_icon_tags(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u'{') {
            size_t end = i + 1;
            while (end < text.size() && is_hex(text[end]))
                ++end;
            if (end < text.size() && text[end] == u'}') {
                i = end + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// ---- rows ----

void shortcuts_menu_t::empty_data_t::label(std::u16string& out) const {
    out = numbered(number, camp_text(kEmptyText));
}

void shortcuts_menu_t::devoid_data_t::label(std::u16string& out) const {
    out = numbered(number, name_of(item.id));
    if (item.is_unique() && item.level() != 0)
        out += INTERNATIONAL::format_local(u" %+d", {int64_t(item.level())});
}

void shortcuts_menu_t::devoid_data_t::on_cursor(parts_t& parts) const {
    if (system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->item_part(item, 0, 0));
}

void shortcuts_menu_t::have_data_t::label(std::u16string& out) const {
    int32_t icon = 0;
    if (item.is_unique() && item.owner() != 0)
        icon = info::image_icon(int32_t(0x21100000u | (uint32_t(item.owner()) & 0xfffffu))).value_or(0);
    const std::u16string text =
        strip_icon_tags(data::item_description(item, 0, 5, 10, 3, 8, true, true, false));
    out = INTERNATIONAL::format_local(
        u"%d {%02x}%s", {int64_t(number), uint64_t(uint32_t(icon) & 0xffu), std::u16string_view(text)});
}

int32_t shortcuts_menu_t::have_data_t::action_code() const {
    if (code != 0)
        return code;
    io_t* io = shortcuts_menu_io_of(system);
    if (!io)
        return code = 1;
    // The units stay marked on the floor while the view is asked.
    const std::shared_ptr<void> marks = screen_views(io).mark_units_meddling();
    const int32_t at = where.index;
    if (item.is_unique()) {
        if (item.owner() == current_player_unit()) {
            if (io->can_unequip(at, false))
                return code = 7;
        } else if (io->can_equip(at, false)) {
            return code = 6;
        }
    }
    const int32_t c = io->is_consumable(at);
    if (c < 0)
        return code = 1;
    if (c > 0 && item.info) {
        const info::unitinf_t row(item.info);
        const int32_t kind = row.type(), use = row.use_kind();
        if ((kind == 6 || kind == 10 || kind == 11) && (use == 1 || use == 2 || use == 3 || use == 6))
            return code = use == 1 ? 2 : use == 2 ? 3 : use == 3 ? 4 : 11;
        if ((row.u8(71) & 0x04) == 0)
            return code = 5;
    }
    if (!io->item_usable_at(at, false))
        return code = 1;
    if (io->can_throw_item(at, 0))
        return code = 8;
    if (io->can_use_item_on(at, 2))
        return code = 10;
    if (io->can_throw_item(at, 1))
        return code = 9;
    if (io->can_throw_item(at, 2))
        return code = 10;
    return code = 9;
}

void shortcuts_menu_t::have_data_t::on_cursor(parts_t& parts) const {
    if (!system)
        return;
    screen_views_t& views = screen_views(system->io_ptr);
    switch (action_code()) {
    case 2:
    case 3:
    case 4:
    case 11:
        system->add_view_part(parts, views.show_player_cell());
        break;
    case 5:
        if (const skill_row_t row = skill_row_of(item.id))
            system->add_view_part(parts, views.show_action_range(row));
        break;
    case 8:
    case 9:
    case 10:
        if (const skill_row_t row = skill_row_of(kShortcutsMenuThrowSkills[action_code() - 8])) {
            const skill_row_t own =
                item.is_identified() && !item.is_unique() ? skill_row_of(item.id) : nullptr;
            system->add_view_part(parts, views.show_action_range_aimed(row, own));
        }
        break;
    default:
        break;
    }
}

int32_t shortcuts_menu_t::have_data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item&,
                                              const inputter::state_t& state, bool) const {
    io_t* io = shortcuts_menu_io_of(system);
    if (!io)
        return -1;
    const int32_t at = where.index;
    std::unique_ptr<itemlike_plugin_t> screen;
    switch (action_code()) {
    case 2:
        screen = std::make_unique<appraise_menu_t::plugin_t>(system, item.id, at);
        break;
    case 4:
        screen = std::make_unique<extra_menu_t::plugin_t>(system, item.id, at);
        break;
    case 11:
        screen = std::make_unique<transfer_menu_t::plugin_t>(system, item.id, at);
        break;
    case 5:
        return acted(io->consume_item_at(at, 0, nullptr, nullptr), state);
    case 6:
        return acted(io->equip_item(at, 0), state);
    case 7:
        return acted(io->unequip_item(at), state);
    case 8:
    case 9:
    case 10:
        return acted(io->use_item_on(at, context_of(state), action_code() - 8), state);
    default:
        // An item of use kind 2 opens nothing from here.
        play_sound(u"se003");
        return -1;
    }
    if (make_child_item_list(list, std::move(screen))) {
        clear_trigger(state);
        play_sound(u"se001");
        return 0;
    }
    play_sound(u"se003");
    return -1;
}

template <class T> void shortcuts_menu_t::skill_data_t<T>::label(std::u16string& out) const {
    if constexpr (std::is_same_v<T, summon2_menu_t>)
        out = numbered(number, name_of(this->unit));
    else
        out = numbered(number, name_of(this->skill_id));
}

template <class T> void shortcuts_menu_t::skill_data_t<T>::on_cursor(parts_t& parts) const {
    if (!known)
        return;
    system_t* system = this->system;
    if constexpr (std::is_same_v<T, summon2_menu_t>) {
        if (system && system->balloon_viewer)
            if (std::shared_ptr<void> lines =
                    status_lines_with_value(system->status_viewer.get(), this->unit, 0))
                parts.push_back(std::move(lines));
    } else if constexpr (std::is_same_v<T, repos_menu_t>) {
        T::data_t::on_cursor(parts);
    } else {
        std::pair<int32_t, int32_t> key;
        this->key(key);
        if (system && system->balloon_viewer)
            parts.push_back(system->balloon_viewer->skill_part(this->skill_id, key, this->row));
    }
}

template class shortcuts_menu_t::skill_data_t<skill_menu_t>;
template class shortcuts_menu_t::skill_data_t<devil_menu_t>;
template class shortcuts_menu_t::skill_data_t<summon2_menu_t>;
template class shortcuts_menu_t::skill_data_t<repos_menu_t>;

// ---- plug-in ----

void shortcuts_menu_t::plugin_t::set_position(float& x, float& y) {
    x = 160.0f;
    y = 140.0f;
}

int32_t shortcuts_menu_t::plugin_t::initial_cursor() {
    const int32_t row = remembered;
    remembered = -1;
    return row;
}

void shortcuts_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    auto add = [&](std::unique_ptr<itemlike_data_t> row) {
        itemlike_menu_t::add_row(widget, std::move(row));
    };
    const std::vector<int32_t>& values = data::ivalues();
    if (values.empty() || values[0] != kShortcutsMenuPlayerKind) {
        for (int32_t slot = 0; slot < 10; ++slot)
            add(std::make_unique<empty_data_t>(system, shortcut_number(slot)));
        return;
    }
    io_t* io = shortcuts_menu_io_of(system);
    const data::shortcuts_t slots = data::shortcut();
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
    const std::vector<int32_t> skills = io ? io->player_skills() : std::vector<int32_t>{};
    const std::vector<int32_t> deviltry = io ? io->player_pending() : std::vector<int32_t>{};
    auto holds = [](const std::vector<int32_t>& list, int32_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (int32_t slot = 0; slot < 10; ++slot) {
        const int32_t number = shortcut_number(slot);
        const auto [id, extra] = slots[size_t(slot)];
        const uint32_t top = uint32_t(id) >> 24;
        if (top == 0x10 || top == 0x14) {
            if (id == normal_attack_id) {
                int32_t attack = id;
                bool known = false;
                for (int32_t skill : skills)
                    if (is_normal_attack(skill_row_of(skill))) {
                        attack = skill;
                        known = true;
                        break;
                    }
                add(std::make_unique<skill_data_t<skill_menu_t>>(number, known, system, attack));
            } else if (is_repos_skill(skill_row_of(id))) {
                add(std::make_unique<skill_data_t<repos_menu_t>>(number, repos_menu_t::valets_active(),
                                                                 system, id));
            } else {
                const bool known = holds(skills, id);
                if (extra != 0 && data::dvalet().count(extra))
                    add(std::make_unique<skill_data_t<summon2_menu_t>>(number, known, system, extra,
                                                                       skill_row_of(id)));
                else
                    add(std::make_unique<skill_data_t<skill_menu_t>>(number, known, system, id));
            }
            continue;
        }
        if (top == 0x12) {
            // The view lists only the deviltry the player may use.
            const bool known = holds(deviltry, id);
            add(std::make_unique<skill_data_t<devil_menu_t>>(number, known, system, id, true));
            continue;
        }
        if (data::item_t* held = items.find_shortcut_item(id, extra, kShortcutsMenuPlayerKind)) {
            add(std::make_unique<have_data_t>(system, *held, int32_t(held - items.items.data()), number));
            continue;
        }
        const uint8_t* row = id != 0 ? data::item_row_of(id) : nullptr;
        if (!row) {
            add(std::make_unique<empty_data_t>(system, number));
            continue;
        }
        data::item_ref_t made(row, 2);
        if (made.is_unique())
            made.level() = extra;
        add(std::make_unique<devoid_data_t>(system, made, number));
    }
}

} // namespace quillon::camp
