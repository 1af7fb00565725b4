// The script functions that put the player, the enemies, any unit and stops on the battle's floor, and that
// switch the active player.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds _BTL_SetPlayer, _BTL_AddInitialEnemy, _BTL_AddInitialRescueEnemy, _BTL_SetActivePlayer,
// BTL_NextActivePlayer, BTL_PrevActivePlayer, _BTL_AddAnyUnit and BTL_AddInitialStopSp into a state.
void bind_unit_script(lua_State* L);

} // namespace quillon::battle
