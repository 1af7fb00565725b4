#include "camp/record_menu.h"

#include "camp/system_t.h"
#include "camp/valet_menus.h"
#include "camp/viewers.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/btConfig.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <set>

namespace quillon::camp {

namespace {

constexpr uint32_t kRecordMenuWhite = 0xffffffff, kRecordMenuGrey = 0xff808080,
                   kRecordMenuYellow = 0xffffff00, kRecordMenuCyan = 0xff00ffff;
constexpr uint32_t kRaceTag = info::racenoinf_t::race_kind;

// Right-aligned in `width` (the "%*d" and "%*s" of the columns).
std::u16string padded(const std::u16string& text, int32_t width) {
    const int32_t pad = std::max<int32_t>(0, width - int32_t(text.size()));
    return std::u16string(size_t(pad), u' ') + text;
}

std::u16string spaces(int32_t n) {
    return std::u16string(size_t(std::max(0, n)), u' ');
}

std::u16string sort_key(int32_t group, int32_t id) {
    return data::battle_texts().text_at(group, id, 2).value_or(std::u16string());
}

} // namespace

// ---- rows ----

record_menu_t::data_t::data_t(system_t* system, int32_t id, int32_t kind)
    : itemlike_data_t(system), id(id), kind(kind) {}

uint32_t record_menu_t::data_t::text_colour(bool) const {
    return kind == 2 ? kRecordMenuYellow : kind == 1 ? kRecordMenuWhite : kRecordMenuGrey;
}

void record_menu_t::data_t::make_right_text() {
    if (kind != 0) {
        const std::array<int32_t, 3> v = values();
        right = padded(figure_text(v[0]), 8) + padded(figure_text(v[1]), 8) + padded(figure_text(v[2]), 8);
        return;
    }
    const std::u16string mark = camp_text(192);
    const int32_t length = int32_t(mark.size());
    const int32_t left = std::max(0, (24 - length) / 2 + 3);
    const int32_t right_margin = std::max(0, 24 - length - left);
    right = spaces(left) + mark + spaces(right_margin);
}

void record_menu_t::data_t::describe(parts_t& parts, int32_t) const {
    if (!system || !system->balloon_viewer)
        return;
    if (kind != 0) {
        describe_known(parts);
        return;
    }
    std::u16string text;
    label(text);
    parts.push_back(system->balloon_viewer->text_part(text, 0));
}

int32_t record_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                                      bool) const {
    play_sound(u"se001");
    return 2;
}

record_menu_t::active_data_t::active_data_t(system_t* system, int32_t unit, int32_t kind)
    : data_t(system, unit, kind) {
    make_right_text();
}

void record_menu_t::active_data_t::label(std::u16string& out) const {
    out = valet_name(id);
}

std::array<int32_t, 3> record_menu_t::active_data_t::values() const {
    const int32_t level = data::valet_best_level(id);
    return {level, data::valet_youriki(id), data::valet_youkon_points(id, 4)};
}

void record_menu_t::active_data_t::describe_known(parts_t& parts) const {
    if (std::shared_ptr<void> part = status_lines_plain(system ? system->status_viewer.get() : nullptr, id))
        parts.push_back(std::move(part));
}

std::unique_ptr<itemlike_data_t> record_menu_t::active_data_t::clone() const {
    auto copy = std::make_unique<active_data_t>(*this);
    copy->make_right_text();
    return copy;
}

record_menu_t::inactive_data_t::inactive_data_t(system_t* system, int32_t race, int32_t kind,
                                                const data::valet_build_t* stored)
    : data_t(system, race, kind), has_record(stored != nullptr) {
    if (stored)
        build = *stored;
    make_right_text();
}

void record_menu_t::inactive_data_t::label(std::u16string& out) const {
    out = data::battle_texts().text(9, id).value_or(std::u16string());
}

std::array<int32_t, 3> record_menu_t::inactive_data_t::values() const {
    if (!has_record)
        return {1, 0, 0};
    data::level_t level(1, 1, 0);
    level.set_exp(build.best_exp, btConfig::get_int_or(6, 100));
    return {level.level, build.youriki, build.youkon[0] + build.youkon[1] + build.youkon[2]};
}

void record_menu_t::inactive_data_t::describe_known(parts_t& parts) const {
    std::u16string text;
    label(text);
    if (system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->text_part(text, 0));
}

std::unique_ptr<itemlike_data_t> record_menu_t::inactive_data_t::clone() const {
    auto copy = std::make_unique<inactive_data_t>(*this);
    copy->make_right_text();
    return copy;
}

// ---- the lists ----

record_menu_t::plugin_t::plugin_t(system_t* system, bool by_name)
    : itemlike_plugin_t(system), by_name(by_name) {
    const std::u16string level = data::battle_texts().text_at(0, 202, 3).value_or(std::u16string());
    headers = padded(level, 8) + padded(camp_text(163), 8) + padded(camp_text(149), 8);

    auto& catalogue = info::raceno_table();
    if (!by_name) {
        for (const info::racenoinf_t& row : catalogue)
            if (row.kind_word() == kRaceTag) {
                const int32_t unit = int32_t(row.unit_id());
                rows.push_back(
                    std::make_unique<active_data_t>(system, unit, data::valet_exists(unit) ? 1 : 0));
            }
        return;
    }
    struct keyed_t {
        std::u16string key;
        std::unique_ptr<data_t> row;
    };
    std::vector<keyed_t> made;
    std::set<int32_t> listed;
    for (const auto& [unit, record] : data::dvalet()) {
        const int32_t race = info::raceno_lookup(uint32_t(unit));
        if (race == 0 || listed.insert(race).second)
            made.push_back({sort_key(1, unit), std::make_unique<active_data_t>(system, unit, 2)});
    }
    for (const auto& [race, stored] : data::build())
        if (race != 0 && listed.insert(race).second)
            made.push_back({sort_key(9, race), std::make_unique<inactive_data_t>(system, race, 1, &stored)});
    for (const info::racenoinf_t& row : catalogue) {
        const int32_t race = row.value();
        if ((row.kind_word() & 0x3B) && race != 0 && listed.insert(race).second)
            made.push_back({sort_key(9, race), std::make_unique<inactive_data_t>(system, race, 0, nullptr)});
    }
    std::stable_sort(made.begin(), made.end(),
                     [](const keyed_t& a, const keyed_t& b) { return a.key < b.key; });
    for (keyed_t& entry : made)
        rows.push_back(std::move(entry.row));
}

void record_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    for (const std::unique_ptr<data_t>& row : rows)
        itemlike_menu_t::add_row(widget, row->clone());
}

// ---- the menu of the two lists ----

record_menu_t::record_menu_t(const std::shared_ptr<record_menu_t>& self, system_t* system,
                             const path_t& creator_path)
    : menu_node_t(self, system, creator_path) {
    if (system && system->balloon_viewer)
        balloon_token = system->balloon_viewer->show();
    child_position(place_x, place_y);
    build();
}

record_menu_t::~record_menu_t() {
    balloon_token.reset();
}

void record_menu_t::build() {
    make_menu_at(20, place_x, place_y, -1, -1.0f, 0, [](widget::menu::menu_t& widget, store_t&) {
        widget.set_icon_image(u"battle\\bt_icons16");
        widget.set_title(camp_text(75).c_str(), kRecordMenuCyan);
        for (int32_t id : {76, 77, 43})
            widget.add_item(2, camp_text(id).c_str(), any::CAny::scalar(2, id), kRecordMenuWhite, 0);
    });
}

void record_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t id = 0;
    if (int_of(value, id) && system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->help_part(id));
}

void record_menu_t::on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                              bool) {
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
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
        return;
    case 76:
    case 77:
        if (item)
            item->SetChosenColor();
        open_item_list(std::make_unique<plugin_t>(system, id == 77), state);
        return;
    default:
        play_sound(u"se003");
        return;
    }
}

} // namespace quillon::camp
