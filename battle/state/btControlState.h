// What the battle keeps for its input controller: the controlled subject, the phase pair of the player's
// turn, the counts and flags that keep the controller waiting, the request queues it serves one action per
// frame, and the units whose presence it looks at again.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CProcess;

namespace quillon::battle {

namespace unit {
class unit_t;
}

// A player request queued by the battle's effects for the controller: a skill row with two parameters, and
// the order key of the unit that handed it over (the request heap serves the smallest key first).
struct player_request_t {
    const uint8_t* skill = nullptr;
    int32_t first = 0;
    int32_t second = -1;
    int64_t key = 0;
    bool first_of_batch = false;
};

struct control_state_t {
    // A unit other than the player that the battle lets the player control.
    std::weak_ptr<unit::unit_t> subject;
    // The phase pair that means the player's turn; the controller compares the battle's current pair with it.
    std::array<uint32_t, 2> player_turn{};
    // Open modal windows of the battle (boxes and menus opened over it).
    int32_t open_windows = 0;
    // While set, the battle waits until `expected_top` is the top process.
    bool wait_for_top = false;
    CProcess* expected_top = nullptr;
    // The arrival lines are still to be spoken when the input phase first opens (once per battle).
    bool arrival_pending = true;
    // The registered non-player units' presence is looked at again in the next frame (hidden units out of
    // contact show at once). The presence at the player's turn has its own flag in the turn values.
    bool presence_refresh = false;
    // Made by the move handler so that the camera follows the player's actor; let go while input is open.
    std::shared_ptr<void> camera_follow;
    // The turn counter last seen by the condition refresh, and the refresh timer.
    uint32_t refresh_turn_seen = 0xFFFFFFFF;
    double refresh_timer = 0.0;
    // Request queues: follow-ups of the player's skills, hand-overs (a heap on the key), deferred requests
    // and requests served when the input phase opens.
    std::deque<player_request_t> step_requests;
    std::vector<std::unique_ptr<player_request_t>> request_heap;
    std::deque<player_request_t> deferred;
    std::deque<player_request_t> input_phase;
    // Events and notices raised during the non-player phase; the notice waits while its guard lives.
    std::vector<int32_t> events;
    std::vector<int32_t> notices;
    std::weak_ptr<void> notice_guard;
    // Non-zero: traps other than kind 3 do not go off.
    int32_t trap_suppression = 0;
    // The cell index of the player's cell whose floor objects were gathered last, and the byte every
    // after-action step sets.
    int32_t last_cell = -1;
    uint8_t step_byte = 0;
    // Set once the first turn has begun.
    bool started = false;
};

} // namespace quillon::battle
