#include "camp/refine_menu.h"

#include "camp/counter_viewers.h"
#include "camp/facilities.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameStateInterface.h"
#include "data/UnitStats.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "qlib/btConfig.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <cmath>

namespace quillon::camp {

namespace {

constexpr float kRefineMenuRowPitch = 24.0f;
constexpr int32_t kWeapon = 7;

uint8_t g_refine_list = 0;
uint8_t g_trade_list = 0;

int32_t row_type(const data::item_t& item) {
    return item.info ? info::unitinf_t(item.info).type() : 0;
}

} // namespace

uint8_t& refine_list_flag() {
    return g_refine_list;
}

uint8_t& trade_list_flag() {
    return g_trade_list;
}

float facility_list_x(float width) {
    return float(std::nearbyint((1280.0 - double(width)) / 2.0 - 50.0));
}

// ---- the shared quantity menu ----

quantity_submenu_t::quantity_submenu_t(const std::shared_ptr<node_t>& self, system_t* system,
                                       const path_t& creator_path, const itemlike_data_t& chosen)
    : itemlike_submenu_t(self, system, creator_path, chosen) {
    float x = 0, y = 0;
    child_position(x, y);
    place_x = x;
    place_y = y;
    if (y == float(unset_value) || path.size() < 2)
        return;
    // Beside the list row under the cursor.
    if (auto list = std::dynamic_pointer_cast<menu_node_t>(path[path.size() - 2].lock());
        list && list->menu) {
        const int32_t row = list->menu->raw()->GetCursor().y;
        const int32_t visible = row - int32_t(std::lround(list->menu->scroll_offset() / kRefineMenuRowPitch));
        place_y = y + kRefineMenuRowPitch * float(std::max(0, visible));
    }
}

int32_t quantity_submenu_t::on_input(int32_t input, bool, bool) {
    if (input == 3)
        return 10;
    if (input == 4)
        return 9;
    return 0;
}

void quantity_submenu_t::open(int32_t style, int32_t notice, int32_t rows,
                              const std::function<void(widget::menu::menu_t&)>& fill) {
    const float x = notice ? float(unset_value) : place_x;
    const float y = notice ? float(unset_value) : place_y;
    make_menu_at(style, x, y, notice ? -1 : rows, -1.0f, 0,
                 [notice, fill](widget::menu::menu_t& widget, store_t&) {
                     if (notice) {
                         widget.add_line(camp_text(notice).c_str(), 0xffffffff);
                         widget.raw()->SetCursorAppearance(nullptr);
                         return;
                     }
                     fill(widget);
                 });
}

bool quantity_submenu_t::decide_back(const any::CAny& value, const inputter::state_t& state) {
    if (value.type() != 1)
        return false;
    if (value.scalar_value<bool>()) {
        std::shared_ptr<node_t> keep = weak_from_this().lock();
        play_sound(u"se002");
        clear_trigger(state);
        suicide();
    }
    return true;
}

int32_t open_beside(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                    const std::function<std::shared_ptr<node_t>()>& make, const uint8_t& filled) {
    const menu_node_t::store_t placement = list.cursor_state();
    std::shared_ptr<node_t> menu = make();
    if (menu && menu->adopted && menu->owner) {
        list.saved_cursor = placement;
        clear_trigger(state);
        item.SetChosenColor();
        play_sound(filled ? u"se001" : u"se003");
        return 0;
    }
    play_sound(u"se003");
    return -1;
}

// ---- steps ----

std::vector<int32_t> refine_prices() {
    const int32_t top = std::clamp(btConfig::get_int_or(10, 99), 0, 9999);
    std::vector<int32_t> prices;
    prices.reserve(size_t(top) + 1);
    for (int32_t level = 0; level <= top; ++level)
        prices.push_back(data::level_cost(level));
    return prices;
}

bool refine_steps(const data::item_t& item, int32_t money, bool exempt_first,
                  std::map<int32_t, int32_t>& out) {
    out.clear();
    if (!item.info)
        return false;
    const std::vector<int32_t> prices = refine_prices();
    const int64_t n = int64_t(prices.size());
    const int64_t c = item.is_unique() ? item.level() : 0;
    if (prices.empty() || c + 1 >= n)
        return false;
    int64_t total = 0;
    int32_t key = 1;
    bool exempt = exempt_first;
    // Adds one step; false once the money stops it.
    auto add = [&](int64_t price) {
        total += price;
        if (!exempt && total > money)
            return false;
        exempt = false;
        out[key++] = int32_t(std::clamp<int64_t>(-total, INT32_MIN, INT32_MAX));
        return true;
    };
    if (item.is_unique() && c < 0) {
        const int64_t p = prices[0] == 0 && n >= 2 ? prices[1] : prices[0];
        for (int64_t g = c; g < 0; ++g)
            if (!add(p))
                return true;
    }
    for (int64_t i = std::max<int64_t>(1, c + 1); i < n; ++i)
        if (!add(prices[size_t(i)]))
            return true;
    return true;
}

// ---- the list ----

void refine_menu_t::plugin_t::set_position(float& x, float& y) {
    x = facility_list_x(width());
    y = 133.0f;
}

std::unique_ptr<itemlike_data_t> refine_menu_t::plugin_t::make_row(const data::item_t& item, int32_t index) {
    return std::make_unique<data_t>(system, item, index);
}

bool refine_menu_t::data_t::raisable() const {
    io_t* io = system ? system->io_ptr : nullptr;
    return io && io->can_adjust_level(where.list, where.index, 1);
}

uint32_t refine_menu_t::data_t::text_colour(bool enabled) const {
    return enabled && raisable() && row_type(item) == kWeapon ? 0xffffffffu : 0xff808080u;
}

void refine_menu_t::data_t::describe(parts_t& parts, int32_t mode) const {
    if (!system || row_type(item) != kWeapon || !system->status_viewer || !raisable()) {
        item_data_t::describe(parts, mode);
        return;
    }
    data::item_t raised = item;
    raised.owner() = 0;
    raised.level() += 1;
    parts.push_back(system->status_viewer->make_equipment_part(raised, true, 0));
    if (system->balloon_viewer)
        parts.push_back(system->balloon_viewer->item_part(item, 1, 0));
    dynamic_money_viewer_t* money = money_viewer(system);
    std::map<int32_t, int32_t> steps;
    refine_steps(item, money ? money->current_amount() : 0, true, steps);
    if (money && !steps.empty())
        parts.push_back(money->change(steps.begin()->second));
}

int32_t refine_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                      const inputter::state_t& state, bool) const {
    return open_beside(
        list, item, state,
        [&] { return pre_shared::make_pre_shared<refine_menu_t>(list.system, list.path, *this); },
        refine_list_flag());
}

// ---- the step menu ----

refine_menu_t::refine_menu_t(const std::shared_ptr<refine_menu_t>& self, system_t* system,
                             const path_t& creator_path, const data_t& chosen_row)
    : quantity_submenu_t(self, system, creator_path, chosen_row) {
    if (system && system->balloon_viewer)
        item_balloon = system->balloon_viewer->item_part(chosen().item, 0, 0);
    build();
}

refine_menu_t::~refine_menu_t() {
    item_balloon.reset();
    steps.clear();
}

void refine_menu_t::build() {
    refine_list_flag() = 0;
    steps.clear();
    dynamic_money_viewer_t* money = money_viewer(system);
    const int32_t m = money ? money->current_amount() : 0;
    const data::item_t& item = chosen().item;
    int32_t notice = 0;
    bool raisable = false;
    if (!item.info)
        notice = 117;
    else if (row_type(item) != kWeapon)
        notice = 167;
    else if (!(raisable = refine_steps(item, m, false, steps)))
        notice = 118;
    else if (steps.empty())
        notice = 114;
    if (notice && raisable)
        refine_steps(item, m, true, steps);
    open(20, notice, std::min<int32_t>(int32_t(steps.size()) + 1, 10), [this](widget::menu::menu_t& widget) {
        const std::u16string format = camp_text(121);
        for (const auto& [k, price] : steps)
            widget.add_item(2, INTERNATIONAL::format_local(format, {int64_t(k)}).c_str(),
                            any::CAny::scalar(2, k), 0xffffffff, 0);
        widget.add_item(2, camp_text(43).c_str(), any::CAny::scalar(1, true), 0xffffffff, 0);
        widget.pendingRow = int32_t(steps.size()) - 1;
        refine_list_flag() = 1;
    });
}

void refine_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    dynamic_money_viewer_t* money = money_viewer(system);
    if (value && value->type() == 1) {
        if (money)
            parts.push_back(money->change(0));
        if (value->scalar_value<bool>() && system && system->balloon_viewer)
            parts.push_back(system->balloon_viewer->help_part(43));
        return;
    }
    int32_t k = 0;
    if (!int_of(value, k))
        k = 0;
    if (!money || k < 0)
        return;
    auto step = steps.find(k);
    if (step == steps.end()) {
        chosen().on_cursor(parts);
        return;
    }
    parts.push_back(money->change(step->second));
    const data::item_t& item = chosen().item;
    if (row_type(item) != kWeapon || !system->status_viewer || k == 0)
        return;
    if (chosen().raisable()) {
        data::item_t raised = item;
        raised.owner() = 0;
        raised.level() += k;
        parts.push_back(system->status_viewer->make_equipment_part(raised, true, 0));
        if (system->balloon_viewer)
            parts.push_back(system->balloon_viewer->item_part(item, 0, k));
    } else {
        chosen().item_data_t::describe(parts, 1);
    }
}

void refine_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                              bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    if (decide_back(value, state))
        return;
    int32_t k = 0;
    if (!int_of(&value, k) || k < 1)
        return;
    dynamic_money_viewer_t* money = money_viewer(system);
    io_t* io = io_ptr;
    if (!money || !io) {
        play_sound(u"se003");
        return;
    }
    const item_code_t result = io->adjust_level(chosen().where.list, chosen().where.index, k);
    if (auto step = steps.find(result.count); step != steps.end()) {
        money->set_amount(money->current_amount() + step->second);
        money->refresh();
        if (auto* refinery = dynamic_cast<refinery_t*>(facility_ptr))
            refinery->refined = true;
    }
    if (result.code != -1) {
        show_solid_flash(system);
        play_sound(u"ef014");
        play_sound(u"ef228");
        execute(result.code, state);
    } else {
        play_sound(u"se003");
        execute(-1, state);
    }
}

} // namespace quillon::camp
