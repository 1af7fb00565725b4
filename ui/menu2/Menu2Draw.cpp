// The grid menu's drawing: frame, scroll bars and arrow buttons, cursor, the items of the visible cells and
// the captions, the two draw hooks; where the decorations go; and the hover balloon of the pointed cell.
#include "ui/menu2/Menu2.h"

#include "ui/menu2/FrameData.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>
#include <cmath>

namespace menu2 {

void CMenu2::PrepareDraw() {
    ResolveAutoSizes();
    PlaceDecorations();
}

void CMenu2::PlaceDecorations() {
    Refresh();
    if (changeFlags & kChangeFrame) {
        changeFlags &= ~kChangeFrame;
        if (drawFrame && frameAppearance) {
            frameAppearance->SetSize(width, height);
            const D3DXVECTOR2 p = RoundPoint(x, y);
            if (p.x != frameTransform.x || p.y != frameTransform.y) {
                frameTransform.x = p.x;
                frameTransform.y = p.y;
                frameTransform.cached = nullptr;
            }
        }
    }
    const float scale = frameAppearance ? frameAppearance->frameScale : 1.0f;
    if (scale != frameScale) {
        frameScale = scale;
        changeFlags |= kChangeDecorations;
    }
    if (!(changeFlags & kChangeDecorations))
        return;

    bool itemsPresent = false;
    for (const auto& c : columns_)
        if (!c->items.empty()) {
            itemsPresent = true;
            break;
        }
    const bool itemsVisible = viewHeight > 0 && itemsPresent;
    const bool horizontalPossible = viewWidth > 0 && (itemsVisible || columnCount >= 2);
    verticalBarShown = scrollBarsEnabled && itemsVisible && verticalScrollNeeded;
    horizontalBarShown = scrollBarsEnabled && horizontalPossible && horizontalScrollNeeded;
    if (!groupActive || !buttonsEnabled) {
        std::fill(std::begin(buttonShown), std::end(buttonShown), false);
    } else {
        buttonShown[1] = horizontalPossible && horizontalScrollNeeded && snappedX >= 1.0f;
        buttonShown[3] =
            horizontalPossible && horizontalScrollNeeded && contentWidth - viewWidth - snappedX >= 1.0f;
        buttonShown[0] = itemsVisible && verticalScrollNeeded && snappedY >= 1.0f;
        buttonShown[2] =
            itemsVisible && verticalScrollNeeded && contentHeight - viewHeight - snappedY >= 1.0f;
        if (wrapColumns && (buttonShown[1] || buttonShown[3]))
            buttonShown[1] = buttonShown[3] = true;
        if (wrapRows && (buttonShown[0] || buttonShown[2]))
            buttonShown[0] = buttonShown[2] = true;
    }

    const int32_t* F = GetFrameData();
    const float s = frameAppearance ? frameAppearance->frameScale : 1.0f;
    const float W = width, H = height;
    float tv = 0, th = 0;
    SDrawTransform plain; // no move, no scale: the shared identity
    auto placeBar = [&](int b, bool vertical) {
        SSlot<CScrollBarAppearance>& slot = bars[b];
        CScrollBarAppearance& bar = *slot.appearance;
        const SRect track = bar.GetTrackRect(&plain);
        const float t = vertical ? track.right - track.left : track.bottom - track.top;
        float length, fraction, px, py;
        int value;
        const float view = vertical ? viewHeight : viewWidth,
                    content = vertical ? contentHeight : contentWidth;
        const float snapped = vertical ? snappedY : snappedX;
        if (vertical) {
            length = float(int((H - columnCaptionCellHeight - t) / frameScale));
            px = W + t + float(F[kFrameBarAcross]) * s;
            if (verticalBarLeft)
                px = W - px;
            py = columnCaptionCellHeight + float(int(t / 2)) + float(F[kFrameBarAlong]) * s;
        } else {
            length = float(int((viewWidth - t) / frameScale));
            py = H + t + float(F[kFrameBarAcross]) * s;
            if (horizontalBarTop)
                py = H - py;
            px = rowCaptionCellWidth + float(int(t / 2)) + float(F[kFrameBarAlong]) * s;
        }
        fraction = content > 0 ? std::clamp(view / content, 0.0f, 1.0f) : 1.0f;
        const float range = content - view;
        value = range > 0 ? int(snapped * 1000.0f / range) : 0;
        value = std::clamp(value, 0, 1000);
        px += x + slot.extraX;
        py += y + slot.extraY;
        if (vertical)
            px += 0.5f;
        else
            py += 0.5f;
        px = Round(px);
        py = Round(py);
        if (bar.length != length || bar.minimum != 0 || bar.maximum != 1000 || bar.pageFraction != fraction ||
            bar.value != value) {
            bar.length = length;
            bar.minimum = 0;
            bar.maximum = 1000;
            bar.pageFraction = fraction;
            bar.value = value;
            bar.dirty = true;
        }
        if (slot.transform.x != px || slot.transform.y != py || slot.transform.scale != frameScale) {
            slot.transform.x = px;
            slot.transform.y = py;
            slot.transform.scale = frameScale;
            slot.transform.cached = nullptr;
        }
        if (bar.dirty) {
            bar.dirty = false;
            bar.Build();
        }
        return t;
    };
    // A bar is placed when it needs it, and its thickness taken when a button beside it needs placing too.
    if (verticalBarShown && bars[0].appearance && (changeFlags & (kChangeVerticalBar | kChangeButtonDown)))
        tv = placeBar(0, true) * 0.5f;
    if (horizontalBarShown && bars[1].appearance &&
        (changeFlags & (kChangeHorizontalBar | kChangeButtonLeft | kChangeButtonRight)))
        th = placeBar(1, false) * 0.5f;

    const float halfW = float(int(W / 2)), halfH = float(int(H / 2));
    const uint32_t flagOf[4] = {kChangeButtonUp, kChangeButtonLeft, kChangeButtonDown, kChangeButtonRight};
    for (int i = 0; i < 4; ++i) {
        SSlot<CButtonAppearance>& slot = buttons[i];
        if (!buttonShown[i] || !slot.appearance || !(changeFlags & flagOf[i]))
            continue;
        const SRect r = slot.appearance->GetRect(&plain);
        const float w = r.right - r.left, h = r.bottom - r.top;
        float px = 0, py = 0;
        switch (i) {
        case 0:
            px = halfW + float(F[kFrameArrow0X]) * s;
            py = float(F[kFrameArrow0X + 1]) * s - h / 2;
            break;
        case 2:
            px = halfW + float(F[kFrameArrow2X]) * s;
            py = H + float(F[kFrameArrow2X + 1]) * s + h / 2 + th;
            break;
        case 1:
            px = float(F[kFrameArrow1X]) * s - w / 2 + tv;
            py = halfH + float(F[kFrameArrow1X + 1]) * s;
            break;
        default:
            px = W + float(F[kFrameArrow3X]) * s + w / 2 + tv;
            py = halfH + float(F[kFrameArrow3X + 1]) * s;
            break;
        }
        px = Round(px + x + slot.extraX);
        py = Round(py + y + slot.extraY);
        if (slot.transform.x != px || slot.transform.y != py || slot.transform.scale != frameScale) {
            slot.transform.x = px;
            slot.transform.y = py;
            slot.transform.scale = frameScale;
            slot.transform.cached = nullptr;
        }
        if (slot.appearance->dirty) {
            slot.appearance->dirty = false;
            slot.appearance->Build();
        }
    }
    changeFlags &= ~(kChangeVerticalBar | kChangeHorizontalBar | 0xF00u);
}

void CMenu2::Draw(bool mask) {
    auto keep = weak_from_this().lock();
    if (onDrawBegin) {
        CTextureScope texture;
        if (!onDrawBegin(*this, mask))
            return;
    }
    PrepareDraw();
    {
        CRenderStateScope alphaRef(D3DRS_ALPHAREF, 0x80);
        if (drawFrame && frameAppearance) {
            frameAppearance->noBackdrop = mask;
            frameAppearance->Render(&frameTransform);
        }
        if (scrollBarsEnabled || buttonsEnabled) {
            CFilterScope filter(frameScale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR);
            if (scrollBarsEnabled) {
                const bool shown[2] = {verticalBarShown, horizontalBarShown};
                for (int b = 0; b < 2; ++b)
                    if (shown[b] && bars[b].appearance)
                        bars[b].appearance->Render(&bars[b].transform);
            }
            if (buttonsEnabled)
                for (int i : {1, 3, 0, 2})
                    if (buttonShown[i] && buttons[i].appearance)
                        buttons[i].appearance->Render(&buttons[i].transform);
        }
    }
    std::shared_ptr<D3DFont> font = mask ? nullptr : GetFont();
    if (!mask && font) {
        CTextureScope texture;
        CClipScope clip(&bodyClip);
        const float bodyRight = body.right, bodyBottom = body.bottom;
        const float cx = float(cursorX - firstColumn) * cellWidth + firstX;
        const float cy = float(cursorY - firstRow) * cellHeight + firstY;
        if (cursorVisible && cursorAppearance && cursorX >= firstColumn && cursorY >= firstRow &&
            cx < bodyRight && cy < bodyBottom) {
            const bool rowCursor = cursorAppearance->custom;
            if (changeFlags & kChangeCursorSize) {
                changeFlags &= ~kChangeCursorSize;
                cursorWidth = rowCursor ? bodyRight - 1 - firstX : cellWidth;
                cursorHeight = cellHeight;
                cursorAppearance->SetSize(cursorWidth, cursorHeight);
            }
            if (rowCursor) {
                SDrawTransform t = cursorTransform;
                t.x = firstX;
                cursorAppearance->Render(&t);
            } else {
                cursorAppearance->Render(&cursorTransform);
            }
        }
        if (onDrawItem) {
            const int state = DrawState();
            CRenderStateScope zWrite(D3DRS_ZWRITEENABLE, FALSE), alphaTest(D3DRS_ALPHATESTENABLE, TRUE),
                alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATER), alphaRef(D3DRS_ALPHAREF, 0);
            CMenu2Item::SDrawParam param;
            param.font = font.get();
            param.state = state;
            param.clip = &clip;
            for (int c = firstColumn; c < columnCount; ++c) {
                const float px = firstX + float(c - firstColumn) * cellWidth;
                if (!(px < bodyRight))
                    break;
                const std::deque<CMenu2Item>& items = columns_[size_t(c)]->items;
                if (firstRow >= int(items.size()))
                    continue;
                for (int r = firstRow; r < int(items.size()); ++r) {
                    const float py = firstY + float(r - firstRow) * cellHeight;
                    if (!(py < bodyBottom))
                        break;
                    param.item = &items[size_t(r)];
                    param.position = Grid{c, r};
                    param.x = px;
                    param.y = py;
                    param.width = cellWidth;
                    param.height = cellHeight;
                    onDrawItem(*this, param);
                }
            }
            if (rowCaptionCellWidth != 0 && cellWidth > 0 && firstRow < int(rowCaptions_.size())) {
                clip.SetRect(&rowCaptionClip);
                for (int r = firstRow, k = 0; r < int(rowCaptions_.size()); ++r, ++k) {
                    const float py = firstY + float(r - firstRow) * cellHeight;
                    if (!(py < bodyBottom))
                        break;
                    param.item = &rowCaptions_[size_t(r)];
                    param.position = Grid{-1, k};
                    param.x = x;
                    param.y = py;
                    param.width = rowCaptionCellWidth;
                    param.height = cellHeight;
                    onDrawItem(*this, param);
                }
            }
            if (columnCaptionCellHeight != 0 && cellHeight > 0) {
                clip.SetRect(&columnCaptionClip);
                for (int c = firstColumn, k = 0; c < columnCount; ++c, ++k) {
                    const float px = firstX + float(c - firstColumn) * cellWidth;
                    if (!(px < bodyRight))
                        break;
                    param.item = &columns_[size_t(c)]->caption;
                    param.position = Grid{k, -1};
                    param.x = px;
                    param.y = y;
                    param.width = cellWidth;
                    param.height = columnCaptionCellHeight;
                    onDrawItem(*this, param);
                }
            }
        }
    }
    if (onDrawEnd) {
        CTextureScope texture;
        onDrawEnd(*this, mask);
    }
}

void CMenu2::UpdateHoverBalloon(Grid hit) {
    if (!onBalloon)
        return;
    if (hit.x == balloon.x && hit.y == balloon.y)
        return;
    balloon.x = hit.x;
    balloon.y = hit.y;
    balloon.Release();
    if (hit.x < 0)
        return;
    changeFlags |= 0xC000000u;
    const CMenu2Item* item = GetItemAt(hit);
    if (!item)
        return;
    const SFloatRect r = GetCellRect(hit);
    CMenu2Item::SBalloonParam param{item, DrawState(), r.left, r.top, cellWidth, cellHeight};
    auto keep = weak_from_this().lock();
    balloon.serial = onBalloon(*this, param);
}

} // namespace menu2
