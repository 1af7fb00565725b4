#include "script/scenario/PageCommands.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/Settings.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ReadFlags.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"

#include <algorithm>
#include <cmath>

namespace scenario {

int32_t pageCounter = 0;
std::u16string recentText;
BYTE recentTextRestart = 0;

namespace {

NameInfo (*g_nameTable)(const std::u16string&) = nullptr;

constexpr size_t kMaxPlateText = 224;

} // namespace

void SetNameTable(NameInfo (*find)(const std::u16string&)) {
    g_nameTable = find;
}

NameInfo FindNameInfo(const std::u16string& speaker) {
    if (g_nameTable)
        return g_nameTable(speaker);
    return NameInfo{u"*", u"%s", 0, 0xFFFFFFFF};
}

std::u16string FormatSpeakerName(const std::u16string& format, const std::u16string& name) {
    std::u16string out = format;
    size_t at = out.find(u"%s");
    if (at != std::u16string::npos)
        out.replace(at, 2, name);
    if (out.size() > kMaxPlateText)
        out.resize(kMaxPlateText);
    return out;
}

void FrameCommand(const char* frameName, const char* backName, bool force) {
    std::u16string back = ToWideChar(backName);
    std::u16string frame = ToWideChar(frameName);
    MessageWindow& current = CurrentWindow();
    if (!force && current.frameName == frame && current.backName == back)
        return;
    current.frameName = frame;
    current.backName = back;
    for (MessageWindow& w : messageWindows) {
        w.frameSprite.reset();
        if (w.backPlane) {
            D3DPlane* p = w.backPlane;
            w.backPlane = nullptr;
            p->Release();
        }
        for (int i = 1; i < 4; ++i)
            w.layoutPoints[i] = POINT{0, 0};
        w.positionX = w.positionY = -1;
    }
    ReleaseFrameButtons();
}

D3DFont* GetMessageFont() {
    EnsureWindowFont();
    MessageWindow& w = CurrentWindow();
    D3DFont* font = MessageFontCache::Create(w.fontDescription);
    return font ? font : w.font;
}

bool OutputTextLine(const std::u16string& text) {
    MessageWindow& w = CurrentWindow();
    ScenarioState& state = GetScenarioState();
    std::u16string t = ExpandGlobalWords(text.c_str());
    const bool backlogOpen = state.BacklogOpen();
    if ((w.speakerName.empty() || w.speakerName[0] != u'*') && !backlogOpen)
        state.current.speaker = w.speakerName;
    if (!backlogOpen)
        state.AppendLogText(t);
    if (recentTextRestart || scenarioLoading) {
        recentTextRestart = 0;
        recentText.clear();
    }
    recentText += t;
    D3DFont* font = GetMessageFont();
    if (!backlogOpen && font)
        state.current.font = font->description;
    bool newPage = true;
    const uint32_t baseWait = w.lineCount > 0 ? pageAutoWait : g_settings.msgAutoInterval;
    bool ok = true;
    if (PrepareMessageTexture()) {
        if (!w.speakerName.empty() && w.speakerName[0] != u'*') {
            BeginTextPiece(newPage);
            NameInfo info = FindNameInfo(w.speakerName);
            std::u16string shown =
                info.format.empty() ? w.speakerName : FormatSpeakerName(info.format, w.speakerName);
            if (shown.size() > 224)
                shown.resize(224);
            if (!shown.empty() && font) {
                LayoutMetrics metrics = MetricsOf(font);
                const int width = metrics.width ? metrics.width(shown.c_str(), (int)shown.size()) : 0;
                const int c = (int)std::trunc(MessageFontSize() * -1.1);
                const int x = w.layoutPoints[2].x - InterfaceRect().left - c * info.shift - width / 2;
                const int y = w.layoutPoints[2].y >= w.layoutPoints[3].y
                                  ? w.layoutPoints[3].y - w.layoutPoints[2].y
                                  : 0;
                DrawGlyph(x, y, font, info.colour, nullptr, shown.c_str(), (int)shown.size());
            }
            newPage = !newPage;
            w.speakerName = u"*";
        }
        ok = ShowMessageText(t.c_str(), newPage, font);
        if (baseWait < pageAutoWait)
            pageAutoWait =
                baseWait + std::max({200u, (uint32_t)g_settings.msgAutoInterval, pageAutoWait - baseWait});
        // A line can come from a script run at the frame's end (a load waits for it), after the frame's
        // drawing and before its overlays and cursor: those belong on the back buffer, not in the text.
        D3D_SetRenderTarget(nullptr);
    }
    if (font && font != w.font)
        font->Release();
    if (!ok) {
        if (GetSystemFlag(26))
            quillon::log_print("");
        quillon::log_print_w(u"%S:%S: warning. %s", "script", "_text", text.c_str());
        state.DumpLog();
        if (GetSystemFlag(26))
            quillon::log_print("");
    }
    return ok;
}

void OutputQueuedLines() {
    MessageWindow& w = CurrentWindow();
    std::vector<std::u16string> texts = std::move(w.texts);
    w.texts.clear();
    for (const auto& t : texts)
        OutputTextLine(t);
}

void PageCommand(int32_t page, bool markRead, double wait) {
    ++pageCounter;
    if (markRead) {
        const char16_t* name = Script::GetStackName(0);
        textUnread = MarkMessageRead(name, page);
    }
    OutputQueuedLines();
    RequestSavePointSnapshot();
    CurrentWindow().speakerName.clear();
    autoWaitMs = 0;
    autoWaitUntil = 0;
    pageWaiting = 1;
    pageWaitingSaved = 1;
    if (autoVoiceWait != 0)
        autoVoiceWait = -1;
    RefreshFrameButtons();
    if (!autoMode && !skipActive)
        ModeIndicatorOff();
    else
        ModeIndicatorOn();
    const double d = RevealInterval();
    const uint32_t R = (uint32_t)std::trunc(std::max(0.0, glyphTime - d) * 1000);
    if (wait > 0) {
        pageEndWait = wait;
        autoWaitMs = R + (uint32_t)std::trunc(wait * 1000);
    } else if (autoMode) {
        if (!VoicesEmpty() && VoicePlaying()) {
            autoWaitSaved = autoWaitMs = g_settings.msgAutoInterval;
        } else {
            const uint32_t v = g_settings.msgAutoNoVoiceToSkip ? 0 : R + g_settings.msgAutoInterval;
            autoWaitSaved = autoWaitMs = std::max(pageAutoWait, v);
        }
    }
    ShowMessageWindowsNow();
    SetEnterCursorVisible(!playerControlOff && CurrentWindow().lineCount > 0);
}

} // namespace scenario
