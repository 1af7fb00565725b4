#include "camp/itemlike_menu.h"

#include "app/Settings.h"
#include "data/BattleTextSource.h"
#include "camp/item_order.h"
#include "camp/shortcut_keys.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameStateInterface.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

namespace quillon::camp {

namespace {

constexpr int32_t kOrganiseRow = 51, kCloseRow = 43, kEmptyRow = 131;
constexpr uint32_t kTextLine = 26, kNoRepeat = 0x200;
constexpr uint32_t kItemlikeMenuTitleColour = 0xff00ffff;

any::CAny int_value(int32_t v) {
    return any::CAny::scalar(2, v);
}

bool shift_held() {
    return (GetAsyncKeyState(VK_LSHIFT) & 0x8000) != 0 || (GetAsyncKeyState(VK_RSHIFT) & 0x8000) != 0;
}

} // namespace

std::u16string camp_text(int32_t id) {
    return data::battle_texts().text(0, id).value_or(std::u16string());
}

std::u16string camp_text_at(int32_t id, uint32_t n) {
    return data::battle_texts().text_at(0, id, int32_t(n)).value_or(std::u16string());
}

bool organize_offer(int32_t sort_mode, bool shift, bool in_battle, bool organise_now) {
    if (shift)
        return true;
    switch (sort_mode) {
    case 0:
        return false;
    case 1:
        return !in_battle;
    case 3:
        return !organise_now;
    default:
        return true;
    }
}

// ---- plug-in defaults ----

void itemlike_plugin_t::on_setup(itemlike_menu_t&, widget::menu::menu_t&, position_restorer_t::store_t&) {}
void itemlike_plugin_t::on_menu_made(itemlike_menu_t&, widget::menu::menu_t&) {}

bool itemlike_plugin_t::is_battle() {
    return system && system->io_ptr && system->io_ptr->is_battle();
}

int32_t itemlike_plugin_t::on_decide(int32_t, bool enabled, const inputter::state_t&, itemlike_menu_t&,
                                     parts_t&) {
    if (enabled)
        return -2;
    play_sound(u"se003");
    return 0;
}

// ---- the list ----

itemlike_menu_t::itemlike_menu_t(const std::shared_ptr<itemlike_menu_t>& self, system_t* system,
                                 const path_t& creator_path, std::unique_ptr<itemlike_plugin_t> taken,
                                 decide_t decide_callback)
    : menu_node_t(self, system, creator_path), inputter::node_t(int32_t(0x80000007)),
      plugin(std::move(taken)) {
    if (plugin && plugin->has_balloon() && system && system->balloon_viewer) {
        if (!plugin->is_battle())
            balloon_token = system->balloon_viewer->show();
        else
            balloon_token = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
                system->balloon_viewer->show(), system->balloon_viewer->blank_part());
    }
    decide = std::move(decide_callback);
    if (organizable_t* o = organizable_plugin())
        o->is_locked(organize_locked);
    child_position(position_x, position_y);
    if (plugin)
        plugin->set_position(position_x, position_y);
    build();
}

itemlike_menu_t::~itemlike_menu_t() {
    decide = nullptr;
    balloon_token.reset();
    plugin.reset();
}

organizable_t* itemlike_menu_t::organizable_plugin() {
    return dynamic_cast<organizable_t*>(plugin.get());
}

void itemlike_menu_t::activate(bool adopt) {
    if (adopt) {
        std::shared_ptr<camp::node_t> self = shared_from_this();
        if (system)
            system->inputters->weak_list_push_pruned(
                std::shared_ptr<inputter::node_t>(self, static_cast<inputter::node_t*>(this)));
    }
    menu_node_t::activate(adopt);
}

bool itemlike_menu_t::is_available() {
    return plugin ? plugin->is_node_available() : true;
}

float itemlike_menu_t::child_x(float x, float width, float gap) {
    return plugin ? plugin->child_x(x, width, gap) : menu_node_t::child_x(x, width, gap);
}

data::item_list_t* itemlike_menu_t::organize_target() {
    organizable_t* o = organizable_plugin();
    return o ? o->organize_target() : nullptr;
}

void itemlike_menu_t::organize() {
    organizable_t* o = organizable_plugin();
    if (!o)
        return;
    const store_t kept = saved_cursor;
    o->organize();
    refresh();
    saved_cursor = kept;
    if (!menu)
        return;
    menu->for_each_row([](const any::CAny& value, menu2::CMenu2Item& first, menu2::CMenu2Item* second) {
        int32_t v = 0;
        if (int_of(&value, v) && v == kOrganiseRow) {
            first.SetChosenColor();
            if (second)
                second->SetChosenColor();
            return false;
        }
        return true;
    });
}

void itemlike_menu_t::build() {
    if (!plugin)
        return;
    io_t* io = system ? system->io_ptr : nullptr;
    const bool in_battle = io && io->is_battle();
    const int32_t mode = int32_t(g_settings.btlSortMode);
    bool organise_now = false;
    data::item_list_t* target = nullptr;
    if (mode == 3) {
        const int32_t m = plugin->organize_mode();
        if (m == 2 || (m == 0 && !organize_locked))
            target = organize_target();
        organise_now = target != nullptr;
    }
    const bool shift = shift_held();
    const bool offer = organize_offer(mode, shift, in_battle, organise_now);
    if (!shift && mode == 3 && target)
        organize_items(*target, current_player_unit(),
                       io ? io->player_base_stats() : data::stats_t{0, 0, 0, 0});
    plugin->set_organize_enabled(offer && !organize_locked);
    const bool turned = page_turned != 0;
    (void)turned;
    page_turned = 0;
    std::u16string info, info_right;
    plugin->info_line(info);
    plugin->info_line_right(info_right);
    const bool has_info = !info.empty() || !info_right.empty();
    const int32_t rows = plugin->visible_rows() + (has_info ? 1 : 0);
    make_menu_at(20, position_x, position_y, rows, plugin->width(), 1,
                 [this, offer, has_info, info, info_right](widget::menu::menu_t& widget, store_t& store) {
                     fill(widget, store, offer, has_info, info, info_right);
                 });
}

void itemlike_menu_t::fill(widget::menu::menu_t& widget, store_t& store, bool offer, bool has_info,
                           const std::u16string& info, const std::u16string& info_right) {
    widget.set_icon_image(u"battle\\bt_icons16");
    widget.raw()->repeatLimit = plugin->has_alt_decide() ? 19 : 18;
    auto add_info = [&] {
        if (!has_info)
            return;
        if (info_right.empty())
            widget.add_text(info.c_str(), int_value(0), kItemlikeMenuTitleColour, kTextLine);
        else
            widget.add_pair(info_right.c_str(), info.c_str(), int_value(0), kItemlikeMenuTitleColour,
                            kTextLine, kTextLine);
    };
    add_info();
    std::u16string prefix;
    plugin->row_prefix(prefix);
    organize_offered = offer && !organize_locked;
    if (organize_offered)
        widget.add_text((prefix + camp_text(kOrganiseRow)).c_str(), int_value(kOrganiseRow), 0xffffffff,
                        kNoRepeat);
    const int before = widget.row_count();
    plugin->add_rows(widget, *this);

    std::u16string title, title_right;
    plugin->caption(title);
    plugin->caption_right(title_right);
    if (title_right.empty()) {
        widget.set_title(title.c_str(), kItemlikeMenuTitleColour);
    } else {
        const std::u16string m(widget.margin.c_str(), size_t(widget.margin.size()));
        widget.set_column_titles(menu2::CMenu2Item(0x1001Au, m + title, kItemlikeMenuTitleColour),
                                 menu2::CMenu2Item(0x2001Au, title_right + m, kItemlikeMenuTitleColour));
    }
    const bool in_battle = plugin->is_battle();
    const bool close = plugin->has_close_row() && !in_battle;
    if (widget.row_count() == before) {
        for (auto slot : {widget::menu::menu_t::left_button, widget::menu::menu_t::right_button,
                          widget::menu::menu_t::close_button})
            widget.clear_aux_button(slot);
        widget.clear_rows();
        organize_offered = false;
        add_info();
        const std::u16string text = (close ? prefix : std::u16string()) + camp_text(plugin->empty_text_id());
        widget.add_text(text.c_str(), int_value(kEmptyRow), 0xffa0a0a0, 0x202u | (close ? 8u : 0u));
        widget.raw()->decideWithoutPosition = true;
    }
    if (plugin->has_close_row()) {
        if (!in_battle)
            widget.add_text((prefix + camp_text(kCloseRow)).c_str(), int_value(kCloseRow), 0xffffffff,
                            kNoRepeat);
        else
            add_close_button(widget);
    }
    int32_t row = plugin->initial_cursor();
    if (row == -1 && organize_offered)
        row = has_info ? 1 : 0;
    if (row != -1) {
        widget.pendingRow = row;
        widget.raw()->SetCursor(menu2::Grid{0, row}, true);
    }
    plugin->on_setup(*this, widget, store);
}

void itemlike_menu_t::add_row(widget::menu::menu_t& widget, std::unique_ptr<itemlike_data_t> row) {
    if (!row)
        return;
    std::u16string label, right;
    row->label(label);
    row->right_text(right);
    const bool enabled = row->is_enabled();
    const bool line = row->is_text_line();
    const uint32_t colour = row->text_colour(enabled);
    std::shared_ptr<const itemlike_data_t> shared(std::move(row));
    const uint32_t id = line ? kTextLine : 0;
    widget.add_pair(right.c_str(), label.c_str(), any::CAny::object(data_row_t{shared, enabled}), colour, id,
                    id);
}

int32_t itemlike_menu_t::standard_decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                         const itemlike_data_t& row, const inputter::state_t& state,
                                         bool alternate) {
    return row.decide(list, item, state, alternate);
}

void itemlike_menu_t::on_decide(menu2::CMenu2Item* item, const any::CAny& value,
                                const inputter::state_t& state, bool alternate) {
    if (!decide || !plugin)
        return;
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    int32_t v = 0;
    if (int_of(&value, v)) {
        if (v == kCloseRow || v == kEmptyRow) {
            play_sound(u"se002");
            int32_t command = plugin->cancel_command(state);
            execute(command == -2 ? 2 : command, state);
        } else if (v == kOrganiseRow) {
            data::item_list_t* target = organize_target();
            if (target) {
                play_sound(u"se001");
                io_t* io = system ? system->io_ptr : nullptr;
                organize_items(*target, current_player_unit(),
                               io ? io->player_base_stats() : data::stats_t{0, 0, 0, 0});
                refresh();
                execute(0, state);
            } else {
                play_sound(u"se003");
                execute(-1, state);
            }
        }
        return;
    }
    if (const command_row_t* command = value.as_object<command_row_t>()) {
        int32_t r = plugin->on_decide(command->id, command->enabled, state, *this, parts);
        const int32_t cancel = plugin->cancel_command(state);
        if (r >= 2 && cancel != -2)
            r = cancel;
        execute(r, state);
        return;
    }
    const data_row_t* data = value.as_object<data_row_t>();
    if (!data || !data->row)
        return;
    if (!data->enabled) {
        if (menu)
            menu->raw()->repeatLimit = 18;
        play_sound(u"se003");
        return;
    }
    std::shared_ptr<const itemlike_data_t> row = data->row;
    static menu2::CMenu2Item none;
    int32_t r = decide(*this, item ? *item : none, *row, state, alternate);
    if (menu && r == 1)
        menu->raw()->repeatLimit = plugin->has_alt_decide() ? 19 : 18;
    const int32_t cancel = plugin->cancel_command(state);
    if (r > 1 && cancel != -2)
        r = cancel;
    if (!execute(r, state) && menu)
        menu->raw()->repeatLimit = 18;
}

void itemlike_menu_t::on_cancel(const inputter::state_t& state, bool) {
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    play_sound(u"se002");
    clear_trigger(state);
    const int32_t command = plugin ? plugin->cancel_command(state) : -2;
    execute(command == -2 ? 2 : command, state);
}

void itemlike_menu_t::on_cursor(const any::CAny* value, parts_t& out) {
    if (value) {
        if (const data_row_t* data = value->as_object<data_row_t>()) {
            if (data->row)
                data->row->on_cursor(out);
            return;
        }
    }
    if (!plugin || !plugin->has_balloon() || !system || !system->balloon_viewer || !value)
        return;
    int32_t id = 0;
    if (const command_row_t* command = value->as_object<command_row_t>())
        id = command->id;
    else if (!int_of(value, id))
        id = 0;
    if (id != 0)
        out.push_back(system->balloon_viewer->help_part(id));
}

void itemlike_menu_t::on_menu_made(menu_node_t&, widget::menu::menu_t& widget) {
    if (plugin)
        plugin->on_menu_made(*this, widget);
}

int32_t itemlike_menu_t::on_input(int32_t input, bool repeat, bool) {
    if (!plugin || !plugin->is_paged() || plugin->page_count() <= 1)
        return 0;
    int32_t direction = 0;
    if (input == 3)
        direction = -1;
    else if (input == 4)
        direction = 1;
    if (direction != 0 && plugin->turn_page(direction, repeat))
        return -1;
    return 0;
}

bool itemlike_menu_t::keeps_sideways_input() {
    return plugin && plugin->is_paged() && plugin->page_count() > 1;
}

void itemlike_menu_t::on_switch_player(int32_t) {
    if (!menu || !plugin)
        return;
    if (plugin->rebuild_on_switch(*this))
        refresh();
    else
        repaint();
}

void itemlike_menu_t::input(const inputter::state_t& state) {
    if (!state.fresh_input || !menu || !plugin || !menu->raw()->IsGroupActive() || !menu->raw()->visible)
        return;
    if (!plugin->is_skill_list() && !plugin->is_shortcut_list())
        return;
    const int32_t k = pressed_shortcut_number();
    if (k < 0)
        return;
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    clear_trigger(state);
    const any::CAny* value = cursor_value();
    const data_row_t* data = value ? value->as_object<data_row_t>() : nullptr;
    if (data && data->row && plugin->is_skill_list()) {
        std::pair<int32_t, int32_t> key;
        data->row->key(key);
        if (key.first != 0 && data->row->is_known_equipment()) {
            const bool opened = open_register_shortcut(state, k, key, parts);
            play_sound(opened ? u"se001" : u"se003");
            return;
        }
    } else if (data && data->row) {
        menu2::CMenu2Item* item = menu->raw()->GetItemAt(0, k);
        const any::CAny* chosen = menu->row_value_of(item);
        if (chosen)
            on_decide(item, *chosen, state, false);
        return;
    }
    play_sound(u"se003");
}

void itemlike_menu_t::restore_cursor(widget::menu::menu_t& widget, const store_t& copied) {
    if (!plugin) {
        menu_node_t::restore_cursor(widget, copied);
        return;
    }
    if (plugin->is_paged() && copied.page_count == plugin->page_count() + 1 &&
        copied.page == plugin->current_page() + 1 && copied.page == plugin->page_count()) {
        const int32_t row = plugin->cursor_row(*this, true, -1);
        if (row >= 0) {
            widget.pendingScroll = 0.0f;
            widget.pendingRow = row;
            return;
        }
    }
    widget.pendingScroll = copied.scroll;
    const int32_t row = plugin->cursor_row(*this, false, copied.row);
    widget.pendingRow = row < 0 ? 0 : row;
}

void itemlike_menu_t::page_state(int32_t& page, int32_t& count) {
    page = plugin ? plugin->current_page() : 0;
    count = plugin ? plugin->page_count() : 1;
}

std::shared_ptr<itemlike_menu_t> make_item_list(system_t* system, const node_t::path_t& path,
                                                std::unique_ptr<itemlike_plugin_t> plugin) {
    if (!plugin)
        return nullptr;
    return pre_shared::make_pre_shared<itemlike_menu_t>(
        system, path, std::move(plugin), itemlike_menu_t::decide_t(&itemlike_menu_t::standard_decide));
}

std::shared_ptr<itemlike_menu_t> make_child_item_list(itemlike_menu_t& list,
                                                      std::unique_ptr<itemlike_plugin_t> plugin) {
    return make_item_list(list.system, list.path, std::move(plugin));
}

} // namespace quillon::camp
