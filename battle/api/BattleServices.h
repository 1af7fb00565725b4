// The battle's services for the rest of the program: its one script binder (every battle and camp binding
// runs from it), its reset hooks and its text table as the game data's battle-text source.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds every battle script function into a state (the binder the script host calls once per state).
void bind_battle_script(lua_State* L);
// Further bindings that run after the battle's own (the camp's); each is added once.
using script_binder_t = void (*)(lua_State* L);
void add_script_binder(script_binder_t binder);

// Installs the binder, the reset hooks and the text source (program start-up).
void install_battle_services();

} // namespace quillon::battle
