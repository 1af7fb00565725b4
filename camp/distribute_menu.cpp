#include "camp/distribute_menu.h"

#include "camp/battle_seams.h"
#include "camp/counter_viewers.h"
#include "camp/itemlike_menu.h"
#include "camp/system_t.h"
#include "camp/valet_menus.h"
#include "camp/viewers.h"
#include "data/GameRecords.h"
#include "data/GameState.h"
#include "data/Valets.h"
#include "qlib/any.h"
#include "scene/screen_geometry.h"
#include "ui/widget/base.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <cstdio>

namespace quillon::camp {

namespace {

constexpr uint32_t kDistributeMenuWhite = 0xffffffff, kDistributeMenuGrey = 0xff808080,
                   kDistributeMenuYellow = 0xffffff00, kDistributeMenuCyan = 0xff00ffff;
constexpr int32_t kStep = 5;
constexpr float kCellWidth = 44.0f;

std::u16string distribute_menu_ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t held_points(int32_t valet, int32_t kind) {
    return data::valet_youkon_points(valet, kind);
}

// The youkon limit of a valet's total (btConfig 187, 50 when absent).
int32_t total_limit(int32_t valet) {
    const data::valet_t* record = data::peek_valet(valet);
    if (record)
        return record->youkon_limit(4);
    return data::valet_t{}.youkon_limit(4);
}

void colour_item(menu2::CMenu2Item* item, uint32_t colour) {
    if (!item || (item->normalColor == colour && item->selectedColor == colour))
        return;
    item->normalColor = item->selectedColor = colour;
    item->disabledColor = menu2::HalfBright(colour);
    item->Touch();
}

void set_text(menu2::CMenu2Item* item, std::u16string text) {
    if (!item || item->text == text)
        return;
    item->text = std::move(text);
    item->Touch();
}

} // namespace

// ---- cursor ----

void distribute_menu_t::CCursorAppearance::Draw(menu2::SDrawTransform* transform) {
    const float cell = width;
    float left = 0, span = 1;
    if (cellRow >= 3) {
        left = -float(cellColumn);
        span = float(columns);
    } else if (cellColumn >= 3 && cellColumn <= 5) {
        left = float(3 - cellColumn);
        span = 3;
    } else if (cellColumn >= 6 && cellColumn <= 8) {
        left = float(6 - cellColumn);
        span = 3;
    }
    const auto edge = [](float v) { return float(widget::round_half_even(double(v))) - 0.5f; };
    const float x0 = edge(left * cell), x1 = edge((left + span) * cell);
    const float y1 = edge(height);
    corners[0] = {x0, -0.5f, 0};
    corners[1] = {x1, -0.5f, 0};
    corners[2] = {x1, y1, 0};
    corners[3] = {x0, y1, 0};
    menu2::CStandardCursorAppearance::Draw(transform);
}

// ---- the screen ----

distribute_menu_t::distribute_menu_t(const std::shared_ptr<distribute_menu_t>& self, system_t* system,
                                     const path_t& creator_path, int32_t valet)
    : menu_node_t(self, system, creator_path), valet(valet) {
    if (system)
        system->inputters->weak_list_push_pruned(std::shared_ptr<inputter::node_t>(self));
    build();
}

distribute_menu_t::~distribute_menu_t() {
    preview_handles.clear();
    queue.clear();
    status_parts.clear();
}

void distribute_menu_t::build() {
    make_default_menu([this](widget::menu::menu_t& widget, store_t&) { fill(widget); });
}

void distribute_menu_t::fill(widget::menu::menu_t& widget) {
    menu2::CMenu2& grid = *widget.raw();
    grid.SetColumnCount(unsigned(columns));
    grid.SetCellSize({float(widget::round_half_even(kCellWidth * screen_geometry::interface_scale())),
                      grid.cellHeightSetting});
    grid.SetColumnCaption(menu2::CMenu2Item(0, valet_name(valet), kDistributeMenuCyan), 0);
    grid.SetColumnCaption(menu2::CMenu2Item(0, std::u16string(), kDistributeMenuCyan), 6);
    for (auto& row : datums)
        row.fill(datum_t{});
    {
        menu2::CMenu2::ColumnRestorer restore(grid);
        for (int32_t c = 0; c < columns; ++c) {
            grid.currentColumn = c;
            for (int32_t r = 0; r < rows; ++r) {
                std::u16string text;
                uint32_t flags = 0;
                if (r < 3) {
                    if (c == 0)
                        text = camp_text(205 + r);
                    else if (c == 4)
                        text = camp_text(9);
                    else if (c == 7)
                        text = camp_text(12);
                    if (c < 3)
                        flags = menu2::kItemUnselectable;
                    else
                        datums[size_t(r)][size_t(c)] = datum_t{c <= 5 ? 2 : 1, r, -1};
                    if (c == 4 || c == 7)
                        flags |= 0x10000u; // centred
                    if (c == 6)
                        flags |= 0x20000u; // the new value, at the right
                } else {
                    if (c == 4)
                        text = camp_text(r == 3 ? 57 : 43);
                    flags = 0x10000u;
                    datums[size_t(r)][size_t(c)] = datum_t{r == 3 ? 3 : 4, -1, -1};
                }
                menu2::CMenu2Item item(flags, text, kDistributeMenuWhite);
                item.flags = flags;
                grid.Items().push_back(std::move(item));
            }
        }
    }
    grid.SetCursorAppearance(std::make_shared<CCursorAppearance>(kCellWidth, 24.0f));

    std::weak_ptr<camp::node_t> weak = weak_from_this();
    auto cell_of = [&grid](const menu2::CMenu2Item* item) {
        for (int32_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r)
                if (grid.GetItemAt(c, r) == item)
                    return menu2::Grid{c, r};
        return menu2::Grid{-1, -1};
    };
    widget.onDecide = [weak, this, cell_of](const inputter::state_t&, menu2::CMenu2Item* item,
                                            const any::CAny*, bool from_pointer) -> bool {
        std::shared_ptr<camp::node_t> keep = weak.lock();
        if (!keep)
            return false;
        const menu2::Grid cell = cell_of(item);
        on_select(true, cell.x >= 0 ? &cell : nullptr, !from_pointer);
        return true;
    };
    widget.onCancel = [weak, this](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*,
                                   bool from_pointer) -> bool {
        std::shared_ptr<camp::node_t> keep = weak.lock();
        if (!keep)
            return false;
        on_select(false, nullptr, !from_pointer);
        return true;
    };
    grid.onCursorMove = [weak, this](menu2::CMenu2&, const menu2::Grid&) {
        std::shared_ptr<camp::node_t> keep = weak.lock();
        if (keep)
            preview();
    };
    place_cursor = true;
    refresh_values(false);
}

distribute_menu_t::datum_t* distribute_menu_t::datum_at(int32_t column, int32_t row) {
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    datum_t& d = datums[size_t(row)][size_t(column)];
    return d.kind ? &d : nullptr;
}

int32_t distribute_menu_t::price_of(const std::array<int32_t, 4>& values) const {
    const data::valet_t* record = data::peek_valet(valet);
    if (!record)
        return 0;
    int64_t price = 0;
    for (int32_t k = 1; k <= 3; ++k)
        if (values[size_t(k)] != 0)
            price += record->youkon_cost(k, record->youkon_points[k] + values[size_t(k)]);
    return int32_t(std::clamp<int64_t>(price, 0, INT32_MAX));
}

void distribute_menu_t::refresh_values(bool with_preview) {
    parts_t previous = std::move(status_parts);
    status_parts.clear();
    if (system && system->balloon_viewer)
        if (std::shared_ptr<void> part = status_line_builder(system->status_viewer.get(), valet, 2))
            status_parts.push_back(std::move(part));

    const int32_t limit = total_limit(valet);
    const int32_t pool = youkon_pool();
    const int32_t pending_sum = pending[1] + pending[2] + pending[3];
    const int32_t held_sum = held_points(valet, 4);
    const int32_t total = pending_sum + held_sum;
    if (!menu)
        return;
    menu2::CMenu2& grid = *menu->raw();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d / %d", total, limit);
    if (menu2::CMenu2Item* caption = grid.GetColumnCaption(6))
        set_text(caption, distribute_menu_ascii(buffer));

    const bool can_raise = int64_t(total) + kStep <= limit && int64_t(pending_sum) + kStep <= pool;
    const int32_t raise_state = can_raise ? -1 : (int64_t(pending_sum) + kStep <= pool ? 2 : 1);
    for (int32_t r = 0; r < 3; ++r) {
        const int32_t kind = r + 1;
        const int32_t lower_state =
            pending[size_t(kind)] >= kStep ? -1 : (held_points(valet, kind) < 1 ? 4 : 3);
        for (int32_t c = 3; c < columns; ++c) {
            datum_t& d = datums[size_t(r)][size_t(c)];
            d.state = c <= 5 ? raise_state : lower_state;
            colour_item(grid.GetItemAt(c, r), d.state == -1 ? kDistributeMenuWhite : kDistributeMenuGrey);
        }
        std::snprintf(buffer, sizeof buffer, "%d  ", held_points(valet, kind) + pending[size_t(kind)]);
        set_text(grid.GetItemAt(6, r), distribute_menu_ascii(buffer));
    }
    const int32_t confirm_state = pending_sum > 0 ? -1 : 5;
    for (int32_t c = 0; c < columns; ++c) {
        datums[3][size_t(c)].state = confirm_state;
        colour_item(grid.GetItemAt(c, 3), confirm_state == -1 ? kDistributeMenuYellow : kDistributeMenuGrey);
    }
    if (place_cursor) {
        place_cursor = false;
        menu2::Grid target{8, 4};
        bool found = false;
        for (int32_t r = 0; r < 3 && !found; ++r)
            if (datums[size_t(r)][4].state == -1) {
                target = {4, r};
                found = true;
            }
        for (int32_t r = 0; r < 3 && !found; ++r)
            if (datums[size_t(r)][7].state == -1) {
                target = {7, r};
                found = true;
            }
        grid.SetCursor(target, true);
    }
    if (with_preview)
        preview();
}

void distribute_menu_t::preview() {
    preview_handles.clear();
    if (!menu)
        return;
    const menu2::Grid cell = menu->raw()->GetCursor();
    const datum_t* d = datum_at(cell.x, cell.y);
    if (!d)
        return;
    std::array<int32_t, 4> values = pending;
    int32_t kind = 0, step = 0, help = 0;
    if (d->kind == 1 || d->kind == 2) {
        kind = d->row + 1;
        if (d->state == -1) {
            step = d->kind == 2 ? kStep : -kStep;
            values[size_t(kind)] += step;
        }
    } else if (d->kind == 3) {
        kind = 4;
    } else {
        values = {0, 0, 0, 0};
        help = 43;
    }
    const int32_t price = d->kind == 4 ? 0 : price_of(values);
    auto add = [&](std::shared_ptr<void> part) {
        if (part)
            preview_handles.push_back(std::move(part));
    };
    if (dynamic_money_viewer_t* money = money_viewer(system)) {
        add(money->change(-price));
        if (auto* youkon = dynamic_cast<dynamic_youkon_viewer_t*>(money))
            add(youkon->change_youkon(-(values[1] + values[2] + values[3])));
    }
    if (system && system->balloon_viewer) {
        if (help)
            add(system->balloon_viewer->help_part(help));
        else
            add(status_lines_with_change(system->status_viewer.get(), valet, values[1], values[2],
                                         values[3]));
    }
    if (kind != 0)
        add(youkon_view_part(system, valet, kind, &values, step));
}

int32_t distribute_menu_t::on_select(bool decided, const menu2::Grid* cell, bool flag) {
    if (!decided) {
        queue.push_back({datum_t{4, -1, -1}, uint8_t(flag)});
        return flag;
    }
    if (const datum_t* d = cell ? datum_at(cell->x, cell->y) : nullptr)
        queue.push_back({*d, uint8_t(flag)});
    else
        play_sound(u"se003");
    return flag;
}

void distribute_menu_t::place(int32_t x, int32_t y) {
    if (menu)
        menu->raw()->SetCursor(menu2::Grid{x > 5 ? 7 : 4, y}, true);
}

int32_t distribute_menu_t::act(int32_t fallback, bool flag) {
    if (!menu)
        return fallback;
    const menu2::Grid cell = menu->raw()->GetCursor();
    if (const datum_t* d = datum_at(cell.x, cell.y)) {
        queue.push_back({*d, uint8_t(flag)});
        return -1;
    }
    return fallback;
}

void distribute_menu_t::step_pending(int32_t row, int32_t delta) {
    int32_t& value = pending[size_t(row + 1)];
    value = std::max(0, value + delta);
    refresh_values(false);
}

int32_t distribute_menu_t::on_key(int32_t input, bool first_flag, bool second_flag) {
    if (!menu)
        return 0;
    menu2::CMenu2& grid = *menu->raw();
    const menu2::Grid cursor = grid.GetCursor();
    const int32_t x = cursor.x, y = cursor.y;
    const bool act_flag = first_flag || !second_flag;
    switch (input) {
    case 1:
        if (y == 3)
            place(x, y);
        return 0;
    case 2:
        if (!first_flag && grid.wrapRows && y == rows - 1)
            place(x, y);
        return 0;
    case 3:
        if (y >= 3)
            return -1;
        if (x < 3 || x > 5) {
            grid.SetCursor(menu2::Grid{5, y}, true);
            return 3;
        }
        return act(19, act_flag);
    case 4:
        if (y >= 3)
            return -1;
        if (x < 6) {
            grid.SetCursor(menu2::Grid{6, y}, true);
            return 4;
        }
        return act(19, act_flag);
    case 9:
    case 11:
        place(x, y);
        return 13;
    case 10:
    case 12:
        return 14;
    case 13:
    case 15:
    case 14:
    case 16: {
        if (y >= 3 || first_flag)
            return -1;
        const bool raise = input == 13 || input == 15;
        const int32_t column = raise ? 4 : 7;
        while (datums[size_t(y)][size_t(column)].state == -1)
            step_pending(y, raise ? kStep : -kStep);
        preview();
        play_sound(u"se004");
        grid.SetCursor(menu2::Grid{raise ? 5 : 6, y}, true);
        return raise ? 3 : 4;
    }
    case 19:
        return y < 3 ? act(0, act_flag) : 0;
    case 23:
    case 24: {
        const int32_t column = input == 23 ? 4 : 7;
        if (y < 3 && datums[size_t(y)][size_t(column)].state == -1) {
            step_pending(y, input == 23 ? kStep : -kStep);
            preview();
            play_sound(u"se004");
        }
        return -1;
    }
    default:
        return 0;
    }
}

void distribute_menu_t::input(const inputter::state_t& state) {
    if (!state.fresh_input || queue.empty())
        return;
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    int32_t reason = 0;
    bool command_seen = false, plain_point_seen = false;
    for (const event_t& event : queue) {
        const datum_t& d = event.datum;
        if (d.kind == 3 || d.kind == 4)
            command_seen = true;
        else if (!event.flag)
            plain_point_seen = true;
        if (d.state != -1) {
            if (!reason)
                reason = d.state;
            continue;
        }
        if (d.kind == 1 || d.kind == 2) {
            step_pending(d.row, d.kind == 2 ? kStep : -kStep);
            preview();
            play_sound(u"se004");
        } else if (d.kind == 3) {
            confirm();
        } else {
            queue.clear();
            menu_node_t::on_cancel(state, false);
            return;
        }
        queue.clear();
        clear_trigger(state);
        return;
    }
    queue.clear();
    if (command_seen || !plain_point_seen) {
        play_sound(u"se003");
        if (reason)
            battle_seams().notice(camp_text(157 + reason), nullptr);
    }
}

void distribute_menu_t::confirm() {
    const int32_t money = money_in_hand();
    const int32_t price = price_of(pending);
    if (money < price) {
        play_sound(u"se003");
        battle_seams().notice(camp_text(114), nullptr);
        return;
    }
    std::weak_ptr<camp::node_t> weak = weak_from_this();
    ask_valet_confirmation(
        *this, valet, 152,
        [weak, money] {
            std::shared_ptr<camp::node_t> node = weak.lock();
            if (auto* self = dynamic_cast<distribute_menu_t*>(node.get()))
                self->apply(money);
        },
        true);
}

void distribute_menu_t::apply(int32_t money_at_confirm) {
    if (system)
        play_buildup_effect(*system);
    const int32_t price = price_of(pending);
    const int32_t sum = pending[1] + pending[2] + pending[3];
    for (int32_t k = 1; k <= 3; ++k) {
        if (pending[size_t(k)] == 0 || valet == 0)
            continue;
        data::valet_t* record = data::find_valet(valet);
        if (!record)
            continue;
        const int32_t value = record->youkon_points[k] + pending[size_t(k)];
        record->youkon_points[k] = std::min(value, record->youkon_limit(k));
    }
    if (sum != 0)
        data::set_youkon(youkon_pool() - sum);
    // The money read when confirm was chosen, as the question was asked with it.
    data::set_ivalue(3, std::max(money_at_confirm - price, 0));
    pending = {0, 0, 0, 0};
}

int32_t distribute_menu_t::on_input(int32_t input, bool repeat, bool from_pointer) {
    return on_key(input, repeat, from_pointer);
}

} // namespace quillon::camp
