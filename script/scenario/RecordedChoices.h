// The player's answers since the last save point. Every choice and link selection appends the pair it
// produced; a loaded save is replayed from its save point and the same commands then take their answers
// from this list, in order, instead of asking. The list travels with the save.
#pragma once

#include <cstdint>
#include <vector>

namespace scenario {

// One answer: for a choice the "Result" and "Code" values; for a link selection a first value whose
// sign matters to cancelable links, and the "Code" value.
struct RecordedChoice {
    int32_t first = 0;
    int32_t second = 0;
};

extern std::vector<RecordedChoice> recordedChoices;
// The next answer to take while a save is replayed.
extern uint32_t replayChoiceIndex;

// The next recorded answer during a replay; false when the list is used up. The index moves on either way.
bool TakeRecordedChoice(RecordedChoice& answer);
// Empties the list and puts the replay index back to its start (save points, loading, shut-down).
void ResetRecordedChoices();

} // namespace scenario
