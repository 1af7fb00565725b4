#include "camp/belongings_menu.h"

#include "camp/command_menu.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameStateInterface.h"
#include "data/ItemText.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <cmath>

namespace quillon::camp {

namespace {

constexpr float kBelongingsMenuRowPitch = 24.0f;

} // namespace

bool open_belongings(menu_node_t& parent, int32_t caption_id, const inputter::state_t& state) {
    return parent.open_item_list(std::make_unique<belongings_menu_t::plugin_t>(parent.system, caption_id),
                                 state);
}

belongings_plugin_t::belongings_plugin_t(system_t* system)
    : packed_itemlike_plugin_t(system, data::item_list_id_t::items) {}

belongings_menu_t::plugin_t::plugin_t(system_t* system, int32_t caption_id)
    : belongings_plugin_t(system), caption_id(caption_id) {
    // The bag's identification in a battle; the camp's view does nothing.
    if (system && system->io_ptr)
        system->io_ptr->refresh_player();
}

std::unique_ptr<itemlike_data_t> belongings_menu_t::plugin_t::make_row(const data::item_t& item,
                                                                       int32_t index) {
    return std::make_unique<data_t>(system, item, index);
}

int32_t belongings_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                          const inputter::state_t& state, bool) const {
    float scroll = 0;
    int32_t row = 0;
    if (list.menu) {
        scroll = list.menu->scroll_offset();
        row = list.menu->raw()->GetCursor().y;
    }
    const menu_node_t::store_t placement = list.cursor_state();
    std::shared_ptr<belongings_menu_t> menu =
        pre_shared::make_pre_shared<belongings_menu_t>(list.system, list.path, *this, scroll, row);
    if (menu && menu->adopted) {
        list.saved_cursor = placement;
        clear_trigger(state);
        item.SetChosenColor();
        play_sound(u"se001");
        return 0;
    }
    play_sound(u"se003");
    return -1;
}

belongings_menu_t::belongings_menu_t(const std::shared_ptr<belongings_menu_t>& self, system_t* system,
                                     const path_t& creator_path, const data_t& chosen_row, float scroll,
                                     int32_t cursor_row)
    : itemlike_submenu_ex(self, system, creator_path, chosen_row), list_scroll(scroll), list_row(cursor_row) {
    if (system && system->balloon_viewer)
        item_balloon = system->balloon_viewer->item_part(chosen().item, 0, 0);
    refill = 1;
    float x = 0, y = 0;
    child_position(x, y);
    place_x = x;
    const int32_t visible = list_row - int32_t(std::lround(list_scroll / kBelongingsMenuRowPitch));
    place_y = y == float(unset_value) ? unset_value
                                      : int32_t(y + kBelongingsMenuRowPitch * float(std::max(0, visible)));
    build();
}

belongings_menu_t::~belongings_menu_t() {
    item_balloon.reset();
    equip_decisions.clear();
}

float belongings_menu_t::lift(int32_t cursor_row, size_t n) {
    if (n < 2)
        return 0.0f;
    const float span = kBelongingsMenuRowPitch * float(n - 1);
    return std::clamp(float(cursor_row) / 14.0f * span, 0.0f, span);
}

std::vector<std::pair<int32_t, bool>> belongings_menu_t::commands() {
    std::vector<std::pair<int32_t, bool>> out;
    equip_decisions.clear();
    refill = 1;
    io_t* io = io_ptr;
    if (!io)
        return out;
    const data::item_t& item = chosen().item;
    const int32_t at = position();
    const bool in_battle = io->is_battle();
    const int32_t type = item.info ? info::unitinf_t(item.info).type() : 0;
    if (!in_battle || type != 6) {
        if (item.is_unique()) {
            const int32_t player = current_player_unit();
            const bool worn = item.is_equipped() && item.owner() == player;
            const int32_t id = worn ? 85 : 84;
            const bool enabled = worn ? io->can_unequip(at, false) : io->can_equip(at, false);
            out.push_back({id, enabled});
            if (enabled)
                equip_decisions[player] = worn ? 0 : 1;
            refill = 0;
        } else {
            out.push_back({83, io->is_consumable_at(at)});
        }
    }
    if (in_battle) {
        const bool thrown = io->item_usable_at(at, false);
        out.push_back({86, thrown});
        out.push_back({88, thrown});
        out.push_back({87, thrown});
        out.push_back({89, io->free_cell_for_item(at)});
    } else {
        out.push_back({43, true});
    }
    return out;
}

void belongings_menu_t::build() {
    const std::vector<std::pair<int32_t, bool>> list = commands();
    const bool in_battle = io_ptr && io_ptr->is_battle();
    const float y =
        place_y == unset_value ? float(unset_value) : float(place_y) - lift(list_row, list.size());
    make_menu_at(
        20, place_x, y, -1, -1.0f, 0, [this, list, in_battle](widget::menu::menu_t& widget, store_t&) {
            widget.add_line(data::item_description(chosen().item, 0, 5, 10, 3, 8, true, true, false).c_str(),
                            0xFF00FFFF);
            for (const auto& [id, enabled] : list)
                widget.add_item(2, camp_text(id).c_str(), any::CAny::scalar(2, enabled ? id : -id),
                                enabled ? 0xFFFFFFFFu : 0xFF808080u, 0);
            if (in_battle)
                widget.add_item(2, camp_text(43).c_str(), any::CAny::scalar(2, int32_t(43)), 0xFFFFFFFFu, 0);
            // The cursor starts on the first command, below the item's line.
            widget.pendingRow = 1;
        });
}

void belongings_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t id = 0;
    if (!int_of(value, id) || id == 0)
        return;
    const int32_t player = current_player_unit();
    auto decision = equip_decisions.find(player);
    switch (id) {
    case 83:
        chosen().describe(parts, 3);
        break;
    case 84:
    case 95:
        if (decision != equip_decisions.end() && decision->second == 1)
            chosen().compare_equipment(parts, 1, player);
        break;
    case 85:
    case 96:
        if (decision != equip_decisions.end() && decision->second == 0)
            chosen().compare_equipment(parts, 2, player);
        break;
    default:
        // The throws' reach belongs to the battle's view; the camp's shows none.
        break;
    }
    if (system && system->balloon_viewer && !camp_text_at(id, 1).empty())
        parts.push_back(system->balloon_viewer->help_part(id));
}

int32_t belongings_menu_t::make_command(int32_t id, const inputter::state_t& state, bool) {
    io_t* io = io_ptr;
    if (!io)
        return -1;
    bool sound = true;
    const int32_t at = position();
    int32_t r = -1;
    switch (id) {
    case 43:
        play_sound(u"se002");
        return 2;
    case 83: {
        const data::item_t& item = chosen().item;
        const int32_t type = item.info ? info::unitinf_t(item.info).type() : 0;
        const int32_t use = item.info ? info::unitinf_t(item.info).use_kind() : 0;
        const bool target_screen = (type == 6 || type == 10 || type == 11) &&
                                   (use == 1 || use == 3 || use == 6 || (use == 4 && !io->is_battle()));
        if (target_screen) {
            // The item-target screens (appraise, extra, transfer) are not part of this camp yet.
            play_sound(u"se003");
            return 0;
        }
        r = io->consume_item_at(at, 0, nullptr, nullptr);
        break;
    }
    case 84:
    case 95:
        r = io->equip_item(at, 0);
        break;
    case 85:
    case 96:
        r = io->unequip_item(at);
        break;
    case 86:
    case 87:
    case 88: {
        action_context_t context;
        context.input = const_cast<inputter::state_t*>(&state);
        r = io->use_item_on(at, context, id - 86);
        break;
    }
    case 89:
        r = io->drop_item_at(at, &sound);
        break;
    default:
        r = -1;
        break;
    }
    if (sound)
        play_sound(r != -1 ? u"se001" : u"se003");
    return r;
}

void belongings_menu_t::on_switch_player(int32_t) {
    if (!menu)
        return;
    if (refill)
        repaint();
    else
        refresh();
}

} // namespace quillon::camp
