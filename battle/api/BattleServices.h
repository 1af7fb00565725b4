// The battle's wiring for the rest of the program: its one script binder (every battle and camp binding runs
// from it), and the one install function that sets every hook the battle owns and every hook of the modules
// below that the battle answers.
#pragma once

struct lua_State;

namespace quillon::battle {

// Binds every battle script function into a state (the binder the script host calls once per state).
void bind_battle_script(lua_State* L);
// Further bindings that run after the battle's own (the camp's); each is added once.
using script_binder_t = void (*)(lua_State* L);
void add_script_binder(script_binder_t binder);

// Sets every hook of the battle (its parts' calls up: the opening's controller, the rules' questions to the
// game-state view and the input controller) and the battle's answers to the modules below (the script
// binder, the game data's reset hooks, texts and questions about the running battle). Program start-up
// calls it once; tests call it to run the battle as the game does.
void install();

} // namespace quillon::battle
