// The two message windows of the scenario player (window 0 at the bottom, window 1 above it) with what each
// shows: frame and back picture names, the frame sprite and its layout points, the text texture and its
// planes, the face picture, the fonts, the state, the queued texts and the speaker; the message font and the
// small cache of further fonts the backlog needs.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/windows.h"
#include "qlib/FontDesc.h"
#include "script/scenario/ScenarioSprite.h"

#include <memory>
#include <string>
#include <vector>

class D3DFont;
class D3DPlane;
class D3DTexture;

struct MessageWindow {
    MessageWindow();
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Drops every object the window holds.
    void ReleaseObjects();
    // Back to the state after construction (objects released, names and texts emptied).
    void Reset();

    std::u16string frameName;
    std::u16string backName;
    std::unique_ptr<IScenarioSprite> frameSprite;
    // 0: the enter cursor; 1: bound of choice menus; 2: y is textAreaTop; 3: (textLeft, textTop).
    POINT layoutPoints[4]{};
    int32_t positionX = -1, positionY = -1;
    D3DPlane* backPlane = nullptr;
    D3DPlane* shadowPlane = nullptr;
    D3DPlane* maskPlane = nullptr;
    D3DPlane* wordPlane = nullptr;
    D3DTexture* textTexture = nullptr;
    D3DPlane* facePlane = nullptr;
    int32_t faceOnRight = 0;
    D3DFont* font = nullptr;
    D3DFont* rubyFont = nullptr;
    INTERNATIONAL::font_description fontDescription{};
    DWORD textColour = 0xFFFFFFFF;
    BYTE fontFollowsObject = 1;
    int32_t state = 0; // 0 hidden, 1 hidden by a hide command, 2 shown
    std::vector<std::u16string> texts;
    int32_t lineCount = -1;
    std::u16string speakerName;
    // 1 while the frame build has laid the window out by default (its points not yet from the sprite).
    BYTE laidOut = 0;

    int textAreaTop() const { return layoutPoints[2].y; }
    int textLeft() const { return layoutPoints[3].x; }
    int textTop() const { return layoutPoints[3].y; }
};

namespace scenario {

extern MessageWindow messageWindows[2];
// The window commands act on (system flag 17 "MsgUpper").
MessageWindow& CurrentWindow();

// The message font description and its size in pixels, from the setting "MessageFont".
INTERNATIONAL::font_description& MessageFontDescription();
int MessageFontSize();
// Reads the setting (a 92-byte LOGFONTW, else the language's message font) at start-up.
void ReadMessageFontSetting();
// The message font description with the height trunc(1.1 x size).
INTERNATIONAL::font_description WindowFontDescription();

// A render-target texture of the format, or of the device's default format when the device does not offer
// that one (asked first, so no failed creation is logged); null when neither can be made.
D3DTexture* CreateRenderTargetTexture(UINT width, UINT height, D3DFORMAT preferred);

// Equal when option words, heights (a first height of 0 standing for the current window font's), weights,
// italic, underline and strike-out bytes and face names are equal.
bool FontDescEqual(const INTERNATIONAL::font_description& a, const INTERNATIONAL::font_description& b);

// Creates the current window's font when it has none.
void EnsureWindowFont();
// Remakes the current window's font after the message font setting changed.
void RecreateWindowFont();

// Fonts for backlog entries recorded with other descriptions than the window's.
class MessageFontCache {
  public:
    struct Entry {
        D3DFont* font;
        double lastUse;
    };
    // The cached font of the description (stamped with the time), else the window font when it matches.
    static D3DFont* Find(const INTERNATIONAL::font_description& desc);
    // A new font for a description other than the window font's; null when it is the window font's.
    static D3DFont* Create(const INTERNATIONAL::font_description& desc);
    static void Add(D3DFont* font);
    // Keeps the four most recently used.
    static void Trim();
    static void Clear();
    static std::vector<Entry>& Entries();
};

} // namespace scenario
