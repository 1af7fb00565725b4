#include "script/scenario/FrameInput.h"

#include "app/Process.h"
#include "app/ShellServices.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/WndProc.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/TextPacing.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace scenario {

int32_t pressedFrameButton = kNoButton;

namespace {

// The top process is the scenario player and no system menu is open.
bool Base() {
    return IsTopProcess("Script") && !ShellServices().SystemMenuOpen();
}

} // namespace

bool IsFrameButtonUsable(int button) {
    IShellServices& shell = ShellServices();
    switch (button) {
    case SKIP:
        return skipMode ||
               (Base() && !playerControlOff && !skipForbidden && !BacklogOpen() && shell.MenusAllHidden());
    case AUTO:
        return autoMode || (Base() && !playerControlOff && !BacklogOpen() && shell.MenusAllHidden());
    case LOG:
        return Base() && !playerControlOff && logForbidden != 1 && !GetScenarioState().log.empty();
    case MENU:
        return Base() && shell.CanOpenSystemMenu();
    case SAVE:
        return Base() && shell.CanOpenSystemMenu() && saveEnable == 1;
    case QSAVE:
        return Base() && saveEnable == 1;
    case LOAD:
        return Base() && shell.CanOpenSystemMenu() && loadEnable == 1;
    case QLOAD:
        return Base() && loadEnable == 1 && shell.QuickSaveExists();
    default:
        return false;
    }
}

void RefreshFrameButtons() {
    for (int i = 0; i < 8; ++i) {
        BYTE usable = IsFrameButtonUsable(i) ? 1 : 0;
        if (frameButtonEnabled[i] != usable) {
            frameButtonEnabled[i] = usable;
            RefreshFrameButton(i);
        }
    }
}

} // namespace scenario

namespace scenario {

namespace {

// The key-repeat filter of the frame.
int g_repeatKey = 0;
bool g_repeatFirst = true;
double g_repeatTimer = 0;

bool FrameInputContains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int CursorType() {
    return g_cursor.applied;
}

void SetType(int type) {
    ::SetCursorType(type);
}

bool FrameInputRefuse() {
    PlaySound("se003");
    return false;
}

// Moves the system cursor to a client point.
void MoveSystemCursor(POINT p, bool& inClient) {
    if (auto& move = GetScenarioHooks().movePointer) {
        inClient = move(p);
        SetType(1);
        return;
    }
    HWND main = GetMainWindow();
    POINT screen = p;
    if (main)
        ClientToScreen(main, &screen);
    SetCursorPos(screen.x, screen.y);
    SetType(1);
    RECT client{};
    inClient = main && GetClientRect(main, &client) && FrameInputContains(client, p);
}

} // namespace

int HitTestFrameButtons(POINT point, bool force, bool ignoreUsable) {
    int result = kNoButton;
    if (!IsFrameActive() || frameShowRatio < 0.9)
        return result;
    const bool live = force || CursorType() != 0;
    for (int b = 0; b < 8; ++b) {
        RECT r{};
        bool hit = live && (ignoreUsable || IsFrameButtonUsable(b)) && GetFrameButtonRect(&r, b, false) &&
                   FrameInputContains(r, point);
        if (hit)
            result = b;
        if (frameButtonState[b] != DOWN)
            SetFrameButtonState(b, hit ? OVER : ENABLE);
    }
    if (skipActive && frameButtonState[SKIP] != HELD)
        SetFrameButtonState(SKIP, HELD);
    if (autoMode && frameButtonState[AUTO] != HELD)
        SetFrameButtonState(AUTO, HELD);
    return result;
}

void HoverFrameButtonsAtCursor() {
    POINT p{};
    HWND main = GetMainWindow();
    if (GetCursorPos(&p) && main)
        ScreenToClient(main, &p);
    HitTestFrameButtons(p, false, false);
}

bool PressFrameButton(int button, bool activate) {
    const SystemMenuServices& menus = GetSystemMenuServices();
    auto& openBacklog = GetScenarioServices().openBacklog;
    switch (button) {
    case SKIP:
        ToggleSkipMode();
        HoverFrameButtonsAtCursor();
        PlaySound("se001");
        return true;
    case AUTO:
        ToggleAutoMode();
        HoverFrameButtonsAtCursor();
        PlaySound("se001");
        return true;
    case LOG:
        if (activate) {
            if (BacklogOpen() || !IsTopProcess("Script") || ShellServices().SystemMenuOpen() ||
                playerControlOff || logForbidden == 1 || GetScenarioState().log.empty() || !openBacklog ||
                !openBacklog())
                return FrameInputRefuse();
            PlaySound("se001");
            return true;
        }
        if (!BacklogOpen())
            return FrameInputRefuse();
        if (auto& close = GetScenarioServices().closeBacklog)
            close();
        PlaySound("se002");
        return true;
    case MENU:
        if (activate) {
            if (!menus.toggleSystemMenu || !menus.toggleSystemMenu())
                return FrameInputRefuse();
            PlaySound("se001");
            g_cursor.target = POINT{-1, -1};
            return true;
        }
        PlaySound("se002");
        if (menus.closeSystemMenus && menus.closeSystemMenus())
            return true;
        return FrameInputRefuse();
    case SAVE:
        PlaySound("se001");
        if (menus.openSaveMenu)
            menus.openSaveMenu();
        return true;
    case QSAVE:
        if (menus.runSaveLoadCommand)
            menus.runSaveLoadCommand(40400, -1, -1);
        return true;
    case LOAD:
        PlaySound("se001");
        if (menus.openLoadMenu)
            menus.openLoadMenu();
        return true;
    case QLOAD:
        if (menus.runSaveLoadCommand)
            menus.runSaveLoadCommand(40200, 1, -1);
        return true;
    default:
        return FrameInputRefuse();
    }
}

bool ToggleBacklogByKey() {
    if (IsTopProcess("Script") && !ShellServices().SystemMenuOpen() && !playerControlOff &&
        logForbidden != 1 && !GetScenarioState().log.empty())
        return PressFrameButton(LOG, !BacklogOpen());
    return false;
}

bool PointBesideFrameButton(POINT* out, POINT p) {
    for (int b = 0; b < 8; ++b) {
        RECT r{};
        if (!GetFrameButtonRect(&r, b, false) || !FrameInputContains(r, p))
            continue;
        *out = p;
        const double s = InterfaceScale();
        const int d = (int)std::trunc(s * 24);
        switch (GetFrameSide()) {
        case -2:
            out->x = r.right + d;
            break;
        case -1:
            out->x = r.left - d;
            break;
        case 1:
            out->y = r.bottom + d;
            break;
        case 2:
            out->y = r.top - d;
            break;
        default:
            out->y = r.bottom > ScreenHeight() - s * 32 ? r.top - d : r.bottom + d;
            break;
        }
        return true;
    }
    return false;
}

bool MovePointerBesideFrameButton(POINT p, bool& inClient) {
    auto& links = GetScenarioHooks().linkCount;
    if (ShellServices().SystemMenuOpen() || !IsFrameActive() || (links && links() > 0))
        return false;
    POINT beside{};
    if (!PointBesideFrameButton(&beside, p))
        return false;
    MoveSystemCursor(beside, inClient);
    return true;
}

void HandleFrameInput(bool& consumed, POINT pointer, double dt, bool& inClient) {
    const ScenarioInput& in = Input();
    auto& links = GetScenarioHooks().linkCount;
    const bool noLinks = !links || links() == 0;

    // A. Direction and confirm keys.
    if (!consumed && !ShellServices().SystemMenuOpen() && pageWaiting && !autoMode && !skipActive &&
        IsFrameActive() && noLinks) {
        int key = 0;
        if (in.KeyDown(VK_LEFT) || in.KeyDown(VK_NUMPAD4))
            key = VK_LEFT;
        if (in.KeyDown(VK_RIGHT) || in.KeyDown(VK_NUMPAD6))
            key = VK_RIGHT;
        const int confirm = KeyBinding(4), cancel = KeyBinding(5);
        if (in.KeyPressed(VK_RETURN) || in.KeyPressed(VK_NUMPAD_ENTER) || (confirm && in.KeyPressed(confirm)))
            key = VK_RETURN;
        if (in.KeyPressed(VK_ESCAPE) || in.KeyPressed(VK_BACK) || (cancel && in.KeyPressed(cancel)))
            key = VK_ESCAPE;
        const int32_t threshold = in.StickThreshold();
        if (in.stickX <= -threshold)
            key = VK_LEFT;
        else if (in.stickX >= threshold)
            key = VK_RIGHT;
        if (in.PadPressed(0) || in.PadPressed(3))
            key = VK_RETURN;
        if (in.PadPressed(1) || in.PadPressed(2))
            key = VK_ESCAPE;
        if (frameShowRatio < 0.9 && (key == VK_RETURN || key == VK_ESCAPE))
            key = 0;
        // The repeat filter: the first frame, then after the delay, then at the interval.
        bool fire = false;
        if (key != g_repeatKey) {
            g_repeatKey = key;
            g_repeatFirst = true;
            g_repeatTimer = 0;
        }
        if (key) {
            g_repeatTimer -= dt;
            if (g_repeatFirst) {
                fire = true;
                g_repeatFirst = false;
                g_repeatTimer = in.repeatDelay;
            } else if (g_repeatTimer <= 0) {
                fire = true;
                g_repeatTimer = in.repeatInterval;
            }
        }
        if (fire) {
            const int b = HitTestFrameButtons(pointer, true, true);
            POINT next = pointer;
            bool wrapped = false;
            if (b == kNoButton) {
                if (key == VK_LEFT || key == VK_RIGHT) {
                    int best = -1;
                    long long bestDistance = LLONG_MAX;
                    for (int i = 0; i < 8; ++i) {
                        RECT r{};
                        if (!GetFrameButtonRect(&r, i, false))
                            continue;
                        POINT c = Centre(r);
                        long long dx = c.x - pointer.x, dy = c.y - pointer.y;
                        if (dx * dx + dy * dy < bestDistance) {
                            bestDistance = dx * dx + dy * dy;
                            best = i;
                        }
                    }
                    if (best < 0 && key == VK_LEFT)
                        best = 0;
                    RECT r{};
                    if (best >= 0 && GetFrameButtonRect(&r, best, false))
                        next = Centre(r);
                }
            } else if (key == VK_RETURN) {
                if (CursorType() != 0) {
                    if (IsFrameButtonUsable(b)) {
                        if (PressFrameButton(b, true))
                            consumed = true;
                        if (!PointBesideFrameButton(&next, pointer))
                            next.y = InterfaceRect().bottom - (LONG)std::trunc(InterfaceScale() * 24);
                    } else {
                        PlaySound("se003");
                        consumed = true;
                    }
                }
            } else if (key == VK_ESCAPE) {
                if (!PointBesideFrameButton(&next, pointer))
                    next.y = InterfaceRect().bottom - (LONG)std::trunc(InterfaceScale() * 24);
                PlaySound("se002");
            } else {
                RECT own{};
                GetFrameButtonRect(&own, b, false);
                const bool vertical = GetFrameSide() == -1 || GetFrameSide() == -2;
                auto along = [vertical](const RECT& r) { return vertical ? Centre(r).y : Centre(r).x; };
                const LONG from = along(own);
                const bool toSmaller = key == VK_LEFT;
                int choice = -1;
                LONG bestGap = 0x7FFFFFFF;
                for (int i = 0; i < 8; ++i) {
                    RECT r{};
                    if (i == b || !GetFrameButtonRect(&r, i, false))
                        continue;
                    LONG gap = toSmaller ? from - along(r) : along(r) - from;
                    if (gap > 0 && gap < bestGap) {
                        bestGap = gap;
                        choice = i;
                    }
                }
                if (choice < 0) {
                    // Wrap round to the farthest button on the other end.
                    LONG far = 0;
                    for (int i = 0; i < 8; ++i) {
                        RECT r{};
                        if (i == b || !GetFrameButtonRect(&r, i, false))
                            continue;
                        LONG gap = toSmaller ? along(r) - from : from - along(r);
                        if (gap > far) {
                            far = gap;
                            choice = i;
                        }
                    }
                    wrapped = choice >= 0;
                }
                RECT r{};
                if (choice >= 0 && GetFrameButtonRect(&r, choice, false))
                    next = Centre(r);
            }
            (void)wrapped;
            if (next.x != pointer.x || next.y != pointer.y) {
                MoveSystemCursor(next, inClient);
                consumed = true;
            }
        }
    }

    // B. Mouse.
    const int h = HitTestFrameButtons(pointer, false, false);
    const bool pressedNow = in.MousePressed(0);
    const bool held = in.MouseDown(0);
    if (consumed) {
        if (pressedFrameButton != kNoButton && frameButtonState[pressedFrameButton] == DOWN)
            SetFrameButtonState(pressedFrameButton, ENABLE);
        pressedFrameButton = kNoButton;
        return;
    }
    if (h != kNoButton) {
        if (pressedNow) {
            if (pressedFrameButton != kNoButton && frameButtonState[pressedFrameButton] != ENABLE)
                SetFrameButtonState(pressedFrameButton, ENABLE);
            SetFrameButtonState(h, DOWN);
            pressedFrameButton = h;
            if (CursorType() != 0)
                SetType(2);
            inClient = false;
        } else if (pressedFrameButton != kNoButton) {
            const int p = pressedFrameButton;
            if (held) {
                SetFrameButtonState(p, DOWN);
                if (CursorType() != 0)
                    SetType(2);
            } else {
                SetFrameButtonState(p, ENABLE);
                SetType(CursorType() != 0 ? 1 : 0);
                if (h == p)
                    PressFrameButton(p, true);
            }
            if (!held)
                pressedFrameButton = kNoButton;
            consumed = true;
        } else if (CursorType() != 0) {
            SetType(2);
        }
        return;
    }
    if (pressedFrameButton != kNoButton) {
        SetFrameButtonState(pressedFrameButton, ENABLE);
        RefreshFrameButton(pressedFrameButton);
        SetType(CursorType() != 0 ? 1 : 0);
        if (held)
            consumed = true;
        else
            pressedFrameButton = kNoButton;
        return;
    }
    if (pressedNow && HitTestFrameButtons(pointer, false, true) != kNoButton) {
        PlaySound("se003");
        consumed = true;
        HitTestFrameButtons(pointer, false, false);
    }
}

} // namespace scenario
