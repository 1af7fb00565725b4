// The screen settings the launcher offers: the screen-mode lists of the Direct3D adapters, their order, the
// controls of the settings page that show them, and the running display values the window and the device
// are made with.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/dialog/dialog.h"

#include <vector>

namespace launcher {

struct ScreenModeEntry {
    UINT width = 0, height = 0, refresh = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    int adapter = 0;
};

// The values the window and the device are made with, kept by FillDisplayControls.
struct RunningDisplay {
    int width = 1280, height = 720;
    UINT refresh = 0;
    int adapter = 0;
    bool fullscreen = false;
    bool vsync = true;
    D3DFORMAT backBuffer = D3DFMT_X8R8G8B8;
    double aspect = 16.0 / 9.0;
};

// Reads the screen settings, rebuilds both lists and, with a window, sets the controls it has. Also brings
// the shell's screen state (size, window or full screen, adapter) in line with the running values.
void FillDisplayControls(HWND window);
// Every usable mode: in a window those of adapter 0 smaller than its desktop, in full screen those of every
// adapter (other adapters within their monitor).
void EnumScreenModes(std::vector<ScreenModeEntry>& list, bool windowed);
// The order of the lists: bits per pixel, then scale factor, height, width, refresh rate and adapter, each
// ascending.
bool ScreenModeLess(const ScreenModeEntry& a, const ScreenModeEntry& b);
// The monitor's rectangle, or the primary screen's.
RECT GetMonitorRect(HMONITOR monitor);

const std::vector<ScreenModeEntry>& FullScreenModes();
const std::vector<ScreenModeEntry>& CurrentModes();
// The adapter of the best full-screen mode.
int BestAdapter();
const RunningDisplay& RunningDisplayValues();

// Tests: answers monitors' rectangles instead of the window layer (null restores it).
void SetMonitorRectsForTesting(bool (*rect)(HMONITOR monitor, RECT* out));

// The device's presentation parameters follow the running display values from now on.
void InstallLauncherDisplaySettings();

} // namespace launcher
