#include "camp/item_rows.h"

#include "app/Settings.h"
#include "camp/item_order.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameStateInterface.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "qlib/btConfig.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <cstdio>

namespace quillon::camp {

namespace {

std::u16string item_rows_ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t enhancement_cap() {
    return btConfig::get_int_or(10, 99);
}

int32_t digits(int32_t v) {
    int32_t n = 1;
    for (v = std::abs(v); v >= 10; v /= 10)
        ++n;
    return n;
}

// The first enhancement effect (kind 14) of an item's skill: its target kind and amount.
bool enhancement_effect(int32_t id, int32_t& target, int32_t& amount) {
    auto [first, last] = info::skill_table().equal_range(id);
    for (auto it = first; it != last; ++it) {
        const info::skillinf_t row = *it;
        if (row.kind() == 14) {
            target = row.parameter(0);
            amount = row.parameter(1);
            return true;
        }
    }
    return false;
}

// The page buttons sit beside the page numbers at the right end of the title.
struct page_traits_t : widget::menu::aux_repeatable_traits_t {
    using aux_repeatable_traits_t::aux_repeatable_traits_t;
    D3DXVECTOR2 anchor(menu2::CMenu2&, const menu2::SFloatRect& frame) const override {
        return {frame.right, frame.top};
    }
};

} // namespace

// ---- item rows ----

void item_data_t::key(std::pair<int32_t, int32_t>& out) const {
    out = {item.id, item.is_unique() ? item.level() : 0};
}

void item_data_t::label(std::u16string& out) const {
    int32_t icon = 0;
    if (item.is_unique() && item.owner() != 0)
        icon = info::image_icon(int32_t(0x21100000u | (uint32_t(item.owner()) & 0xfffffu))).value_or(0);
    char tag[8];
    std::snprintf(tag, sizeof tag, "{%02x}", unsigned(icon) & 0xffu);
    out = item_rows_ascii(tag) + data::item_description(item, 0, 3, 8, 3, 8, true, true, false);
}

void item_data_t::right_text(std::u16string& out) const {
    out.clear();
    if (item.is_unique())
        return;
    const bool stacks = item.info && info::unitinf_t(item.info).stack_limit() >= 2;
    if (item.stack() >= 2 || stacks) {
        char text[24];
        std::snprintf(text, sizeof text, "x%d", item.stack());
        out = item_rows_ascii(text);
    }
}

bool item_data_t::is_known_equipment() const {
    if (!item.info || item.id == 0 || !item.is_identified())
        return false;
    const int32_t type = info::unitinf_t(item.info).type();
    return type >= 6 && type <= 10;
}

void item_data_t::describe(parts_t& parts, int32_t mode) const {
    describe_for(parts, mode, 0);
}

void item_data_t::describe_for(parts_t& parts, int32_t mode, int32_t unit) const {
    if (!system)
        return;
    const int32_t player = current_player_unit();
    if (item.id != 0 && item.is_identified()) {
        // Reach displays belong to the battle's view; the camp's give none.
        if (system->status_viewer && !item.is_unique() && info::skill_row(item.id)) {
            int32_t target = 0, amount = 0;
            if (enhancement_effect(item.id, target, amount) && (target == 7 || target == 8) && player != 0) {
                data::item_list_t& held = data::item_section(data::item_list_id_t::items).get();
                if (data::item_t* equipped = held.find_equipped(player, target == 7 ? 0 : 1)) {
                    const int32_t cap = enhancement_cap();
                    const int32_t now = equipped->level();
                    const int32_t next = std::clamp(now + amount, -cap, cap);
                    if (next != now) {
                        data::item_t preview = *equipped;
                        preview.owner() = 0;
                        preview.level() = next;
                        parts.push_back(
                            system->status_viewer->make_equipment_part(preview, true, next - now));
                    }
                }
            }
        }
        const int32_t type = item.info ? info::unitinf_t(item.info).type() : 0;
        if (system->status_viewer && type >= 7 && type <= 9)
            compare_equipment(parts, mode, unit);
    }
    if (system->balloon_viewer)
        parts.push_back(system->balloon_viewer->item_part(item, 0, 0));
}

void item_data_t::compare_equipment(parts_t& parts, int32_t mode, int32_t unit) const {
    status_viewer_t* status = system ? system->status_viewer.get() : nullptr;
    if (!status)
        return;
    const int32_t player = current_player_unit();
    const holding_t* h = holding();
    data::item_list_t& held = data::item_section(data::item_list_id_t::items).get();
    const data::item_t* at_holding =
        h && h->index >= 0 && size_t(h->index) < held.size() ? &held.items[size_t(h->index)] : nullptr;
    if (mode == 3) {
        mode = 1;
        if (at_holding && at_holding->is_unique() && at_holding->owner() == player)
            mode = 2;
    }
    adjust_mode(mode);
    if (mode < 0) {
        if (item.is_identified() && item.level() < enhancement_cap()) {
            data::item_t preview = item;
            preview.owner() = 0;
            preview.level() += -mode;
            if ((unit == 0 || unit == player) && preview.check_equip_target(player) == 0)
                parts.push_back(status->make_equipment_part(preview, true, 0));
            if (system->balloon_viewer)
                parts.push_back(system->balloon_viewer->item_part(item, 0, -mode));
            return;
        }
        mode = 1;
    }
    if (mode == 1) {
        if (unit != 0 && unit != player)
            return;
        const bool passes = h ? (system->io_ptr && system->io_ptr->can_equip(h->index, true))
                              : item.check_equip_target(player) == 0;
        if (passes)
            parts.push_back(status->make_equipment_part(item, true, 0));
        return;
    }
    if (mode == 2 && at_holding && (unit == 0 || unit == player) && item.is_unique() &&
        item.owner() == player)
        parts.push_back(status->make_equipment_part(*at_holding, false, 0));
}

// ---- paging ----

page_button_span_t page_button_span(int32_t page, int32_t count) {
    const float d = float(digits(page + 1) + digits(count));
    return {-(d + 6.25f) - 3.5f, -(d + 6.25f), -4.75f, -1.25f};
}

int32_t paged_item_plugin_t::visible_rows() {
    if (!paged)
        return 15;
    return 10 + (organize_offered ? 1 : 0) + (is_battle() ? 0 : 1);
}

void paged_item_plugin_t::caption_right(std::u16string& out) {
    out.clear();
    if (!paged)
        return;
    const std::u16string format = camp_text(pages == 1 ? 199 : 200);
    out = INTERNATIONAL::format_local(format, {uint64_t(uint32_t(page + 1)), uint64_t(uint32_t(pages))});
}

bool paged_item_plugin_t::turn_page(int32_t direction, bool no_wrap) {
    if (direction == 0)
        return false;
    const int32_t before = page;
    if (direction < 0) {
        if (page == 0)
            page = no_wrap ? 0 : pages - 1;
        else
            --page;
    } else {
        ++page;
        if (page >= pages)
            page = no_wrap ? pages - 1 : 0;
    }
    if (page != before)
        if (std::shared_ptr<camp::node_t> node = filled.lock())
            if (auto* list = dynamic_cast<itemlike_menu_t*>(node.get())) {
                list->page_turned = 1;
                list->refresh();
            }
    return true;
}

int32_t paged_item_plugin_t::cursor_row(itemlike_menu_t& list, bool after_new_page, int32_t row) {
    if (!list.menu)
        return row;
    widget::menu::menu_t& widget = *list.menu;
    const int count = widget.row_count();
    auto choosable = [&](int r) -> int32_t { // 1 data row, 2 organise row, 0 neither
        const menu2::CMenu2Item* item = widget.raw()->GetItemAt(menu2::Grid{0, r});
        if (!item || (item->flags & menu2::kItemUnselectable))
            return 0;
        const any::CAny* value = widget.row_value_of(item);
        if (value && value->as_object<data_row_t>())
            return 1;
        int32_t v = 0;
        return int_of(value, v) && v == 51 ? 2 : 0;
    };
    auto last_data_row = [&]() -> int32_t {
        for (int r = count - 1; r >= 0; --r)
            if (choosable(r) == 1)
                return r;
        return -1;
    };
    if (after_new_page)
        return last_data_row();
    if (row < 0)
        return -1;
    if (row < count && choosable(row) != 0)
        return row;
    return last_data_row();
}

void paged_item_plugin_t::fill(widget::menu::menu_t& widget, itemlike_menu_t& list,
                               const std::vector<data::item_t>& items, const make_row_t& make_row) {
    const int32_t n = int32_t(items.size());
    int32_t from = 0, to = n;
    if (paged) {
        pages = std::max(1, (n + 9) / 10);
        page = std::clamp(page, 0, pages - 1);
        from = 10 * page;
        to = std::min(n, from + 10);
    } else {
        pages = 1;
    }
    for (int32_t i = from; i < to; ++i)
        itemlike_menu_t::add_row(widget, make_row(items[size_t(i)], i));

    if (!paged || pages < 2) {
        widget.clear_aux_button(widget::menu::menu_t::left_button);
        widget.clear_aux_button(widget::menu::menu_t::right_button);
        left_button.reset();
        right_button.reset();
    } else {
        const page_button_span_t span = page_button_span(page, pages);
        const float unit = float(widget.fontSize) * 0.5f;
        auto make = [&](widget::menu::menu_t::button_slot_t slot, int32_t first, float from_x, float to_x,
                        std::weak_ptr<void>& kept) {
            auto storage = widget::menu::aux_repeatable_traits_t::acquire_storage(
                std::static_pointer_cast<quillon::virtual_t>(kept.lock()));
            kept =
                widget.set_aux_button(slot, first, first + 1, first + 2, nullptr, any::CAny::scalar(2, first),
                                      nullptr, std::make_unique<page_traits_t>(storage));
            if (widget::menu::menu_t::aux_button_t* b = widget.button(slot))
                b->picture = widget::frect_t{from_x * unit, (-1.25f - 1.75f) * unit, to_x * unit,
                                             (-1.25f + 1.75f) * unit};
        };
        make(widget::menu::menu_t::left_button, page_left_value, span.left_from, span.left_to, left_button);
        make(widget::menu::menu_t::right_button, 1029, span.right_from, span.right_to, right_button);
    }
    filled = list.weak_from_this();
}

// ---- the packed plug-in ----

packed_itemlike_plugin_t::packed_itemlike_plugin_t(system_t* system, data::item_list_id_t source)
    : paged_item_plugin_t(system), source(source) {}

data::item_list_t& packed_itemlike_plugin_t::items() {
    return data::item_section(source).get();
}

data::item_list_t* packed_itemlike_plugin_t::organize_target() {
    return &data::item_section(source).get_for_change();
}

void packed_itemlike_plugin_t::organize() {
    data::item_list_t* target = organize_target();
    io_t* io = system ? system->io_ptr : nullptr;
    organize_items(*target, current_player_unit(), io ? io->player_base_stats() : data::stats_t{0, 0, 0, 0});
}

void packed_itemlike_plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) {
    fill(widget, list, items().items,
         [this](const data::item_t& item, int32_t index) { return make_row(item, index); });
}

bool packed_itemlike_plugin_t::rebuild_on_switch(itemlike_menu_t& list) {
    return g_settings.btlSortMode == 3 && list.menu && list.menu->raw()->IsGroupActive() &&
           list.menu->raw()->visible;
}

void packed_itemlike_plugin_t::count_caption(std::u16string& out, int32_t text_id) {
    const data::item_list_t& list = items();
    char counts[48];
    std::snprintf(counts, sizeof counts, " %u/%u", unsigned(list.size()), unsigned(list.limit));
    out = camp_text(text_id) + item_rows_ascii(counts);
}

} // namespace quillon::camp
