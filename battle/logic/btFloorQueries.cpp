// Questions about the floor and the game's scripts: the floor's exit among its exit traps, the stage rank and
// the opened words the scripts answer, and whether a defeat yields a kotodama, youkon or youriki.
#include "battle/logic/btFloorQueries.h"

#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"
#include "script/LuaScript.h"

#include <algorithm>

#include <lua.hpp>

namespace quillon::battle {

namespace {

constexpr int32_t exit_low = int32_t(0x80000001u);
constexpr int32_t exit_high = int32_t(0x80000002u);

bool final_exit(int32_t code) {
    return code == int32_t(0x80000003u) || code == int32_t(0x80000005u) || code == int32_t(0x80000007u);
}

lua::call_result_t call_script(lua_State* L, const char* name, int32_t argument) {
    if (!L)
        return {};
    lua::call_t call(L, lua_gettop(L));
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    lua_pushinteger(L, argument);
    return call.pcall();
}

// The built-in rates of bosses, in percent.
constexpr float boss_rates[2] = {100.0f, 100.0f};

// A rate in percent as a chance on the dungeon record's 32-bit generator: 100 or more always, 0 or less
// never.
bool rate_passes(float percent) {
    const double r = double(percent) * 0.01;
    if (r >= 1.0)
        return true;
    if (!(r > 0.0))
        return false;
    data::dungeon_t& record = data::dungeon().edit();
    return Xorshift::bernoulli32(record.seed[logic::chance_seed], r);
}

} // namespace

lua::call_result_t get_stage_rank(lua_State* L, int32_t stage) {
    return call_script(L, "BTL_GetStageRank", stage);
}

lua::call_result_t get_opened_kotodama(lua_State* L, int32_t id) {
    return call_script(L, "BTL_GetOpenedKotodama", id);
}

std::optional<int32_t> first_integer(const lua::call_result_t& result) {
    if (!result.L || !result.success || result.count < 1 ||
        lua_type(result.L, result.base + 1) != LUA_TNUMBER)
        return std::nullopt;
    return int32_t(lua_tointeger(result.L, result.base + 1));
}

int32_t stage_rank_of(lua_State* L, int32_t stage) {
    const std::optional<int32_t> rank = first_integer(get_stage_rank(L, stage));
    return rank && *rank >= 1 ? *rank : 1;
}

int32_t kotodama_text_id(int32_t unit, int32_t group) {
    const int32_t base = (unit & 0xFFFFFF) / 10 * 10;
    const int32_t high = (group & 0xF) * 0x100000;
    return base == 0 && high == 0 ? 0 : 0x08000000 + high + base;
}

destination_t system_t::find_exit(const destination_t& start) {
    destination_t result = start;
    result.object.reset();
    for (const auto& [cell, object] : lowers.entries) {
        auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
        if (!trap || !trap->row || info::unitinf_t(trap->row).i32(20) != 2)
            continue;
        const int32_t code = trap->no;
        if (code == exit_low) {
            if (result.code != exit_high)
                result = {object, 4, exit_low, result.value, result.flag};
        } else if (code == exit_high) {
            result = {object, 4, exit_high, result.value, result.flag};
        } else if (final_exit(code)) {
            return {object, 4, code, result.value, result.flag};
        }
    }
    return result;
}

destination_t system_t::find_exit_default() {
    return find_exit(destination_t{});
}

int32_t system_t::kotodama_drop(int32_t unit_id, bool boss) {
    const int32_t base = unit_id / 10 * 10;
    Script* script = Script::Get();
    const std::optional<int32_t> opened =
        first_integer(get_opened_kotodama(script ? script->L : nullptr, base));
    if (!opened || *opened != 0)
        return 0;
    const int32_t text = kotodama_text_id(base, 1);
    if (btText::name(text).empty())
        return 0;
    if (boss)
        return kotodama_boss ? text : 0;
    if (!kotodama_zako)
        return 0;
    data::dungeon_t& record = data::dungeon().edit();
    const Xorshift::xorshift_t<32> kept = record.seed[logic::chance_seed];
    if (!Xorshift::bernoulli32(record.seed[logic::chance_seed], btConfig::get_double_or(43, 0.0)))
        return 0;
    std::optional<info::unitinf_t> row = info::unit_row(base);
    if (!row)
        row = info::unit_row(unit_id);
    if (row && (row->flags74() & 0x40)) {
        record.seed[logic::chance_seed] = kept;
        return 0;
    }
    return text;
}

int32_t system_t::youkon_drop(bool boss, bool alternative) {
    const std::vector<int32_t>& v = data::ivalues();
    const int32_t youkon = v.size() >= 5 ? v[4] : 0;
    const int32_t limit = std::max(btConfig::get_int_or(186, 999), 0);
    if (youkon >= limit || !(boss ? youkon_boss : youkon_zako))
        return 0;
    std::optional<info::floorinf_t> row = reward_floor_entry();
    if (!row)
        return 0;
    const float rate = boss ? boss_rates[alternative ? 1 : 0] : row->f32(alternative ? 80 : 76);
    return rate_passes(rate) ? (boss ? 2 : 1) : 0;
}

int32_t system_t::drop_level(int32_t kind) {
    if (kind == 0)
        return 0;
    std::optional<info::floorinf_t> row = reward_floor_entry();
    if (!row)
        return 1;
    return row->i8(kind == 2 ? 85 : 84);
}

bool system_t::first_family_defeat(std::set<int32_t>& families, const unit::unit_t& defeated) {
    if (!(defeated.type & 0x200))
        return false;
    if (!(defeated.row && (defeated.row[71] & 0x20)))
        return true;
    const int32_t base = defeated.row_id() / 10 * 10;
    if (families.count(base))
        return false;
    for (const auto& [id, u] : units)
        if (u && u.get() != &defeated && (u->type & 0xFF) == 0 && u->row_id() / 10 * 10 == base &&
            u->life() >= 1.0)
            return false;
    families.insert(base);
    return true;
}

int32_t system_t::youriki_drop(int32_t unit_id, const unit::unit_t& defeated, bool alternative) {
    std::optional<info::unitinf_t> row = unit_id ? info::unit_row(unit_id) : std::nullopt;
    if (!row || (row->unit_flags() & 0x04))
        return 0;
    const data::int_map_t& counts = data::sections().vyriki.get();
    const auto it = counts.find(unit_id);
    const int32_t count = it == counts.end() ? 0 : it->second;
    int32_t limit = 0;
    const int32_t entries = btConfig::get_int_or(197, 0);
    for (int32_t k = 0; k < entries; ++k)
        limit = std::max(limit, btConfig::get_int_or(uint32_t(198 + 2 * k), 0));
    if (count >= limit)
        return 0;
    const bool ordinary = !(defeated.type & 0x40C) && !first_family_defeat(lyriki, defeated);
    if (!(ordinary ? youriki_zako : youriki_boss))
        return 0;
    std::optional<info::floorinf_t> floor = trap_floor_row();
    if (!floor)
        return 0;
    const float rate = ordinary ? floor->f32(alternative ? 80 : 76) : boss_rates[alternative ? 1 : 0];
    return rate_passes(rate) ? (ordinary ? 1 : 2) : 0;
}

} // namespace quillon::battle
