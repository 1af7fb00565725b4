// The grid menu's cursor and scrolling: clamping, skipping unselectable items, moves by one, a page or to the
// ends with or without wrapping, the scroll position (clamped, snapped, applied, brought to a cell) and the
// mouse placement on the cursor cell.
#include "ui/menu2/Menu2.h"

#include "app/Cursor.h"
#include "app/Settings.h"
#include "platform/windows.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>
#include <cmath>

namespace menu2 {

bool CMenu2::SetCursor(Grid pos, bool scrollIntoView) {
    auto keep = weak_from_this().lock();
    for (int i = 0; i < 2 && (changeFlags & kChangeRelayout); ++i)
        Relayout();
    if (changeFlags & (kChangeReposition | kChangePosition))
        Reposition();
    const int columns = std::max(columnCount, 1), rows = std::max(rowCount, 1);
    Grid result{std::clamp(pos.x, 0, columns - 1), std::clamp(pos.y, 0, rows - 1)};
    const CMenu2Item* item = GetItemAt(result);
    if (item && (item->flags & kItemUnselectable)) {
        const bool horizontal = pos.y == cursorY && pos.x != cursorX;
        const int requested = horizontal ? pos.x : pos.y;
        const int current = horizontal ? cursorX : cursorY;
        int step = requested < current ? -1 : 1;
        const int limit = horizontal ? columns : rows;
        int at = horizontal ? result.x : result.y;
        bool reversed = false, found = false;
        while (!found) {
            int next = at + step;
            if (next < 0 || next >= limit) {
                if (reversed)
                    return false;
                reversed = true;
                step = -step;
                next = at + step;
                if (next < 0 || next >= limit)
                    return false;
            }
            at = next;
            const Grid cell = horizontal ? Grid{at, result.y} : Grid{result.x, at};
            const CMenu2Item* candidate = GetItemAt(cell);
            if (!candidate || !(candidate->flags & kItemUnselectable)) {
                result = cell;
                found = true;
            }
        }
    }
    if (result.x == cursorX && result.y == cursorY)
        return false;
    changeFlags |= kChangeCursor;
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    cursorX = result.x;
    cursorY = result.y;
    if (cursorAppearance &&
        (cursorAppearance->cellColumn != cursorX || cursorAppearance->cellRow != cursorY)) {
        cursorAppearance->cellColumn = cursorX;
        cursorAppearance->cellRow = cursorY;
        cursorAppearance->Restart();
    }
    if (onCursorMove)
        onCursorMove(*this, result);
    if (scrollIntoView)
        ScrollIntoView(GetCursor());
    return true;
}

std::pair<bool, bool> CMenu2::TryMoveTo(Grid target, bool warp, bool scrollAlong, int edgeMode) {
    const bool rowOk = rowCount == 0 ? target.y == 0 : unsigned(target.y) < unsigned(rowCount);
    if (unsigned(target.x) >= unsigned(columnCount) || !rowOk)
        return {false, false};
    changeFlags |= 0xC000000u;
    const CMenu2Item* item = GetItemAt(target);
    if (item && (item->flags & kItemUnselectable))
        return {false, false};
    bool moved;
    if (scrollAlong) {
        const float sx = scrollX, sy = scrollY;
        const int cx = cursorX, cy = cursorY;
        moved = SetCursor(target, false);
        SetScroll(sx + cellWidth * float(target.x - cx), sy + cellHeight * float(target.y - cy));
    } else {
        moved = SetCursor(target, false);
    }
    if (edgeMode == 1)
        SetScroll(scrollX, cellHeight * float(GetItemCount() - 1));
    else if (edgeMode == 2)
        SetScroll(scrollX, 0);
    ScrollIntoView(GetCursor());
    if (warp)
        PlaceMouse(true, true);
    return {true, moved};
}

bool CMenu2::TryCandidates(const std::vector<std::pair<Grid, int>>& candidates, bool warp, bool scrollAlong,
                           bool* accepted) {
    for (const auto& [cell, edge] : candidates) {
        const auto [found, moved] = TryMoveTo(cell, warp, scrollAlong, edge);
        if (found) {
            *accepted = true;
            return moved;
        }
    }
    *accepted = false;
    return false;
}

namespace {

// The candidates of a move along one axis: the first, then `from` stepping by `step` while `more`.
template <class Make>
void Range(std::vector<std::pair<Grid, int>>& out, int from, int to, int step, Make make, int edge = -1) {
    if (step > 0)
        for (int i = from; i <= to; ++i)
            out.push_back({make(i), edge});
    else
        for (int i = from; i >= to; --i)
            out.push_back({make(i), edge});
}

} // namespace

bool CMenu2::MoveLeft(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveRight(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    Refresh();
    const int t = cursorX - n, cy = cursorY;
    auto at = [cy](int c) { return Grid{c, cy}; };
    std::vector<std::pair<Grid, int>> c{{at(std::max(t, 0)), -1}};
    Range(c, t - 1, 0, -1, at);
    Range(c, t + 1, cursorX - 1, 1, at);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveRight(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveLeft(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    Refresh();
    const int t = cursorX + n, cy = cursorY, N = columnCount;
    auto at = [cy](int c) { return Grid{c, cy}; };
    std::vector<std::pair<Grid, int>> c{{at(std::min(t, N - 1)), -1}};
    Range(c, t + 1, N - 1, 1, at);
    Range(c, t - 1, cursorX + 1, -1, at);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveUp(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveDown(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    Refresh();
    const int t = cursorY - n, cx = cursorX;
    auto at = [cx](int r) { return Grid{cx, r}; };
    std::vector<std::pair<Grid, int>> c{{at(std::max(t, 0)), -1}};
    Range(c, t - 1, 0, -1, at);
    Range(c, t + 1, cursorY - 1, 1, at);
    bool accepted;
    const bool moved = TryCandidates(c, warp, scrollAlong, &accepted);
    if (!accepted && edgeScroll)
        EdgeScroll(true, warp);
    return moved;
}

bool CMenu2::MoveDown(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveUp(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    Refresh();
    const int t = cursorY + n, cx = cursorX, R = GetRowCount();
    auto at = [cx](int r) { return Grid{cx, r}; };
    std::vector<std::pair<Grid, int>> c{{at(std::min(t, R - 1)), -1}};
    Range(c, t + 1, R - 1, 1, at);
    Range(c, t - 1, cursorY + 1, -1, at);
    bool accepted;
    const bool moved = TryCandidates(c, warp, scrollAlong, &accepted);
    if (!accepted && edgeScroll)
        EdgeScroll(false, warp);
    return moved;
}

bool CMenu2::EdgeScroll(bool up, bool warp) {
    if (up) {
        if (!(scrollY > 0))
            return false;
        for (int r = 0; r < cursorY; ++r) {
            const CMenu2Item* item = GetItemAt(Grid{cursorX, r});
            if (!item || !(item->flags & kItemUnselectable))
                return false;
        }
        SetScroll(scrollX, 0);
    } else {
        int count;
        {
            ColumnRestorer restore(*this);
            currentColumn = cursorX;
            count = GetItemCount();
        }
        for (int r = cursorY + 1; r < count; ++r) {
            const CMenu2Item* item = GetItemAt(Grid{cursorX, r});
            if (!item || !(item->flags & kItemUnselectable))
                return false;
        }
        SetScroll(scrollX, cellHeight * float(count - 1));
    }
    ScrollIntoView(Grid{cursorX, cursorY});
    if (warp)
        PlaceMouse(true, true);
    return true;
}

bool CMenu2::MoveLeftWrap(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveRightWrap(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    if (!wrapColumns)
        return MoveLeft(n, warp, scrollAlong, edgeScroll);
    Refresh();
    const int t = cursorX - n, cy = cursorY, N = columnCount;
    auto at = [cy](int c) { return Grid{c, cy}; };
    std::vector<std::pair<Grid, int>> c{{at(t), -1}};
    Range(c, t - 1, 0, -1, at);
    Range(c, N - 1, cursorX + 1, -1, at);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveRightWrap(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveLeftWrap(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    if (!wrapColumns)
        return MoveRight(n, warp, scrollAlong, edgeScroll);
    Refresh();
    const int t = cursorX + n, cy = cursorY, N = columnCount;
    auto at = [cy](int c) { return Grid{c, cy}; };
    std::vector<std::pair<Grid, int>> c{{at(t), -1}};
    Range(c, t + 1, N - 1, 1, at);
    Range(c, 0, cursorX - 1, 1, at);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveUpWrap(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveDownWrap(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    if (!wrapRows)
        return MoveUp(n, warp, scrollAlong, edgeScroll);
    Refresh();
    const int t = cursorY - n, cx = cursorX, R = GetRowCount();
    auto at = [cx](int r) { return Grid{cx, r}; };
    std::vector<std::pair<Grid, int>> c{{at(t), -1}};
    Range(c, t - 1, 0, -1, at);
    Range(c, R - 1, cursorY + 1, -1, at, 1);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveDownWrap(int n, bool warp, bool scrollAlong, bool edgeScroll) {
    if (n < 0)
        return MoveUpWrap(-n, warp, scrollAlong, edgeScroll);
    if (n == 0)
        return false;
    if (!wrapRows)
        return MoveDown(n, warp, scrollAlong, edgeScroll);
    Refresh();
    const int t = cursorY + n, cx = cursorX, R = GetRowCount();
    auto at = [cx](int r) { return Grid{cx, r}; };
    std::vector<std::pair<Grid, int>> c{{at(t), -1}};
    Range(c, t + 1, R - 1, 1, at);
    Range(c, 0, cursorY - 1, 1, at, 2);
    bool accepted;
    return TryCandidates(c, warp, scrollAlong, &accepted);
}

bool CMenu2::MoveHorizontal(int n, bool scrollAlong, bool wrapRequest, bool warp, bool edgeScroll) {
    const int m = std::abs(n);
    if (wrapRequest && wrapRows)
        return n < 0 ? MoveLeftWrap(m, warp, scrollAlong, edgeScroll)
                     : MoveRightWrap(m, warp, scrollAlong, edgeScroll);
    return n < 0 ? MoveLeft(m, warp, scrollAlong, edgeScroll) : MoveRight(m, warp, scrollAlong, edgeScroll);
}

bool CMenu2::MoveVertical(int n, bool scrollAlong, bool wrapRequest, bool warp, bool edgeScroll) {
    const int m = std::abs(n);
    if (wrapRequest && wrapRows)
        return n < 0 ? MoveUpWrap(m, warp, scrollAlong, edgeScroll)
                     : MoveDownWrap(m, warp, scrollAlong, edgeScroll);
    return n < 0 ? MoveUp(m, warp, scrollAlong, edgeScroll) : MoveDown(m, warp, scrollAlong, edgeScroll);
}

bool CMenu2::MoveHorizontalNoWrap(int n, bool warp) {
    return n < 0 ? MoveLeft(-n, warp, true, false) : MoveRight(n, warp, true, false);
}

bool CMenu2::MoveVerticalNoWrap(int n, bool warp) {
    return n < 0 ? MoveUp(-n, warp, true, false) : MoveDown(n, warp, true, false);
}

// ---- Scrolling

bool CMenu2::SetScroll(std::pair<float, float> p) {
    for (int i = 0; i < 2 && (changeFlags & kChangeRelayout); ++i)
        Relayout();
    float ny = 0, nx = 0;
    if (verticalScrollNeeded)
        ny = std::max(std::min(p.second, contentHeight - viewHeight), 0.0f);
    if (horizontalScrollNeeded)
        nx = std::max(std::min(p.first, contentWidth - viewWidth), 0.0f);
    if (nx == scrollX && ny == scrollY)
        return false;
    scrollX = nx;
    scrollY = ny;
    ApplyScroll();
    return true;
}

void CMenu2::ApplyScroll() {
    const float sx =
        snapHorizontal && cellWidth != 0 ? Round(scrollX / cellWidth) * cellWidth : Round(scrollX);
    const float sy =
        snapVertical && cellHeight != 0 ? Round(scrollY / cellHeight) * cellHeight : Round(scrollY);
    if (sx != snappedX || sy != snappedY) {
        snappedX = sx;
        snappedY = sy;
        changeFlags |= 0x6000F30u;
        CWidgets::GetInstance().resendPointer = true;
    }
    if (onScroll) {
        auto keep = weak_from_this().lock();
        onScroll(*this, {scrollX, scrollY}, {snappedX, snappedY});
    }
}

std::pair<float, float> CMenu2::GetScroll() {
    Refresh();
    return {scrollX, scrollY};
}

void CMenu2::ScrollIntoView(Grid cell) {
    Refresh();
    Refresh();
    const SFloatRect r = GetCellRect(cell);
    float nx = scrollX, ny = scrollY;
    if (r.left + 1 < body.left)
        nx -= body.left - r.left;
    else if (r.right - 1 > body.right)
        nx += r.right - body.right;
    if (r.top + 1 < body.top)
        ny -= body.top - r.top;
    else if (r.bottom - 1 > body.bottom)
        ny += r.bottom - body.bottom;
    SetScroll(nx, ny);
}

bool CMenu2::ScrollToCellCentred(Grid cell, float margin) {
    const float sx0 = scrollX, sy0 = scrollY;
    ScrollIntoView(cell);
    const float mx = margin * viewWidth, my = margin * viewHeight;
    SFloatRect r = GetCellRect(cell);
    float dirX = 0, dirY = 0, px = 0, py = 0;
    const float dx = r.left - body.left, dy = r.top - body.top;
    if (dx < mx)
        dirX = -0.5f, px = contentWidth;
    else if (dx > viewWidth - mx)
        dirX = 0.5f, px = 0;
    if (dy < my)
        dirY = -0.5f, py = contentHeight;
    else if (dy > viewHeight - my)
        dirY = 0.5f, py = 0;
    if (dirX == 0 && dirY == 0)
        return false;
    SetScroll(dirX != 0 ? px : snappedX, dirY != 0 ? py : snappedY);
    ScrollIntoView(cell);
    float nx = snappedX, ny = snappedY;
    if (dirX != 0 && cellWidth != 0)
        nx = float(int(Round((dirX * viewWidth + snappedX) / cellWidth) * cellWidth));
    if (dirY != 0 && cellHeight != 0)
        ny = float(int(Round((dirY * viewHeight + snappedY) / cellHeight) * cellHeight));
    SetScroll(nx, ny);
    ScrollIntoView(cell);
    return scrollX != sx0 || scrollY != sy0;
}

// ---- Mouse placement

POINT CMenu2::MouseTarget() {
    ResolveAutoSizes();
    Refresh();
    SFloatRect clipped;
    bool nonEmpty = false;
    SFloatRect r = GetCellRectClipped(Grid{cursorX, cursorY}, &clipped, &nonEmpty);
    if (nonEmpty)
        r = clipped;
    r.left = std::clamp(r.left, body.left, std::max(body.left, body.right));
    r.right = std::clamp(r.right, body.left, std::max(body.left, body.right));
    r.top = std::clamp(r.top, body.top, std::max(body.top, body.bottom));
    r.bottom = std::clamp(r.bottom, body.top, std::max(body.top, body.bottom));
    if (!(r.right > r.left)) {
        r.left = body.left;
        r.right = std::min(r.left + cellWidth, body.right);
    }
    if (!(r.bottom > r.top)) {
        r.top = body.top;
        r.bottom = std::min(r.top + cellHeight, body.bottom);
    }
    const int px = int(std::max(r.left + (r.right - r.left) * 0.5f, r.right - 6.0f));
    const int py = std::min(std::max(int(r.bottom - 3.0f), int(r.top + (r.bottom - r.top) * 0.5f)),
                            int(r.bottom - 1.0f));
    return POINT{px, py};
}

bool CMenu2::PlaceMouse(bool atOnce, bool force) {
    const bool autoMove = g_settings.cursorAutoMove != 0;
    if (!force && !autoMove)
        return true;
    const POINT target = MouseTarget();
    if (atOnce || (force && !autoMove)) {
        POINT screen = target;
        if (HWND window = GetActiveWindow())
            ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        g_cursor.target = POINT{-1, -1};
    } else {
        g_cursor.target = target;
    }
    g_cursor.currentX = g_cursor.currentY = -1.0;
    g_cursor.accumulator = 0;
    mousePlacement = 0;
    return true;
}

} // namespace menu2
