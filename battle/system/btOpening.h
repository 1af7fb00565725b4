// The battle's creation by the scripts and its opening presentation, with the two hooks through which the
// input controller prepares the floor's start and is made at the opening's hand-over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon::battle {

class system_t;
class controller_link_t;
namespace unit {
class player_unit_t;
}

// What the opening asks of the input controller; an empty hook does nothing (no controller is made).
struct controller_hooks_t {
    std::function<void(system_t&)> prepare_floor_start;
    std::function<std::shared_ptr<controller_link_t>(system_t&, const std::shared_ptr<unit::player_unit_t>&)>
        make_controller;
};
void set_controller_hooks(controller_hooks_t hooks);
// The controller's body of BTL_Initialized, run on the battle before finish_setup answers (none: nothing).
void set_setup_finisher(std::function<void(system_t&)> finisher);

// Drops any battle and makes a new one. With `raise_mp` (a new battle, not a restored one) the player's MP
// rises by one up to game variable 14 (at least 1) and the dungeon record's passive-14 counter starts at 0;
// the battle remembers whether the shown MP rose. True when the battle was made.
bool create_battle(bool first, bool raise_mp);
// The opening (run by _BTL_Run): the floor's short name as the title for 3 s, the alert and anacoustic
// overlays, the radar mode from game variable 5, and once everything is driven the controller's hand-over;
// the battle then asks for a save. Without a player only the controller's preparation runs.
void open_battle(system_t& battle);
// BTL_OnChangeMP: the MP gauge shows the player's MP (at most game variable 14, never below 0).
void show_current_mp();
// The player unit's row id, 0 without a battle or a player.
int32_t player_race();
// BTL_Initialized: whether a battle exists; the controller's hook finishes the battle's set-up.
bool finish_setup();

} // namespace quillon::battle
