// The script functions of a battle's set-up: the party's members and the valets it takes along, the MP gauge,
// the end of the set-up, the stops, traps and items a fresh floor starts with, and the dungeon's fresh seed.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds BTL_EnterPlayer, BTL_LeavePlayer, BTL_IsValetActive, BTL_SetValetActive, BTL_OnChangeMP,
// BTL_Initialized, BTL_AddInitialStop, _BTL_AddInitialTrap, BTL_AddInitialItem and BTL_ResetGameData into a
// state.
void bind_setup_script(lua_State* L);

} // namespace quillon::battle
