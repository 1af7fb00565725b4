#include "script/scenario/MessageFrame.h"

#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scenario {

std::unique_ptr<IScenarioSprite> frameButtons[8];
int32_t frameButtonState[8] = {};
BYTE frameButtonEnabled[8] = {1, 1, 1, 1, 1, 1, 1, 1};
double frameShowRatio = 1.0;
int32_t choiceBottom = 0;

namespace {

constexpr LONG kNotMeasured = 0x7FFFFFFF;
const char* const kButtonWords[8] = {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"};
const char* const kStateSuffix[4] = {"ENABLE", "OVER", "DOWN", "DOWN"};

RECT g_buttonRects[8];
RECT g_area{kNotMeasured, 0, 0, 0};
RECT g_revealZone{kNotMeasured, 0, 0, 0};
int g_side = 0;
int g_sideThreshold = 0;
int g_defaultFrameExists = -1; // -1 not checked yet
int g_defaultFrameGeneration = -1;

bool Empty(const RECT& r) {
    return r.left >= r.right && r.top >= r.bottom;
}

void ClearButtonRects() {
    for (RECT& r : g_buttonRects)
        r = RECT{kNotMeasured, 0, 0, 0};
}

bool DefaultFrameExists() {
    if (g_defaultFrameExists < 0 || g_defaultFrameGeneration != ScenarioSpriteGeneration()) {
        g_defaultFrameExists = ScenarioSpriteExists(u"message") ? 1 : 0;
        g_defaultFrameGeneration = ScenarioSpriteGeneration();
    }
    return g_defaultFrameExists == 1;
}

// Plays the hover sound when a button turns OVER in a way the player sees.
void HoverSound(int button) {
    if (frameButtonEnabled[button] && !skipActive && !(autoMode && button == AUTO))
        PlaySound("se004");
}

} // namespace

RECT InterfaceRect() {
    return g_picture.rect;
}

double InterfaceScale() {
    const RECT& r = g_picture.rect;
    return (r.right - r.left) / 1280.0;
}

int ScreenWidth() {
    return g_screen.width;
}

int ScreenHeight() {
    return g_screen.height;
}

void ResetFrameCaches() {
    ClearButtonRects();
    g_area = RECT{kNotMeasured, 0, 0, 0};
    g_revealZone = RECT{kNotMeasured, 0, 0, 0};
    g_side = 0;
}

void ReleaseFrameButtons() {
    for (auto& b : frameButtons)
        b.reset();
}

bool BuildMessageFrame() {
    int w = currentMessageWindow == 1 ? 1 : 0;
    MessageWindow& win = messageWindows[w];
    if (win.frameSprite)
        return true;
    if (w == 1 && !messageWindows[0].frameSprite) {
        currentMessageWindow = 0;
        BuildMessageFrame();
        currentMessageWindow = 1;
    }
    const RECT rect = InterfaceRect();
    const double s = InterfaceScale();
    const int F = MessageFontSize();
    const int c = (int)std::trunc(F * -1.1);
    const int L = (int)std::trunc(c * 1.45);
    const int baseY = w == 0 ? rect.bottom : rect.top + c / 2 - 3 * c - 4 * L - L / 2;

    bool laidOutNow = false;
    if (win.layoutPoints[2].y == 0) {
        const int X0 = (ScreenWidth() + 28 * c) / 2;
        const int L3 = (int)std::trunc(std::trunc(F * 1.1) * 1.45);
        win.layoutPoints[0] = POINT{X0 - 29 * c, (LONG)std::trunc(baseY + L / 2 + 2 * s)};
        win.layoutPoints[1] = POINT{X0, baseY + L / 2 - 4 * L3 - c / 2};
        win.layoutPoints[2] = POINT{X0, baseY + L / 2 - 3 * L3};
        // Without a frame sprite nothing else places the text: it starts at X0, at the top of the text area.
        if (win.layoutPoints[3].x == 0 && win.layoutPoints[3].y == 0)
            win.layoutPoints[3] = POINT{X0 + (LONG)std::trunc(F * 1.1), win.layoutPoints[2].y};
        win.laidOut = 0;
        laidOutNow = true;
    }
    if (w == 0)
        ResetFrameCaches();

    std::u16string name = win.frameName;
    if (name.empty()) {
        if (!DefaultFrameExists())
            return false;
        name = u"message";
    }
    if (name == u"*")
        return false;
    std::unique_ptr<IScenarioSprite> sprite = CreateScenarioSprite(name.c_str());
    if (!sprite)
        return false;
    const int filter = s == 1.0 ? 1 : 2;
    sprite->SetAnimation("FRAME", 8);
    sprite->SetFilter(filter);
    sprite->SetScale((float)s);
    sprite->SetBlendMode(1);
    sprite->SetPosition((float)rect.left, (float)baseY);
    IScenarioSprite* frame = sprite.get();
    win.frameSprite = std::move(sprite);

    if (w == 0) {
        for (int i = 0; i < 8; ++i) {
            frameButtons[i] = frame->Copy();
            frameButtonEnabled[i] = frameButtonEnabled[i] ? 1 : 0;
            if (!frameButtons[i])
                continue;
            RefreshFrameButton(i);
            if (frameButtonState[i] == OVER)
                HoverSound(i);
            frameButtons[i]->SetFilter(filter);
            frameButtons[i]->SetScale((float)s);
            frameButtons[i]->SetBlendMode(1);
            frameButtons[i]->SetPosition((float)rect.left, (float)rect.bottom);
        }
        GetFrameButtonArea(false);
        PlaceFrameButtons();
    }
    if (laidOutNow) {
        std::vector<POINT> points = frame->AnimationPoints("FRAME");
        auto at = [&](size_t k) { return POINT{(LONG)(points[k].x * s), (LONG)(points[k].y * s)}; };
        if (points.size() >= 1)
            win.layoutPoints[0] = POINT{at(0).x + rect.left, at(0).y + baseY};
        if (points.size() >= 2)
            win.layoutPoints[1] = POINT{at(1).x, at(1).y + c / 2 + baseY};
        if (points.size() >= 3)
            win.layoutPoints[2] = POINT{at(2).x, at(2).y + baseY};
        if (points.size() >= 4)
            win.layoutPoints[3] = POINT{at(3).x + rect.left, at(3).y + baseY};
    }
    if (w == 0) {
        g_sideThreshold = win.layoutPoints[2].y - L;
        choiceBottom = 2 * std::min(win.layoutPoints[1].y, win.layoutPoints[2].y) - rect.bottom;
    }
    return true;
}

void RefreshFrameButton(int button) {
    if (button < 0 || button > 7 || !frameButtons[button])
        return;
    char name[32];
    std::snprintf(name, sizeof name, "%s_%s", kButtonWords[button],
                  frameButtonEnabled[button] ? kStateSuffix[frameButtonState[button] & 3] : "DISABLE");
    frameButtons[button]->StartAnimation(frameButtons[button]->FindAnimation(name), 8);
}

bool SetFrameButtonState(int button, int state) {
    if (button < 0 || button > 7 || state < 0 || state > 3 || frameButtonState[button] == state)
        return false;
    frameButtonState[button] = state;
    RefreshFrameButton(button);
    if (state == OVER)
        HoverSound(button);
    return true;
}

bool GetFrameButtonRect(RECT* out, int button, bool keepOnFailure) {
    if (button < 0 || button > 7)
        return false;
    RECT& cache = g_buttonRects[button];
    if (cache.left != kNotMeasured) {
        *out = cache;
        return cache.left < cache.right || cache.top < cache.bottom;
    }
    IScenarioSprite* sprite = frameButtons[button].get();
    if (sprite) {
        RECT r = sprite->Bounds();
        if (Empty(r)) {
            // A frame that has not been drawn yet has no bounds: draw it once, invisibly.
            DWORD colour = sprite->Colour();
            sprite->SetColour(colour & 0x00FFFFFF);
            sprite->Draw(true);
            sprite->SetColour((sprite->Colour() & 0x00FFFFFF) | (colour & 0xFF000000));
            r = sprite->Bounds();
        }
        if (!Empty(r)) {
            cache = r;
            *out = r;
            return true;
        }
    }
    if (!keepOnFailure) {
        *out = RECT{0, 0, 0, 0};
        cache = RECT{0, 0, 0, 0};
    }
    return false;
}

RECT GetFrameButtonArea(bool keepOnFailure) {
    if (g_area.left != kNotMeasured)
        return g_area;
    RECT area{0x7FFFFFFF, 0x7FFFFFFF, (LONG)0x80000000, (LONG)0x80000000};
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        RECT r{};
        bool ok;
        if (frameButtons[i] && !frameButtons[i]->HasData()) {
            r = RECT{0, 0, -1, -1};
            ok = false;
        } else {
            ok = GetFrameButtonRect(&r, i, keepOnFailure);
        }
        if (!ok)
            continue;
        area.left = std::min(area.left, r.left);
        area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right);
        area.bottom = std::max(area.bottom, r.bottom);
        any = true;
    }
    if (!any) {
        if (keepOnFailure)
            return area;
        area = RECT{0, 0, 0, 0};
    }
    g_area = area;
    return g_area;
}

int GetFrameSide() {
    if (g_side != 0)
        return g_side;
    RECT a = GetFrameButtonArea(false);
    int w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 && h <= 0)
        return 0;
    if (w < h)
        g_side = a.left + w / 2 >= ScreenWidth() / 2 ? -1 : -2;
    else
        g_side = a.top + h / 2 >= g_sideThreshold ? 2 : 1;
    return g_side;
}

void PlaceFrameButtons() {
    const RECT rect = InterfaceRect();
    float x = (float)rect.left, y = (float)rect.bottom;
    RECT a = GetFrameButtonArea(false);
    if (frameShowRatio < 1.0) {
        float hidden = (float)(1.0 - frameShowRatio);
        switch (GetFrameSide()) {
        case -2:
            x -= hidden * (float)(a.right - a.left);
            break;
        case -1:
            x += hidden * (float)(a.right - a.left);
            break;
        case 1:
            y -= hidden * (float)(a.bottom - a.top);
            break;
        case 2:
            y += hidden * (float)(a.bottom - a.top);
            break;
        default:
            break;
        }
    }
    for (auto& b : frameButtons)
        if (b)
            b->SetPosition(x, y);
}

bool IsFrameActive() {
    const MessageWindow& w = CurrentWindow();
    return w.state == 2 && w.lineCount > 0 && messageFadeTimer == 0 && !BacklogOpen();
}

void UpdateFrameSlide(POINT pointer, double dt) {
    if (!g_settings.msgBtnAutoHide) {
        if (frameShowRatio < 1.0) {
            frameShowRatio = 1.0;
            PlaceFrameButtons();
        }
        return;
    }
    if (!IsFrameActive())
        return;
    if (g_revealZone.left == kNotMeasured) {
        const double s = InterfaceScale();
        const int m = (int)std::trunc(s * 32), d = (int)std::trunc(s * 16);
        const int W = ScreenWidth(), H = ScreenHeight();
        RECT A = GetFrameButtonArea(false);
        switch (GetFrameSide()) {
        case -2:
            g_revealZone = RECT{(A.left >= m ? A.left : 0) - d, -d, A.right + d, H + d};
            break;
        case -1:
            g_revealZone = RECT{A.left - d, -d, (W - A.right < m ? W : A.right) + d, H + d};
            break;
        case 1:
            g_revealZone = RECT{-d, (A.top >= m ? A.top : 0) - d, W + d, A.bottom + d};
            break;
        case 2:
            g_revealZone = RECT{-d, A.top - d, W + d, (H - A.bottom < m ? H : A.bottom) + d};
            break;
        default:
            g_revealZone = RECT{0, 0, 0, 0};
            break;
        }
    }
    const RECT& z = g_revealZone;
    bool inside = pointer.x >= z.left && pointer.x < z.right && pointer.y >= z.top && pointer.y < z.bottom;
    double before = frameShowRatio;
    frameShowRatio =
        inside ? std::min(1.0, frameShowRatio + dt / 0.2) : std::max(0.0, frameShowRatio - dt / 0.2);
    if (frameShowRatio != before)
        PlaceFrameButtons();
}

} // namespace scenario
