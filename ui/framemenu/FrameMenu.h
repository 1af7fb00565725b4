// The frame menus: framed windows with a vertical list of text items, drawn straight to the back buffer in
// screen pixels. Every live menu stands in one process-wide list; at most one is active and takes keys, pad,
// mouse and wheel; every shown menu is drawn once per frame after the top process. Owners learn everything
// through one callback with a numeric code.
#pragma once

#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "qlib/FontDesc.h"
#include "ui/menu2/Bokeh.h"
#include "ui/widget/Balloon.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMenu;

// The owner's callback: (menu, code, argument, user data) -> answer. Codes and arguments:
//  0 set-up (nonzero: the menu destroys itself), 1 decide (selection, or -1 for a click away from the
//  selected item of a modal or passive menu), 2 cancel, 3/4 pointer over the menu / over its scroll parts
//  ((y << 16) | (x & 0xFFFF)), 5/6 page up/down, 7/8 left/right, 9/10 up/down, 11/12 up/down through the
//  scroll arrows, 13 wheel (signed rows), 14 selection changed (-1: lost), 15 before drawing, 16 before an
//  item's text (a const SMenuItemDraw*), 17 every frame while active, 18 after drawing, 19 after all menus
//  are drawn, 20 destruction, 21 another menu becomes active (its CMenu*), 22 this menu becomes active.
using CMenuCallback = int (*)(CMenu* menu, int code, intptr_t argument, void* user);

// Item flags.
enum : int32_t {
    kMenuItemNoHighlight = 0x2,
    kMenuItemCentred = 0x4,
    kMenuItemDisabled = 0x8, // skipped by cursor movement and hover, never decided
    kMenuItemNoDecide = 0x10,
    kMenuItemRight = 0x20,
};

// Menu flags.
enum : uint32_t {
    kMenuDrawn = 0x1,
    kMenuPassive = 0x2, // no hover selection, no cursor movement, no highlight
    kMenuHidden = 0x4,
    kMenuFreeScroll = 0x8, // the scroll offset is not snapped to whole rows
    kMenuNoArrows = 0x10,
    kMenuNoScrollBar = 0x20,
    kMenuWrap = 0x40,
    kMenuModal = 0x80,
    kMenuNoBorder = 0x100,
    kMenuNoBackground = 0x200,
    kMenuDrawRequest = 0x400,
    kMenuNoLockout = 0x800,
    kMenuPointerFollows = 0x1000,
    kMenuFollowPending = 0x2000,
    kMenuPageMove = 0x4000,
    kMenuSuspended = 0x8000,
    kMenuBackdrop = 0x20000,
    kMenuBackdropMade = 0x40000,
};

// Position or size chosen by the menu: centred, or the content size.
constexpr int32_t kMenuAuto = INT32_MIN;

// One item. The menu keeps its own copy; `rect` is filled by AddItem.
struct SMenuItem {
    int32_t flags = 0;
    std::u16string text;
    D3DCOLOR colour = 0xFFFFFFFF;
    std::u16string balloon; // the second text, shown as a balloon; empty: none
    int32_t value = 0;
    RECT rect{};
};

// What code 16 points at.
struct SMenuItemDraw {
    int32_t index;
    SMenuItem item;
};

// The process-wide input and hover state of the frame menus.
struct SMenuInputState {
    int32_t key = 0, lastKey = 0;
    double repeat = 0;            // seconds until a held key acts again
    int32_t mousePart = 0;        // under the pressed button: 0 none, 1 up arrow, 2 down arrow, 3 thumb
    int32_t dragAnchor = 0;       // pointer y - thumb top when the thumb was grabbed
    int32_t lockout = 0;          // keys are ignored until a frame with none down
    double hoverTime = 0;         // since the last selection change
    int32_t balloonCountdown = 0; // milliseconds
    CBalloon* balloon = nullptr;  // the open balloon, or null
};

// What the frame menus ask of the speech balloons and the blurred backdrop. By default the real ones
// (CreateTextBalloon with the default font and no flags, DestroyBalloon, menu2::DrawBokeh); tests replace
// them, and an empty member given to SetFrameMenuHooks keeps the default.
struct FrameMenuHooks {
    // A text balloon at the point; null when none was made.
    std::function<CBalloon*(int32_t x, int32_t y, const WCHAR* text)> openBalloon;
    std::function<void(CBalloon* balloon)> closeBalloon;
    // Draws the backdrop behind the rectangle through the menu's slot (made there on first use).
    std::function<bool(std::shared_ptr<menu2::bokeh_t>& slot, const RECT* rect, float opacity)> drawBackdrop;
};
void SetFrameMenuHooks(FrameMenuHooks hooks);
const FrameMenuHooks& FrameMenuHooksInUse();

class CMenu {
  public:
    CMenu();
    // Leaves the list (reporting code 20), releases pictures, fonts and items, and gives up the activation.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A menu deleted while a callback runs keeps its memory until the outermost callback has returned, so
    // the framework never touches freed memory (nor a new menu at a reused address).
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    // Centred at height y with the row height, callback, user data and flags (0x400 added); null when the
    // owner refused the menu in code 0 (it is destroyed then). The two unnamed ints are not read.
    CMenu* Setup(int32_t y, int32_t, int32_t, int32_t rowHeight, CMenuCallback callback, void* user,
                 uint32_t flags);
    // Appends a copy of the item, measured with the menu font; answers its index.
    int32_t AddItem(SMenuItem item);
    void SetFont(const INTERNATIONAL::font_description& description);
    // The menu's own five pictures from the path with 0..4 put before its extension; null releases them.
    void LoadFrameImages(const WCHAR* path);
    // A negative index means the selection; an index past the items throws std::out_of_range.
    SMenuItem& GetItem(int32_t index);
    bool GetItemRect(RECT* out, int32_t index) const;
    void SetActive();
    void Deactivate();
    void Layout();
    bool MoveSelection(int32_t delta);
    // The callback's answer (0 without a callback).
    int Report(int code, intptr_t argument);
    int32_t ViewHeight() const { return height != kMenuAuto ? height : contentHeight; }
    int32_t ViewWidth() const { return width != kMenuAuto ? width : contentWidth; }

    // The registry.
    static const std::vector<CMenu*>& List();
    static bool IsRegistered(const CMenu* menu);
    static CMenu* Active();
    static bool AreAllHidden();
    static void ResetHover();
    static SMenuInputState& InputState();
    // The description every set-up gives its menu.
    static void SetDefaultFont(const INTERNATIONAL::font_description& description);
    static const INTERNATIONAL::font_description& DefaultFont();
    // The sixteen frame values of "mainFrame.dat", read by the first construction (zeros when the file is
    // missing or not exactly 64 bytes).
    static int32_t* FrameData();
    // The next construction reads "mainFrame.dat" again (tests).
    static void ForgetFrameData();
    // The shared frame pictures of LoadWindowFrame (0 background, 1 left/right edges, 2 top/bottom edges,
    // 3 corners, 4 scroll parts).
    static D3DTexture* SharedFrame(int index);
    static void ReleaseSharedFrames();

    // Input (once per frame, before the widgets) and the window procedure's share; never consumes (0).
    static void Update(double dt);
    static LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    static void OnMouseMove();
    // Drawing of every shown menu (after the top process) and of one.
    static void DrawAll();
    static bool Draw(CMenu* menu);

    // Fields, in the order of the design.
    D3DTexture* frames[5] = {};
    D3DCOLOR frameColour = 0xFFFFFFFF;
    INTERNATIONAL::font_description fontDescription{};
    std::shared_ptr<D3DFont> font;
    std::vector<SMenuItem> items;
    std::vector<std::shared_ptr<D3DFont>> itemFonts; // empty: the menu font
    int32_t shrinkToFit = 0;
    RECT upArrow{}, downArrow{}, thumb{};
    int32_t selection = 0;
    CMenuCallback callback = nullptr;
    void* user = nullptr;
    int32_t edgeWidth = 0, edgeHeight = 0, cornerWidth = 0, cornerHeight = 0;
    int32_t hitLevel = 0;
    POINT upOffset{}, downOffset{};
    std::shared_ptr<menu2::bokeh_t> backdrop;
    uint32_t flags = 0;
    int32_t x = kMenuAuto, y = kMenuAuto, width = kMenuAuto, height = kMenuAuto;
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t rowHeight = 0, maxLines = 0;
    int32_t scroll = 0;
    RECT outer{}, content{};
    int32_t depthLayer = 0;
    double frameTime = 0;
    int32_t wheel = 0;

  private:
    bool EnsureFont();
};

// Loads the shared frame pictures: the path with 0..4 put before its extension ("frame.png" gives
// frame0.png .. frame4.png of the same folder); a missing file leaves its picture empty. Answers 1.
int LoadWindowFrame(const WCHAR* path);
// The path of picture i of a frame path ("%d%s" at the extension's place).
std::u16string FramePicturePath(const WCHAR* path, int index);
