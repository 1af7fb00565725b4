#include "script/scenario/BacklogWindow.h"

#include "app/D3DApplication.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/MainWindow.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/Volume.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioSprite.h"
#include "script/scenario/TextPacing.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"
#include "ui/framemenu/FrameMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scenario {

namespace {

KeyRepeat g_keyRepeat;

constexpr double kTiny = std::numeric_limits<double>::min();

// Codes of the mouse targets (the key each stands for).
constexpr uint16_t kUp = VK_UP, kDown = VK_DOWN, kPageUp = VK_PRIOR, kPageDown = VK_NEXT, kEnd = VK_END,
                   kHome = VK_HOME, kEscape = VK_ESCAPE;

bool SystemMenuShown() {
    return systemMenuOpen || ShellServices().SystemMenuOpen();
}

int VoiceLevel() {
    return quillon::sound::se_level(quillon::sound::g_voice_level);
}

int RowHeight() {
    const RECT r = InterfaceRect();
    return (r.bottom - r.top) / 4;
}

int LastStart(const std::deque<LogEntry>& log) {
    return log.size() >= 5 ? (int)log.size() - 4 : 0;
}

// Each message window made the current one in turn.
template <class F> void ForEachWindow(F f) {
    const int32_t keep = currentMessageWindow;
    for (int i = 0; i < 2; ++i) {
        currentMessageWindow = i;
        f(i, CurrentWindow());
    }
    currentMessageWindow = keep;
}

bool EnterCursorVisible() {
    return enterCursor ? enterCursor->Visible() : (enterCursorFlags & 2) != 0;
}

void SetEnterCursorShown(bool shown) {
    if (enterCursor)
        enterCursor->SetVisible(shown);
    if (shown)
        enterCursorFlags |= 2;
    else
        enterCursorFlags &= ~2u;
}

} // namespace

uint16_t KeyRepeat::Update(double dt, uint16_t k, double delay, double interval) {
    if (k == key && remaining > 0) {
        remaining = std::max(0.0, remaining - dt);
        if (remaining > 0) {
            first = 0;
            return 0;
        }
    }
    if (k != key) {
        remaining = 0;
        first = 1;
    }
    if (k == 0) {
        first = 1;
        key = 0;
        return 0;
    }
    remaining = first ? delay : interval;
    first = remaining == 0 ? 1 : 0;
    key = k;
    return k;
}

void BacklogButton::SetVisible(bool show) {
    if (visible == show)
        return;
    visible = show;
    const RECT r = InterfaceRect();
    // Cut from "frame4": a quad W/2 wide and H/2 high at the right edge.
    D3DTexture* pieces = Backlog() ? Backlog()->pieces : nullptr;
    const int w = pieces ? (int)pieces->pictureWidth() / 2 : 32,
              h = pieces ? (int)pieces->pictureHeight() / 2 : 32;
    rect = up ? RECT{r.right - w, r.top, r.right, r.top + h}
              : RECT{r.right - w, r.bottom - h, r.right, r.bottom};
}

bool BacklogButton::HitTest(POINT p) const {
    return visible && p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

void BacklogScrollBar::Set(int32_t p, int32_t n) {
    if (n < 2)
        n = 1;
    p = std::clamp(p, 0, n);
    if (n != range) {
        position = -1;
        range = n;
        const RECT r = InterfaceRect();
        D3DTexture* pieces = Backlog() ? Backlog()->pieces : nullptr;
        const int W = pieces ? (int)pieces->pictureWidth() : 64,
                  H = pieces ? (int)pieces->pictureHeight() : 64;
        trackTop = r.top + H / 2;
        trackLength = r.bottom - r.top - 3 * H / 2;
        thumbRect = RECT{r.right - W / 2, -H / 4, r.right, H / 2 + H / 4};
        trackRect = RECT{r.right - W / 2, r.top + H / 4, r.right, r.bottom - H / 4};
        visible = pieces != nullptr;
    }
    if (p != position) {
        position = p;
        Place();
    }
}

void BacklogScrollBar::Place() {
    int y = range > 0 ? trackTop + trackLength * position / range : trackTop;
    if (dragStart != kNotDragging)
        y = std::clamp(dragStart + dragOffset, trackTop, trackTop + trackLength);
    offset = y;
    rect = RECT{thumbRect.left, thumbRect.top + y, thumbRect.right, thumbRect.bottom + y};
}

namespace {

// The page lives in video memory: a device reset takes it down, and the next draw makes and renders it anew.
void ReleasePageAtReset(int phase, int, void* user) {
    if (phase == 0)
        static_cast<BacklogWindow*>(user)->ReleasePage();
}

} // namespace

BacklogWindow::BacklogWindow() {
    D3DApplication::AddResetListener(&ReleasePageAtReset, this);
}

BacklogWindow::~BacklogWindow() {
    D3DApplication::RemoveResetListener(&ReleasePageAtReset, this);
    ReleasePage();
    if (pieces)
        pieces->Release();
}

void BacklogWindow::ReleasePage() {
    if (page)
        page->Release();
    page = nullptr;
    pageDrawn = false;
    pageDevice = nullptr;
}

std::vector<const LogEntry*> BacklogWindow::VisibleEntries() const {
    return std::vector<const LogEntry*>(slots, slots + 4);
}

BacklogWindow* Backlog() {
    return dynamic_cast<BacklogWindow*>(GetScenarioState().logWindow.get());
}

void ForgetBacklogKeyRepeat() {
    g_keyRepeat.Reset();
}

bool IsBacklogOpen() {
    BacklogWindow* w = Backlog();
    return w && w->open;
}

bool IsBacklogActive() {
    return IsBacklogOpen() && !SystemMenuShown();
}

bool BacklogSlotHasEntry(int slot) {
    return IsBacklogOpen() && slot >= 0 && slot < 4 && Backlog()->slots[slot];
}

bool BacklogSlotHasVoice(int slot) {
    if (!IsBacklogActive() || VoiceLevel() <= 0 || slot < 0 || slot >= 4 || !Backlog()->slots[slot])
        return false;
    for (const auto& v : Backlog()->slots[slot]->voices)
        if (!v.empty() && GetCharacterVoiceVolume(v.c_str(), false) > 0)
            return true;
    return false;
}

void InstallBacklog() {
    ScenarioServices& s = GetScenarioServices();
    s.backlogOpen = [] { return IsBacklogOpen(); };
    s.openBacklog = [] {
        GetScenarioState().OpenBacklog(false);
        return IsBacklogOpen();
    };
    s.closeBacklog = [] { GetScenarioState().CloseBacklog(); };
    ScenarioHooks& h = GetScenarioHooks();
    h.backlogInput = [](POINT pointer, double& dt, bool& blocked) {
        GetScenarioState().BacklogInput(pointer, dt, blocked);
    };
    h.drawBacklog = [] { GetScenarioState().DrawBacklog(); };
}

bool IsLeftKeyDown() {
    return Input().KeyDown(VK_LEFT) || Input().KeyDown(VK_NUMPAD4);
}

bool IsRightKeyDown() {
    return Input().KeyDown(VK_RIGHT) || Input().KeyDown(VK_NUMPAD6);
}

} // namespace scenario

using namespace scenario;

int ScenarioState::LayoutBacklog() {
    BacklogWindow* w = Backlog();
    if (!w)
        return -1;
    w->pageDrawn = false;
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t at = (size_t)w->top + i;
        w->slots[i] = at < log.size() ? &log[at] : nullptr;
        filled += w->slots[i] != nullptr;
    }
    if (!w->slots[0])
        return -1;
    for (int i = 0; i < filled; ++i)
        if (!MessageFontCache::Find(w->slots[i]->font))
            if (D3DFont* f = MessageFontCache::Create(w->slots[i]->font))
                MessageFontCache::Add(f);
    if (filled < 4)
        std::rotate(w->slots, w->slots + filled, w->slots + 4);
    return 3;
}

void ScenarioState::RefreshBacklogScroll() {
    BacklogWindow* w = Backlog();
    if (!w || !w->open || log.size() < 5)
        return;
    const int n = (int)log.size() - 4;
    const int p = std::clamp(w->top, 0, n);
    w->upButton.SetVisible(p > 0);
    w->downButton.SetVisible(p < n);
    w->scrollBar.Set(p, n);
}

bool ScenarioState::BacklogScrollTo(int p) {
    BacklogWindow* w = Backlog();
    if (!w || !w->open)
        return false;
    p = std::clamp(p, 0, LastStart(log));
    if (p == w->top)
        return false;
    w->top = p;
    RefreshBacklogScroll();
    LayoutBacklog();
    return true;
}

void ScenarioState::OpenBacklog(bool atStart) {
    if (BacklogWindow* old = Backlog()) {
        if (old->open)
            return;
        logWindow.reset();
    } else if (logWindow) {
        return;
    }
    if (autoMode || skipMode) {
        autoMode = 0;
        autoWaitMs = 0;
        autoWaitUntil = 0;
        autoVoiceWait = autoVoiceWait != 0 ? -1 : 0;
        if (!g_settings.msgSkipLowCancel)
            skipMode = skipActive = 0;
        RefreshFrameButtons();
        UpdateModeIndicator();
    }
    MessageFontCache::Clear();
    auto window = std::make_unique<BacklogWindow>();
    BacklogWindow* w = window.get();
    logWindow = std::move(window);
    w->upButton.up = true;
    w->fade = g_settings.advEffectEnable ? 0.2 : 0.0;
    D3DTexture::Acquire(CreateFileName(17, u"frame4"), &w->pieces);
    if (atStart) {
        w->top = 0;
        LayoutBacklog();
        w->selected = 0;
        while (w->selected < 3 && !w->slots[w->selected])
            ++w->selected;
    } else {
        w->top = LastStart(log);
        w->selected = LayoutBacklog();
    }
    inputBlockTimer = 0.2;
    for (CMenu* m : CMenu::List())
        if (m && !(m->flags & kMenuHidden)) {
            m->flags |= kMenuHidden;
            m->backdrop.reset();
            w->hiddenMenus.push_back(m);
        }
    RefreshBacklogScroll();
    ForEachWindow([&](int i, MessageWindow& mw) {
        w->hiddenWindows[i] = mw.state == 2;
        if (mw.state == 2)
            HideMessageWindows(false);
    });
    w->hiddenWindows[2] = EnterCursorVisible();
    SetEnterCursorShown(false);
    if (g_settings.voiceSkip && !voiceList.empty())
        StopAllVoices();
}

void ScenarioState::CloseBacklog() {
    BacklogWindow* w = Backlog();
    if (!w || !w->open)
        return;
    w->open = 0;
    ForEachWindow([&](int i, MessageWindow& mw) {
        if (w->hiddenWindows[i]) {
            (void)mw;
            ShowMessageWindows();
        }
    });
    SetEnterCursorShown(w->hiddenWindows[2] != 0);
    inputBlockTimer = 0.2;
    CMenu* last = nullptr;
    for (CMenu* m : w->hiddenMenus)
        if (CMenu::IsRegistered(m)) {
            m->flags &= ~kMenuHidden;
            last = m;
        }
    if (last)
        last->SetActive();
    w->hiddenMenus.clear();
    w->fade = g_settings.advEffectEnable ? (double)0.2f : 0.0;
    MessageFontCache::Clear();
    ShellServices().InputRefresh(Input().paused);
}

bool ScenarioState::BacklogUp(int mode) {
    BacklogWindow* w = Backlog();
    if (log.empty())
        return false;
    if (!w || !w->open) {
        if (pageWaiting && CurrentWindow().state == 2 && IsTopProcess("Script") && !SystemMenuShown() &&
            playerControlOff != 1 && logForbidden != 1)
            OpenBacklog(mode == 3);
        return false;
    }
    MessageFontCache::Trim();
    if (mode == 3) {
        w->top = 0;
        w->highlightDirty = 1;
        RefreshBacklogScroll();
        LayoutBacklog();
        w->selected = 0;
        while (w->selected < 3 && !w->slots[w->selected])
            ++w->selected;
        PlaySound("se004");
        return true;
    }
    if (mode == 2 && BacklogScrollTo(w->top - 3))
        return true;
    int steps = 0;
    for (;;) {
        if (mode == 1 && w->top > 0)
            break;
        if (w->selected < 1) {
            if (w->top == 0)
                return false;
            break;
        }
        --w->selected;
        while (w->selected < 3 && !w->slots[w->selected])
            ++w->selected;
        w->highlightDirty = 1;
        RefreshBacklogScroll();
        if (++steps >= (mode == 2 ? 3 : 1)) {
            PlaySound("se004");
            return true;
        }
    }
    --w->top;
    RefreshBacklogScroll();
    LayoutBacklog();
    return true;
}

bool ScenarioState::BacklogDown(int mode) {
    BacklogWindow* w = Backlog();
    if (!w || !w->open)
        return false;
    MessageFontCache::Trim();
    if (mode == 3) {
        const int oldTop = w->top, oldSelected = w->selected;
        w->top = LastStart(log);
        w->selected = LayoutBacklog();
        if (w->top != oldTop || w->selected != oldSelected) {
            w->highlightDirty = 1;
            RefreshBacklogScroll();
            PlaySound("se004");
            return true;
        }
        mode = 2;
    }
    if (mode == 2 && BacklogScrollTo(w->top + 3))
        return true;
    const bool atEnd = log.size() < 5 || w->top >= (int)log.size() - 4;
    int steps = 0;
    for (;;) {
        if (mode == 1 && !atEnd) {
            ++w->top;
            RefreshBacklogScroll();
            LayoutBacklog();
            return true;
        }
        if (w->selected + 1 > 3 || !w->slots[w->selected + 1])
            break;
        ++w->selected;
        w->highlightDirty = 1;
        RefreshBacklogScroll();
        if (++steps >= (mode == 2 ? 3 : 1)) {
            PlaySound("se004");
            return true;
        }
    }
    if (!atEnd) {
        ++w->top;
        RefreshBacklogScroll();
        LayoutBacklog();
        return true;
    }
    if (steps == 0)
        CloseBacklog();
    return false;
}

void ScenarioState::BacklogInput(POINT pointer, double& dt, bool& handled) {
    ScenarioInput& in = Input();
    BacklogWindow* w = Backlog();
    if (w && w->fade != 0)
        w->fade = std::max(0.0, w->fade - dt);

    uint16_t key = 0;
    bool fromWheelOrButton = false, click = false;
    auto rowAt = [&](POINT p) {
        const RECT r = InterfaceRect();
        const int rh = RowHeight();
        if (p.x < r.left || p.x >= r.right - 166 || p.y < r.top || p.y >= r.bottom || rh <= 0)
            return -1;
        const int row = (p.y - r.top) / rh;
        return BacklogSlotHasEntry(row) ? row : -1;
    };

    const bool skipToRows = [&] {
        if (handled || SystemMenuShown()) {
            g_keyRepeat.Reset();
            if (w)
                w->lastMouseCode = 0;
            return true;
        }
        if (!IsBacklogOpen() && !(pageWaiting && CurrentWindow().state == 2 && !log.empty() &&
                                  !(GetScenarioHooks().linkCount && GetScenarioHooks().linkCount() > 0)))
            return true;
        return false;
    }();

    if (!skipToRows) {
        bool dragged = false;
        if (w && w->open && w->scrollBar.visible) {
            BacklogScrollBar& bar = w->scrollBar;
            const RECT& t = bar.rect;
            const bool inThumb =
                pointer.x >= t.left && pointer.x < t.right && pointer.y >= t.top && pointer.y < t.bottom;
            if (bar.dragStart == BacklogScrollBar::kNotDragging) {
                if (inThumb && in.MouseDown(0)) {
                    bar.dragStart = bar.trackTop + bar.trackLength * bar.position / std::max(1, bar.range);
                    bar.dragPointerY = pointer.y;
                    bar.dragOffset = 0;
                    bar.Place();
                    dragged = true;
                } else if (inThumb) {
                    ShellServices().SetCursorType(2);
                }
            } else if (in.MouseDown(0)) {
                const int centre = (bar.thumbRect.left + bar.thumbRect.right) / 2;
                bar.dragOffset = std::abs(pointer.x - centre) <= 426 ? pointer.y - bar.dragPointerY : 0;
                bar.Place();
                const int p = (int)std::trunc((float)(bar.dragOffset + bar.dragStart - bar.trackTop) *
                                                  bar.range / std::max(1, bar.trackLength) +
                                              0.5f);
                if (p >= 0 && p != bar.position)
                    BacklogScrollTo(p);
                dragged = true;
            } else {
                bar.dragStart = BacklogScrollBar::kNotDragging;
                bar.Place();
            }
        }
        if (!dragged) {
            // Mouse targets.
            if (w && w->open) {
                uint16_t target = 0;
                if (w->upButton.HitTest(pointer))
                    target = kUp;
                else if (w->downButton.HitTest(pointer))
                    target = kDown;
                else if (w->scrollBar.visible && pointer.x >= w->scrollBar.trackRect.left &&
                         pointer.x < w->scrollBar.trackRect.right &&
                         pointer.y >= w->scrollBar.trackRect.top && pointer.y < w->scrollBar.trackRect.bottom)
                    target = pointer.y < w->scrollBar.rect.top ? kPageUp : kPageDown;
                if (target)
                    ShellServices().SetCursorType(2);
                if (in.MousePressed(0)) {
                    w->lastMouseCode = target;
                    click = target != 0;
                }
                if (in.MouseDown(0) && target && target == w->lastMouseCode) {
                    key = target;
                    fromWheelOrButton = true;
                }
            }
            // Wheel. A closed backlog has nothing to scroll down to: a turn toward the player stays in the
            // accumulator for the scenario's page advance, which runs after this step.
            if (wheelAccum < -in.wheelNotch && IsBacklogOpen()) {
                key = kDown;
                wheelAccum = in.wheelRest;
                fromWheelOrButton = true;
            } else if (wheelAccum > in.wheelNotch) {
                key = kUp;
                wheelAccum = -in.wheelRest;
                fromWheelOrButton = true;
            }
            // Keys held.
            if (in.KeyDown(VK_UP) || in.KeyDown(VK_NUMPAD8))
                key = kUp, fromWheelOrButton = false;
            else if (in.KeyDown(VK_DOWN) || in.KeyDown(VK_NUMPAD2))
                key = kDown, fromWheelOrButton = false;
            else if (in.KeyDown(VK_END))
                key = kEnd;
            else if (in.KeyDown(VK_HOME))
                key = kHome;
            else if (in.KeyDown(VK_NEXT))
                key = kPageDown;
            else if (in.KeyDown(VK_PRIOR))
                key = kPageUp;
            if (IsBacklogOpen() && (in.KeyPressed(VK_ESCAPE) || in.KeyPressed(VK_BACK) ||
                                    (KeyBinding(5) && in.KeyPressed(KeyBinding(5)))))
                key = kEscape;
            // Pad.
            const int32_t threshold = in.StickThreshold();
            if (!in.PadDown(4) && !in.PadDown(6)) {
                if (in.stickY >= threshold)
                    key = kDown;
                else if (in.stickY <= -threshold)
                    key = kUp;
            }
            if (in.PadDown(4) || in.PadDown(6))
                key = kPageUp;
            if (in.PadDown(5) || in.PadDown(7))
                key = kPageDown;
            if (in.PadPressed(1) && IsBacklogOpen())
                key = kEscape;
            if (playerControlOff == 1)
                key = 0;

            const uint16_t acting = g_keyRepeat.Update(dt, key, in.repeatDelay, in.repeatInterval);
            if (acting) {
                const bool wasActive = IsBacklogActive();
                const int topBefore = w ? w->top : 0, selectedBefore = w ? w->selected : 0;
                switch (acting) {
                case kEscape:
                    CloseBacklog();
                    break;
                case kPageUp:
                    BacklogUp(2);
                    break;
                case kPageDown:
                    BacklogDown(2);
                    break;
                case kEnd:
                    BacklogDown(3);
                    break;
                case kHome:
                    BacklogUp(3);
                    break;
                case kUp:
                    BacklogUp(fromWheelOrButton ? 1 : 0);
                    break;
                case kDown:
                    BacklogDown(fromWheelOrButton ? 1 : 0);
                    break;
                default:
                    break;
                }
                BacklogWindow* now = Backlog();
                const bool moved = now && (now->top != topBefore || now->selected != selectedBefore);
                if (wasActive) {
                    if (!IsBacklogOpen()) {
                        PlaySound("se002");
                        wheelBlockTimer = 0.5;
                        handled = true;
                    } else if (click && !moved) {
                        PlaySound("se001");
                    }
                } else if (IsBacklogOpen() || (click && !moved)) {
                    PlaySound("se001");
                }
            }
        }
    }

    // Rows under the pointer, and the replay of a row's voices.
    w = Backlog();
    if (!w || !w->open || SystemMenuShown() || handled)
        return;
    const bool pressedOnRow = in.MousePressed(0) && rowAt(pointer) >= 0;
    const int row = rowAt(pointer);
    const bool pointerMoved = pointer.x != w->lastMouse.x || pointer.y != w->lastMouse.y;
    if ((pointerMoved || pressedOnRow) && row >= 0 && row != w->selected && !w->firstFrame) {
        w->selected = row;
        w->highlightDirty = 1;
        RefreshBacklogScroll();
        PlaySound("se004");
    }
    w->lastMouse = pointer;
    w->firstFrame = false;
    const bool confirm = pressedOnRow || in.KeyPressed(VK_RETURN) || in.KeyPressed(0xC3) ||
                         (KeyBinding(4) && in.KeyPressed(KeyBinding(4))) || in.PadPressed(0) ||
                         in.PadPressed(3);
    if (!confirm) {
        if (row >= 0 && BacklogSlotHasVoice(row))
            ShellServices().SetCursorType(2);
        if (dt > 0 && IsBacklogActive())
            dt = kTiny;
        return;
    }
    if (IsBacklogActive() && VoiceLevel() > 0 && w->selected >= 0 && w->selected < 4 &&
        w->slots[w->selected]) {
        bool any = false;
        const std::vector<std::u16string> voices = w->slots[w->selected]->voices;
        for (const auto& v : voices) {
            if (v.empty())
                continue;
            replayMarker = 1;
            any = PlayVoice(v.c_str(), true) != 0 || any;
            replayMarker = 0;
        }
        if (any)
            backlogReplaying = 1;
    }
    handled = true;
    if (dt > 0 && IsBacklogActive())
        dt = kTiny;
}
