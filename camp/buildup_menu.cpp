#include "camp/buildup_menu.h"

#include "camp/camp_globals.h"
#include "camp/counter_viewers.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/Valets.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>

namespace quillon::camp {

// ---- the list ----

buildup_menu_t::plugin_t::plugin_t(system_t* system)
    : base_valets_menu_t::plugin_t(system), open_flag(std::make_shared<bool>(true)) {
    camp_globals().buildup_screen_flags.push_back(open_flag);
}

std::unique_ptr<itemlike_data_t> buildup_menu_t::plugin_t::make_valet_row(itemlike_menu_t& list,
                                                                          int32_t valet) {
    return std::make_unique<data_t>(
        system, std::static_pointer_cast<itemlike_menu_t>(list.shared_from_this()), valet);
}

void buildup_menu_t::data_t::right_text(std::u16string& out) const {
    out = data::peek_valet(valet) ? figure_text(data::valet_best_level(valet)) : std::u16string();
}

uint32_t buildup_menu_t::data_t::text_colour(bool enabled) const {
    return enabled && data::valet_best_level(valet) < data::max_level() ? 0xffffffffu : 0xff808080u;
}

void buildup_menu_t::data_t::append_lines(parts_t& out, status_viewer_t* viewer) const {
    base_valets_menu_t::data_t::append_lines(out, viewer);
    if (!data::peek_valet(valet))
        return;
    const int32_t level = data::valet_best_level(valet);
    const std::vector<int32_t> next =
        data::cumulative_buildup_costs(level, std::min(level + 1, data::max_level()), false);
    if (next.size() >= 2)
        if (dynamic_money_viewer_t* money = money_viewer(system))
            out.push_back(money->change(-next[1]));
}

int32_t buildup_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                       const inputter::state_t& state, bool) const {
    const menu_node_t::store_t placement = list.cursor_state();
    std::shared_ptr<buildup_menu_t> sub =
        pre_shared::make_pre_shared<buildup_menu_t>(list.system, list.path, *this);
    if (!sub || !sub->adopted || !sub->owner) {
        play_sound(u"se003");
        return -1;
    }
    list.saved_cursor = placement;
    clear_trigger(state);
    item.SetChosenColor();
    const bool ready = camp_globals().buildup_options_ready != 0;
    play_sound(ready ? u"se001" : u"se003");
    if (!ready)
        if (std::shared_ptr<buildup_menu_t> current = camp_globals().current_buildup.lock())
            append_lines(current->preview_lines, system ? system->status_viewer.get() : nullptr);
    return 0;
}

// ---- the options ----

buildup_menu_t::buildup_menu_t(const std::shared_ptr<buildup_menu_t>& self, system_t* system,
                               const path_t& creator_path, const data_t& chosen_row)
    : itemlike_submenu_t(self, system, creator_path, chosen_row) {
    if (system && system->balloon_viewer)
        valet_balloon = status_line_builder(system->status_viewer.get(), chosen().valet, 1);
    child_position(place_x, place_y);
    build();
}

buildup_menu_t::~buildup_menu_t() {
    valet_balloon.reset();
    costs.clear();
    preview_lines.clear();
}

void buildup_menu_t::build() {
    camp_globals().buildup_options_ready = 0;
    camp_globals().current_buildup =
        std::static_pointer_cast<buildup_menu_t>(std::shared_ptr<camp::node_t>(weak_from_this()));
    costs = data::valet_buildup_costs(chosen().valet, true);
    const bool has_options = costs.size() >= 2;
    make_menu_at(
        20, has_options ? place_x : float(unset_value), has_options ? place_y : float(unset_value),
        has_options ? std::min<int32_t>(int32_t(costs.size()), 10) : -1, -1.0f, 0,
        [this, has_options](widget::menu::menu_t& widget, store_t&) { fill_options(widget, has_options); });
}

void buildup_menu_t::fill_options(widget::menu::menu_t& widget, bool has_options) {
    if (!has_options) {
        const bool can_rise = data::valet_buildup_costs(chosen().valet, false).size() >= 2;
        widget.add_line(camp_text(can_rise ? 114 : 166).c_str(), 0xffffffff);
        widget.raw()->decideWithoutPosition = true;
        return;
    }
    const std::u16string format = camp_text(121);
    for (int32_t n = int32_t(costs.size()) - 1; n >= 1; --n)
        widget.add_item(2, INTERNATIONAL::format_local(format, {int64_t(n)}).c_str(), any::CAny::scalar(2, n),
                        0xffffffff, 0);
    widget.add_item(1, camp_text(43).c_str(), any::CAny::scalar(1, true), 0xffffffff, 0);
    widget.pendingRow = int32_t(costs.size()) - 2; // the option of one level
    camp_globals().buildup_options_ready = 1;
}

void buildup_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    dynamic_money_viewer_t* money = money_viewer(system);
    if (value && value->type() == 1) {
        if (money)
            parts.push_back(money->change(0));
        if (value->scalar_value<bool>() && system && system->balloon_viewer)
            parts.push_back(system->balloon_viewer->help_part(43));
        return;
    }
    int32_t n = 0;
    if (!int_of(value, n) || n == 0 || !money || n < 0 || size_t(n) >= costs.size())
        return;
    parts.push_back(money->change(-costs[size_t(n)]));
    if (system && system->balloon_viewer)
        if (std::shared_ptr<void> part =
                buildup_preview_part(system->status_viewer.get(), chosen().valet, n, 1))
            parts.push_back(std::move(part));
}

void buildup_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                               bool) {
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    if (value.type() == 1) {
        if (!value.scalar_value<bool>())
            return;
        play_sound(u"se002");
        clear_trigger(state);
        suicide();
        return;
    }
    int32_t n = 0;
    if (!int_of(&value, n) || n < 1) {
        clear_trigger(state);
        suicide();
        return;
    }
    if (size_t(n) >= costs.size()) {
        play_sound(u"se003");
        return;
    }
    const int32_t valet = chosen().valet;
    const growth_snapshot_t before(valet);
    if (!data::buildup_valet(valet, n)) {
        play_sound(u"se003");
        return;
    }
    if (dynamic_money_viewer_t* money = money_viewer(system))
        money->refresh();
    if (system)
        play_buildup_effect(*system);
    parts_t shown;
    if (system && system->balloon_viewer)
        if (std::shared_ptr<void> part = status_line_builder(system->status_viewer.get(), valet, 1))
            shown.push_back(std::move(part));
    show_growth_report(before, system, shown, nullptr, -0.075);
    clear_trigger(state);
    suicide();
}

} // namespace quillon::camp
