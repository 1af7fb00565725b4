// The message loop and the frame: time step, device checks, per-frame services, the process update pass,
// drawing and presenting. Other parts of the program act on the frame through the pause state.
#pragma once

#include "platform/windows.h"

#include <cstdint>

// Pause state of the window thread (all start at 0 except gameRuns).
struct PauseState {
    int32_t paused = 0;            // frames run with step 0 and the loop waits for messages
    int32_t singleStepRequest = 0; // Space while paused: the next frame steps 1/30 s, then pauses again
    int32_t gameRuns = 1;          // 0 while the window is inactive and the game must not run
    int32_t dialogBoxMode = 0;     // dialog boxes enabled: step 0, no software cursor
    int32_t clockRestartCount = 0; // while positive every frame restarts the clock
    int32_t pendingDisplayModeChange = 0; // +1 full screen failed, -1 window failed
    int32_t redrawRequest = 0;            // run the frame a second time
    int32_t skipDrawRequest = 0;          // the next frame updates but neither draws nor presents
    BYTE mainLoopStarted = 0;             // until set, a paint message draws nothing
};
extern PauseState g_pause;

// Frame bookkeeping: frame serials and frame-rate counters read by other parts of the program.
struct FrameCounters {
    double lastReading = 0; // seconds; 0 = none yet
    uint32_t updatePasses = 0;
    uint32_t drawCount = 0;
    double periodStart = 0;
    int32_t framesCounted = 0;
    int32_t framesLastPeriod = 0;
    double lastPeriodLength = 0;
    double paceStart = 0; // when the last paced full frame was due; 0 = none yet
};
extern FrameCounters g_frame;

// What the frame drives. Every operation has a neutral default, so a service that does not exist yet simply
// does nothing; the shell installs the real services at start-up and tests install recording fakes.
class IFrameServices {
  public:
    virtual ~IFrameServices() = default;

    // Clock and waiting.
    virtual double Now();
    virtual void Sleep(DWORD ms);
    // The shortest time between two full frames (0: no pacing): the display's frame time without vsync.
    virtual double MinFrameInterval() { return 0; }

    // Device and window.
    virtual bool HasDevice() { return false; }
    virtual bool WindowMinimized() { return false; }
    virtual bool WindowVisible() { return true; }
    virtual bool Windowed() { return true; }
    virtual HRESULT TestCooperativeLevel() { return S_OK; }
    // mode 0 window, 1 full screen; true when the device was reset into it.
    virtual bool ChangeDisplayMode(int mode) {
        (void)mode;
        return true;
    }
    virtual HRESULT BeginScene() { return S_OK; }
    virtual HRESULT EndScene() { return S_OK; }
    virtual void ClearToBlack() {}
    virtual void SetOverlayStates() {}
    virtual HRESULT Present() { return S_OK; }
    virtual void ResetDevice() {}
    virtual void PostToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
        (void)msg, (void)wParam, (void)lParam;
    }

    // Input.
    virtual void AddInputClock(double dt) { (void)dt; }
    virtual void PollInput() {}
    virtual bool PadButton9WentDown() { return false; }

    // Per-frame services, in the order the frame advances and draws them.
    virtual void UpdateSprites(double dt) { (void)dt; }
    virtual void UpdatePlanes(double dt) { (void)dt; }
    virtual void UpdateMenus(double dt) { (void)dt; }
    virtual void UpdateWidgets(double dt) { (void)dt; }
    virtual void ClearBalloonMarks() {}
    virtual void DrawPlaneOverlay() {}
    virtual void DrawSprites() {}
    virtual void DrawMenus() {}
    virtual void DrawWidgets() {}
    virtual void AdvanceWidgetSerial() {}
    virtual void DrawBalloons() {}

    // Scenario player, system menu and screen disguise.
    virtual bool ScriptRunning() { return false; }
    virtual bool SystemMenuOpen() { return false; }
    virtual bool ScenarioEndOfFrameRequested() { return false; }
    virtual void ScenarioEndOfFrameStep() {}
    virtual bool DisguiseActive() { return false; }
    virtual bool DisguiseAllowsPresent() { return true; }

    // Cursor and frame-rate overlay.
    virtual void SetCursorType(int type) { (void)type; }
    virtual void DrawFrameRate() {}
    virtual void UpdateCursor(double dt) { (void)dt; }
    virtual bool HasSoftwareCursor() { return false; }
    virtual void DrawSoftwareCursor() {}

    // Message loop: scratch texts of messages and of frames live in separate pools.
    virtual void SelectMessagePool() {}
    virtual void RecycleScratchText() {}
    virtual bool TakeInputChanged() { return false; }
    virtual void WriteSafetyQuit(DWORD value) { (void)value; }

    // Logging of the frame's failures.
    virtual void Log(const char* line);
};

// The shortest time between two full frames on a display of `refreshRate` frames a second (60 when the display
// does not tell). When presents wait for the vertical blank, that wait sets the rate and the interval is a
// quarter shorter, so that the pacing never makes a frame miss its blank; when they return at once (no vsync,
// or a display without a vertical blank), frames come at the display's rate.
double DisplayFrameInterval(double refreshRate, bool presentWaits);

void SetFrameServices(IFrameServices* services);
IFrameServices& FrameServices();

// One frame; full = true from the main loop, false for a draw-only frame (paint, settings pages).
void RunFrame(bool full);
// RunFrame, again when a redraw was requested.
void RunFrameOnce(bool full);

// The message loop of the main window until WM_QUIT. Returns the quit code.
int RunMessageLoop(HWND mainWindow, HACCEL accelerators);

// Post-draw callbacks, called after the overlays of every frame while no system menu is open.
typedef void (*PostDrawCallback)(void* user);
void AddPostDrawCallback(PostDrawCallback callback, void* user);
// Disables the last live entry with this callback and user data; true when one was found.
bool RemovePostDrawCallback(PostDrawCallback callback, void* user);
// The window's own layer, drawn last in every frame (after the frame-rate overlay, before the cursor) and
// whether a system menu is open or not: the window's pop-up menu, which on a desktop is a window of its own
// above the game. Null removes it.
void SetWindowLayerCallback(PostDrawCallback callback, void* user);
