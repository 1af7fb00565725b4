// Private state of the window layer shared by its sources (and by the device layer, which draws into the
// SDL window of a handle). Not for game code.
#pragma once

#include "platform/user/winuser.h"

struct SDL_Window;

namespace platform::user {

// Starts SDL's video subsystem on first use. Returns false when no video driver could be started.
bool EnsureVideo();
bool VideoStarted();

// The SDL window behind a top-level window handle, or null (message-only windows, unknown handles).
SDL_Window* GetSDLWindow(HWND hwnd);
HWND WindowFromSDLId(unsigned id);
// The first live top-level window: receives application-wide events such as quit requests.
HWND MainWindow();

// Switches a top-level window between a window and full screen on a display (0 = primary).
bool SetWindowFullscreen(HWND hwnd, int displayIndex, bool fullscreen);

// Pulls pending SDL events into the queue (input messages are posted, window-state messages are sent to the
// window procedure at once, as the system does on Windows).
void PumpEvents();
// Wakes a GetMessage that waits on another thread.
void WakeMessageLoop();

// Catches the signals that end the session (once; window creation and the message functions call it).
void InstallSessionEndSignals();
// Hands a caught signal to the main window as the end of the session (the pump calls it).
void DeliverSessionEnd();
// Forgets a delivered signal, so a test can end the session again.
void ResetSessionEndForTesting();

// Sets a key's state at once, in the physical key table (GetAsyncKeyState) and in the one of the messages
// retrieved (GetKeyState); the translated events change the latter only when their message is retrieved.
void SetKeyDown(int vk, bool down);

} // namespace platform::user
