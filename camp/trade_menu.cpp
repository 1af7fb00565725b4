#include "camp/trade_menu.h"

#include "camp/battle_seams.h"
#include "camp/counter_viewers.h"
#include "camp/facilities.h"
#include "camp/item_order.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/ConditionMaps.h"
#include "data/GameStateInterface.h"
#include "data/UnitStats.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "qlib/btConfig.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace quillon::camp {

namespace {

constexpr int32_t kCollectionVariable = 17;

std::u16string trade_menu_ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t ivalue(int32_t index) {
    const std::vector<int32_t>& values = data::ivalues();
    return size_t(index) < values.size() ? values[size_t(index)] : 0;
}

info::unitinf_t row_of(const data::item_t& item) {
    return info::unitinf_t(item.info);
}

bool collection_item(const data::item_t& item) {
    if (!item.info)
        return false;
    const info::unitinf_t row = row_of(item);
    return row.is_stackable() && (row.use_kind() == 5 || row.use_kind() == 7);
}

// An item as a shop makes it from a row: known, one piece of equipment or the row's first stack.
data::item_t fresh_item(const uint8_t* row) {
    data::item_t item;
    const info::unitinf_t unit(row);
    item.id = unit.i32(0);
    item.info = row;
    item.flags = data::item_flag::identified;
    if (unit.is_equipment())
        item.flags |= data::item_flag::unique;
    else
        item.stack() = std::max(1, unit.initial_count());
    return item;
}

data::item_list_t& trade_menu_belongings() {
    return data::item_section(data::item_list_id_t::items).get();
}

shop_t* shop_of(system_t* system) {
    return system ? dynamic_cast<shop_t*>(system->facility_ptr) : nullptr;
}

} // namespace

int32_t money_limit() {
    return btConfig::get_int_or(9, 99999999);
}

std::u16string items_caption(int32_t text_id) {
    const data::item_list_t& list = trade_menu_belongings();
    char counts[48];
    std::snprintf(counts, sizeof counts, " %u/%u", unsigned(list.size()), unsigned(list.limit));
    return camp_text(text_id) + trade_menu_ascii(counts);
}

bool control_held() {
    return (GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0 || (GetAsyncKeyState(VK_RCONTROL) & 0x8000) != 0;
}

// ---- the trade base ----

void trade_menu_t::data_t::describe_count(parts_t& parts, int32_t mode, int32_t count) const {
    if (dynamic_money_viewer_t* money = money_viewer(system); money && price != 0)
        parts.push_back(
            money->change(int32_t(std::clamp<int64_t>(int64_t(price) * count, INT32_MIN, INT32_MAX))));
    item_data_t::describe(parts, mode);
    if (balloon_preview != 0 && system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->item_part(item, 0, balloon_preview));
    balloon_preview = 0;
}

trade_menu_t::trade_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path,
                           const data_t& chosen)
    : quantity_submenu_t(self, system, creator_path, chosen) {}

void trade_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    dynamic_money_viewer_t* money = money_viewer(system);
    if (value && value->type() == 1) {
        if (money)
            parts.push_back(money->change(0));
        if (value->scalar_value<bool>() && system && system->balloon_viewer)
            parts.push_back(system->balloon_viewer->help_part(43));
        return;
    }
    int32_t k = 1;
    if (!int_of(value, k))
        k = 1;
    if (money)
        chosen().on_cursor_count(parts, std::max(k, 1));
}

void trade_menu_t::fill_quantities(widget::menu::menu_t& widget, int32_t count, int32_t format_id,
                                   int32_t confirm_id) {
    int32_t rows = 0;
    if (count == 1 && confirm_id != 0) {
        widget.add_item(2, camp_text(confirm_id).c_str(), any::CAny::scalar(2, int32_t(1)), 0xffffffff, 0);
        rows = 1;
    } else {
        const std::u16string format = camp_text(format_id);
        for (int32_t n = count; n >= 1; --n, ++rows)
            widget.add_item(2, INTERNATIONAL::format_local(format, {int64_t(n)}).c_str(),
                            any::CAny::scalar(2, n), 0xffffffff, 0);
    }
    widget.add_item(2, camp_text(43).c_str(), any::CAny::scalar(1, true), 0xffffffff, 0);
    widget.pendingRow = control_held() ? 0 : std::max(rows - 1, 0);
    trade_list_flag() = 1;
}

// ---- the sell screen ----

std::unique_ptr<itemlike_data_t> sell_menu_t::data_t::clone() const {
    auto copy = std::make_unique<data_t>(system, item, price);
    copy->mask = mask;
    return copy;
}

std::unique_ptr<itemlike_data_t> sell_menu_t::data_ex::clone() const {
    return data_t::clone();
}

int32_t sell_menu_t::data_ex::owned_count() const {
    if (item.info) {
        const info::unitinf_t row = row_of(item);
        const uint32_t bits = uint32_t(ivalue(kCollectionVariable));
        if (row.is_stackable() && row.use_kind() == 5)
            return (bits & mask) != 0 ? 1 : 0;
        if (row.use_kind() == 7)
            return std::popcount(bits & 0x7ffff000u);
    }
    if (!owned)
        return 0;
    auto it = owned->find(item.id);
    return it == owned->end() ? 0 : it->second;
}

void sell_menu_t::data_ex::right_text(std::u16string& out) const {
    char text[48];
    std::snprintf(text, sizeof text, "    %u %6d", unsigned(owned_count()), -price);
    out = trade_menu_ascii(text);
}

int32_t sell_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                    const inputter::state_t& state, bool) const {
    return open_beside(
        list, item, state,
        [&] { return pre_shared::make_pre_shared<sell_menu_t>(list.system, list.path, *this); },
        trade_list_flag());
}

sell_menu_t::plugin_t::plugin_t(system_t* system, int32_t mode) : trade_menu_t::plugin_t(system), mode(mode) {
    if (shop_t* shop = shop_of(system))
        this->mode = shop->mode;
}

void sell_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

void sell_menu_t::plugin_t::caption(std::u16string& out) {
    out = items_caption(mode == 0 ? 45 : 53);
}

void sell_menu_t::plugin_t::info_line_right(std::u16string& out) {
    out = camp_text(mode == 0 ? 133 : 134);
}

void sell_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) {
    shop_t* shop = shop_of(system);
    if (!shop)
        return;
    auto owned = std::make_shared<data_ex::owned_t>();
    for (const data::item_t& entry : trade_menu_belongings().items)
        (*owned)[entry.id] += entry.is_unique() ? 1 : entry.stack();

    struct good_t {
        const uint8_t* row;
        int32_t price;
        uint32_t mask;
    };
    std::vector<good_t> goods;
    if (mode == 0) {
        const int32_t c = data::next_storage_expansion();
        const uint32_t special_mask = c < 0 ? 0u : (1u << (c + 12));
        for (const uint8_t* row : shop->goods) {
            const info::unitinf_t unit(row);
            // The comparison is unsigned: with no expansion left (-1) the expansion goods are not offered.
            if (unit.type() == 11 && unit.use_kind() == 7 && uint32_t(c) >= uint32_t(shop->expansion_limit))
                continue;
            const uint32_t mask = row == shop->special   ? special_mask
                                  : unit.use_kind() == 5 ? uint32_t(unit.use_parameter())
                                                         : 0u;
            goods.push_back({row, -data::item_value(unit, nullptr), mask});
        }
    } else {
        for (const uint8_t* row : shop->goods) {
            const info::unitinf_t unit(row);
            goods.push_back({row, -(int32_t(unit.u32(20)) >> 21), 0u});
        }
    }
    std::vector<data::item_t> items;
    items.reserve(goods.size());
    for (const good_t& good : goods)
        items.push_back(fresh_item(good.row));
    fill(widget, list, items,
         [&](const data::item_t& item, int32_t index) -> std::unique_ptr<itemlike_data_t> {
             auto row = std::make_unique<data_ex>(system, item, goods[size_t(index)].price, owned);
             row->mask = goods[size_t(index)].mask;
             return row;
         });
}

sell_menu_t::sell_menu_t(const std::shared_ptr<sell_menu_t>& self, system_t* system,
                         const path_t& creator_path, const data_t& chosen)
    : trade_menu_t(self, system, creator_path, chosen) {
    build();
}

int32_t sell_menu_t::room_for(const data::item_t& item, uint32_t mask) {
    if (collection_item(item)) {
        const uint32_t bits = uint32_t(ivalue(kCollectionVariable));
        if ((bits & 0x80000000u) != 0)
            return 0;
        return (bits & mask) != 0 ? 0 : 1;
    }
    const data::item_list_t& held = trade_menu_belongings();
    const int64_t free = held.size() >= held.limit ? 0 : int64_t(held.limit) - int64_t(held.size());
    if (!item.info || !row_of(item).is_stackable())
        return int32_t(std::min<int64_t>(free, INT32_MAX));
    const int64_t stack = std::max(1, row_of(item).stack_limit());
    int64_t room = free * stack;
    for (const data::item_t& entry : held.items)
        if (entry.id == item.id && !entry.is_unique() && entry.stack() < stack)
            room += stack - entry.stack();
    return int32_t(std::min<int64_t>(room, INT32_MAX));
}

void sell_menu_t::build() {
    trade_list_flag() = 0;
    dynamic_money_viewer_t* money = money_viewer(system);
    const int64_t m = money ? money->current_amount() : 0;
    const bool coins = !money || money->currency_kind == 0;
    const int32_t format_id = coins ? 119 : 122, short_id = coins ? 114 : 115;
    const data_t& row = chosen();
    const int32_t room = room_for(row.item, row.mask);
    int32_t notice = 0, count = 1;
    if (room < 1) {
        notice = 116;
    } else if (row.price < 0) {
        count = int32_t(std::min<int64_t>(m / -int64_t(row.price), room));
        if (count <= 0)
            notice = short_id;
    }
    open(20, notice, std::min(count + 1, 10), [this, count, format_id](widget::menu::menu_t& widget) {
        fill_quantities(widget, count, format_id, 0);
    });
}

void sell_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                            bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    if (decide_back(value, state))
        return;
    int32_t k = 0;
    if (!int_of(&value, k) || k < 1) {
        clear_trigger(state);
        suicide();
        return;
    }
    dynamic_money_viewer_t* money = money_viewer(system);
    io_t* io = io_ptr;
    if (!money || !io) {
        play_sound(u"se003");
        return;
    }
    const data_t& row = chosen();
    int32_t r = -1;
    const int32_t before = money->current_amount();
    int64_t m = before;
    const int64_t p = row.price < 0 ? -int64_t(row.price) : 0;
    for (int32_t i = 0; i < k && m >= p; ++i) {
        if (collection_item(row.item)) {
            const int32_t bits = int32_t(uint32_t(ivalue(kCollectionVariable)) | row.mask);
            data::set_ivalue(kCollectionVariable, bits);
            m -= p;
            r = io_t::done;
            if (row_of(row.item).use_kind() == 7) {
                data::apply_storage_expansion(uint32_t(bits));
                const uint32_t limit = data::item_section(data::item_list_id_t::strage).get().limit;
                battle_seams().notice(INTERNATIONAL::format_local(camp_text(179), {uint64_t(limit)}),
                                      nullptr);
            }
            break;
        }
        if (!io->can_add_item(row.item))
            break;
        const int32_t a = io->add_item(row.item);
        r = std::max(r, a);
        if (a == -1)
            break;
        m -= p;
    }
    if (m != before) {
        money->set_amount(int32_t(m));
        money->refresh();
        if (shop_t* shop = shop_of(system))
            shop->sold = true;
    }
    play_sound(r != -1 ? u"se087" : u"se003");
    execute(r, state);
}

// ---- the buy screen ----

void buy_menu_t::data_t::right_text(std::u16string& out) const {
    char text[48];
    if (item.is_unique())
        std::snprintf(text, sizeof text, "%6d", price);
    else
        std::snprintf(text, sizeof text, "x%d %6d", item.stack(), price);
    out = trade_menu_ascii(text);
}

int32_t buy_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                   const inputter::state_t& state, bool) const {
    return open_beside(
        list, item, state,
        [&] { return pre_shared::make_pre_shared<buy_menu_t>(list.system, list.path, *this); },
        trade_list_flag());
}

void buy_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

void buy_menu_t::plugin_t::caption(std::u16string& out) {
    out = items_caption(46);
}

void buy_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) {
    fill(widget, list, trade_menu_belongings().items,
         [this](const data::item_t& item, int32_t index) -> std::unique_ptr<itemlike_data_t> {
             const int32_t price = item.info ? data::sell_price(row_of(item), &item) : 0;
             return std::make_unique<data_t>(system, item, price, index);
         });
}

data::item_list_t* buy_menu_t::plugin_t::organize_target() {
    return &data::item_section(data::item_list_id_t::items).get_for_change();
}

void buy_menu_t::plugin_t::organize() {
    io_t* io = system ? system->io_ptr : nullptr;
    organize_items(*organize_target(), current_player_unit(),
                   io ? io->player_base_stats() : data::stats_t{0, 0, 0, 0});
}

buy_menu_t::buy_menu_t(const std::shared_ptr<buy_menu_t>& self, system_t* system, const path_t& creator_path,
                       const data_t& chosen)
    : trade_menu_t(self, system, creator_path, chosen) {
    build();
}

void buy_menu_t::build() {
    trade_list_flag() = 0;
    dynamic_money_viewer_t* money = money_viewer(system);
    const int64_t m = money ? money->current_amount() : 0;
    const data_t& row = chosen();
    int64_t available = 0;
    if (row.item.is_unique())
        available = 1;
    else
        for (const data::item_t& entry : trade_menu_belongings().items)
            if (entry.id == row.item.id)
                available += entry.stack();
    int32_t notice = 0, count = 0, confirm = 0;
    if (available <= 0) {
        notice = 117;
    } else {
        // A row worth nothing cannot be chosen; its menu only says the money is at its limit.
        count = row.price < 1
                    ? 0
                    : int32_t(std::min<int64_t>((int64_t(money_limit()) - m) / row.price, available));
        if (count <= 0)
            notice = 113;
        else if (count == 1 && row.item.is_unique())
            confirm = 170;
    }
    open(25, notice, std::min(count + 1, 10), [this, count, confirm](widget::menu::menu_t& widget) {
        fill_quantities(widget, count, 120, confirm);
    });
}

void buy_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state, bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    if (decide_back(value, state))
        return;
    int32_t k = 0;
    if (!int_of(&value, k) || k < 1) {
        clear_trigger(state);
        suicide();
        return;
    }
    dynamic_money_viewer_t* money = money_viewer(system);
    io_t* io = io_ptr;
    const data_t& row = chosen();
    if (row.price < 1 || !money || !io) {
        play_sound(u"se003");
        return;
    }
    const int64_t limit = money_limit(), p = row.price;
    const int64_t before = money->current_amount();
    int64_t m = before;
    if (m + p > limit) {
        play_sound(u"se003");
        return;
    }
    const int32_t id = row.item.id;
    const bool unique = row.item.is_unique();
    int32_t i = row.index;
    int32_t sold = 0;
    for (;;) {
        const size_t length = trade_menu_belongings().size();
        const int32_t taken = io->take_items(row.list, i, uint32_t(k)).count;
        if (taken <= 0)
            break;
        k -= taken;
        sold += taken;
        m += int64_t(taken) * p;
        if (k < 1 || trade_menu_belongings().size() >= length || unique)
            break;
        const std::vector<data::item_t>& items = trade_menu_belongings().items;
        int32_t next = -1;
        for (int32_t j = std::max(i, 0); j < int32_t(items.size()) && next < 0; ++j)
            if (items[size_t(j)].id == id)
                next = j;
        for (int32_t j = int32_t(items.size()) - 1; j >= 0 && next < 0; --j)
            if (items[size_t(j)].id == id)
                next = j;
        if (next < 0)
            break;
        i = next;
        if (m + p > limit)
            break;
    }
    if (m != before) {
        money->set_amount(int32_t(std::min<int64_t>(m, INT32_MAX)));
        money->refresh();
    }
    if (sold > 0) {
        if (shop_t* shop = shop_of(system))
            shop->bought = true;
        play_sound(u"se087");
        clear_trigger(state);
        suicide();
    } else {
        play_sound(u"se003");
    }
}

} // namespace quillon::camp
