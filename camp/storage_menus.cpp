#include "camp/storage_menus.h"

#include "camp/battle_seams.h"
#include "camp/refine_menu.h"
#include "camp/system_t.h"
#include "camp/trade_menu.h"
#include "data/GameStateInterface.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

namespace quillon::camp {

namespace {

constexpr int32_t kTakeAll = 52;

data::item_list_t& list_of(data::item_list_id_t id) {
    return data::item_section(id).get();
}

std::u16string counts(int32_t text_id, std::initializer_list<data::item_list_id_t> lists) {
    std::vector<INTERNATIONAL::local_arg> args;
    for (data::item_list_id_t id : lists) {
        const data::item_list_t& list = list_of(id);
        args.push_back(uint64_t(list.size()));
        args.push_back(uint64_t(list.limit));
    }
    const std::u16string format = camp_text(text_id);
    switch (args.size()) {
    case 2:
        return INTERNATIONAL::format_local(format, {args[0], args[1]});
    default:
        return INTERNATIONAL::format_local(format, {args[0], args[1], args[2], args[3]});
    }
}

// Brings a list back with its cursor where it was and its rows rebuilt (nothing once it is gone).
std::function<void()> restorer(itemlike_menu_t& list) {
    std::weak_ptr<camp::node_t> weak = list.weak_from_this();
    return [weak] {
        if (std::shared_ptr<camp::node_t> node = weak.lock())
            if (auto* menu = dynamic_cast<itemlike_menu_t*>(node.get()); menu && menu->menu)
                menu->refresh();
    };
}

} // namespace

int32_t held_item_data_t::move_into(data::item_list_id_t destination) const {
    io_t* io = system ? system->io_ptr : nullptr;
    if (io && destination != where.list && io->can_move_item(destination, where.list, where.index)) {
        const int32_t r = io->move_items(destination, where.list, where.index, control_held());
        play_sound(u"se001");
        return r;
    }
    play_sound(u"se003");
    return -1;
}

// ---- entrust ----

void entrust_menu_t::plugin_t::info_line(std::u16string& out) {
    out = counts(145, {data::item_list_id_t::strage});
}

void entrust_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

std::unique_ptr<itemlike_data_t> entrust_menu_t::plugin_t::make_row(const data::item_t& item, int32_t index) {
    return std::make_unique<data_t>(system, item, index);
}

// ---- withdraw ----

void withdraw_menu_t::plugin_t::info_line(std::u16string& out) {
    out = counts(144, {data::item_list_id_t::items});
}

void withdraw_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

std::unique_ptr<itemlike_data_t> withdraw_menu_t::plugin_t::make_row(const data::item_t& item,
                                                                     int32_t index) {
    return std::make_unique<data_t>(system, item, index);
}

// ---- delivery ----

void delivery_menu_t::plugin_t::info_line(std::u16string& out) {
    out = counts(146, {data::item_list_id_t::items, data::item_list_id_t::strage});
}

void delivery_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

bool delivery_menu_t::plugin_t::box_empty() {
    return list_of(data::item_list_id_t::delivery).size() == 0;
}

bool delivery_menu_t::plugin_t::storage_blocked() {
    const data::item_list_t& storage = list_of(data::item_list_id_t::strage);
    if (storage.size() < storage.limit)
        return false;
    int moved = 0;
    storage.can_move_all(list_of(data::item_list_id_t::delivery), moved);
    return moved == 0;
}

void delivery_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) {
    const bool enabled = !box_empty() && !storage_blocked();
    std::u16string prefix;
    row_prefix(prefix);
    widget.add_text((prefix + camp_text(kTakeAll)).c_str(),
                    any::CAny::object(command_row_t{kTakeAll, enabled}), enabled ? 0xffffffffu : 0xff808080u,
                    0);
    packed_itemlike_plugin_t::add_rows(widget, list);
}

int32_t delivery_menu_t::plugin_t::on_decide(int32_t text_id, bool enabled, const inputter::state_t& state,
                                             itemlike_menu_t& list, parts_t& parts) {
    if (text_id != kTakeAll)
        return packed_itemlike_plugin_t::on_decide(text_id, enabled, state, list, parts);
    if (!enabled) {
        const bool empty = box_empty();
        if (empty || storage_blocked()) {
            play_sound(u"se003");
            battle_seams().notice(camp_text(empty ? 184 : 185), restorer(list));
            return 0;
        }
        return packed_itemlike_plugin_t::on_decide(text_id, enabled, state, list, parts);
    }
    play_sound(u"se001");
    int moved = 0;
    const bool all =
        list_of(data::item_list_id_t::strage).can_move_all(list_of(data::item_list_id_t::delivery), moved);
    std::function<void()> restore = restorer(list);
    battle_seams().query(camp_text(all ? 180 : 182), std::u16string(), [all, restore](bool yes) {
        if (!yes) {
            restore();
            return;
        }
        data::item_list_t& storage = data::item_section(data::item_list_id_t::strage).edit();
        data::item_list_t& box = data::item_section(data::item_list_id_t::delivery).edit();
        int count = 0;
        storage.move_all(box, count);
        restore();
        battle_seams().notice(camp_text(all ? 181 : 183), restore);
    });
    return 0;
}

std::unique_ptr<itemlike_data_t> delivery_menu_t::plugin_t::make_row(const data::item_t& item,
                                                                     int32_t index) {
    return std::make_unique<data_t>(system, item, index);
}

// ---- swap ----

std::unique_ptr<itemlike_data_t> swap_menu_t::plugin_t::make_row(const data::item_t& item, int32_t index) {
    return std::make_unique<data_t>(system, item, index, floor_item);
}

bool swap_menu_t::data_t::is_enabled() const {
    io_t* io = system ? system->io_ptr : nullptr;
    return io && io->item_free_at(where.index);
}

int32_t swap_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                                    bool) const {
    io_t* io = system ? system->io_ptr : nullptr;
    if (!io || !floor_item) {
        play_sound(u"se003");
        return -1;
    }
    int32_t sound = 1;
    const int32_t r = io->swap_with_floor_item(*floor_item, sound, where.index);
    if (sound)
        play_sound(r == -1 ? u"se003" : u"se001");
    return r;
}

} // namespace quillon::camp
