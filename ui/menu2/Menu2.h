// The grid menu: columns of items with optional row and column captions, a cursor that keys, pad and mouse
// move, scrolling with two scroll bars and four arrow buttons, a frame, hover balloons and fifteen hooks
// through which clients draw items, follow the cursor and decisions, and filter input. The registry draws it
// and routes input to it every frame. Setters only raise change flags; every query that needs geometry
// applies the pending work first (relayout, then reposition, then the cursor), so a burst of changes costs
// one layout.
//
// The work is split by concern: the model and hooks (Menu2.cpp), layout and hit testing (Menu2Layout.cpp),
// cursor and scrolling (Menu2Cursor.cpp), input (Menu2Input.cpp), drawing, decorations and the hover
// balloon (Menu2Draw.cpp); the default item draw and balloon are in Menu2Item.cpp.
#pragma once

#include "ui/menu2/Appearance.h"
#include "ui/menu2/BaseContainer.h"
#include "ui/menu2/DrawScopes.h"
#include "ui/menu2/Menu2Item.h"
#include "ui/menu2/Widget.h"
#include "ui/menu2/Widgets.h"

#include <cfloat>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace menu2 {

// The virtual inputs of a menu (event codes 1 to 20).
enum Input_ID : int {
    kInputNone = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    ScrollUp = 5,
    ScrollDown = 6,
    ScrollLeft = 7,
    ScrollRight = 8,
    PageUp = 9,
    PageDown = 10,
    PageLeft = 11,
    PageRight = 12,
    Top = 13,
    Bottom = 14,
    First = 15,
    Last = 16,
    PrevMenu = 17,
    NextMenu = 18,
    Decide = 19,
    Cancel = 20,
};

// The automatic marker of sizes and positions.
constexpr float kAuto = FLT_MIN;

// Change flags of the menu (in CWidget::changeFlags).
enum : uint32_t {
    kChangeFrame = 0x1,
    kChangeVerticalBar = 0x10,
    kChangeHorizontalBar = 0x20,
    kChangeButtonUp = 0x100,
    kChangeButtonLeft = 0x200,
    kChangeButtonDown = 0x400,
    kChangeButtonRight = 0x800,
    kChangeDecorations = 0xF30,
    kChangePosition = 0x10000,
    kChangeRelayout = 0x1000000,
    kChangeReposition = 0x2000000,
    kChangeCursor = 0x4000000,
    kChangeCursorSize = 0x8000000,
};

// Hit codes of HitTest (x below 0).
enum : int {
    kHitNothing = -1,
    kHitThumb = -2,
    kHitTrackBefore = -3,
    kHitTrackAfter = -4,
    kHitButton = -5,
    kHitOutside = -6,
};

struct SFloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CMenu2 : public CWidget, public CAdvancable, public CHasChangeMouseCursor {
  public:
    using SelectHook = std::function<void(CMenu2&, bool decided, const Grid* pos, bool fromPointer)>;
    using InputHook = std::function<int(CMenu2&, int id, bool repeat, bool fromPointer, bool fromThumbDrag)>;

    struct SColumn {
        CMenu2Item caption;
        std::deque<CMenu2Item> items;
    };
    struct SBalloonState {
        int x = -1, y = 0;
        unsigned serial = 0;
        // Closes the balloon of the stored serial.
        void Release();
        // Release, and the position becomes none.
        void Reset();
    };
    // A mouse button held over the menu.
    struct SPress {
        bool onCell = false;
        int cellX = -1, cellY = -1;
        int pressX = 0, pressY = 0;
        CMenu2* menu = nullptr;
        Grid hit;
        int button = 0; // 21 left, 22 right
        int cursorX = 0, cursorY = 0;
        float scrollX = 0, scrollY = 0;
        bool moved = false;
    };
    // A decoration slot: its appearance, where it is drawn and a client's extra offset.
    template <class A> struct SSlot {
        std::shared_ptr<A> appearance;
        SDrawTransform transform;
        float extraX = 0, extraY = 0;
    };
    // Puts the current column back when it ends (when still valid).
    class ColumnRestorer {
      public:
        explicit ColumnRestorer(CMenu2& menu) : menu_(menu), saved_(menu.currentColumn) {}
        ~ColumnRestorer();
        ColumnRestorer(const ColumnRestorer&) = delete;
        ColumnRestorer& operator=(const ColumnRestorer&) = delete;

      private:
        CMenu2& menu_;
        int saved_;
    };

    CMenu2(std::pair<float, float> position, std::pair<float, float> size, SelectHook onSelect = {});
    ~CMenu2() override;

    // ---- CWidget
    bool WantsLongCancel() override;
    bool PlaceMouse(bool atOnce, bool force) override;
    void Draw(bool mask) override;
    uint32_t Input(const SInputEvent& event, uint32_t flags) override;
    void OnGroupActive(bool active) override;
    void OnFocus(bool focused) override;
    bool IsMenuForFocus() const override { return true; }
    // ---- CAdvancable
    void Advance(double dt) override;

    // ---- Items and columns
    const CMenu2Item* GetItemAt(Grid pos) const;
    CMenu2Item* GetItemAt(int x, int y);
    // The current column's item at index; null with a log line for an index outside the column.
    CMenu2Item* GetItem(int index);
    std::deque<CMenu2Item>::iterator ItemsBegin();
    std::deque<CMenu2Item>::iterator ItemsEnd();
    int GetItemCount() const;
    // The current column's queue (the row captions for -1), for appending and inserting.
    std::deque<CMenu2Item>& Items();
    CMenu2Item* GetItemAtCursor();
    Grid GetCursor();
    bool SetColumnCount(unsigned n);
    int GetColumnCount() const { return int(columns_.size()); }
    bool SetColumnCaption(CMenu2Item&& item, unsigned column);
    bool SetColumnCaption(const CMenu2Item& item, unsigned column);
    bool HasColumnCaptions() const;
    // The caption of a column, or null outside the columns.
    CMenu2Item* GetColumnCaption(int column);
    int GetRowCount() const;
    void Clear();
    void ClearColumn();
    void SetCursorAppearance(std::shared_ptr<CCursorAppearance> appearance);
    void SetSize(std::pair<float, float> size);
    void SetCellSize(std::pair<float, float> size);
    void SetCaptionSize(std::pair<float, float> size); // row caption width, column caption height
    void SetWrap(bool columns, bool rows);
    SFloatRect GetVisibleRect();
    std::shared_ptr<D3DFont> GetFont();
    void SetFont(std::shared_ptr<D3DFont> font);
    void SetFontSize(int size);
    void Refresh();

    // ---- Layout and geometry
    void ResolveAutoSizes();
    void Relayout();
    void Reposition();
    std::pair<float, float> GetCellSize();
    Grid GetPageSize();
    SFloatRect GetCellRect(Grid cell);
    SFloatRect GetCellRectClipped(Grid cell, SFloatRect* clamped = nullptr, bool* nonEmpty = nullptr);
    Grid HitTest(float px, float py, bool reportOutside);

    // ---- Cursor and scrolling
    bool SetCursor(Grid pos, bool scrollIntoView);
    std::pair<bool, bool> TryMoveTo(Grid target, bool warp, bool scrollAlong, int edgeMode);
    bool MoveLeft(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveRight(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveUp(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveDown(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveLeftWrap(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveRightWrap(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveUpWrap(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveDownWrap(int n, bool warp, bool scrollAlong, bool edgeScroll);
    bool MoveHorizontal(int n, bool scrollAlong, bool wrapRequest, bool warp, bool edgeScroll);
    bool MoveVertical(int n, bool scrollAlong, bool wrapRequest, bool warp, bool edgeScroll);
    bool MoveHorizontalNoWrap(int n, bool warp);
    bool MoveVerticalNoWrap(int n, bool warp);
    bool SetScroll(std::pair<float, float> p);
    bool SetScroll(float x, float y) { return SetScroll({x, y}); }
    std::pair<float, float> GetScroll();
    void ScrollIntoView(Grid cell);
    bool ScrollToCellCentred(Grid cell, float margin);
    // The point PlaceMouse moves the pointer to (client pixels), after pending layout.
    POINT MouseTarget();

    // ---- Input
    bool ProcessInput(int id, bool repeat, bool fromPointer);
    void NotifySelect(bool decided, const Grid* pos, bool fromPointer);

    // ---- Drawing
    void PrepareDraw();
    void PlaceDecorations();
    void UpdateHoverBalloon(Grid hit);
    // The draw state of the items: 0 group active and focused, 1 group active, 2 group inactive.
    int DrawState() const { return !groupActive ? 2 : focused ? 0 : 1; }

    // ---- Hooks
    SelectHook onSelect;
    std::function<void(CMenu2&)> onDestroy;
    std::function<bool(CMenu2&, POINT pointer, const Grid& hit, int hitKind)> onPointer;
    InputHook onInputFilter;
    InputHook onInput;
    std::function<bool(CMenu2&, const Grid& cell, const SFloatRect& rect, POINT pointer)> onHitTest;
    std::function<void(CMenu2&, const Grid&)> onCursorMove;
    std::function<void(CMenu2&, std::pair<float, float> scroll, std::pair<float, float> snapped)> onScroll;
    std::function<void(CMenu2&, bool)> onFocus;
    std::function<void(CMenu2&, bool)> onGroupActive;
    std::function<void(CMenu2&, double)> onAdvance;
    std::function<void(const CMenu2&, const CMenu2Item::SDrawParam&)> onDrawItem;
    std::function<unsigned(const CMenu2&, const CMenu2Item::SBalloonParam&)> onBalloon;
    std::function<bool(const CMenu2&, bool)> onDrawBegin;
    std::function<void(const CMenu2&, bool)> onDrawEnd;

    // ---- Settings (public as the clients set them)
    float width, height;
    bool wrapColumns = false, wrapRows = false;
    bool decideWithoutPosition = false, cancelWithoutPosition = true;
    bool decideKeysOnly = false, cancelKeysOnly = false;
    SBalloonState balloon;
    double wheelTime = 0;
    int repeatLimit = 18;
    std::shared_ptr<CLongCancel> longCancel;
    int currentColumn = 0;
    int cursorX = 0, cursorY = 0;
    int previousCursorX = 0, previousCursorY = -1;
    std::unique_ptr<SPress> press;
    bool showCursor = true, drawFrame = true, scrollBarsEnabled = true, verticalBarLeft = false,
         horizontalBarTop = false, buttonsEnabled = true;
    bool cursorVisible = false, verticalScrollNeeded = false, horizontalScrollNeeded = false,
         verticalBarShown = false, horizontalBarShown = false;
    bool buttonShown[4] = {false, false, false, false}; // up, left, down, right
    bool snapHorizontal = false, snapVertical = true;
    float scrollX = 0, scrollY = 0, snappedX = 0, snappedY = 0;
    float cellWidthSetting = 0, cellHeightSetting = 0;
    float rowCaptionWidthSetting = kAuto, columnCaptionHeightSetting = kAuto;
    int pageColumnsSetting = 0, pageRowsSetting = 0;

    // ---- Derived layout
    int columnCount = 0, rowCount = 0;
    float cellWidth = 0, cellHeight = 0;
    float columnCaptionX = 0, columnCaptionY = 0, rowCaptionX = 0, rowCaptionY = 0;
    float columnCaptionCellWidth = 0, columnCaptionCellHeight = 0;
    float rowCaptionCellWidth = 0, rowCaptionCellHeight = 0;
    float contentWidth = 0, contentHeight = 0, viewWidth = 0, viewHeight = 0;
    SFloatRect body;
    int firstColumn = 0, firstRow = 0;
    float firstX = 0, firstY = 0;
    float bodyRightLess1 = 0, bodyBottomLess1 = 0;
    RECT bodyClip{}, rowCaptionClip{}, columnCaptionClip{};
    float cursorWidth = 0, cursorHeight = 0;
    SDrawTransform cursorTransform;
    float frameScale = 1;
    bool focused = false;
    std::shared_ptr<CCursorAppearance> cursorAppearance;
    std::shared_ptr<CFrameAppearance> frameAppearance;
    SDrawTransform frameTransform;
    SSlot<CScrollBarAppearance> bars[2]; // vertical, horizontal
    SSlot<CButtonAppearance> buttons[4]; // up, left, down, right

  private:
    friend class ColumnRestorer;
    std::deque<CMenu2Item>* Column(int x);
    const std::deque<CMenu2Item>* Column(int x) const;
    // The line height of the font (24 when there is none).
    float LineHeight(bool* hasFont = nullptr);
    float MeasureText(const CMenu2Item& item, bool wideRule);
    void ApplyScroll();
    bool TryCandidates(const std::vector<std::pair<Grid, int>>& candidates, bool warp, bool scrollAlong,
                       bool* accepted);
    bool EdgeScroll(bool up, bool warp);
    uint32_t PointerInput(const SInputEvent& event, uint32_t in);
    uint32_t ButtonInput(const SInputEvent& event, uint32_t in);
    uint32_t Translate(int id, bool repeat, bool fromPointer, uint32_t in);
    void ThumbDrag(const SInputEvent& event);
    bool ThumbDragStep(const SInputEvent& event, uint32_t in, uint32_t* out);
    void DropPress(bool scrollIntoViewAfterThumb);

    std::deque<std::unique_ptr<SColumn>> columns_;
    std::deque<CMenu2Item> rowCaptions_;
    std::shared_ptr<D3DFont> font_;
};

// The registry's tooltip factory for a text and its three words: the font set (0..8, its first description at
// the interface text height), the tail (0 by placement, 1 above, 2 below) and whether "/" breaks lines too.
BalloonFactory MakeItemBalloonFactory(const std::u16string& text, int32_t fontSet, int32_t tailKind,
                                      int32_t slashBreak);

} // namespace menu2
