#include "app/MainLoop.h"
#include "app/WndProc.h"

#include "app/CommandIds.h"
#include "app/Process.h"
#include "qlib/HResult.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "platform/win32/startupmarks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <thread>

PauseState g_pause;
FrameCounters g_frame;

namespace {

IFrameServices g_defaultServices;
IFrameServices* g_services = &g_defaultServices;

struct PostDrawEntry {
    PostDrawCallback callback;
    void* user;
};
std::list<PostDrawEntry> g_postDraw;
PostDrawEntry g_windowLayer{nullptr, nullptr};

// Device results the frame reacts to.
constexpr HRESULT kDeviceLost = (HRESULT)0x88760868;          // D3DERR_DEVICELOST
constexpr HRESULT kDriverInternalError = (HRESULT)0x88760827; // D3DERR_DRIVERINTERNALERROR

constexpr double kMinStep = 1.0 / 990.0;
constexpr double kMaxStep = 1.0 / 15.0;
constexpr double kSingleStep = 1.0 / 30.0;

std::string TopName() {
    CProcess* top = GetTopProcess();
    return top ? top->GetName() : "";
}

// Restarts the clock (no step) when there is no reading yet, while the game must not run, or while paused.
bool MustRestartClock() {
    return g_frame.lastReading == 0 || g_pause.gameRuns == 0 || g_pause.paused != 0;
}

void LogLine(const char* format, const char* a, const char* b = nullptr) {
    char line[200];
    std::snprintf(line, sizeof line, format, a, b);
    g_services->Log(line);
}

void UpdatePass(double step) {
    std::string before = TopName();
    for (;;) {
        ++g_frame.updatePasses;
        const auto& stack = GetProcessStack();
        if (!stack.empty()) {
            if (CProcess* menu = CProcess::Find("SystemMenu")) {
                // The system menu runs whatever its update flag; it may let the process below run too.
                if (menu->Update(step) && stack.size() > 1) {
                    CProcess* below = stack[stack.size() - 2];
                    if (below && !quillon::process_name_compare(below, "SystemMenu") && below->updateEnabled_)
                        below->Update(step);
                }
            } else if (CProcess* top = GetTopProcess(); top && top->updateEnabled_) {
                top->Update(step);
            }
        }
        // A new top process (by name) gets its first update in the same frame, with no time passing.
        std::string after = TopName();
        if (after == before)
            break;
        before = after;
        step = 0;
    }
}

} // namespace

double IFrameServices::Now() {
    return SystemTimer::now();
}
void IFrameServices::Log(const char* line) {
    quillon::log_print("%s", line);
}
void IFrameServices::Sleep(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double DisplayFrameInterval(double refreshRate, bool presentWaits) {
    const double rate = refreshRate > 0 ? refreshRate : 60.0;
    return presentWaits ? 1.0 / (rate * 1.25) : 1.0 / rate;
}

void SetFrameServices(IFrameServices* services) {
    g_services = services ? services : &g_defaultServices;
}
IFrameServices& FrameServices() {
    return *g_services;
}

// Full frames come no faster than the display can show them, so that a screen without vsync does not keep a
// core busy drawing frames nobody sees. The frames keep their cadence: each is due one interval after the
// one before.
void PaceFrame(IFrameServices& s) {
    const double interval = s.MinFrameInterval();
    if (interval <= 0) {
        g_frame.paceStart = 0;
        return;
    }
    if (g_frame.paceStart <= 0) {
        g_frame.paceStart = s.Now();
        return;
    }
    const double due = g_frame.paceStart + interval;
    for (double now = s.Now(); now < due; now = s.Now())
        s.Sleep((DWORD)std::max(1.0, std::floor((due - now) * 1000.0)));
    const double now = s.Now();
    g_frame.paceStart = now - due < interval ? due : now;
}

void RunFrame(bool full) {
    IFrameServices& s = *g_services;
    if (!g_pause.paused && s.DisguiseActive())
        g_pause.paused = 1;
    if (full && !g_pause.paused)
        PaceFrame(s);

    // The restarts below move only this frame's reference point; the stored reading changes once, at the
    // end, so a first frame (no reading yet) still counts as restarted after its short sleep.
    double t = s.Now();
    double last = g_frame.lastReading;
    if (g_pause.clockRestartCount > 0) {
        if (full)
            --g_pause.clockRestartCount;
        last = t;
    } else if (MustRestartClock()) {
        last = t;
    }
    double dt = t - last;
    if (dt < kMinStep) {
        s.Sleep(1);
        t = s.Now();
        if (MustRestartClock())
            last = t;
        dt = t - last;
    }
    g_frame.lastReading = t;
    if (dt > 0) {
        dt = std::min(dt, kMaxStep);
        if (dt <= kMinStep)
            dt = kMinStep;
    }

    if (!s.HasDevice() || s.WindowMinimized() || !s.WindowVisible())
        return;

    if (full && dt <= 0)
        dt = DBL_MIN; // a restarted clock still makes a positive step
    if (g_pause.dialogBoxMode || g_pause.paused || !full)
        dt = 0;
    if (g_pause.singleStepRequest) {
        g_pause.paused = 1;
        dt = kSingleStep;
    }

    HRESULT coop = s.TestCooperativeLevel();
    if (coop == kDeviceLost)
        return;
    if (FAILED(coop) || g_pause.pendingDisplayModeChange) {
        int mode = g_pause.pendingDisplayModeChange == -1  ? 1
                   : g_pause.pendingDisplayModeChange == 1 ? 0
                                                           : (s.Windowed() ? 0 : 1);
        s.ChangeDisplayMode(mode);
        s.SetCursorType(4);
        if (g_pause.pendingDisplayModeChange) {
            g_pause.pendingDisplayModeChange = 0;
            s.PostToMainWindow(WM_USER + 19, 0, mode == 1 ? 1 : 0);
        }
    }

    s.AddInputClock(dt);
    if (full) {
        s.PollInput();
        if (s.PadButton9WentDown())
            s.PostToMainWindow(WM_COMMAND, CMD_SYSTEM_MENU, 0);
    }

    s.UpdateSprites(dt);
    s.UpdatePlanes(dt);
    s.UpdateMenus(dt);
    s.UpdateWidgets(dt);
    s.ClearBalloonMarks();

    s.BeginScene();
    UpdatePass(dt);

    if (g_pause.skipDrawRequest) {
        g_pause.skipDrawRequest = 0;
        HRESULT hr = s.EndScene();
        if (FAILED(hr))
            LogLine("D3D_EndScene %s", HResultName(hr));
        return;
    }

    ++g_frame.drawCount;
    // The start-up marks split the first drawn frame: its update (the first page's script, pictures and text),
    // its drawing, and (marked by the device) its present.
    const bool firstDrawn = g_frame.drawCount == 1;
    if (firstDrawn)
        platform::StartupMark("first-frame-updated");
    if (!s.ScriptRunning()) {
        s.ClearToBlack();
    } else if (CProcess* top = GetTopProcess(); top && top->drawEnabled_) {
        top->Draw();
    }
    s.SetOverlayStates();
    s.DrawPlaneOverlay();
    s.DrawSprites();
    s.DrawMenus();
    s.DrawWidgets();
    s.AdvanceWidgetSerial();
    s.DrawBalloons();

    if (!s.SystemMenuOpen()) {
        for (auto it = g_postDraw.begin(); it != g_postDraw.end();) {
            if (!it->callback) {
                it = g_postDraw.erase(it);
                continue;
            }
            it->callback(it->user);
            ++it;
        }
    }
    if (s.ScenarioEndOfFrameRequested())
        s.ScenarioEndOfFrameStep();
    g_pause.singleStepRequest = 0;

    if (g_frame.periodStart == 0)
        g_frame.periodStart = t;
    s.DrawFrameRate();
    if (g_windowLayer.callback)
        g_windowLayer.callback(g_windowLayer.user);
    if (t - g_frame.periodStart > 1.0) {
        g_frame.framesLastPeriod = g_frame.framesCounted;
        g_frame.framesCounted = 1;
        g_frame.lastPeriodLength = t - g_frame.periodStart;
        g_frame.periodStart = t;
    } else {
        ++g_frame.framesCounted;
    }

    s.UpdateCursor(dt);
    if (s.HasSoftwareCursor() && !g_pause.dialogBoxMode)
        s.DrawSoftwareCursor();

    bool present = !s.DisguiseActive() || s.DisguiseAllowsPresent();
    HRESULT hr = s.EndScene();
    if (firstDrawn)
        platform::StartupMark("first-frame-drawn");
    if (FAILED(hr))
        LogLine("D3D_EndScene %s", HResultName(hr));
    if (present) {
        hr = s.Present();
        if (FAILED(hr)) {
            LogLine("%s: %s", "D3DApplication::Present", HResultName(hr));
            if (hr == kDriverInternalError)
                s.ResetDevice();
            else
                LogLine("D3D_Present %s", HResultName(hr));
        }
    }
}

void RunFrameOnce(bool full) {
    // Frames compute in double precision everywhere on this platform (SSE), so there is no precision
    // control to set around them.
    RunFrame(full);
    if (g_pause.redrawRequest) {
        g_pause.redrawRequest = 0;
        RunFrame(full);
    }
}

int RunMessageLoop(HWND mainWindow, HACCEL accelerators) {
    IFrameServices& s = *g_services;
    g_pause.mainLoopStarted = 1;
    MSG msg{};
    int code = 0;
    for (;;) {
        bool frame = false;
        if (!g_pause.paused && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            frame = true;
        } else {
            s.SelectMessagePool();
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                code = (int)msg.wParam;
                break;
            }
            if (!accelerators || ProgramDialogActive() ||
                !TranslateAcceleratorA(mainWindow, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            frame = s.TakeInputChanged();
        }
        if (frame) {
            s.RecycleScratchText();
            RunFrameOnce(true);
        }
    }
    s.RecycleScratchText();
    s.WriteSafetyQuit(0);
    return code;
}

void AddPostDrawCallback(PostDrawCallback callback, void* user) {
    g_postDraw.push_back({callback, user});
}

void SetWindowLayerCallback(PostDrawCallback callback, void* user) {
    g_windowLayer = PostDrawEntry{callback, user};
}

bool RemovePostDrawCallback(PostDrawCallback callback, void* user) {
    for (auto it = g_postDraw.rbegin(); it != g_postDraw.rend(); ++it) {
        if (it->callback && it->callback == callback && it->user == user) {
            it->callback = nullptr;
            return true;
        }
    }
    return false;
}
