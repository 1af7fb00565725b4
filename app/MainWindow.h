// The main window: its class, creation, placement, window and full-screen modes and the default screen size.
#pragma once

#include "platform/windows.h"

#include <vector>

// Screen size and display mode of the game (the device's presentation parameters follow them).
struct ScreenState {
    int width = 1280;
    int height = 720;
    bool windowed = true;
    int adapter = 0;      // display of full screen
    BYTE deviceReady = 0; // the device exists and the picture placement is known
};
extern ScreenState g_screen;

// What the display-mode change needs of the device; absent answers keep the window mode working.
struct DisplayDeviceHooks {
    bool (*exists)() = nullptr;
    HRESULT (*testCooperativeLevel)() = nullptr;
    bool (*canRunWindowed)() = nullptr;
    // Resets the device with the current screen state; true on success.
    bool (*reset)() = nullptr;
};
void SetDisplayDeviceHooks(const DisplayDeviceHooks& hooks);

constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_MAXIMIZE;

// The main window's accelerator table (resource 103): its keys and their commands.
HACCEL LoadMainAccelerators();

// Creates the window of class "velmorra_2" titled with the program title; null when another copy runs or
// creation failed.
HWND CreateMainWindow();
// Takes the window class away again once the program's window is gone (at the program's end), so that a
// later start in the same process registers it afresh.
void UnregisterMainWindowClass();
// Applies the styles, position and size of a display mode (0 window, 1 full screen).
void ApplyWindowMode(int mode);
void PlaceWindowOnMonitor();
void SaveWindowRect();
bool ChangeDisplayMode(int mode);
bool ToggleDisplayMode();
void MoveWindowToDeviceMonitor();
BOOL AdjustWindowRectForDpi(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle, UINT dpi);
bool IsScreenSpaceClient();

struct ScreenMode {
    int width;
    int height;
};
// The default screen size for a desktop and its display modes (in their enumeration order).
ScreenMode ChooseDefaultScreenSizeFrom(int desktopWidth, int desktopHeight,
                                       const std::vector<ScreenMode>& modes);
// The default screen size of the primary display, cached while the desktop size stays the same.
ScreenMode ChooseDefaultScreenSize();

// Clamps a window's left edge (or top edge) into a monitor's span: the monitor's start wins when the window
// is larger than the monitor.
int ClampIntoMonitor(int pos, int size, int monitorStart, int monitorEnd);
