// What a script error leaves in the log: the kind of error, the call it happened in, the message and the Lua
// call stack with the named locals and upvalues of every Lua frame.
#pragma once

#include <cstdint>
#include <string>

// Text of the thread's ANSI code page to UTF-8 in a scratch buffer (length -1: up to the terminator).
const char* ToUtf8(const char* text, int32_t length = -1);
