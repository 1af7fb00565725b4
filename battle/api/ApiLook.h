// The script functions of the battle's camera looks.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds _BTL_LookPlayer and _BTL_LookBoss into a state.
void bind_look_script(lua_State* L);

} // namespace quillon::battle
