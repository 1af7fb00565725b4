// The script functions that put the player and the enemies on the battle's floor.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds _BTL_SetPlayer, _BTL_AddInitialEnemy and _BTL_AddInitialRescueEnemy into a state.
void bind_unit_script(lua_State* L);

} // namespace quillon::battle
