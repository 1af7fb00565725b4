// Debugger output: OutputDebugStringA/W write to stderr as UTF-8, or to a sink that tests install.
#pragma once

#include "platform/win32/windef.h"

#include <functional>
#include <string>

// Narrow text is in the ANSI code page; both forms write the text unchanged otherwise (no newline is added).
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

// Receives each piece of debugger output as UTF-8. An empty function restores stderr.
using DebugOutputSink = std::function<void(const std::string& utf8)>;
void SetDebugOutputSink(DebugOutputSink sink);
