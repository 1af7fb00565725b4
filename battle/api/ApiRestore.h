// The script functions of a saved battle and of a floor's start: whether a saved battle waits, its rebuild,
// the floor-start work once the floor is laid out, and the news of newly available summons.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds BTL_HasRestore, BTL_RestoreData, BTL_OnInitializedFloor and BTL_AddedSummons into a state.
void bind_restore_script(lua_State* L);

} // namespace quillon::battle
