// Questions about the floor and the game's scripts: the floor's exit among its exit traps, the stage rank and
// the opened words the scripts answer.
#include "battle/logic/btFloorQueries.h"

#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "data/MasterRows.h"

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

namespace logic {

destination_t find_exit(const battle_state_t& state, const destination_t& start) {
    destination_t result = start;
    result.object.reset();
    for (const auto& [cell, object] : state.lowers.entries) {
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

destination_t find_exit_default(const battle_state_t& state) {
    return find_exit(state, destination_t{});
}

} // namespace logic

} // namespace quillon::battle
