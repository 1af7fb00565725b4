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
// The detail view's window procedure while it is shown: every paint request first invalidates the whole view
// (with erasing), then goes to the procedure it replaced (kept in the view's user data).
LRESULT CALLBACK RepaintOnPaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Installs it on a window, or takes it off again.
void SetRepaintOnPaint(HWND hwnd, bool on);
// The detail view's colours: light grey text on dark grey.
constexpr COLORREF kDetailText = RGB(200, 200, 200), kDetailBack = RGB(30, 30, 30);

// A driver version from its two words, each split into halves high first: "%d.%02d.%02d.%04d".
std::string FormatDriverVersion(uint32_t high, uint32_t low);

} // namespace launcher
