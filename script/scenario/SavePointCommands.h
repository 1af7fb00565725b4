// Script commands around save points and the replay of a loaded save: the save point itself, the movie
// command (which plays nothing), the two ways a script ends a replay early, labels started from a script and
// the restart from the main script. Window thread only.
#pragma once

#include <cstdint>
#include <string>

namespace scenario {

// The battle's visible flag as the scripts set it; the choice menu sits above a visible battle.
extern bool battleVisible;

// _save (label, title, kind): a save point. Nothing while a replay runs; refused with two warning lines in a
// called label (script stack deeper than one). Otherwise the answers and the page count start again, and
// with "SaveEnable" on the save image is built (kind non-zero: also written into the next automatic slot).
// True when the save point was taken.
bool SavePointCommand(const char* label, const char16_t* title, int32_t kind);
// A save image is built that resumes at the start of the running label (it takes no label of its own, and no
// save point stands at that label's head, as before the game's first save point): the page count and the
// answers then count from that label's start, as after a save point without a label at its head. Nothing
// during a replay or while no label runs.
void ResumeAtRunningLabelStart();
// _playmovie (name): the face and every scene object go; no movie plays. Always false.
bool PlayMovieCommand(const char* name);
// InterruptSkip: the running replay ends after its current step.
void InterruptSkipCommand();
// _abort_save_point: during a replay, the page count jumps to its target (the replay ends after this step).
void AbortSavePointCommand();
// The save title as stored: without a leading "*", at most 63 units, never half of a surrogate pair.
std::u16string SavePointTitle(const char16_t* title);

} // namespace scenario
