#include "data/ScriptCallbacks.h"

#include "app/ScriptHost.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/StatusRecords.h"
#include "data/UnitStats.h"
#include "data/Valets.h"
#include "qlib/Random.h"
#include "qlib/btConfig.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include <lua.hpp>

namespace quillon::data {

namespace {

battle_random_query_t battle_random = nullptr;
QUILLON_HOOK("data", "set_battle_random_query", battle_random, battle_random = nullptr);

int32_t to_int(double v) {
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

int32_t level_cap_6() {
    return btConfig::get_int_or(6, 100);
}

// The process-wide generator of the seed words, seeded once from a fresh random identifier.
Xorshift::xorshift_t<128>& seed_words() {
    static Xorshift::xorshift_t<128> words = [] {
        Xorshift::xorshift_t<128> w;
        w.seed_random();
        return w;
    }();
    return words;
}

random64_t& reroll_generator() {
    static random64_t generator = [] {
        random64_t g;
        g.seed_random();
        return g;
    }();
    return generator;
}

item_list_t& list_for_change(item_list_id_t id) {
    return item_section(id).get_for_change();
}

bool unique_equipped_unlocked(const item_t& item) {
    return item.is_unique() && item.owner() != 0 && !(item.flags & item_flag::lock);
}

// Moves units of `entry` (index i of `source`) into `target`: up to count + 1 single moves, checked with
// can_move when `checked`; true when the entry left the source.
bool move_units(item_list_t& target, item_list_t& source, size_t i, bool checked, int* refused) {
    const item_t& entry = source.items[i];
    const int32_t c = entry.is_unique() ? 1 : entry.stack();
    const size_t before = source.size();
    for (int64_t k = 0; k <= int64_t(c) && source.size() == before; ++k) {
        if (checked) {
            int code = target.can_move(source, &source.items[i]);
            if (code != item_result::ok) {
                if (refused)
                    *refused = code;
                return false;
            }
        }
        target.move(source, &source.items[i], false);
    }
    return source.size() < before;
}

struct equip_record_t {
    int32_t id, owner, level, a0, a1;
};

} // namespace

// ---- status ----

bool reset_status(bool to_level_one) {
    int_map_t& bexp = sections().bexp.edit();
    level_t& pc_record = sections().pc.get();
    if (pc_record.experience > 0)
        bexp[0] = std::max(bexp[0], pc_record.experience);
    std::map<int32_t, valet_t>& roster = dvalet_for_change();
    for (auto it = roster.begin(); it != roster.end();) {
        if (it->second.transient) {
            it = roster.erase(it);
            continue;
        }
        const valet_t& v = it->second;
        if (v.unit != 0 && v.level.experience > 0)
            bexp[v.unit] = std::max(bexp[v.unit], v.level.experience);
        ++it;
    }
    install_status(nullptr);
    touch();
    if (to_level_one) {
        level_t& pc_edit = sections().pc.edit();
        pc_edit = level_t(1, std::max(pc_edit.best, 1), 0);
        for (auto& [id, v] : roster)
            v.level = level_t(1, std::max(v.level.best, 1), 0);
    } else {
        restore_pc_best();
        for (auto& [id, v] : roster) {
            if (v.unit == 0)
                continue;
            v.level.set_exp(std::max(v.level.experience, bexp[v.unit]), level_cap_6());
        }
    }
    sections().avalet.set_empty();
    return true;
}

void restore_pc_best() {
    int_map_t& bexp = sections().bexp.edit();
    level_t& record = sections().pc.edit();
    record.set_exp(std::max({record.experience, bexp[0], 0}), level_cap_6());
}

bool reseed_game_data() {
    Xorshift::xorshift_t<128>& words = seed_words();
    for (int32_t k = 8; k <= 11; ++k)
        set_ivalue(k, int32_t(words.next()));
    run_reset_hook(reset_hook_t::clear_field_pair_cache);
    install_dungeon(nullptr);
    install_dung2(nullptr);
    return true;
}

void test_status(const std::array<double, 9>& a) {
    const int32_t level = to_int(a[0]);
    sections().pc.edit().set_level(level, level_cap_6(), 1);
    status_t& record = status().edit();
    if (std::optional<info::unitinf_t> row = info::unit_row(10))
        record.hp = std::max(stats_at_level(level, false, false, false, *row)[0] * a[1], 1.0);
    record.mp = to_int(a[2]);
    record.tp = to_int(a[6]);
    record.carried = float(a[3]);
    for (auto& [id, v] : dvalet_for_change()) {
        if (id == 0)
            continue;
        v.level.set_level(to_int(a[7]), max_level(), 1);
        valet_state_t& state = record.valet_state(id);
        if (a[8] >= 1.0) {
            state.edit().hp = DBL_MAX;
        } else {
            std::optional<info::unitinf_t> row = info::unit_row(id);
            double full = row ? max_hp_at_level(*row, v.level.level) : 1.0;
            state.edit().hp = std::max(valet_max_hp_with_passives(id, full) * a[8], 1.0);
        }
    }
}

bool player_exists(int32_t id) {
    return exist().count(id) != 0;
}

std::pair<int32_t, bool> script_add_valet(int32_t id) {
    if (id == 0)
        return {0, false};
    if (valet_exists(id))
        return {id, false};
    valet_lookup_t made = find_or_create_valet(id, 2147483647);
    return made.record ? std::pair<int32_t, bool>{id, true} : std::pair<int32_t, bool>{0, false};
}

void clear_active_valets() {
    sections().avalet.set_empty();
}

// ---- row queries ----

uint32_t static_item_flags(const uint8_t* row) {
    if (!row)
        return 0;
    info::unitinf_t view(row);
    uint32_t out = 0;
    const int32_t type = view.type();
    if (type == 7 || type == 8 || type == 9)
        out |= 1u;
    if (view.identified_by_default())
        out |= 1u << 4;
    if (view.cursed())
        out |= 1u << 5;
    if (type == 7 || type == 8) {
        item_t fresh;
        fresh.id = view.id();
        fresh.info = row;
        fresh.flags = item_flag::unique;
        passive_map_t map;
        collect_own_passives(fresh, map, 0, true);
        if (contains(map, 21))
            out |= 1u << 8;
        if (is_valued_kind(2)) {
            constexpr int32_t values[] = {0x24000014, 0x24000001, 0x24000002, 0x24000003,
                                          0x24000004, 0x24000006, 0x24000005, 0x24000008};
            for (int k = 0; k < 8; ++k)
                if (contains_value(map, 2, values[k]))
                    out |= 1u << (9 + k);
        }
    }
    return out;
}

int32_t initial_stack_of(const uint8_t* row) {
    return row && info::unitinf_t(row).is_stackable() ? info::unitinf_t(row).initial_count() : 1;
}

int32_t stack_limit_of(const uint8_t* row) {
    return row && info::unitinf_t(row).is_stackable() ? info::unitinf_t(row).stack_limit() : 1;
}

// ---- the selected item ----

bool set_selected_item_flags(uint32_t flags) {
    item_t* item = selected_item();
    if (!item)
        return false;
    if (item_selection().list)
        list_for_change(*item_selection().list);
    if (!item->is_unique()) {
        flags &= ~item_flag::lock;
    } else {
        item->append(0) = 0;
        item->append(1) = 0;
        constexpr std::pair<int, int32_t> rolls[] = {{8, 1},  {10, 3}, {11, 4}, {12, 5},
                                                     {13, 6}, {14, 7}, {15, 8}, {16, 9}};
        for (const auto& [bit, kind] : rolls)
            if (flags & (1u << bit))
                append(*item, kind);
    }
    constexpr uint32_t own = 0x1fd5f;
    item->flags = (item->flags & own) | (flags & ~own);
    if ((item->flags & item_flag::unique) && item_selection().group() == 1)
        touch();
    return true;
}

void set_battle_random_query(battle_random_query_t query) {
    battle_random = query;
}

bool reroll_selected_equipment(int32_t floor_id) {
    item_t* item = selected_item();
    if (!item || !item->info)
        return false;
    const int32_t type = item->type();
    if (type != 7 && type != 8)
        return false;
    std::optional<info::floorinf_t> floor = info::floor_row(floor_id);
    if (!floor)
        return false;
    if (item_selection().list)
        list_for_change(*item_selection().list);
    item->flags &= ~item_flag::extra_append;
    item->append(0) = 0;
    item->append(1) = 0;
    item->level() = 0;
    random64_t* running = battle_random ? battle_random() : nullptr;
    roll_properties(*item, *floor, running ? *running : reroll_generator(), script_difficulty(), 0, 0);
    return true;
}

bool select_item_at(item_list_id_t list, int32_t position) {
    if (position >= 1)
        select_item(list, position - 1);
    else if (position < 0)
        select_item(
            list, int32_t(std::min<int64_t>(int64_t(item_section(list).get().size()) - position, INT32_MAX)));
    else
        item_selection().clear();
    return selected_item() != nullptr;
}

bool find_selected_item(item_list_id_t list) {
    item_t* item = selected_item();
    if (!item) {
        item_selection().clear();
        return false;
    }
    const item_t wanted = *item;
    const item_list_t& entries = item_section(list).get();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries.items[i].stackable_with(wanted)) {
            select_item(list, int32_t(i));
            return true;
        }
    item_selection().clear();
    return false;
}

int can_add_selected(item_list_id_t destination) {
    item_selection_t& selection = item_selection();
    item_t* item = selection.selected();
    if (!item)
        return item_result::done;
    if (selection.copy) {
        if (item->is_unique() && item->owner() != 0)
            return item_result::invalid;
        return item_section(destination).get().can_add(*item);
    }
    return item_section(destination).get().can_move(item_section(*selection.list).get(), item);
}

bool add_selected(item_list_id_t destination) {
    item_selection_t& selection = item_selection();
    item_t* item = selection.selected();
    if (!item) {
        selection.clear();
        return false;
    }
    item_list_t& target = list_for_change(destination);
    if (selection.copy) {
        size_t position = target.add(*selection.copy);
        select_item(destination, int32_t(position));
        return true;
    }
    item_list_t& source = list_for_change(*selection.list);
    item = selection.selected();
    item_list_t::move_result_t moved = target.move(source, item, false);
    select_item(destination, int32_t(moved.position));
    return true;
}

bool remove_items_by_id(int32_t id, int32_t n) {
    if (id == 0 || n < 1)
        return false;
    std::vector<item_t>& items = list_for_change(item_list_id_t::items).items;
    bool erased = false;
    auto erase_at = [&](size_t i) {
        if (items[i].count() >= 1)
            --n;
        items.erase(items.begin() + ptrdiff_t(i));
        erased = true;
    };
    auto last_of = [&](bool equipped_too) -> std::optional<size_t> {
        for (size_t i = items.size(); i-- > 0;)
            if (items[i].id == id && (equipped_too || !items[i].is_unique() || items[i].owner() == 0))
                return i;
        return std::nullopt;
    };
    // Units come off a stack one by one; an entry down to one unit, and a unique entry, goes.
    auto take = [&](size_t i) {
        item_t& entry = items[i];
        if (!entry.is_unique()) {
            while (entry.stack() > 1 && n > 0) {
                --entry.stack();
                --n;
            }
            if (n == 0)
                return;
        } else if (entry.owner() != 0) {
            if (!(entry.flags & item_flag::lock))
                entry.owner() = 0;
            touch();
        }
        erase_at(i);
    };
    for (bool equipped_too : {false, true})
        while (n > 0) {
            std::optional<size_t> at = last_of(equipped_too);
            if (!at)
                break;
            take(*at);
        }
    item_selection().clear();
    return erased;
}

int can_store_all(int32_t mode) {
    const item_list_t& real_items = item_section(item_list_id_t::items).get();
    if (mode == 0 || real_items.size() == 0)
        return 0;
    item_list_t items = real_items;
    item_list_t storage = item_section(item_list_id_t::strage).get();
    item_list_t scratch;
    for (size_t i = items.size(); i-- > 0;) {
        if (i >= items.size())
            continue;
        const item_t& entry = items.items[i];
        item_list_t* target = &storage;
        if (mode == 1 && !(entry.info && info::unitinf_t(entry.info).storable()))
            target = &scratch;
        else if (mode == 2 && unique_equipped_unlocked(entry))
            target = &scratch;
        if (!entry.is_unique() && entry.stack() < 0)
            break;
        int refused = item_result::ok;
        if (!move_units(*target, items, i, true, &refused)) {
            if (refused != item_result::ok)
                return refused;
            break;
        }
    }
    return items.size() != 0 ? -1 : 0;
}

void put_back_items(item_list_t& scratch) {
    for (item_list_id_t id : {item_list_id_t::items, item_list_id_t::strage, item_list_id_t::delivery}) {
        if (scratch.size() == 0)
            return;
        item_list_t& target = list_for_change(id);
        for (size_t i = scratch.size(); i-- > 0;) {
            if (i >= scratch.size())
                continue;
            for (;;) {
                const size_t before = scratch.size();
                const int32_t count = scratch.items[i].count();
                if (target.can_move(scratch, &scratch.items[i]) != item_result::ok)
                    break;
                target.move(scratch, &scratch.items[i], false);
                if (scratch.size() < before || scratch.items[i].count() >= count)
                    break;
            }
        }
    }
}

bool store_all(int32_t mode) {
    if (mode == 0)
        return true;
    if (item_section(item_list_id_t::items).get().size() == 0) {
        item_selection().clear();
        return true;
    }
    item_list_t& items = list_for_change(item_list_id_t::items);
    item_list_t& storage = list_for_change(item_list_id_t::strage);
    item_list_t scratch;
    std::vector<equip_record_t> records;
    for (size_t i = items.size(); i-- > 0;) {
        if (i >= items.size())
            continue;
        const item_t& entry = items.items[i];
        item_list_t* target = &storage;
        const bool record = unique_equipped_unlocked(entry);
        if (mode == 1) {
            if (!(entry.info && info::unitinf_t(entry.info).storable()))
                target = &scratch;
        } else if (mode == 2 && record) {
            target = &scratch;
        }
        if (record && target == &scratch)
            records.push_back({entry.id, entry.owner(), entry.level(), entry.append(0), entry.append(1)});
        if (!entry.is_unique() && entry.stack() < 0)
            break;
        if (!move_units(*target, items, i, false, nullptr))
            break;
    }
    const bool emptied = items.size() == 0;
    put_back_items(scratch);
    // Re-equip the recorded items, matching ever fewer properties pass by pass.
    const auto same_appends = [](const item_t& e, const equip_record_t& r) {
        return e.append(0) == r.a0 && e.append(1) == r.a1;
    };
    for (int pass = 1; pass <= 4 && !records.empty(); ++pass) {
        for (auto it = records.begin(); it != records.end();) {
            item_t* found = nullptr;
            for (item_t& e : items.items) {
                if (e.id != it->id || !e.is_unique() || e.owner() != 0)
                    continue;
                bool match = pass == 1   ? e.level() == it->level && same_appends(e, *it)
                             : pass == 3 ? e.level() == it->level
                                         : same_appends(e, *it);
                if (match) {
                    found = &e;
                    break;
                }
            }
            if (found) {
                items.equip(found, it->owner, false, {});
                it = records.erase(it);
            } else {
                ++it;
            }
        }
    }
    item_selection().clear();
    return emptied;
}

// ---- scripts ----

int script_noop(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

storage_settings_fetch_t call_storage_settings_script(lua_State* L) {
    storage_settings_fetch_t out;
    if (!L)
        return out;
    out.script_exists = true;
    const int top = lua_gettop(L);
    try {
        lua_getglobal(L, "DAT_GetStorageSettings");
        if (lua_pcall(L, 0, 3, 0) == 0 && lua_isnumber(L, -3) && lua_isnumber(L, -2) && lua_isnumber(L, -1))
            out.result = std::array<int32_t, 3>{to_int(lua_tonumber(L, -3)), to_int(lua_tonumber(L, -2)),
                                                to_int(lua_tonumber(L, -1))};
    } catch (...) {
        out.result.reset();
    }
    lua_settop(L, top);
    return out;
}

storage_settings_fetch_t fetch_storage_settings_from_scripts() {
    return call_storage_settings_script(ScriptHost().LuaState());
}

} // namespace quillon::data
