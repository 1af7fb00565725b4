#include "camp/skill_menus.h"

#include "camp/shortcut_viewer.h"
#include "camp/system_t.h"
#include "camp/target_menus.h"
#include "camp/viewers.h"
#include "data/GameState.h"
#include "data/GameStateViews.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"
#include "script/LuaScript.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillon::camp {

namespace {

constexpr int32_t kMaxRows = 15;

io_t* skill_menus_io_of(system_t* system) {
    return system ? system->io_ptr : nullptr;
}

void add_balloon_skill(system_t* system, parts_t& parts, int32_t skill_id, std::pair<int32_t, int32_t> key,
                       skill_row_t row) {
    if (system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->skill_part(skill_id, key, row));
}

void add_reach(system_t* system, parts_t& parts, skill_row_t row) {
    if (!system || !row)
        return;
    system->add_view_part(parts, screen_views(system->io_ptr).show_action_range(row));
}

// Opens a child list and plays its sound; a list answers 0 either way.
int32_t open_child(itemlike_menu_t& list, std::unique_ptr<itemlike_plugin_t> plugin) {
    const bool opened = make_child_item_list(list, std::move(plugin)) != nullptr;
    play_sound(opened ? u"se001" : u"se003");
    return 0;
}

int32_t take_remembered(int32_t& remembered) {
    const int32_t row = remembered;
    remembered = -1;
    return row;
}

} // namespace

skill_row_t skill_row_of(int32_t id) {
    const std::optional<info::skillinf_t> row = info::skill_row(id);
    return row ? row->data() : nullptr;
}

bool is_normal_attack(skill_row_t row) {
    return row && (info::skillinf_t(row).flag_byte(84) & 0x80) != 0;
}

bool is_repos_skill(skill_row_t row) {
    return row && (info::skillinf_t(row).flag_byte(82) & 0x20) != 0;
}

action_context_t context_of(const inputter::state_t& state) {
    action_context_t context;
    context.input = const_cast<inputter::state_t*>(&state);
    return context;
}

void hold_long_cancel(widget::menu::menu_t& widget) {
    menu2::CMenu2& grid = *widget.raw();
    menu2::CWidget::AcquireLongCancel(grid.longCancel, true);
    if (grid.longCancel) {
        grid.longCancel->state = 1;
        grid.longCancel->deadline = std::numeric_limits<double>::infinity();
    }
}

// ---- skills ----

bool skill_menu_t::skills_free() {
    const int32_t difficulty = Script::GetWord("Difficulty");
    return difficulty != 0 && (info::difficulty_row(difficulty).flags() & 0x02) != 0;
}

skill_menu_t::data_t::data_t(system_t* system, int32_t skill_id)
    : itemlike_data_t(system), skill_id(skill_id), row(skill_row_of(skill_id)), free(skills_free()),
      summon(skill_id == summon_skill_id) {}

void skill_menu_t::data_t::key(std::pair<int32_t, int32_t>& out) const {
    out = {is_normal_attack(row) ? normal_attack_id : skill_id, 0};
}

void skill_menu_t::data_t::label(std::u16string& out) const {
    out = name_of(skill_id);
}

void skill_menu_t::data_t::right_text(std::u16string& out) const {
    if (!row || free) {
        out = u"   0";
        return;
    }
    const int8_t cost = info::skillinf_t(row).cost_byte(0);
    out = cost >= 0 ? INTERNATIONAL::format_local(u"   %d", {int64_t(cost)}) : camp_text(169);
}

bool skill_menu_t::data_t::is_enabled() const {
    io_t* io = skill_menus_io_of(system);
    return summon || (io && io->can_act(row));
}

void skill_menu_t::data_t::on_cursor(parts_t& parts) const {
    std::pair<int32_t, int32_t> k;
    key(k);
    add_balloon_skill(system, parts, skill_id, k, row);
    add_reach(system, parts, row);
}

int32_t skill_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item&,
                                     const inputter::state_t& state, bool) const {
    if (summon)
        return open_child(list, std::make_unique<summon2_menu_t::plugin_t>(
                                    system, row ? info::skillinf_t(row).i32(0) : 0, row));
    if (row && info::skillinf_t(row).i32(0) == sweets_skill_id)
        return open_child(list, std::make_unique<food2sweets_menu_t::plugin_t>(system, sweets_skill_id, row));
    io_t* io = skill_menus_io_of(system);
    return io ? io->normal_attack(row, context_of(state)) : -1;
}

int32_t skill_menu_t::plugin_t::visible_rows() {
    const int32_t n = int32_t(skills_of_player().size()) + (is_battle() ? 0 : 1);
    return std::min(n, kMaxRows);
}

const std::vector<int32_t>& skill_menu_t::plugin_t::skills_of_player() {
    const int32_t unit = current_player_unit();
    auto found = cache.find(unit);
    if (found == cache.end()) {
        io_t* io = skill_menus_io_of(system);
        found = cache.emplace(unit, io ? io->player_skills() : std::vector<int32_t>{}).first;
    }
    return found->second;
}

void skill_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    remembered = -1;
    for (int32_t id : skills_of_player())
        itemlike_menu_t::add_row(widget, std::make_unique<data_t>(system, id));
}

int32_t skill_menu_t::plugin_t::initial_cursor() {
    return take_remembered(remembered);
}

// ---- deviltry ----

devil_menu_t::data_t::data_t(system_t* system, int32_t skill_id, bool usable)
    : itemlike_data_t(system), skill_id(skill_id), row(skill_row_of(skill_id)), usable(usable) {}

void devil_menu_t::data_t::label(std::u16string& out) const {
    out = name_of(skill_id);
}

void devil_menu_t::data_t::right_text(std::u16string& out) const {
    out.clear();
    if (!row)
        return;
    const info::skillinf_t skill(row);
    if (skill.skill_flags() & 0x20) {
        out = camp_text(137);
        return;
    }
    if (const int16_t cost = skill.cost(); cost != 0)
        out = INTERNATIONAL::format_local(u"   %3d%s", {int64_t(cost), std::u16string_view(u"%")});
}

bool devil_menu_t::data_t::is_enabled() const {
    io_t* io = skill_menus_io_of(system);
    return usable && io && io->skill_selectable(row);
}

void devil_menu_t::data_t::on_cursor(parts_t& parts) const {
    add_balloon_skill(system, parts, skill_id, {skill_id, 0}, row);
    add_reach(system, parts, row);
}

int32_t devil_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t& state,
                                     bool) const {
    io_t* io = skill_menus_io_of(system);
    return io ? io->use_skill(row, context_of(state)) : -1;
}

void devil_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    remembered = -1;
    io_t* io = skill_menus_io_of(system);
    if (!io)
        return;
    // The view lists the deviltry the player may use.
    for (int32_t id : io->player_pending())
        itemlike_menu_t::add_row(widget, std::make_unique<data_t>(system, id, true));
}

int32_t devil_menu_t::plugin_t::initial_cursor() {
    return take_remembered(remembered);
}

// ---- repos ----

bool repos_menu_t::valets_active() {
    return !data::sections().avalet.get().empty();
}

repos_menu_t::data_t::data_t(system_t* system, int32_t skill_id)
    : itemlike_data_t(system), skill_id(skill_id), row(skill_row_of(skill_id)) {}

void repos_menu_t::data_t::label(std::u16string& out) const {
    out = name_of(skill_id);
}

bool repos_menu_t::data_t::is_enabled() const {
    io_t* io = skill_menus_io_of(system);
    return valets_active() && io && io->can_act(row);
}

void repos_menu_t::data_t::on_cursor(parts_t& parts) const {
    add_balloon_skill(system, parts, skill_id, {skill_id, 0}, row);
    if (!row || !is_enabled() || !system)
        return;
    // The preview aims the skill's own reach: a kind-55 skill reaches as far as its length, over the area.
    // The copy lives as long as the parts that show it.
    auto copy = std::make_shared<std::array<uint8_t, info::skillinf_t::size>>();
    std::copy_n(row, copy->size(), copy->begin());
    const info::skillinf_t skill(row);
    if (skill.kind() == 55) {
        put_le_i32(copy->data() + 12, skill.parameter(0));
        put_le_i32(copy->data() + 16, int32_t(0x220000F0));
    }
    parts.push_back(copy);
    system->add_view_part(parts, screen_views(system->io_ptr).show_action_range(copy->data()));
}

int32_t repos_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t& state,
                                     bool) const {
    io_t* io = skill_menus_io_of(system);
    return io ? io->normal_attack(row, context_of(state)) : -1;
}

void repos_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    remembered = -1;
    for (const info::skillinf_t& skill : info::skill_table())
        if (is_repos_skill(skill.data()))
            itemlike_menu_t::add_row(widget, std::make_unique<data_t>(system, skill.i32(0)));
}

int32_t repos_menu_t::plugin_t::initial_cursor() {
    return take_remembered(remembered);
}

// ---- summon ----

summon2_menu_t::plugin_t::plugin_t(system_t* system, int32_t id, skill_row_t skill)
    : itemlike_plugin_t(system), skill_id(skill ? id : 0), row(skill) {
    if (io_t* io = skill_menus_io_of(system))
        radar_token = io->squeeze_youkai();
}

summon2_menu_t::plugin_t::~plugin_t() {
    radar_token.reset();
}

void summon2_menu_t::plugin_t::on_setup(itemlike_menu_t&, widget::menu::menu_t& widget,
                                        position_restorer_t::store_t&) {
    hold_long_cancel(widget);
}

void summon2_menu_t::plugin_t::caption(std::u16string& out) {
    out = name_of(skill_id);
}

void summon2_menu_t::plugin_t::add_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    io_t* io = skill_menus_io_of(system);
    const bool battle = io && io->is_battle();
    const std::map<int32_t, data::valet_t>& valets = battle ? data::dvalet_for_change() : data::dvalet();
    const skill_row_t usable = io && io->can_act(row) ? row : nullptr;
    for (const auto& [unit, valet] : valets)
        if (valet.transient == 0)
            itemlike_menu_t::add_row(widget, std::make_unique<data_t>(system, unit, usable));
}

void summon2_menu_t::data_t::key(std::pair<int32_t, int32_t>& out) const {
    out = row ? std::pair<int32_t, int32_t>{info::skillinf_t(row).i32(0), unit}
              : std::pair<int32_t, int32_t>{0, 0};
}

void summon2_menu_t::data_t::label(std::u16string& out) const {
    out = name_of(unit);
}

void summon2_menu_t::data_t::right_text(std::u16string& out) const {
    const std::map<int32_t, data::valet_t>& valets = data::dvalet();
    auto found = valets.find(unit);
    const int32_t level = found == valets.end() ? 1 : found->second.level.level;
    out = INTERNATIONAL::format_local(camp_text(130), {int64_t(level)});
}

bool summon2_menu_t::data_t::is_enabled() const {
    io_t* io = skill_menus_io_of(system);
    return row && io && io->valet_callable(unit);
}

uint32_t summon2_menu_t::data_t::text_colour(bool enabled) const {
    io_t* io = skill_menus_io_of(system);
    if (io && io->watch_reached(unit))
        return 0xffffff00;
    return enabled ? 0xffffffff : 0xff808080;
}

void summon2_menu_t::data_t::on_cursor(parts_t& parts) const {
    if (system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->unit_part(unit));
}

int32_t summon2_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t& state,
                                       bool) const {
    io_t* io = skill_menus_io_of(system);
    const int32_t r = row && io ? io->use_special(row, unit, context_of(state)) : -1;
    play_sound(r != -1 ? u"se001" : u"se003");
    return r;
}

} // namespace quillon::camp
