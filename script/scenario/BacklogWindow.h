// The backlog window: the recorded entries read back four at a time over a darkened picture of the scene,
// scrolled with keys, pad, wheel, arrow buttons and a scroll bar; a click on an entry replays its voices.
// While it is open the scenario stands still, the message windows and the menus are hidden and nothing is
// recorded. Window thread only.
#pragma once

#include "platform/windows.h"
#include "script/scenario/ScenarioState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMenu;
class D3DFont;
class D3DPlane;
struct IDirect3DDevice9Ex;
class D3DTexture;
class IScenarioSprite;

namespace scenario {

// A held key acts at once, again after the input's repeat delay, then once per repeat interval.
struct KeyRepeat {
    uint8_t first = 1;
    double remaining = 0.0;
    uint16_t key = 0;
    // The key when it should act now, else 0.
    uint16_t Update(double dt, uint16_t key, double delay, double interval);
    void Reset() { *this = KeyRepeat{}; }
};

struct BacklogButton {
    bool visible = false;
    bool up = false;
    RECT rect{};
    void SetVisible(bool show);
    bool HitTest(POINT p) const;
};

struct BacklogScrollBar {
    static constexpr int kNotDragging = 0x7FFFFFFF;
    bool visible = false;
    RECT rect{};      // the thumb now
    RECT thumbRect{}; // the thumb at y = 0
    RECT trackRect{}; // the clickable track
    int32_t position = 0, range = -1, trackTop = 0, trackLength = 0;
    int32_t dragStart = kNotDragging, dragPointerY = 0, dragOffset = 0;
    int32_t offset = 0; // vertical offset the thumb is drawn at
    void Set(int32_t p, int32_t n);
    void Place();
};

class BacklogWindow : public IBacklogWindow {
  public:
    BacklogWindow();
    ~BacklogWindow() override;
    BacklogWindow(const BacklogWindow&) = delete;
    BacklogWindow& operator=(const BacklogWindow&) = delete;
    bool IsOpen() const override { return open != 0; }
    std::vector<const LogEntry*> VisibleEntries() const override;

    int32_t top = 0;
    const LogEntry* slots[4] = {};
    std::unique_ptr<IScenarioSprite> voiceIcons[4];
    BacklogButton upButton, downButton;
    BacklogScrollBar scrollBar;
    uint8_t open = 1;
    int32_t selected = -1;
    double backdropAlpha = 1.7976931348623157e308;
    double highlightAlpha = 1.7976931348623157e308;
    uint8_t highlightDirty = 1;
    POINT lastMouse{0x7FFFFFFF, 0x7FFFFFFF};
    std::vector<CMenu*> hiddenMenus; // frame menus hidden while the window is open
    double fade = 0.0;
    uint8_t hiddenWindows[3] = {};
    // "BACK MSG MESSAGE": the darkened scene of the interface rectangle with the entries over it, rendered
    // once after each layout and then drawn as one quad. Made on first draw, released at device resets.
    D3DPlane* page = nullptr;
    bool pageDrawn = false;                   // page holds the slots shown now
    IDirect3DDevice9Ex* pageDevice = nullptr; // the device page was made (or failed) on; null: try again
    void ReleasePage();
    bool firstFrame = true;       // the pointer is not compared on the first frame
    uint16_t lastMouseCode = 0;   // the target the left button was pressed on
    D3DTexture* pieces = nullptr; // "frame4": arrows and the scroll bar
};

// The window of the scenario state, or null.
BacklogWindow* Backlog();
bool IsBacklogOpen();
bool IsBacklogActive();
bool BacklogSlotHasEntry(int slot);
bool BacklogSlotHasVoice(int slot);
// Forgets the key the backlog's input last saw held, so that the next press acts at once.
void ForgetBacklogKeyRepeat();
// Whether VK_LEFT / VK_NUMPAD4 (VK_RIGHT / VK_NUMPAD6) is held.
bool IsLeftKeyDown();
bool IsRightKeyDown();

// The text alpha (0..255) the entry drawing uses.
extern int32_t backlogTextAlpha;
// Draws one run of backlog text: a shadow, an outline and the text in the colour (with alpha A).
void DrawBacklogText(int x, int y, D3DFont* font, DWORD colour, struct LayoutColourState* state,
                     const char16_t* text, int length);
// Draws the four slots with the text column at x and the first row's top at y.
void DrawBacklogEntries(int x, int y);

// Installs the window's answers into the scenario services and hooks.
void InstallBacklog();

} // namespace scenario
