// The active player: the party member on the field, switched to a given member or to the next or previous
// one; outside a battle only the record of it (game variable 0) changes.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::battle {

namespace unit {
class player_unit_t;
}

struct switch_options_t {
    int32_t create_mode = 1; // handed to the player's creation
    bool force = false;      // switch even while the player may not act
};

struct switch_result_t {
    bool switched = false;
    std::shared_ptr<unit::player_unit_t> player; // empty outside a battle
    int32_t race = 0;                            // the member switched to (the next/previous forms)
};

// Without a battle: game variable 0 := race. In one (while the player may act, when forced, or while the
// camp exists): the player made again as `race` in the old one's place, then an automatic save is asked
// for; without a player it is set up at (-1, -1).
switch_result_t switch_player(const switch_options_t& options, int32_t race);
// switch_player (mode 1, not forced); the camp hears of the new member. Race 0 switches nothing.
switch_result_t set_active_player(int32_t race);
// To the member after (or before) game variable 0 in the party, wrapping around; a variable that names no
// member starts from the first (or last). Nothing when that is the current member.
switch_result_t step_active_player(bool forward);

} // namespace quillon::battle
