// The script functions of a battle's set-up: the party's members and the valets it takes along, the MP gauge,
// the end of the set-up and the stops, traps and items a fresh floor starts with.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds BTL_EnterPlayer, BTL_LeavePlayer, BTL_IsValetActive, BTL_SetValetActive, BTL_OnChangeMP,
// BTL_Initialized, BTL_AddInitialStop, _BTL_AddInitialTrap and BTL_AddInitialItem into a state.
void bind_setup_script(lua_State* L);

} // namespace quillon::battle
