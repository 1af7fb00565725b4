// What the battle controller ran through the execution engine, as the run observer sees it: each run's entry,
// unit, direction or context value and flag, and each request's record id and item index. The engine itself
// runs; a trap's skill may answer as told instead.
#pragma once

#include "battle/control/btRuns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

class RecordingEngine {
  public:
    struct call_t {
        std::string entry;
        int32_t unit = 0;
        int32_t direction = -1;
        uint8_t flag = 0;
        bool operator==(const call_t&) const = default;
    };
    // Starts recording (the observer replaces any other); the recording stops when the engine goes.
    RecordingEngine();
    ~RecordingEngine();
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    // Makes every trap's skill answer `answer` with one log order, in place of the engine (none: the engine).
    void AnswerTrapSkills(std::optional<int32_t> answer);

    std::vector<call_t> calls;
    std::vector<std::pair<int32_t, int32_t>> requests; // (record id, item index)
    // The word at byte 8 of each request's deciding record.
    std::vector<int32_t> request_motions;
};

} // namespace battletest
