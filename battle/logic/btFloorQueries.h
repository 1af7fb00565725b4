// What the battle asks of the game's scripts (the stage rank, the opened words), and the floor's exit among
// its exit traps.
#pragma once

#include "script/LuaCall.h"

#include <cstdint>
#include <memory>
#include <optional>

struct lua_State;

namespace quillon::battle {

class battle_state_t;
namespace unit {
class object_t;
}

// Where a search leads: the object found (none), its kind, code, value and switch.
struct destination_t {
    std::shared_ptr<unit::object_t> object;
    int32_t kind = -1;
    int32_t code = 0;
    int32_t value = 0;
    uint8_t flag = 0;
};

// The scripts' "BTL_GetStageRank" and "BTL_GetOpenedKotodama" with one integer, called in protected mode;
// an empty record without a state. The record sets the stack back when it goes.
lua::call_result_t get_stage_rank(lua_State* L, int32_t stage);
lua::call_result_t get_opened_kotodama(lua_State* L, int32_t id);
// The first result as an integer when the call succeeded with a number first.
std::optional<int32_t> first_integer(const lua::call_result_t& result);
// The stage rank the scripts give (1 without a state, on an error, for a non-number or below 1).
int32_t stage_rank_of(lua_State* L, int32_t stage);
// The kotodama text id of a unit's family in a group (0 when both parts are 0).
int32_t kotodama_text_id(int32_t unit, int32_t group);

namespace logic {

// The floor's exit: the first exit trap with a final code, else the last with 0x80000002, else the last
// with 0x80000001 (not over 0x80000002), else the start unchanged.
destination_t find_exit(const battle_state_t& state, const destination_t& start);
destination_t find_exit_default(const battle_state_t& state);

} // namespace logic

} // namespace quillon::battle
