// The grid menu's geometry: automatic sizes and position, the cell grid, the placement that follows the
// scroll position, page size, cell rectangles and hit testing.
#include "ui/menu2/Menu2.h"

#include "app/Cursor.h"
#include "app/Settings.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>
#include <cmath>

namespace menu2 {

namespace {

bool Automatic(float v) {
    return v == kAuto;
}

} // namespace

float CMenu2::LineHeight(bool* hasFont) {
    std::shared_ptr<D3DFont> font = GetFont();
    if (hasFont)
        *hasFont = bool(font);
    if (!font)
        return 24.0f;
    return float(uint32_t(float(std::abs(TextEngine().PixelHeight(*font))) * 1.2f + 0.5f));
}

float CMenu2::MeasureText(const CMenu2Item& item, bool wideRule) {
    std::shared_ptr<D3DFont> font = GetFont();
    if (!font)
        return 0;
    const uint32_t saved = font->drawFlags;
    uint32_t working = (saved & ~7u) | 0x10000u;
    if (wideRule && (item.flags & kItemWideMeasure))
        working |= 0x4000000u;
    font->drawFlags = working;
    int lines = 0;
    const SIZE size =
        TextEngine().Measure(*font, item.text.data(), item.text.data() + item.text.size(), &lines);
    font->drawFlags = saved;
    return float(size.cx);
}

void CMenu2::ResolveAutoSizes() {
    const bool autoRow = Automatic(rowCaptionWidthSetting),
               autoColumn = Automatic(columnCaptionHeightSetting);
    if (autoRow || autoColumn) {
        float rowWidth = rowCaptionWidthSetting, columnHeight = columnCaptionHeightSetting;
        if (autoRow) {
            rowWidth = 0;
            if (GetFont())
                for (const CMenu2Item& caption : rowCaptions_)
                    rowWidth = std::max(rowWidth, MeasureText(caption, true));
        }
        if (autoColumn)
            columnHeight = HasColumnCaptions() && GetFont() ? LineHeight() : 0.0f;
        if (rowWidth != rowCaptionWidthSetting || columnHeight != columnCaptionHeightSetting) {
            rowCaptionWidthSetting = rowWidth;
            columnCaptionHeightSetting = columnHeight;
            changeFlags |= 0x1000001u;
        }
    }
    if (Automatic(width) || Automatic(height)) {
        float w = width, h = height;
        const float line = GetFont() ? LineHeight() : 0.0f;
        if (Automatic(width)) {
            float widest = 0;
            for (const auto& column : columns_) {
                for (const CMenu2Item& item : column->items)
                    widest = std::max(widest, MeasureText(item, true));
                widest = std::max(widest, MeasureText(column->caption, false));
            }
            w = float(int(widest + rowCaptionWidthSetting + 0.9f));
        }
        if (Automatic(height)) {
            float tallest = float(rowCaptions_.size()) * line;
            for (const auto& column : columns_)
                tallest = std::max(tallest, float(column->items.size()) * line);
            h = float(int(tallest + columnCaptionHeightSetting + 0.9f));
        }
        if (w != width || h != height) {
            width = w;
            height = h;
            changeFlags |= 0x1000001u;
        }
    }
    if (Automatic(x) || Automatic(y)) {
        const SIZE screen = quillon::screen_geometry::screen_size();
        const float nx = Automatic(x) ? float(int((float(screen.cx) - width) * 0.5f + 0.5f)) : x;
        const float ny = Automatic(y) ? float(int((float(screen.cy) - height) * 0.5f + 0.5f)) : y;
        if (nx != x || ny != y) {
            x = nx;
            y = ny;
            changeFlags |= kChangePosition;
        }
    }
}

void CMenu2::Relayout() {
    changeFlags &= ~kChangeRelayout;
    bool changed = false;
    const int columns = int(columns_.size()), rows = GetRowCount();
    if (columns != columnCount || rows != rowCount) {
        columnCount = columns;
        rowCount = rows;
        changed = true;
    }
    float cw, rowWidth, vw;
    if (rowCaptionWidthSetting <= 0 || Automatic(rowCaptionWidthSetting)) {
        int present = 0;
        for (const CMenu2Item& caption : rowCaptions_)
            if (!caption.text.empty()) {
                present = 1;
                break;
            }
        cw = cellWidthSetting;
        if (cw <= 0) {
            const int divisor = columnCount + present;
            cw = std::max(1.0f, width / float(divisor == 0 ? 1 : divisor));
        }
        rowWidth = float(present) * cw;
        vw = std::max(0.0f, width - rowWidth);
    } else {
        vw = std::max(0.0f, width - rowCaptionWidthSetting);
        cw = cellWidthSetting;
        if (cw <= 0)
            cw = std::max(1.0f, vw / float(std::max(columnCount, 1)));
        rowWidth = rowCaptionWidthSetting;
    }
    float ch = cellHeightSetting;
    if (ch <= 0 || Automatic(ch))
        ch = LineHeight();
    float columnHeight = columnCaptionHeightSetting;
    if (columnHeight <= 0 || Automatic(columnHeight))
        columnHeight = (HasColumnCaptions() ? 1.0f : 0.0f) * ch;
    const float vh = std::max(0.0f, height - columnHeight);
    if (vw != viewWidth || vh != viewHeight || cw != cellWidth || ch != cellHeight ||
        cw != columnCaptionCellWidth || columnHeight != columnCaptionCellHeight ||
        rowWidth != rowCaptionCellWidth || ch != rowCaptionCellHeight) {
        viewWidth = vw;
        viewHeight = vh;
        cellWidth = cw;
        cellHeight = ch;
        columnCaptionCellWidth = cw;
        columnCaptionCellHeight = columnHeight;
        rowCaptionCellWidth = rowWidth;
        rowCaptionCellHeight = ch;
        changed = true;
    }
    const float contentW = std::max(float(std::max(columnCount, 1)) * cellWidth, viewWidth);
    const float contentH = std::max(float(std::max(rowCount, 1)) * cellHeight, viewHeight);
    if (contentW != contentWidth || contentH != contentHeight) {
        contentWidth = contentW;
        contentHeight = contentH;
        changed = true;
    }
    horizontalScrollNeeded = int(contentWidth - viewWidth) > 0;
    verticalScrollNeeded = int(contentHeight - viewHeight) > 0;
    changeFlags |= kChangeCursorSize;
    if (changed)
        changeFlags |= 0x6000F30u;
}

void CMenu2::Reposition() {
    if (changeFlags & kChangePosition)
        changeFlags |= kChangeDecorations;
    SetScroll(scrollX, scrollY);
    changeFlags &= ~0x2010000u;
    const int oldColumn = firstColumn, oldRow = firstRow;
    const float oldX = firstX, oldY = firstY;
    firstColumn = cellWidth > 0 ? std::min(int(snappedX / cellWidth + 0.5f), columnCount) : 0;
    firstRow = cellHeight > 0 ? std::min(int(snappedY / cellHeight + 0.5f), rowCount) : 0;
    firstX = x + rowCaptionCellWidth - snappedX + float(firstColumn) * cellWidth;
    firstY = y + columnCaptionCellHeight - snappedY + float(firstRow) * cellHeight;
    changeFlags |= kChangeCursorSize;
    columnCaptionX = firstX;
    columnCaptionY = y;
    rowCaptionX = x;
    rowCaptionY = firstY;
    body = SFloatRect{x + rowCaptionCellWidth, y + columnCaptionCellHeight, x + width, y + height};
    bodyRightLess1 = body.right - 1;
    bodyBottomLess1 = body.bottom - 1;
    const SIZE screen = quillon::screen_geometry::screen_size();
    const LONG sw = screen.cx, sh = screen.cy;
    bodyClip = RECT{std::max(LONG(0), LONG(body.left)), std::max(LONG(0), LONG(body.top)),
                    std::min(sw, LONG(body.right)), std::min(sh, LONG(body.bottom))};
    rowCaptionClip =
        RECT{std::max(LONG(0), LONG(x)), LONG(body.top), std::min(sw, LONG(body.left)), LONG(body.bottom)};
    columnCaptionClip =
        RECT{LONG(body.left), std::max(LONG(0), LONG(y)), LONG(body.right), std::min(sh, LONG(body.top))};
    if (firstColumn != oldColumn || firstRow != oldRow || firstX != oldX || firstY != oldY)
        changeFlags |= kChangeCursor;
}

std::pair<float, float> CMenu2::GetCellSize() {
    if (changeFlags & kChangeRelayout)
        Relayout();
    return {cellWidth, cellHeight};
}

Grid CMenu2::GetPageSize() {
    if (pageColumnsSetting > 0 && pageRowsSetting > 0)
        return Grid{pageColumnsSetting, pageRowsSetting};
    Refresh();
    Grid page;
    page.x = pageColumnsSetting > 0 ? pageColumnsSetting
                                    : (cellWidth == 0 ? 1 : std::max(1, int(viewWidth / cellWidth)));
    page.y = pageRowsSetting > 0 ? pageRowsSetting
                                 : (cellHeight == 0 ? 1 : std::max(1, int(viewHeight / cellHeight)));
    return page;
}

SFloatRect CMenu2::GetCellRect(Grid cell) {
    Refresh();
    SFloatRect r;
    r.left = x + rowCaptionCellWidth - snappedX + float(cell.x) * cellWidth;
    r.top = y + columnCaptionCellHeight - snappedY + float(cell.y) * cellHeight;
    r.right = r.left + cellWidth;
    r.bottom = r.top + cellHeight;
    return r;
}

SFloatRect CMenu2::GetCellRectClipped(Grid cell, SFloatRect* clamped, bool* nonEmpty) {
    const SFloatRect r = GetCellRect(cell);
    SFloatRect c{std::clamp(r.left, body.left, std::max(body.left, body.right)),
                 std::clamp(r.top, body.top, std::max(body.top, body.bottom)),
                 std::clamp(r.right, body.left, std::max(body.left, body.right)),
                 std::clamp(r.bottom, body.top, std::max(body.top, body.bottom))};
    if (clamped)
        *clamped = c;
    if (nonEmpty)
        *nonEmpty = c.left < c.right && c.top < c.bottom;
    return r;
}

Grid CMenu2::HitTest(float px, float py, bool reportOutside) {
    CWidgets& registry = CWidgets::GetInstance();
    if (g_settings.cursorAutoMove && g_cursor.target.x >= 0) {
        registry.resendPointer = true;
        return Grid{kHitNothing, 0};
    }
    Refresh();
    if (px >= body.left && px < body.right && py >= body.top && py < body.bottom && cellWidth > 0 &&
        cellHeight > 0) {
        // Truncated toward zero: the part of a half-scrolled cell above or left of the first visible one
        // counts with it.
        const int column = firstColumn + std::max(0, int((px - firstX) / cellWidth));
        const int row = firstRow + std::max(0, int((py - firstY) / cellHeight));
        if (column < columnCount && row < rowCount) {
            const Grid cell{column, row};
            if (!onHitTest)
                return cell;
            auto keep = weak_from_this().lock();
            if (onHitTest(*this, cell, GetCellRect(cell), POINT{LONG(px), LONG(py)}))
                return cell;
        }
    }
    PlaceDecorations();
    const D3DXVECTOR2 p(px, py);
    for (int i = 0; i < 4; ++i)
        if (buttonShown[i] && buttons[i].appearance &&
            buttons[i].appearance->HitTest(p, &buttons[i].transform))
            return Grid{kHitButton, i};
    const bool shown[2] = {verticalBarShown, horizontalBarShown};
    for (int b = 0; b < 2; ++b) {
        if (!shown[b] || !bars[b].appearance)
            continue;
        CScrollBarAppearance& bar = *bars[b].appearance;
        if (bar.HitThumb(p, &bars[b].transform))
            return Grid{kHitThumb, b};
        if (bar.HitTrackAfter(p, &bars[b].transform))
            return Grid{kHitTrackAfter, b};
        if (bar.HitTrackBefore(p, &bars[b].transform))
            return Grid{kHitTrackBefore, b};
    }
    return Grid{reportOutside ? kHitOutside : kHitNothing, 0};
}

} // namespace menu2
