// The script functions that record and read the latest battle's result.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds BTL_SetLatestResult, BTL_SetLatestValue, BTL_SetLatestFlags and BTL_GetLatestResult into a state.
void bind_result_script(lua_State* L);

} // namespace quillon::battle
