// The script function that records the latest battle's result.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds BTL_SetLatestResult into a state.
void bind_result_script(lua_State* L);

} // namespace quillon::battle
