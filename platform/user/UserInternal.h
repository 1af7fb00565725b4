// Private state of the window layer shared by its sources (and by the device layer, which draws into the
// SDL window of a handle). Not for game code.
#pragma once

#include "platform/user/winuser.h"

struct SDL_Window;

namespace platform::user {

// Starts SDL's video subsystem on first use. Returns false when no video driver could be started.
bool EnsureVideo();
bool VideoStarted();
// Test seam: closes SDL's video (and with it the display connection) while no top-level window is open, so
// that a child forked next opens a connection of its own (one shared with a child that draws breaks the
// parent's); the next window starts video again. False, changing nothing, while a window is open.
bool StopVideoForTesting();
// Frees the system cursors made so far (before video stops).
void FreeSystemCursors();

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
// The first signal starts the grace period: a program whose window thread does not end in order within it
// (stuck in a long computation or a blocking call) is ended as the signal asks.
void InstallSessionEndSignals();
constexpr unsigned kSessionEndGraceSeconds = 5;
// Hands a caught signal to the main window as the end of the session (the pump calls it).
void DeliverSessionEnd();
// Forgets a delivered signal and stops its grace period, so a test can end the session again.
void ResetSessionEndForTesting();

// Sets a key's state at once, in the physical key table (GetAsyncKeyState) and in the one of the messages
// retrieved (GetKeyState); the translated events change the latter only when their message is retrieved.
void SetKeyDown(int vk, bool down);
// The keys and buttons held are let go: the window that took their presses lost the focus or is gone, so
// their releases never come.
void ForgetHeldInput();

// Draws one of the program's icons (100, 101, 102) as size x size premultiplied-free ARGB pixels, rows top
// down; false for another id.
bool DrawIconPixels(int id, int size, uint32_t* argb);

// The next pop-up menu shown answers this command without showing itself (a choice the player made already
// on a menu shown elsewhere, such as the notification icon's).
void PresetMenuChoice(UINT command);
bool TakePresetMenuChoice(UINT* command);

// Sources of events beside SDL's (the dialogs' toolkit, the notification icon): each poller runs its
// pending work without waiting, every time the queue pulls events; while any is registered, a waiting
// GetMessage looks again at least every 10 ms.
using EventPoller = void (*)();
void AddEventPoller(EventPoller poller);
void RemoveEventPoller(EventPoller poller);

// Windows kept by a later part of the platform (dialogs and their controls). The window functions hand a
// handle that is not one of their own to these operations, so dialogs answer IsWindow, SendMessage,
// PostMessage, ShowWindow, SetWindowPos and the rest like any window. Rectangles are in screen coordinates.
class ForeignWindows {
  public:
    virtual ~ForeignWindows() = default;
    virtual bool Owns(HWND hwnd) = 0;
    virtual BOOL Destroy(HWND hwnd) = 0;
    virtual LONG_PTR GetLong(HWND hwnd, int index) = 0;
    virtual LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value) = 0;
    virtual BOOL Show(HWND hwnd, int cmdShow) = 0;
    virtual BOOL Visible(HWND hwnd) = 0;
    // x and y are in the parent's client coordinates, as SetWindowPos takes them.
    virtual BOOL SetPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) = 0;
    virtual BOOL WindowRect(HWND hwnd, RECT* rect) = 0;
    virtual BOOL ClientRect(HWND hwnd, RECT* rect) = 0;
    virtual BOOL SetText(HWND hwnd, LPCWSTR text) = 0;
    virtual int GetText(HWND hwnd, LPWSTR text, int maxCount) = 0;
    virtual void Focus(HWND hwnd) = 0;
    // Shows a pop-up menu for one of these windows and returns the chosen command (0 for none).
    virtual UINT TrackMenu(HMENU menu, int x, int y, HWND owner) = 0;
    // Destroys the kept windows a window owns (a window's owned windows go before it).
    virtual void DestroyOwned(HWND owner) { (void)owner; }
};
void SetForeignWindows(ForeignWindows* windows);
// The keeper of a handle that is not a window of platform/user, or null.
ForeignWindows* ForeignKeeper(HWND hwnd);

} // namespace platform::user

// Test seam: gives the single-instance locks up as the end of the process would, so that the next
// AcquireSingleInstanceLock takes them afresh (a test that starts runs of the program with folders of their
// own).
void ReleaseSingleInstanceLockForTesting();
