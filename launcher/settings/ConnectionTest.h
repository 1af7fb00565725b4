// The connection test: one login on the information server, the reading of its answer (a code, a message and
// key/value pairs) and what the program keeps and shows of it.
#pragma once

#include "platform/win32/windef.h"

#include <string>
#include <utility>
#include <vector>

namespace launcher {

// The login page's answer.
struct LoginAnswer {
    int code = -1;       // 100 is success; -1 when the answer has no first token
    std::string message; // code page 932; "Error" without a first token, empty without a message
    std::vector<std::pair<std::string, std::string>> pairs; // keys as they stand, values in code page 932
};
constexpr size_t kMaxLoginPairs = 128;

// Reads an answer up to its first zero: the code (the first token between spaces), the message (the next
// token between line ends), then key "=" value pairs; a key keeps the line-end characters the previous token
// left before it, a key whose "=" is followed by a line end has an empty value, and a key without a value
// ends the reading.
LoginAnswer ParseLoginAnswer(const char* answer);

// A whole test on the calling thread: the request, the session values, the login flag and, with an owner,
// the answer's box and the test button.
void ConnectionTest(HWND owner);

// The settings page's test: the request runs on a worker thread and its result comes back to the page's
// window thread through the page's timer kConnectionTestTimer, which the page hands to OnConnectionTestTimer.
constexpr UINT_PTR kConnectionTestTimer = 0x7E57;
void StartConnectionTest(HWND page);
void OnConnectionTestTimer(HWND page);
// The page goes: a running test is waited for (the request's time-outs bound the wait) and its values are
// kept without a box.
void EndConnectionTest();
// Whether a started test has not ended yet.
bool ConnectionTestRunning();

} // namespace launcher
