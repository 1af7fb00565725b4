// The queue of pending label calls of a scene core, and the scenario script behind a test battle.
#pragma once

#include "app/ScriptHost.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

struct QueuedCall {
    std::optional<std::u16string> script; // none: the queue's default script
    std::optional<std::string> label;
    std::function<void()> onStart;
    std::function<void()> onFinish;
};

struct CallQueue {
    std::optional<std::u16string> defaultScript;
    std::deque<QueuedCall> pending;
    std::function<void()> currentFinish;
    BYTE busy = 0;
};

// Starts the oldest pending call that can start; true when one did.
bool RunNextQueuedCall(CallQueue& queue);
// Drops everything the queue holds (after a garbage collection of the script state).
void ReleaseCallQueue(CallQueue& queue);
// The path of the scenario script below the test scripts on the script stack, or none.
std::optional<std::u16string> GetScenarioScriptPath();
