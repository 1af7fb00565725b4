#include "data/GameStateInterface.h"

#include "qlib/btConfig.h"

#include <algorithm>

namespace quillon::camp {

io_t::~io_t() = default;

item_t* io_t::entry_at(item_list_id_t section, int32_t index) {
    data::item_list_t& list = data::item_section(section).get();
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    return &list.items[size_t(index)];
}

level_info_t io_t::level_info_of_player() {
    level_info_t info;
    const data::level_t& record = data::pc();
    info.unit = data::player_unit_or_zero();
    info.level = record.level;
    info.best = record.best;
    if (record.level < btConfig::get_int_or(6, 1)) {
        info.experience = record.experience;
        int64_t needed = int64_t(info::exp_for_level(record.level + 1)) - record.experience;
        info.needed = int32_t(std::clamp<int64_t>(needed, 1, INT32_MAX));
    }
    return info;
}

bool io_t::can_add_item(const item_t& item) {
    if (item.is_unique() && item.owner() != 0)
        return false;
    return items().can_add(item) == data::item_result::ok;
}

int32_t io_t::add_item(const item_t& item) {
    items().add(item);
    return done;
}

bool io_t::is_item_free(item_list_id_t section, int32_t index) {
    const item_t* entry = entry_at(section, index);
    return entry && !entry->is_locked();
}

item_code_t io_t::take_items(item_list_id_t section, int32_t index, uint32_t count) {
    item_t* entry = entry_at(section, index);
    if (!entry)
        return {not_in_list, 0};
    if (count == 0)
        return {done, 0};
    data::item_list_t& list = data::item_section(section).get();
    int32_t taken = 0;
    while (uint32_t(taken) < count) {
        ++taken;
        if (!list.erase(entry, false))
            break;
    }
    return {done, taken};
}

bool io_t::can_adjust_level(item_list_id_t section, int32_t index, int32_t delta) {
    const item_t* entry = entry_at(section, index);
    if (!entry || !entry->info)
        return false;
    int32_t type = entry->type();
    if (type < 7 || type > 9)
        return false;
    const int64_t limit = btConfig::get_int_or(10, 99);
    const int64_t v = entry->is_unique() ? entry->level() : 0;
    return delta < 0 ? v > -limit : v < limit;
}

item_code_t io_t::adjust_level(item_list_id_t section, int32_t index, int32_t delta) {
    if (delta == 0)
        return {not_started, 0};
    item_t* entry = entry_at(section, index);
    if (!entry || !entry->is_unique())
        return {done, 0};
    const int64_t limit = btConfig::get_int_or(10, 99);
    const int64_t v = entry->level();
    if (delta > 0 && v < limit) {
        int64_t next = std::min(v + delta, limit);
        data::item_section(section).edit();
        entry->level() = int32_t(next);
        return {done, int32_t(next - v)};
    }
    // A negative delta leaves the level as it is (the level never falls here).
    return {done, 0};
}

bool io_t::can_move_item(item_list_id_t destination, item_list_id_t source, int32_t index) {
    const item_t* entry = entry_at(source, index);
    if (!entry)
        return false;
    return data::item_section(destination).get().can_move(data::item_section(source).get(), entry) ==
           data::item_result::ok;
}

int32_t io_t::move_items(item_list_id_t destination, item_list_id_t source, int32_t index, bool all) {
    item_t* entry = entry_at(source, index);
    if (!entry)
        return not_in_list;
    data::item_list_t& to = data::item_section(destination).edit();
    data::item_list_t& from = data::item_section(source).edit();
    to.move(from, entry, all);
    return 1;
}

bool io_t::can_equip_default(int32_t index, bool allow_locked) {
    return can_equip(index, allow_locked);
}

bool io_t::can_equip(const int32_t& index, bool allow_locked) {
    const item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry)
        return false;
    int code = items().can_equip(entry, entry, player_owner);
    return code == data::item_result::ok || (code == data::item_result::locked && allow_locked);
}

bool io_t::can_unequip(const int32_t& index, bool allow_locked) {
    const item_t* entry = entry_at(item_list_id_t::items, index);
    if (!entry)
        return false;
    int code = items().can_unequip(entry);
    return code == data::item_result::ok || (code == data::item_result::locked && allow_locked);
}

} // namespace quillon::camp
