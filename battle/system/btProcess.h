// The process "Battle": the one stepping holder of the battle core and the lifecycle operations the scripts
// drive (create, run, switch stepping and drawing, release). Every operation does nothing without a battle.
#pragma once

#include "app/ProcessBody.h"

#include <functional>
#include <memory>

namespace quillon::battle {

class system_t;

using battle_process_t = process::stepping::process_t<system_t>;
using battle_body_t = battle_process_t::body_t;

// The program's one "Battle" holder.
battle_process_t& battle_process();
// The body and its battle core, null while no battle exists.
battle_body_t* battle_body();
system_t* current_battle();

// Runs when _BTL_Run has brought the battle to the top (the opening); the default does nothing.
using battle_opening_t = std::function<void(system_t&)>;
void set_battle_opening(battle_opening_t opening);

// Releases the previous battle and creates a new one (inactive, neither stepped nor drawn); `second` tells
// the new battle that the shown MP rose.
bool initialize_battle(bool first, bool second = false);
// Brings the battle to the top and lets it step (once per activation), then runs the opening.
bool run_battle();
// active: run mode 1, stepping; else keep_running: run mode -1 stepping with the hold flag; else stopped.
void set_battle_active(bool active, bool keep_running);
bool battle_active();
void set_battle_visible(bool visible);
bool battle_visible();
// Drops the battle, resets the guide pages' timing, lets the scripts' resource back-up go and resets the
// battle mode values.
void release_battle();
// The game reset's form: the body goes, nothing else.
void release_battle_process();
// Once a finished battle has stepped aside with nothing between it and the script that runs it, the highest
// "Script" process comes to the top so that the script goes on.
void raise_script_when_left_on_top();

} // namespace quillon::battle
