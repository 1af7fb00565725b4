// The script API package: every binding of the program's functions for the scripts, opened into each new Lua
// state by the script core.
#pragma once

struct lua_State;

// Registers the generated bindings and the hand-written variadic ones in the state.
void OpenScriptApi(lua_State* L);
// The hand-written bindings of the scenario processes (ApiScenario.cpp).
void RegisterScenarioBindings(lua_State* L);
// The hand-written bindings of voices, music, sounds and backlog recording (ApiVoice.cpp).
void RegisterVoiceBindings(lua_State* L);
// The hand-written bindings of links and the choice menu (ApiChoice.cpp).
void RegisterChoiceBindings(lua_State* L);
// Makes the script core open the package into every new state (called once at start-up).
void InstallScriptApi();
// Adds a package of a module above the script API (the composition root fills the list); each new state opens
// the packages after the script API's own. Adding one twice opens it once.
void AddScriptApiPackage(void (*open)(lua_State* L));
