#include "camp/valet_menus.h"

#include "camp/battle_seams.h"
#include "camp/counter_viewers.h"
#include "camp/distribute_menu.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"
#include "ui/widget/base.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>

namespace quillon::camp {

namespace {

constexpr uint32_t kValetMenusWhite = 0xffffffff, kValetMenusGrey = 0xff808080,
                   kValetMenusYellow = 0xffffff00;
constexpr float kValetMenusRowPitch = 24.0f;

std::u16string valet_menus_ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

// ---- helpers ----

std::u16string valet_name(int32_t valet) {
    return data::battle_texts().text(1, valet).value_or(std::u16string());
}

std::u16string figure_text(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return valet_menus_ascii(buffer);
}

int32_t youkon_pool() {
    const std::vector<int32_t>& values = data::ivalues();
    return values.size() > 4 ? values[4] : 0;
}

int32_t money_in_hand() {
    const std::vector<int32_t>& values = data::ivalues();
    return values.size() > 3 ? values[3] : 0;
}

std::vector<int32_t> listed_valets() {
    std::multimap<int32_t, int32_t> order;
    for (const auto& [id, record] : data::dvalet()) {
        if (record.transient)
            continue;
        std::optional<info::unitinf_t> row = info::unit_row(id);
        order.emplace(row ? row->record_order() : INT32_MAX, id);
    }
    std::vector<int32_t> out;
    for (const auto& [order_value, id] : order)
        out.push_back(id);
    return out;
}

std::shared_ptr<void> youkon_view_part(system_t* system, int32_t valet, int32_t kind,
                                       const std::array<int32_t, 4>* values, int32_t step) {
    if (!system || !system->balloon_viewer)
        return nullptr;
    const int32_t* held = data::valet_youkon_record(valet);
    std::u16string line;
    for (int k = 1; k <= 3; ++k) {
        const int32_t shown = held[k] + (values ? (*values)[size_t(k)] : 0);
        line += (k > 1 ? u"  " : u"") + camp_text(204 + k) + u" " + figure_text(shown);
        if (k == kind && step != 0)
            line += step > 0 ? u"\u2191" : u"\u2193";
    }
    return system->balloon_viewer->text_part(line, 0);
}

std::shared_ptr<void> valet_view_part(system_t* system, int32_t valet, int32_t ranks) {
    if (!system || !system->balloon_viewer)
        return nullptr;
    const int32_t rank = data::valet_youriki_rank(valet);
    std::u16string line =
        camp_text(163) + u" " + figure_text(data::valet_youriki(valet)) + u"  Rank " + figure_text(rank);
    if (ranks != 0)
        line += u" \u2192 " + figure_text(std::max(0, rank + ranks));
    return system->balloon_viewer->text_part(line, ranks > 0 ? delta_colour(ranks) : 0);
}

// ---- the shared rows ----

base_valets_menu_t::data_t::data_t(system_t* system, std::weak_ptr<itemlike_menu_t> menu, int32_t valet,
                                   int32_t kind)
    : valetslike_menu_t::data_t(system), menu(std::move(menu)), valet(valet), kind(kind) {}

void base_valets_menu_t::data_t::label(std::u16string& out) const {
    out = valet_name(valet);
}

void base_valets_menu_t::data_t::right_text(std::u16string& out) const {
    const data::valet_t* record = data::peek_valet(valet);
    out = record ? figure_text(record->level.level) : std::u16string();
}

void base_valets_menu_t::data_t::describe(parts_t& parts, int32_t) const {
    append_lines(parts, system ? system->status_viewer.get() : nullptr);
    kept = parts;
}

void base_valets_menu_t::data_t::on_cursor(parts_t& parts) const {
    describe(parts, 0);
}

void base_valets_menu_t::data_t::append_lines(parts_t& out, status_viewer_t* viewer) const {
    if (viewer)
        if (std::shared_ptr<void> part = status_line_builder(viewer, valet, kind))
            out.push_back(std::move(part));
}

void base_valets_menu_t::plugin_t::set_position(float& x, float& y) {
    x = float(widget::round_half_even((1280.0 - double(width())) * 0.5 - 50.0));
    y = 133.0f;
}

void base_valets_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) {
    for (int32_t valet : listed_valets())
        if (std::unique_ptr<itemlike_data_t> row = make_valet_row(list, valet))
            itemlike_menu_t::add_row(widget, std::move(row));
}

// ---- the youkon list ----

youkon_menu_t::plugin_t::plugin_t(system_t* system) : base_valets_menu_t::plugin_t(system) {
    if (auto* viewer =
            system ? dynamic_cast<dynamic_youkon_viewer_t*>(system->counter_viewer.get()) : nullptr)
        money_override = viewer->push_value(std::make_shared<int32_t>(-2), true);
}

std::unique_ptr<itemlike_data_t> youkon_menu_t::plugin_t::make_valet_row(itemlike_menu_t& list,
                                                                         int32_t valet) {
    return std::make_unique<data_t>(
        system, std::static_pointer_cast<itemlike_menu_t>(list.shared_from_this()), valet);
}

void youkon_menu_t::data_t::right_text(std::u16string& out) const {
    out = figure_text(data::valet_youkon_points(valet, 4));
}

void youkon_menu_t::data_t::append_lines(parts_t& out, status_viewer_t* viewer) const {
    base_valets_menu_t::data_t::append_lines(out, viewer);
    if (system && system->balloon_viewer)
        if (std::shared_ptr<void> part = status_lines_with_first_change(
                system->status_viewer.get(), valet, data::valet_youkon_record(valet)[0], kind))
            out.push_back(std::move(part));
    if (std::shared_ptr<void> part = youkon_view_part(system, valet, 4, nullptr, 0))
        out.push_back(std::move(part));
}

int32_t youkon_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                      const inputter::state_t& state, bool) const {
    const menu_node_t::store_t placement = list.cursor_state();
    std::shared_ptr<youkon_sub_menu_t> sub =
        pre_shared::make_pre_shared<youkon_sub_menu_t>(list.system, list.path, valet);
    if (sub && sub->adopted && sub->owner) {
        list.saved_cursor = placement;
        clear_trigger(state);
        item.SetChosenColor();
        play_sound(u"se001");
        return 0;
    }
    play_sound(u"se003");
    return -1;
}

// ---- the youkon sub-menu ----

youkon_sub_menu_t::youkon_sub_menu_t(const std::shared_ptr<youkon_sub_menu_t>& self, system_t* system,
                                     const path_t& creator_path, int32_t valet)
    : menu_node_t(self, system, creator_path), valet(valet) {
    // Level with the list's cursor line as shown, 47 pixels left of the list's right edge.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        auto* node = dynamic_cast<menu_node_t*>(it->lock().get());
        if (!node || node == this || !node->menu)
            continue;
        widget::menu::menu_t& list = *node->menu;
        const double top = list.position().y + (list.raw()->HasColumnCaptions() ? kValetMenusRowPitch : 0.0f);
        const double shown_row = double(list.raw()->GetCursor().y) -
                                 std::round(double(list.scroll_offset()) / kValetMenusRowPitch);
        place_x =
            float(widget::round_half_even(double(list.position().x) + list.current_width() - 7.0 - 40.0));
        place_y = float(widget::round_half_even(top + kValetMenusRowPitch * shown_row));
        break;
    }
    build();
}

void youkon_sub_menu_t::build() {
    make_menu_at(25, place_x, place_y, -1, -1.0f, 0, [this](widget::menu::menu_t& widget, store_t&) {
        widget.add_item(2, camp_text(59).c_str(), any::CAny::scalar(2, 59), kValetMenusYellow, 0);
        widget.add_item(2, camp_text(58).c_str(), any::CAny::scalar(2, 58),
                        data::valet_youkon_points(valet, 4) > 0 ? kValetMenusWhite : kValetMenusGrey, 0);
        widget.add_item(2, camp_text(43).c_str(), any::CAny::scalar(2, 43), kValetMenusWhite, 0);
    });
}

void youkon_sub_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t id = 0;
    if (!int_of(value, id))
        return;
    auto add = [&](std::shared_ptr<void> part) {
        if (part)
            parts.push_back(std::move(part));
    };
    status_viewer_t* status = system ? system->status_viewer.get() : nullptr;
    const bool balloon = system && system->balloon_viewer;
    if (id == 58) {
        const int32_t* held = data::valet_youkon_record(valet);
        if (dynamic_money_viewer_t* money = money_viewer(system)) {
            add(money->change(0));
            if (auto* youkon = dynamic_cast<dynamic_youkon_viewer_t*>(money))
                add(youkon->change_youkon(data::valet_youkon_points(valet, 4)));
        }
        if (balloon)
            add(status_lines_with_change(status, valet, -held[0], -held[1], -held[2]));
        const std::array<int32_t, 4> back{-held[0], -held[1], -held[2], -held[3]};
        add(youkon_view_part(system, valet, 4, &back, 0));
    } else if (id == 59) {
        if (balloon)
            add(status_lines_with_first_change(status, valet, data::valet_youkon_record(valet)[0], 2));
        add(youkon_view_part(system, valet, 4, nullptr, 0));
    } else if (balloon) {
        add(system->balloon_viewer->help_part(id));
    }
}

void refund_youkon(int32_t valet) {
    play_sound(u"ef098");
    if (valet == 0)
        return;
    data::valet_t* record = data::find_valet(valet);
    if (!record)
        return;
    const int64_t sum =
        int64_t(record->youkon_points[1]) + record->youkon_points[2] + record->youkon_points[3];
    for (int k = 1; k <= 3; ++k)
        record->youkon_points[k] = 0;
    if (sum != 0)
        data::set_youkon(int32_t(std::clamp<int64_t>(youkon_pool() + sum, INT32_MIN, INT32_MAX)));
}

void youkon_sub_menu_t::on_decide(menu2::CMenu2Item* item, const any::CAny& value,
                                  const inputter::state_t& state, bool) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    int32_t id = 0;
    if (!int_of(&value, id)) {
        play_sound(u"se003");
        return;
    }
    switch (id) {
    case 43:
        play_sound(u"se002");
        clear_trigger(state);
        suicide();
        break;
    case 59: {
        const store_t placement = cursor_state();
        std::shared_ptr<distribute_menu_t> screen =
            pre_shared::make_pre_shared<distribute_menu_t>(system, path, valet);
        if (screen && screen->adopted && screen->owner) {
            saved_cursor = placement;
            clear_trigger(state);
            if (item)
                item->SetChosenColor();
            play_sound(u"se001");
        } else {
            play_sound(u"se003");
        }
        break;
    }
    case 58: {
        parts_t preview;
        on_cursor(&value, preview);
        if (data::valet_youkon_points(valet, 4) < 1) {
            std::weak_ptr<node_t> weak = weak_from_this();
            battle_seams().notice(camp_text(157), [weak, preview] {
                if (std::shared_ptr<node_t> node = weak.lock())
                    node->refresh();
            });
            play_sound(u"se003");
            break;
        }
        if (item)
            item->SetChosenColor();
        const int32_t target = valet;
        ask_valet_confirmation(
            *this, valet, 153, [target] { refund_youkon(target); }, false, preview);
        break;
    }
    default:
        play_sound(u"se003");
        break;
    }
}

// ---- the question naming the valet ----

bool ask_valet_confirmation(menu_node_t& node, int32_t valet, int32_t text_id, std::function<void()> action,
                            bool close_afterwards, parts_t keep) {
    std::weak_ptr<node_t> weak = node.weak_from_this();
    system_t* system = node.system;
    const std::u16string question = INTERNATIONAL::format_local(camp_text(text_id), {valet_name(valet)});
    std::shared_ptr<void> box = battle_seams().query(
        question, std::u16string(), [weak, system, valet, action, close_afterwards, keep](bool yes) {
            std::shared_ptr<node_t> alive = weak.lock();
            auto* menu = dynamic_cast<menu_node_t*>(alive.get());
            if (!yes) {
                if (menu && !close_afterwards)
                    menu->refresh();
                return;
            }
            const growth_snapshot_t before(valet);
            if (action)
                action();
            // What the report shows beside it stays up until the report is gone.
            parts_t shown;
            if (system && current_system().get() == system) {
                if (system->balloon_viewer)
                    if (std::shared_ptr<void> p = status_line_builder(system->status_viewer.get(), valet, 2))
                        shown.push_back(p);
                if (std::shared_ptr<void> p = youkon_view_part(system, valet, 4, nullptr, 0))
                    shown.push_back(p);
            }
            std::function<void()> on_end;
            if (!close_afterwards)
                on_end = [weak] {
                    if (std::shared_ptr<node_t> node = weak.lock())
                        node->refresh();
                };
            show_growth_report(before, system, shown, on_end, -0.075);
            if (menu && close_afterwards)
                menu->suicide();
        });
    play_sound(u"se001");
    return box != nullptr;
}

} // namespace quillon::camp
