#include "script/scenario/RecordedChoices.h"

namespace scenario {

std::vector<RecordedChoice> recordedChoices;
uint32_t replayChoiceIndex = 0;

bool TakeRecordedChoice(RecordedChoice& answer) {
    const uint32_t index = replayChoiceIndex++;
    if (index >= recordedChoices.size()) return false;
    answer = recordedChoices[index];
    return true;
}

void ResetRecordedChoices() {
    recordedChoices.clear();
    replayChoiceIndex = 0;
}

} // namespace scenario
