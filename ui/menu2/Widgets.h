// The widget registry: every menu widget of the program, ordered in groups (the group in front is the active
// one). Once per frame its update turns keyboard, mouse and pad state into input events for the front group,
// chooses the mouse cursor and advances the advance registry; its draw draws the visible widgets back to
// front, masking lower groups with the stencil buffer where the device has one.
#pragma once

#include "ui/menu2/BaseContainer.h"
#include "ui/menu2/Widget.h"
#include "ui/widget/Balloon.h"

#include <array>
#include <climits>
#include <deque>
#include <functional>
#include <string>

namespace menu2 {

// Input event codes (Input_ID values 1..20, then the mouse buttons, the wheel and the pointer).
enum EInputCode : int32_t {
    kCodeUp = 1,
    kCodeDown = 2,
    kCodeLeft = 3,
    kCodeRight = 4,
    kCodePageUp = 9,
    kCodePageDown = 10,
    kCodePageLeft = 11,
    kCodePageRight = 12,
    kCodeTop = 13,
    kCodeBottom = 14,
    kCodeFirst = 15,
    kCodeLast = 16,
    kCodePrevMenu = 17,
    kCodeNextMenu = 18,
    kCodeDecide = 19,
    kCodeCancel = 20,
    kCodeMouseLeft = 21,
    kCodeMouseRight = 22,
    kCodeWheelPositive = 23,
    kCodeWheelNegative = 24,
    kCodePointer = 25,
};
// Event kinds (bits 16-31 of the flags) and modifier bits.
constexpr uint32_t kKindRelease = 0, kKindPress = 1u << 16, kKindRepeat = 3u << 16, kKindResend = 4u << 16;
constexpr uint32_t kModShift = 0x01, kModCtrl = 0x02, kModAlt = 0x04, kModMouse1 = 0x08, kModMouse2 = 0x10,
                   kModMouse3 = 0x20;
// Input result bits.
constexpr uint32_t kInputConsumed = 0x1, kInputDelivered = 0x4, kInputOver = 0x8;

// Makes the balloon of a request at its rounded position.
using BalloonFactory = std::function<BalloonPtr(long x, long y)>;
// Builds the factory of a tooltip from its text and the three words passed with it; the item balloon of the
// grid menus installs its own, the default makes a plain text balloon with the first word as its flags.
using BalloonMaker =
    std::function<BalloonFactory(const std::u16string& text, int32_t a, int32_t b, int32_t c)>;
void SetBalloonMaker(BalloonMaker maker); // empty: the default

class CWidgets : public CBaseContainer<CWidget*, CWidget::GroupSortFunc> {
  public:
    struct SBalloonRequest {
        int32_t serial = 0;
        BalloonFactory factory;
        float x = 0, y = 0;
        double delay = 0;
    };

    static CWidgets& GetInstance();

    // Called by the widget constructor and destructor.
    void Register(CWidget* widget);
    void Unregister(CWidget* widget);

    CWidget* GetFront();
    bool IsGroupLeader(CWidget* widget);
    bool BringToFront(CWidget* widget);
    void FrontFirstEnabled();
    // Gives the widget's group the highest number (in front).
    void RaiseGroup(CWidget* widget);
    // Puts the widget alone into a new group in front.
    void NewGroup(CWidget* widget);
    void JoinGroup(CWidget* widget, CWidget* other);
    CWidget* FocusNextMenu(CWidget* widget);
    CWidget* FocusPrevMenu(CWidget* widget);

    void Update(double dt);
    void Draw();
    // The frame runner's step after the draw: the frame serial becomes the last drawn serial and is raised.
    void AdvanceSerial();

    // Forgets every button state and queued event (as after the last widget closed).
    void ResetInput();

    // The tooltip slot: a request shown after "BalloonTime", closed by any registry change.
    int32_t OpenBalloon(const std::u16string& text, float x, float y, int32_t a = 0, int32_t b = 0,
                        int32_t c = 0);
    void CloseBalloon(int32_t serial);
    void ResetBalloon();
    std::unique_ptr<SBalloonRequest> pendingBalloon;
    BalloonPtr openBalloon;
    int32_t openSerial = 0;
    int32_t revisionAtOpening = 0;

    uint32_t groupCounter = 1;
    CWidget* focused = nullptr;
    uint32_t lowestDrawnGroup = 0;
    std::deque<SInputEvent> events;
    bool inputUsed = false;
    int32_t wheelAccumulator = 0;
    std::array<int32_t, 25> buttonStates{};
    std::array<double, 25> nextRepeat{};
    int32_t lastX = INT_MIN + 1, lastY = INT_MIN + 1;
    std::weak_ptr<CHasChangeMouseCursor> cursorOwner;
    bool hovered = false;
    bool resendPointer = false;
    int32_t cursorWarpGrace = 0;
    int32_t mousePlacementCountdown = 0;
    int32_t stencil = 0; // 0 not checked, 1 available, -1 none
    int32_t stencilTop = 0;
    int32_t frameSerial = 2;
    int32_t lastDrawnSerial = 1;

    // The pressed set of codes 1..24 this frame (index = code), from the input state; for tests.
    std::array<bool, 25> PressedCodes(uint32_t* modifiers) const;

  protected:
    void Reordered() override;
    void Removed(CWidget* const& widget) override;

  private:
    CWidgets() = default;
    void PlaceMouseStep();
    void LongCancelStep(const std::array<bool, 25>& pressed, uint32_t modifiers, int32_t x, int32_t y,
                        bool* longFlag);
    void Dispatch(SInputEvent event, uint32_t frontGroup, std::shared_ptr<CHasChangeMouseCursor>* candidate);
    void ApplyHoverCursor(const std::shared_ptr<CHasChangeMouseCursor>& candidate);
    void DrawWidget(CWidget* widget, bool mask);
    void DrawOpenBalloon();
    void BalloonStep(double dt);
};

} // namespace menu2
