#include "ui/menu2/Menu2.h"

#include "qlib/log.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

namespace menu2 {

namespace {

// The caption item a new column gets.
CMenu2Item DefaultCaption() {
    return CMenu2Item();
}

} // namespace

void CMenu2::SBalloonState::Release() {
    if (serial != 0) {
        CWidgets::GetInstance().CloseBalloon(int32_t(serial));
        serial = 0;
    }
}

void CMenu2::SBalloonState::Reset() {
    Release();
    x = -1;
    y = 0;
}

CMenu2::ColumnRestorer::~ColumnRestorer() {
    if (saved_ >= -1 && saved_ < int(menu_.columns_.size()))
        menu_.currentColumn = saved_;
}

CMenu2::CMenu2(std::pair<float, float> position, std::pair<float, float> size, SelectHook select)
    : CWidget(position.first, position.second), onSelect(std::move(select)), width(size.first),
      height(size.second) {
    CAdvancables::Instance().Add(this);
    onDrawItem = CMenu2Item::CDefaultDraw();
    onBalloon = CMenu2Item::CDefaultBalloon();
    columns_.push_back(std::make_unique<SColumn>());
    frameAppearance = std::make_shared<CStandardFrameAppearance>(width, height);
    SetCursorAppearance(std::make_shared<CStandardCursorAppearance>(0.0f, 0.0f));
    for (int b = 0; b < 2; ++b)
        bars[b].appearance =
            std::make_shared<CStandardScrollBarAppearance>(b, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        auto button = std::make_shared<CStandardButtonAppearance>();
        // Slots are up, left, down, right; arrow kinds 0 up, 1 left, 2 down, 3 right.
        button->SetKind(k);
        buttons[k].appearance = button;
    }
}

CMenu2::~CMenu2() {
    if (onDestroy)
        onDestroy(*this);
    Clear();
    for (auto& b : buttons)
        b.appearance.reset();
    for (auto& b : bars)
        b.appearance.reset();
    frameAppearance.reset();
    cursorAppearance.reset();
    font_.reset();
    press.reset();
    rowCaptions_.clear();
    columns_.clear();
    longCancel.reset();
    balloon.Reset();
    CAdvancables::Instance().Remove(this);
}

// ---- CWidget

bool CMenu2::WantsLongCancel() {
    return longCancel && longCancel == CurrentLongCancel();
}

void CMenu2::OnGroupActive(bool active) {
    changeFlags |= 0x4000F30u;
    if (onGroupActive) {
        auto keep = weak_from_this().lock();
        onGroupActive(*this, active);
    }
}

void CMenu2::OnFocus(bool f) {
    if (f != focused) {
        focused = f;
        changeFlags |= kChangeCursor;
    }
    if (onFocus) {
        auto keep = weak_from_this().lock();
        onFocus(*this, f);
    }
}

void CMenu2::Advance(double dt) {
    if (onAdvance) {
        auto keep = weak_from_this().lock();
        onAdvance(*this, dt);
    }
}

// ---- Items and columns

std::deque<CMenu2Item>* CMenu2::Column(int x) {
    if (x == -1)
        return &rowCaptions_;
    if (x < -1 || x >= int(columns_.size()))
        return nullptr;
    return &columns_[size_t(x)]->items;
}

const std::deque<CMenu2Item>* CMenu2::Column(int x) const {
    return const_cast<CMenu2*>(this)->Column(x);
}

const CMenu2Item* CMenu2::GetItemAt(Grid pos) const {
    const std::deque<CMenu2Item>* column = Column(pos.x);
    if (!column || pos.y < 0 || pos.y >= int(column->size()))
        return nullptr;
    return &(*column)[size_t(pos.y)];
}

CMenu2Item* CMenu2::GetItemAt(int x, int y) {
    changeFlags |= 0xC000000u;
    return const_cast<CMenu2Item*>(static_cast<const CMenu2*>(this)->GetItemAt(Grid{x, y}));
}

CMenu2Item* CMenu2::GetItem(int index) {
    changeFlags |= 0xC000000u;
    std::deque<CMenu2Item>* column = Column(currentColumn);
    if (!column || index < 0 || index >= int(column->size())) {
        quillon::log_print("menu: item %d outside column %d (%d items)", index, currentColumn,
                           column ? int(column->size()) : 0);
        return nullptr;
    }
    return &(*column)[size_t(index)];
}

std::deque<CMenu2Item>& CMenu2::Items() {
    std::deque<CMenu2Item>* column = Column(currentColumn);
    if (!column) {
        currentColumn = 0;
        column = Column(0);
    }
    return *column;
}

std::deque<CMenu2Item>::iterator CMenu2::ItemsBegin() {
    changeFlags |= 0xC000000u;
    return Items().begin();
}

std::deque<CMenu2Item>::iterator CMenu2::ItemsEnd() {
    changeFlags |= 0xC000000u;
    return Items().end();
}

int CMenu2::GetItemCount() const {
    const std::deque<CMenu2Item>* column = Column(currentColumn);
    return column ? int(column->size()) : 0;
}

CMenu2Item* CMenu2::GetItemAtCursor() {
    Refresh();
    changeFlags |= 0xC000000u;
    return const_cast<CMenu2Item*>(static_cast<const CMenu2*>(this)->GetItemAt(Grid{cursorX, cursorY}));
}

Grid CMenu2::GetCursor() {
    Refresh();
    return Grid{cursorX, cursorY};
}

bool CMenu2::SetColumnCount(unsigned n) {
    if (n == 0)
        n = 1;
    if (currentColumn >= 0 && n <= unsigned(currentColumn))
        return false;
    if (n != columns_.size()) {
        changeFlags |= kChangeRelayout;
        while (columns_.size() > n)
            columns_.pop_back();
        while (columns_.size() < n)
            columns_.push_back(std::make_unique<SColumn>());
    }
    return true;
}

bool CMenu2::SetColumnCaption(CMenu2Item&& item, unsigned column) {
    if (column >= columns_.size())
        return false;
    CMenu2Item& caption = columns_[column]->caption;
    if (&item != &caption) {
        caption = std::move(item);
        changeFlags |= kChangeRelayout;
    }
    return true;
}

bool CMenu2::SetColumnCaption(const CMenu2Item& item, unsigned column) {
    if (column >= columns_.size())
        return false;
    CMenu2Item& caption = columns_[column]->caption;
    if (&item != &caption) {
        caption = item;
        changeFlags |= kChangeRelayout;
    }
    return true;
}

CMenu2Item* CMenu2::GetColumnCaption(int column) {
    if (column < 0 || column >= int(columns_.size()))
        return nullptr;
    return &columns_[size_t(column)]->caption;
}

bool CMenu2::HasColumnCaptions() const {
    for (const auto& c : columns_)
        if (!c->caption.text.empty())
            return true;
    return false;
}

int CMenu2::GetRowCount() const {
    size_t rows = rowCaptions_.size();
    for (const auto& c : columns_)
        rows = std::max(rows, c->items.size());
    return int(rows);
}

void CMenu2::Clear() {
    changeFlags |= 0x7010001u;
    balloon.Reset();
    const int saved = currentColumn;
    rowCaptions_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
        currentColumn = int(i);
        columns_[i]->items.clear();
    }
    if (saved >= -1 && saved < int(columns_.size()))
        currentColumn = saved;
    for (auto& c : columns_)
        c->caption = DefaultCaption();
}

void CMenu2::ClearColumn() {
    changeFlags |= 0x7010001u;
    balloon.Reset();
    if (std::deque<CMenu2Item>* column = Column(currentColumn))
        column->clear();
}

void CMenu2::SetCursorAppearance(std::shared_ptr<CCursorAppearance> appearance) {
    if (appearance != cursorAppearance) {
        cursorAppearance = std::move(appearance);
        changeFlags |= 0xE000000u;
    }
    if (cursorAppearance) {
        cursorAppearance->SetSize(cursorWidth, cursorHeight);
        if (cursorAppearance->cellColumn != cursorX || cursorAppearance->cellRow != cursorY) {
            cursorAppearance->cellColumn = cursorX;
            cursorAppearance->cellRow = cursorY;
            cursorAppearance->Restart();
        }
    }
}

void CMenu2::SetSize(std::pair<float, float> size) {
    if (size.first != width || size.second != height) {
        width = size.first;
        height = size.second;
        changeFlags |= 0x1000001u;
    }
}

void CMenu2::SetCellSize(std::pair<float, float> size) {
    if (size.first != cellWidthSetting || size.second != cellHeightSetting) {
        cellWidthSetting = size.first;
        cellHeightSetting = size.second;
        changeFlags |= 0x1000001u;
    }
}

void CMenu2::SetCaptionSize(std::pair<float, float> size) {
    if (size.first != rowCaptionWidthSetting || size.second != columnCaptionHeightSetting) {
        rowCaptionWidthSetting = size.first;
        columnCaptionHeightSetting = size.second;
        changeFlags |= 0x1000001u;
    }
}

void CMenu2::SetWrap(bool columns, bool rows) {
    if (columns != wrapColumns || rows != wrapRows) {
        wrapColumns = columns;
        wrapRows = rows;
        changeFlags |= kChangeDecorations;
    }
}

SFloatRect CMenu2::GetVisibleRect() {
    Refresh();
    return body;
}

std::shared_ptr<D3DFont> CMenu2::GetFont() {
    if (!font_) {
        SFontStyle style;
        style.size = 20;
        style.fontSet = 7;
        style.variant1 = false;
        style.variant2 = true;
        font_ = menu2::GetFont(style);
    }
    return font_;
}

void CMenu2::SetFont(std::shared_ptr<D3DFont> font) {
    font_ = std::move(font);
}

void CMenu2::SetFontSize(int size) {
    SFontStyle style;
    style.size = size;
    style.fontSet = 8;
    style.variant1 = false;
    style.variant2 = true;
    font_ = menu2::GetFont(style);
}

void CMenu2::Refresh() {
    for (int i = 0; i < 2 && (changeFlags & kChangeRelayout); ++i)
        Relayout();
    if (changeFlags & (kChangeReposition | kChangePosition))
        Reposition();
    if (!(changeFlags & kChangeCursor))
        return;
    SetCursor(Grid{cursorX, cursorY}, false);
    changeFlags &= ~kChangeCursor;
    const float px = float(cursorX - firstColumn) * cellWidth + firstX;
    const float py = float(cursorY - firstRow) * cellHeight + firstY;
    if (px != cursorTransform.x || py != cursorTransform.y) {
        cursorTransform.x = px;
        cursorTransform.y = py;
        cursorTransform.cached = nullptr;
    }
    const CMenu2Item* item = GetItemAt(Grid{cursorX, cursorY});
    cursorVisible = showCursor && !(item && (item->flags & kItemHideCursor));
    if (cursorAppearance) {
        const bool fixed = !(groupActive && focused);
        const int32_t state = groupActive ? (focused ? 0 : 1) : 2;
        if (cursorAppearance->fixedAlpha != fixed) {
            cursorAppearance->fixedAlpha = fixed;
            cursorAppearance->Restart();
        }
        if (cursorAppearance->state != state) {
            cursorAppearance->state = state;
            cursorAppearance->Restart();
        }
        cursorAppearance->Restart();
    }
}

} // namespace menu2
