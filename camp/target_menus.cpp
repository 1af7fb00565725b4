#include "camp/target_menus.h"

#include "battle/logic/actions/message_action.h"
#include "battle/logic/actions/transfer_log.h"
#include "camp/shortcut_viewer.h"
#include "camp/skill_menus.h"
#include "camp/system_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>

namespace quillon::camp {

namespace {

constexpr int32_t kFoodGroup = 0x21000060;

data::item_list_t& target_menus_belongings() {
    return data::item_section(data::item_list_id_t::items).get();
}

io_t* target_menus_io_of(system_t* system) {
    return system ? system->io_ptr : nullptr;
}

int32_t hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

int32_t result_sound(int32_t r) {
    play_sound(r != -1 ? u"se001" : u"se003");
    return r;
}

} // namespace

std::optional<int32_t> find_source_item(int32_t used_id, int32_t hint, const data::item_t* floor_item) {
    if (floor_item)
        return -1;
    if (used_id == 0)
        return std::nullopt;
    const std::vector<data::item_t>& items = target_menus_belongings().items;
    const int32_t n = int32_t(items.size());
    const int32_t start = std::clamp(hint, 0, n);
    for (int32_t i = start; i < n; ++i)
        if (items[size_t(i)].id == used_id)
            return i;
    for (int32_t i = 0; i < start; ++i)
        if (items[size_t(i)].id == used_id)
            return i;
    return std::nullopt;
}

std::u16string dim_colour_tags(const std::u16string& text) {
    std::u16string out = text;
    size_t at = 0;
    while ((at = out.find(u'[', at)) != std::u16string::npos) {
        size_t end = at + 1;
        while (end < out.size() && hex_value(out[end]) >= 0)
            ++end;
        if (end == at + 1 || end >= out.size() || out[end] != u']') {
            ++at;
            continue;
        }
        for (size_t i = at + 1; i < end; ++i)
            out[i] = u"0123456789ABCDEF"[(hex_value(out[i]) + 1) / 2];
        at = end + 1;
    }
    return out;
}

// ---- the shared plug-in and row ----

item_target_plugin_t::item_target_plugin_t(system_t* system, int32_t used_id, int32_t used_index)
    : belongings_plugin_t(system), used_id(used_id), used_index(used_index) {
    // The bag's identification in a battle; the camp's view does nothing.
    if (io_t* io = target_menus_io_of(system))
        io->refresh_player();
}

item_target_plugin_t::~item_target_plugin_t() {
    floor_item.reset();
}

void item_target_plugin_t::attach_floor_item(const data::item_t& item) {
    floor_item = std::make_shared<data::item_t>(item);
    floor_flag = 1;
}

float item_target_plugin_t::child_x(float x, float width, float gap) {
    return floor_item ? x + width + gap : x + 68.0f;
}

void item_target_plugin_t::on_setup(itemlike_menu_t&, widget::menu::menu_t& widget,
                                    position_restorer_t::store_t&) {
    hold_long_cancel(widget);
}

void item_target_plugin_t::caption(std::u16string& out) {
    out = name_of(floor_item ? floor_item->id : used_id);
}

item_target_data_t::item_target_data_t(system_t* system, const data::item_t& item, int32_t index,
                                       const item_target_plugin_t& plugin)
    : belongings_item_data_t(system, item, index), used_id(plugin.used_id), used_index(plugin.used_index),
      floor_item(plugin.floor_item) {}

bool item_target_data_t::index_inside() const {
    return where.index >= 0 && size_t(where.index) < target_menus_belongings().size();
}

int32_t item_target_data_t::spend(int32_t at, const data::item_t* item_a, const data::item_t* item_b) const {
    io_t* io = target_menus_io_of(system);
    if (!io)
        return -1;
    if (floor_item)
        return io->use_skill_at(*floor_item, 0, item_a, item_b);
    return io->consume_item_at(at, 0, item_a, item_b);
}

// ---- appraise ----

bool appraise_menu_t::data_t::is_enabled() const {
    if (!index_inside())
        return false;
    const data::item_t& entry = target_menus_belongings().items[size_t(where.index)];
    return entry.id == 0 || !entry.is_identified();
}

int32_t appraise_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                                        bool) const {
    const std::optional<int32_t> source = find_source_item(used_id, used_index, floor_item.get());
    io_t* io = target_menus_io_of(system);
    if (!index_inside() || !source || !io)
        return result_sound(-1);
    data::item_t& entry =
        data::item_section(data::item_list_id_t::items).get_for_change().items[size_t(where.index)];
    io->identify_item(entry);
    const data::item_t identified = entry;
    return result_sound(spend(*source, nullptr, &identified));
}

// ---- extra ----

extra_menu_t::data_t::data_t(system_t* system, const data::item_t& item, int32_t index,
                             const item_target_plugin_t& plugin)
    : item_target_data_t(system, item, index, plugin),
      skill(skill_row_of(plugin.floor_item ? plugin.floor_item->id : plugin.used_id)) {}

bool extra_menu_t::data_t::is_enabled() const {
    if (!skill || !index_inside())
        return false;
    const data::item_t& entry = target_menus_belongings().items[size_t(where.index)];
    if (entry.id == 0 || !entry.is_identified())
        return false;
    const info::skillinf_t s(skill);
    const int32_t amount = s.parameter(1);
    if (s.kind() == 14) {
        io_t* io = target_menus_io_of(system);
        return entry.type() == s.parameter(0) && io &&
               io->can_adjust_level(data::item_list_id_t::items, where.index, amount);
    }
    if (s.kind() == 15)
        return entry.type() == 7 && data::preview_append(entry, amount);
    return false;
}

void extra_menu_t::data_t::adjust_mode(int32_t& mode) const {
    if (!skill || info::skillinf_t(skill).kind() != 14 || !index_inside())
        return;
    const data::item_t& entry = target_menus_belongings().items[size_t(where.index)];
    if (!entry.is_identified() || !entry.is_unique())
        return;
    mode = 1;
    if (!is_enabled())
        return;
    const int32_t limit = btConfig::get_int_or(10, 99);
    const int32_t v = entry.level();
    const int32_t raised = std::clamp(v + info::skillinf_t(skill).parameter(1), -limit, limit);
    if (raised - v > 0)
        mode = -(raised - v);
}

int32_t extra_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                                     bool) const {
    const std::optional<int32_t> source = find_source_item(used_id, used_index, floor_item.get());
    io_t* io = target_menus_io_of(system);
    if (!index_inside() || !source || !io || !skill)
        return result_sound(-1);
    const info::skillinf_t s(skill);
    const int32_t amount = s.parameter(1);
    const data::item_t before = target_menus_belongings().items[size_t(where.index)];
    bool changed = false;
    if (s.kind() == 14) {
        changed = io->adjust_level(data::item_list_id_t::items, where.index, amount).code != -1;
    } else if (s.kind() == 15) {
        data::item_t& entry =
            data::item_section(data::item_list_id_t::items).get_for_change().items[size_t(where.index)];
        changed = data::append(entry, amount);
    }
    if (!changed)
        return result_sound(-1);
    data::touch();
    const data::item_t after = target_menus_belongings().items[size_t(where.index)];
    return result_sound(spend(*source, &before, &after));
}

// ---- transfer ----

void transfer_menu_t::data_t::label(std::u16string& out) const {
    item_data_t::label(out);
    if (!is_enabled())
        out = dim_colour_tags(out);
}

bool transfer_menu_t::data_t::is_enabled() const {
    if (enabled_cache != 0)
        return enabled_cache > 0;
    io_t* io = target_menus_io_of(system);
    bool yes = false;
    if (io && io->is_battle() && index_inside()) {
        const data::item_t& entry = target_menus_belongings().items[size_t(where.index)];
        const bool kept_here = entry.info && (info::unitinf_t(entry.info).u8(68) & 0x02) != 0;
        const bool own_last =
            !floor_item && where.index == used_index && (entry.is_unique() || entry.count() < 2);
        if (entry.info && !kept_here && entry.is_identified() && !own_last) {
            const int r = data::item_section(data::item_list_id_t::strage)
                              .get()
                              .can_move(target_menus_belongings(), &entry);
            yes = r == data::item_result::ok || r == data::item_result::no_room;
        }
    }
    enabled_cache = yes ? 1 : -1;
    return yes;
}

int32_t transfer_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                                        bool) const {
    const std::optional<int32_t> source = find_source_item(used_id, used_index, floor_item.get());
    io_t* io = target_menus_io_of(system);
    if (!index_inside() || !source || !io)
        return result_sound(-1);
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).get_for_change();
    data::item_list_t& storage = data::item_section(data::item_list_id_t::strage).get_for_change();
    const int r = storage.can_move(items, &items.items[size_t(where.index)]);
    if (r == data::item_result::no_room) {
        io->notice(176, 0);
        // The notice closes the chain of screens.
        return result_sound(6);
    }
    if (r == data::item_result::locked)
        io->notice(177, 0);
    if (r != data::item_result::ok)
        return result_sound(-1);
    if (io->is_battle()) {
        // The battle log records the move before it runs, with the copy's description.
        const data::item_t copy = items.items[size_t(where.index)];
        const int32_t used = floor_item ? floor_item->id : used_id;
        battle::logic::log_item_transfer(static_cast<Interface::interface_t*>(io->battle_view()),
                                         data::item_description(copy, 0, 5, 10, 3, 8, false, true, false),
                                         used, current_player_unit());
    }
    {
        // A later message about the thing used names the item moved.
        const std::vector<int32_t>& variables = data::ivalues();
        battle::logic::record_pending_item_tag(variables.empty() ? 0 : variables[0],
                                               floor_item ? floor_item->id : used_id,
                                               items.items[size_t(where.index)]);
    }
    const size_t before = items.size();
    const data::item_t moved = items.items[size_t(where.index)];
    storage.move(items, &items.items[size_t(where.index)], false);
    int32_t at = *source;
    if (!floor_item && items.size() < before && at > where.index)
        --at;
    return result_sound(spend(at, nullptr, &moved));
}

// ---- food to sweets ----

bool food2sweets_menu_t::data_t::is_enabled() const {
    if (!item.info)
        return false;
    const info::unitinf_t row(item.info);
    return row.type() >= 6 && row.type() <= 10 && row.i32(8) == kFoodGroup;
}

int32_t food2sweets_menu_t::data_t::decide(itemlike_menu_t&, menu2::CMenu2Item&,
                                           const inputter::state_t& state, bool) const {
    io_t* io = target_menus_io_of(system);
    const bool inside = where.index >= 0 && size_t(where.index) < target_menus_belongings().size();
    const int32_t r = skill && inside && io ? io->use_listed_item(skill, where.index, context_of(state)) : -1;
    return result_sound(r);
}

food2sweets_menu_t::plugin_t::plugin_t(system_t* system, int32_t skill_id, skill_row_t skill)
    : belongings_plugin_t(system), skill_id(skill_id), skill(skill) {
    if (io_t* io = target_menus_io_of(system))
        io->refresh_player();
}

void food2sweets_menu_t::plugin_t::caption(std::u16string& out) {
    out = name_of(skill_id);
}

} // namespace quillon::camp
