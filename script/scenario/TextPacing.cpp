#include "script/scenario/TextPacing.h"

#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/Settings.h"
#include "platform/win32/time.h"
#include "qlib/LocalText.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioSprite.h"
#include "script/scenario/ScenarioState.h"

#include <cmath>

namespace scenario {

std::unique_ptr<IScenarioSprite> enterCursor;
uint32_t enterCursorFlags = 0;
bool enterCursorShown = true, enterCursorFollowsText = false, enterCursorPlain = false;
POINT textCursor{0, 0};

namespace {

int g_peloExists = -1;
int g_peloGeneration = -1;
bool g_indicatorAuto = false; // the auto state last shown
bool g_familyAuto = false;    // the running indicator family is AUTO (else SKIP)

const char* Family(const char* autoName, const char* skipName) {
    return g_familyAuto ? autoName : skipName;
}

void InstallStepCallback() {
    if (!enterCursor)
        return;
    enterCursor->stepCallback = [] {
        if ((autoMode != 0) == g_indicatorAuto)
            return 1;
        if (autoMode)
            ModeIndicatorOn();
        else
            ModeIndicatorOff();
        g_indicatorAuto = autoMode != 0;
        return 0;
    };
}

DWORD LoopFlags() {
    return 0x18u | (enterCursor && enterCursor->Visible() ? 1u : 0u);
}

} // namespace

bool IsSkipHeld() {
    const ScenarioInput& in = Input();
    bool ctrl = in.ctrlDown;
    if (ctrlSkipDisabled) {
        if (ctrl)
            ctrl = false;
        else
            ctrlSkipDisabled = 0;
    }
    if ((in.otherWindowActive && g_settings.pauseInactive) || playerControlOff || skipForbidden)
        return false;
    if (skipMode)
        return true;
    if (ctrl && !cancelLoadSkip && in.mainWindowActive)
        return true;
    int key = KeyBinding(6);
    if ((key && in.KeyPressed(key)) || in.PadDown(2))
        return true;
    return false;
}

bool IsWheelAdvance() {
    const ScenarioInput& in = Input();
    return in.mainWindowActive && wheelAccum < -in.wheelNotch && wheelBlockTimer <= 0;
}

bool IsTextRevealGradual() {
    return RevealInterval() > 0;
}

bool AreGlyphEventsDone() {
    for (const GlyphEvent& e : glyphEvents)
        if (e.time >= 0)
            return false;
    return true;
}

void ClearGlyphEvents() {
    for (GlyphEvent& e : glyphEvents)
        if (e.font)
            e.font->Release();
    glyphEvents.clear();
    glyphTime = 0;
    glyphClock = 0;
}

void RecordTextCursor(int x, int y, D3DFont* font, int count) {
    if (GetScenarioState().logWindow)
        return;
    int w = font && font->shared() ? font->shared()->cellWidth : 0;
    if (w == 0)
        w = (int)std::trunc(MessageFontSize() * 1.1);
    textCursor.x = (LONG)std::trunc((float)x + ((float)((unsigned)count >> 1) + 0.75f) * (float)w);
    int baseline = font && font->shared() && font->shared()->baseline != D3DFont::BASELINE_UNKNOWN
                       ? font->shared()->baseline
                       : 0;
    textCursor.y = y + baseline;
}

POINT GetTextEndPosition() {
    if (textDrawPoint.x == 0x7FFFFFFF)
        return textCursor;
    const double s = InterfaceScale();
    const int F = MessageFontSize();
    const RECT rect = InterfaceRect();
    const MessageWindow& w = CurrentWindow();
    double ox = rect.left, oy = rect.top;
    if (w.maskPlane) {
        ox = w.maskPlane->x;
        oy = w.maskPlane->y;
    }
    const int q1 = (4 * (int)std::trunc(F * 1.1)) / 9;
    const int P = (int)std::trunc(std::pow((double)q1, 0.001) * -12483.65);
    const int c2 = (int)std::trunc(F * -1.1);
    const int Q = (4 * c2) / 9, R = (-4 * c2) / 9;
    POINT p;
    p.x = textCursor.x + (LONG)std::trunc(textDrawPoint.x * s + rect.left) - (LONG)std::trunc(ox) -
          (Q - P - 12500);
    p.y = textCursor.y + (LONG)std::trunc(textDrawPoint.y * s + rect.top) - (LONG)std::trunc(oy) -
          (R - P - q1 - 12500);
    return p;
}

void ModeIndicatorOn() {
    if (!enterCursor || !enterCursor->Visible())
        return;
    std::string current = enterCursor->CurrentAnimation();
    const char* loop = autoMode ? "AUTO" : "SKIP";
    const char* begin = autoMode ? "AUTO_BEGIN" : "SKIP_BEGIN";
    if (current == loop || current == begin)
        return;
    InstallStepCallback();
    g_indicatorAuto = autoMode != 0;
    g_familyAuto = autoMode != 0;
    enterCursor->endCallback = [] {
        if (!enterCursor)
            return;
        enterCursor->SetAnimation(Family("AUTO", "SKIP"), LoopFlags());
        enterCursor->endCallback = nullptr;
    };
    enterCursor->SetAnimation(begin, 25);
}

void ModeIndicatorOff() {
    if (!enterCursor || !enterCursor->Visible())
        return;
    std::string current = enterCursor->CurrentAnimation();
    if (current == Family("AUTO_END", "SKIP_END") || current == "STANDARD")
        return;
    InstallStepCallback();
    if (!current.empty()) {
        enterCursor->endCallback = [] {
            if (!enterCursor)
                return;
            enterCursor->SetAnimation("STANDARD", LoopFlags());
            enterCursor->endCallback = nullptr;
        };
        enterCursor->SetAnimation(Family("AUTO_END", "SKIP_END"), 25);
    } else {
        enterCursor->endCallback = nullptr;
        enterCursor->SetAnimation("STANDARD", 25);
    }
    g_indicatorAuto = autoMode != 0;
}

void UpdateModeIndicator() {
    if (autoMode || skipActive)
        ModeIndicatorOn();
    else
        ModeIndicatorOff();
}

void DestroyEnterCursor() {
    enterCursor.reset();
    enterCursorFlags = 0;
}

bool CreateEnterCursor() {
    enterCursorFlags = 3;
    if (!enterCursorShown || enterCursorPlain)
        return true;
    if (g_peloExists < 0 || g_peloGeneration != ScenarioSpriteGeneration()) {
        g_peloExists = ScenarioSpriteExists(u"pelo") ? 1 : 0;
        g_peloGeneration = ScenarioSpriteGeneration();
    }
    if (!g_peloExists)
        return true;
    DestroyEnterCursor();
    enterCursor = CreateScenarioSprite(u"pelo");
    if (!enterCursor)
        return false;
    const double s = InterfaceScale();
    const POINT p = CurrentWindow().layoutPoints[0];
    enterCursor->SetPosition((float)p.x, (float)p.y);
    enterCursor->SetColour((enterCursor->Colour() & 0x00FFFFFF) | 0xFF000000);
    enterCursor->SetScale((float)s);
    enterCursor->SetFilter(s == 1.0 ? 1 : 2);
    return true;
}

void SetEnterCursorVisible(bool visible) {
    if (visible) {
        enterCursorFlags |= 2;
        if (enterCursor)
            enterCursor->SetVisible(true);
    } else {
        if (enterCursor)
            enterCursor->SetVisible(false);
        enterCursorFlags &= ~2u;
    }
}

void UpdateEnterCursor() {
    if (!enterCursorShown || enterCursorPlain) {
        enterCursor.reset();
    } else if (!enterCursor && (g_peloExists != 0 || g_peloGeneration != ScenarioSpriteGeneration())) {
        uint32_t flags = enterCursorFlags;
        CreateEnterCursor();
        enterCursorFlags = flags | (enterCursorFlags & 1);
    }
    if (!enterCursorShown)
        return;
    const int F = MessageFontSize();
    const MessageWindow& w = CurrentWindow();
    POINT p = w.layoutPoints[0];
    if (enterCursorFollowsText && !IsSkipHeld()) {
        const RECT rect = InterfaceRect();
        double ox = rect.left, oy = rect.top;
        if (w.maskPlane) {
            ox = w.maskPlane->x;
            oy = w.maskPlane->y;
        }
        POINT end = GetTextEndPosition();
        p.x = (LONG)std::trunc(ox + end.x);
        p.y = (LONG)std::trunc(oy + end.y);
        if (enterCursor)
            p.y -= (LONG)std::trunc(std::trunc(F * -1.1) * 0.35);
    }
    if (w.facePlane && w.faceOnRight)
        p.x -= 3 * (LONG)std::trunc(F * 1.1);
    if (enterCursor) {
        enterCursor->SetColour((enterCursor->Colour() & 0x00FFFFFF) | 0xFF000000);
        enterCursor->SetPosition((float)p.x, (float)p.y);
        enterCursor->Draw(false);
        return;
    }
    // The glyph stands in for the sprite only beside a page on screen.
    if (!(enterCursorFlags & 2) || !w.font || w.state != 2 || w.lineCount <= 0)
        return;
    const WCHAR* t = INTERNATIONAL::system_text.get(9);
    std::u16string glyph = t && *t ? t : u"\u25BC";
    const int m = (int)std::trunc(F * -1.1);
    const double s = InterfaceScale();
    const double bob = std::fabs(std::sin(timeGetTime() / 333.0)) * s * -4;
    D3DFont* font = w.font;
    const D3DCOLOR def = font->defaultColour, cur = font->currentColour;
    font->defaultColour = font->currentColour = 0xFFFFFFFF;
    font->Draw(p.x + m / 2, p.y + m - (int)std::trunc(bob), glyph.c_str(), glyph.c_str() + glyph.size());
    font->defaultColour = def;
    font->currentColour = cur;
}

} // namespace scenario
