// One motion played for an action on a test stage, with the part timings the act tests and benchmarks share.
#pragma once

#include "battle/act/action_t.h"
#include "battle/act/motion_t.h"
#include "tests/support/battle/ActorStage.h"

#include <string>

namespace battletest {

// Opens a play context, starts the action for its subjects, prepares and runs the motion on both lanes with
// the timings 0.1, 0.3, 0.6, 0.6 and 0.8, and closes the play again; the stage is not stepped.
void PlayMotion(ActorStage& stage, const quillon::battle::act::motion_t& motion,
                quillon::battle::act::action_t& action);

// A "btMotion" document with one motion of 40 parts under `key` for unit type 0: ten groups of four parts
// at ten anchors (steps, damage, sounds, marks, shakes, fades and scalings), then the end marker.
std::string FortyPartMotionJson(const std::string& key);

} // namespace battletest
