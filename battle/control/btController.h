// The input controller's place in a battle: made at the opening's hand-over, and the body of
// BTL_Initialized that finishes the battle's set-up.
#pragma once

#include <memory>

namespace quillon::battle {

class system_t;
class main_t;

// The controller of a battle, its player phase the battle's current one; it lives in the battle's owner
// list.
std::shared_ptr<main_t> make_controller(system_t& battle);
// BTL_Initialized: the save check while the battle's save switch allows saving, the pending save cleared,
// the scripts' resource back-up let go and the first turn begun.
void finish_battle_setup(system_t& battle);
// Installs both into the battle's opening hooks.
void install_controller_hooks();

} // namespace quillon::battle
