// The system environment tab of the settings sheet: a summary of the machine (processor, clock, memory,
// operating system, drives, video and sound devices with their driver versions), the log file as a detail
// view, and a button that puts the log on the clipboard for a support mail.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>
#include <string>

namespace launcher {

INT_PTR CALLBACK SystemEnvironmentPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A clock in hundredths of a megahertz: "2.50GHz" above 99999, else "999.99MHz".
std::string FormatProcessorClock(uint32_t clock);
// A driver version from its two words, each split into halves high first: "%d.%02d.%02d.%04d".
std::string FormatDriverVersion(uint32_t high, uint32_t low);

} // namespace launcher
