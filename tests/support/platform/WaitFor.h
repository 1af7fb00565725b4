// Waiting in a test for something another thread or process brings about: the condition is looked at every few
// milliseconds until it holds or the limit (a minute unless told: long enough for a loaded machine) passes.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// True once `ready` answers true; false when `limit` passed first (`ready` answered false a last time).
bool WaitFor(const std::function<bool()>& ready,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace testsupport
