// The script event hooks: youkon, kotodama and captures gained on the floor, handed to the scenario scripts
// between turns as "youkon", "kotodama" and "capture" requests, one per distinct event, run one after the
// other; the controller stays busy until the last request of a batch has been carried out.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>

namespace quillon::battle {

class system_t;

// Each empties its list and answers whether it queued requests (false: the list was empty).
bool request_capture_events(system_t& battle);
bool request_youkon_events(system_t& battle);
bool request_kotodama_events(system_t& battle);

// What a request shows when the scripts take it: the log line after a quarter second and the pop-up at once
// (none for a capture), and the script words "BtlArg0"/"BtlArg1".
void show_youkon_event(system_t& battle, int32_t cell, uint32_t count);
void show_kotodama_event(system_t& battle, int32_t id, int32_t cell);
void show_capture_event(system_t& battle, int32_t id, int32_t cell);

// A cell index of the floor as a point; an index outside the floor gives the unset point.
stratum::grid_point event_cell(int32_t index);

} // namespace quillon::battle
