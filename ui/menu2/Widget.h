// The menu widget base: the query interface every widget of the registry answers, the concrete base that
// registers itself at construction and leaves at destruction, the mouse-cursor mix-in of a hovered widget and
// the shared long-cancel state that tells a tap of the cancel input from a long hold.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace menu2 {

// One numbering shared by widgets and appearances: a new object takes the next number; when the last living
// one goes, the numbering starts over.
int32_t AcquireSerialId();
void ReleaseSerialId();

// An input event of the registry (see CWidgets).
struct SInputEvent {
    int32_t code = 0;
    uint32_t flags = 0; // bits 0-15 modifiers and mouse buttons, bits 16-31 the kind
    int32_t x = 0, y = 0;
};

class CBaseWidget {
  public:
    virtual ~CBaseWidget() = default;
    virtual bool IsVisible() = 0;
    virtual bool IsInputEnabled() = 0;
    virtual bool IsTop() = 0;
    virtual bool IsGroupLeader() = 0;
    virtual bool IsGroupActive() = 0;
    virtual uint32_t GetGroup() = 0;
    virtual bool WantsLongCancel() { return false; }
};

// A hovered widget may choose the mouse cursor: called with true when it becomes the cursor owner and with
// false when it stops being it; true means the callback set the cursor itself.
class CHasChangeMouseCursor {
  public:
    virtual ~CHasChangeMouseCursor() = default;
    std::function<bool(bool)> onChangeMouseCursor;
};

class CWidget : public CBaseWidget, public std::enable_shared_from_this<CWidget> {
  public:
    // Registry order: higher groups first; equal groups keep their order.
    struct GroupSortFunc {
        bool operator()(const CWidget* a, const CWidget* b) const { return a->group > b->group; }
    };
    // Shared by every holder; state -1 idle, 0 new, 1 holding; the deadline is on the system timer.
    class CLongCancel {
      public:
        int32_t state = 0;
        double deadline = std::numeric_limits<double>::infinity();
    };

    CWidget(float x, float y);
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    bool IsVisible() override { return visible; }
    bool IsInputEnabled() override { return inputEnabled; }
    bool IsTop() override;
    bool IsGroupLeader() override;
    bool IsGroupActive() override { return groupActive; }
    uint32_t GetGroup() override { return group; }
    // Places the mouse pointer on the widget; true when done.
    virtual bool PlaceMouse(bool atOnce, bool force) {
        (void)atOnce, (void)force;
        return false;
    }
    // mask: the stencil mask pass (true) or the visible pass.
    virtual void Draw(bool mask) = 0;
    // Returns the new flags: bit 0 consumed, bit 3 the pointer is over this widget.
    virtual uint32_t Input(const SInputEvent& event, uint32_t flags) = 0;
    virtual void OnGroupActive(bool active) { (void)active; }
    virtual void OnFocus(bool focused) { (void)focused; }
    // True for the grid menus that FocusNextMenu and FocusPrevMenu move between.
    virtual bool IsMenuForFocus() const { return false; }

    void SetInputEnabled(bool enabled);
    bool BringToFront();

    // With acquire the slot (when empty) takes the shared object, made anew when none lives; without it the
    // slot lets go.
    static void AcquireLongCancel(std::shared_ptr<CLongCancel>& slot, bool acquire);
    // A hold in progress never becomes a long press: state 1, deadline infinite.
    static void ResetLongCancel();
    // The shared object, or empty (for the registry).
    static std::shared_ptr<CLongCancel> CurrentLongCancel();

    int32_t serialId;
    uint32_t changeFlags = 0xFFFFFFFFu;
    bool visible = true;
    bool inputEnabled = true;
    int32_t mousePlacement = 1; // 0 none, 1 place, 2 place at once
    bool mousePlacementForce = false;
    float x, y;
    uint32_t group = 1;
    bool groupActive = false;
    int32_t lastDrawnFrame = 0;
};

} // namespace menu2
