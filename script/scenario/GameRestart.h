// The scenario side's whole-game operations: calling a label from native code, restarting from the main
// script, shutting everything down, leaving the scenario screen, and rebuilding a loaded game's screen by
// replaying its script silently from the save point. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scenario {

// Replay state; all zero while no replay runs (recordedChoices and replayChoiceIndex live with the answer
// list, replayTime with the picture commands, pendingMusic with the sound commands).
extern uint8_t replayInterrupted; // the replay ends after its current step (InterruptSkip)
extern int32_t replayTargetPages; // the page count the replay must reach
// Set while the last save point carried no label: a save then resumes from the label that was running and
// replays the pages shown since the save point. True at start and after a shut-down.
extern bool savePointWithoutLabel;

// A replay that neither moves the page count nor the script stack for this many steps in a row, or that runs
// longer than the wall-clock limit, ends with a log line; so does one whose script stops or fails.
constexpr uint32_t kReplayIdleSteps = 100000;
constexpr double kReplaySeconds = 10.0;
// The scene catches up at most this many 0.1-second steps after one replay step.
constexpr int32_t kReplayCatchUpSteps = 100000;

// Pushes a label of a script file (null: the script of the top stack entry); 1 when it was pushed.
int CallLabel(const char16_t* scriptPath, const char* label);
// Shuts down, drops the save images of the game before, and starts the main script at "restart", or at
// "top" when that label does not start; the result of the start.
bool RestartGame();
// Returns the whole scenario side to its start state.
void ShutdownGame();
// Removes what the scenario screen shows; releaseAll also removes the scene objects and the characters.
void LeaveScenarioScreen(bool releaseAll);
// One replay step: the waiting page ends, the top label runs once, the scene catches up with the time
// skipped. The result of the script's run (false: an error or no script).
bool ReplayStep();
// Replays `pageCounter` pages; false without a script core or when the replay had to be cut off (the page
// reached then stays on screen).
bool RestoreByReplay();
// A loaded save's resume state: the page count and the answers given since its save point, then the replay.
bool ResumeFromSave(uint32_t steps, const int32_t* pairs, size_t pairCount);
// The page count a save written now resumes with: 0 after a save point with a label or during a replay.
uint32_t ResumeStepCount();

// Set while the scenario player's update or window procedure runs. A restart or a load asked for then, or
// from inside a call into Lua, waits for the end of the frame: both take down the script state and the
// processes that are running.
extern int32_t scenarioWorkDepth;
struct ScenarioWorkScope {
    ScenarioWorkScope() { ++scenarioWorkDepth; }
    ~ScenarioWorkScope() { --scenarioWorkDepth; }
    ScenarioWorkScope(const ScenarioWorkScope&) = delete;
    ScenarioWorkScope& operator=(const ScenarioWorkScope&) = delete;
};
bool GameSwitchMustWait();

} // namespace scenario
