// Drawing of the frame menus: a nine-part frame cut from five pictures, scroll marks, the pulsing highlight
// of the active menu's selection and the item texts; the z-buffer keeps the active menu in front.
#include "ui/framemenu/FrameMenu.h"

#include "app/Cursor.h"
#include "app/D3DApplication.h"
#include "app/GraphicsDevice.h"
#include "app/WndProc.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"
#include "ui/menu2/DrawScopes.h"
#include "ui/menu2/MenuLock.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using menu2::CRenderStateScope;
using menu2::CSamplerStateScope;

float g_depth = 0.01f;

void SetState(D3DRENDERSTATETYPE type, DWORD value) {
    if (IDirect3DDevice9Ex* d = GraphicsDevice())
        d->SetRenderState(type, value);
}

void SetSampler(D3DSAMPLERSTATETYPE type, DWORD value) {
    if (IDirect3DDevice9Ex* d = GraphicsDevice())
        d->SetSamplerState(0, type, value);
}

void SetAddressing(DWORD mode) {
    SetSampler(D3DSAMP_ADDRESSU, mode);
    SetSampler(D3DSAMP_ADDRESSV, mode);
}

void SetFilter(bool point) {
    const DWORD f = point ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    SetSampler(D3DSAMP_MINFILTER, f);
    SetSampler(D3DSAMP_MAGFILTER, f);
}

// One part: the source rectangle of the picture onto the destination (left, top, width, height).
void Part(D3DTexture* picture, int sl, int st, int sr, int sb, int x, int y, int w, int h, D3DCOLOR colour) {
    if (!picture || w <= 0 || h <= 0)
        return;
    const int dest[4] = {x, y, x + w, y + h};
    const int source[4] = {sl, st, sr, sb};
    D3DTexture::Draw(picture, dest, source, colour, 0.0f);
}

RECT MakeRect(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

void RestartCursorAnimation() {
    g_cursor.clock = 0;
    g_cursor.frame = 0;
}

// Moves the system pointer to a client point; false when there is no main window.
bool WarpPointer(int x, int y) {
    HWND window = GetMainWindow();
    if (!window)
        return false;
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    return true;
}

// The blue glow over the selected row, added onto what is below.
void DrawHighlight(const RECT& row, double hoverTime) {
    const DWORD alpha = (DWORD)(std::fabs(std::cos(2.0 * hoverTime)) * 255.0);
    CRenderStateScope z(D3DRS_ZENABLE, FALSE);
    CRenderStateScope zWrite(D3DRS_ZWRITEENABLE, FALSE);
    CRenderStateScope alphaTest(D3DRS_ALPHATESTENABLE, FALSE);
    CRenderStateScope destBlend(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const int dest[4] = {row.left, row.top, row.right, row.bottom};
    D3DTexture::Draw(nullptr, dest, nullptr, (alpha << 24) | 0x0000A0, 0.0f);
}

void DrawText(CMenu* m, int32_t index, const RECT& row, int32_t x, int32_t w) {
    SMenuItem& item = m->items[(size_t)index];
    std::shared_ptr<D3DFont>& own = m->itemFonts[(size_t)index];
    menu2::ITextEngine& engine = menu2::TextEngine();
    const WCHAR* begin = item.text.data();
    const WCHAR* end = begin + item.text.size();
    const int32_t visible = row.bottom - row.top;
    if (m->shrinkToFit && !own && m->font) {
        const SIZE size = engine.Measure(*m->font, begin, end, nullptr);
        if (size.cx > w || size.cy > visible) {
            INTERNATIONAL::font_description d = m->font->description;
            LONG charWidth = d.logfont.lfWidth != 0 ? d.logfont.lfWidth : std::abs(d.logfont.lfHeight) / 2;
            if (size.cx > w && size.cx > 0)
                charWidth = std::max<LONG>(1, (LONG)((double)charWidth * w / size.cx));
            d.logfont.lfWidth = charWidth;
            if (size.cy > visible && size.cy > 0) {
                const LONG h =
                    std::max<LONG>(1, (LONG)(std::abs(d.logfont.lfHeight) * (double)m->rowHeight / size.cy));
                d.logfont.lfHeight = d.logfont.lfHeight < 0 ? -h : h;
            }
            own = engine.CreateFont(d, 0, {});
        }
    }
    D3DFont* font = own ? own.get() : m->font.get();
    if (!font)
        return;
    const SIZE size = engine.Measure(*font, begin, end, nullptr);
    const int32_t lines = std::max(1, m->maxLines);
    const int32_t top = row.top + (visible - lines * engine.PixelHeight(*font)) / 2;
    int32_t left = x;
    if (item.flags & kMenuItemCentred)
        left = x + (w - size.cx) / 2;
    else if (item.flags & kMenuItemRight)
        left = x + w - size.cx;
    font->defaultColour = item.colour;
    font->currentColour = item.colour;
    font->pendingColour = 0;
    engine.Draw(*font, left, top, begin, end, nullptr, 0);
}

// Draws the menus of the list (newest first) that are neither drawn this frame, hidden nor the active one.
void DrawInactive() {
    bool haveLayer = false; // the remembered layer: only a positive one is shared
    int32_t layer = 0;
    const std::vector<CMenu*> list = CMenu::List();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CMenu* m = *it;
        if (!CMenu::IsRegistered(m) || (m->flags & (kMenuDrawn | kMenuHidden)) || m == CMenu::Active())
            continue;
        if (!haveLayer || layer != m->depthLayer)
            g_depth += 0.01f;
        haveLayer = m->depthLayer > 0;
        layer = m->depthLayer;
        ScreenQuadDepth = g_depth;
        CMenu::Draw(m);
    }
}

void DrawActive() {
    CMenu* active = CMenu::Active();
    if (!active)
        return;
    ScreenQuadDepth = g_depth;
    CMenu::Draw(active);
    if (CMenu* now = CMenu::Active(); now && now != active) {
        ScreenQuadDepth = g_depth;
        CMenu::Draw(now);
    }
}

} // namespace

void CMenu::DrawAll() {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Everything the pass changes is put back at its end.
    CRenderStateScope z(D3DRS_ZENABLE, TRUE);
    CRenderStateScope zWrite(D3DRS_ZWRITEENABLE, TRUE);
    CRenderStateScope zFunc(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    CRenderStateScope alphaTest(D3DRS_ALPHATESTENABLE, TRUE);
    CRenderStateScope alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    CRenderStateScope alphaRef(D3DRS_ALPHAREF, 0x60);
    CRenderStateScope blend(D3DRS_ALPHABLENDENABLE);
    CRenderStateScope srcBlend(D3DRS_SRCBLEND);
    CRenderStateScope destBlend(D3DRS_DESTBLEND);
    const bool point = quillon::screen_geometry::interface_scale() == 1.0;
    menu2::CFilterScope filter(point ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    CSamplerStateScope addressU(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    CSamplerStateScope addressV(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    menu2::CTextureScope texture;
    menu2::CFvfScope fvf;
    menu2::CQuadDepthScope depth;

    g_depth = 0.01f;
    bool activeDrawn = false;
    if (CMenu* active = Active(); active && active->depthLayer == 0) {
        DrawActive();
        activeDrawn = true;
    }
    DrawInactive();
    if (!activeDrawn) {
        g_depth = 0.01f;
        DrawActive();
    }

    SetState(D3DRS_ZWRITEENABLE, FALSE);
    SetState(D3DRS_ALPHATESTENABLE, FALSE);
    SetState(D3DRS_ALPHAREF, 0x60);
    const std::vector<CMenu*> list = List();
    for (CMenu* m : list)
        if (IsRegistered(m) && !(m->flags & kMenuHidden) && m->callback)
            m->Report(19, 0);
}

bool CMenu::Draw(CMenu* m) {
    if (!m || (m->flags & kMenuHidden))
        return false;
    m->flags |= kMenuDrawn;
    if (m->flags & kMenuSuspended) {
        m->flags &= ~kMenuDrawRequest;
        return false;
    }
    if (m->Report(15, 0) != 0 || !IsRegistered(m))
        return false;

    const int32_t x = m->content.left, y = m->content.top;
    const int32_t w = m->ViewWidth(), h = m->ViewHeight();
    SetAddressing(D3DTADDRESS_CLAMP);
    SetState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (!m->items.empty() && !m->EnsureFont())
        return false;

    const float s = (float)m->rowHeight / 30.0f;
    SetFilter(quillon::screen_geometry::interface_scale() == 1.0 && s == 1.0f);
    const int32_t* f = FrameData();
    const int32_t ew = m->edgeWidth, eh = m->edgeHeight, cw = m->cornerWidth, ch = m->cornerHeight;
    const int32_t sew = (int32_t)(s * ew), seh = (int32_t)(s * eh), scw = (int32_t)(s * cw),
                  sch = (int32_t)(s * ch);
    auto scaled = [s](int32_t v) { return (int32_t)((float)v * s); };

    if (!(m->flags & kMenuNoBackground)) {
        SetAddressing(D3DTADDRESS_WRAP);
        if (m->flags & kMenuBackdrop) {
            if (const auto& draw = FrameMenuHooksInUse().drawBackdrop)
                draw(m->backdrop, &m->outer, 1.0f);
            m->flags |= kMenuBackdropMade;
        } else if (m->flags & kMenuBackdropMade) {
            m->backdrop.reset();
            m->flags &= ~kMenuBackdropMade;
        }
        if (D3DTexture* back = m->frames[0]) {
            const int32_t dl = scaled(f[2]), dt = scaled(f[3]);
            const int32_t dr = 2 * sew - scaled(f[4]) + w, db = 2 * seh - scaled(f[5]) + h;
            const int dest[4] = {dl + x - sew, dt + y - seh, dr + x - sew, db + y - seh};
            const int source[4] = {f[2], f[3], 2 * ew - f[4] + w, 2 * eh - f[5] + h};
            D3DTexture::Draw(back, dest, source, m->frameColour, 0.0f);
        }
    }
    if (!(m->flags & kMenuNoBorder)) {
        if (D3DTexture* corners = m->frames[3]; corners && cw != 0 && ch != 0) {
            const int32_t pw = (int32_t)corners->pictureWidth(), ph = (int32_t)corners->pictureHeight();
            Part(corners, 0, 0, cw, ch, x - sew, y - seh, scw, sch, m->frameColour);
            Part(corners, pw - cw, 0, pw, ch, x + w + sew - scw, y - seh, scw, sch, m->frameColour);
            Part(corners, 0, ph - ch, cw, ph, x - sew, y + h + seh - sch, scw, sch, m->frameColour);
            Part(corners, pw - cw, ph - ch, pw, ph, x + w + sew - scw, y + h + seh - sch, scw, sch,
                 m->frameColour);
        }
        if (D3DTexture* sides = m->frames[1]; sides && ew != 0) {
            const int32_t pw = (int32_t)sides->pictureWidth();
            const int32_t len = eh == 0 ? h - 2 * ch : h;
            Part(sides, 0, 0, ew, len, x - sew, y - seh + sch, sew, len, m->frameColour);
            Part(sides, pw - ew, 0, pw, len, x - sew + w + scw, y - seh + sch, sew, len, m->frameColour);
        }
        if (D3DTexture* rims = m->frames[2]; rims && eh != 0) {
            const int32_t ph = (int32_t)rims->pictureHeight();
            const int32_t len = ew == 0 ? w - 2 * cw : w;
            Part(rims, 0, 0, len, eh, x - sew + scw, y - seh, len, seh, m->frameColour);
            Part(rims, 0, ph - eh, len, ph, x - sew + scw, y - seh + h + sch, len, seh, m->frameColour);
        }
    }

    const int32_t count = (int32_t)m->items.size();
    D3DTexture* scrollParts = m->frames[4];
    m->upArrow = m->downArrow = m->thumb = RECT{};
    if (count > 1 && scrollParts) {
        const int32_t pw = (int32_t)scrollParts->pictureWidth() / 2,
                      ph = (int32_t)scrollParts->pictureHeight() / 2;
        const int32_t spw = scaled(pw), sph = scaled(ph);
        const int32_t content = m->contentHeight;
        const uint32_t hiddenBar = kMenuPassive | kMenuNoScrollBar | kMenuSuspended;
        if (!(m->flags & hiddenBar) && h < content) {
            int32_t thumbHeight = sph;
            if (m->rowHeight > 0 && h < content / m->rowHeight + sph)
                thumbHeight = (int32_t)std::min<int64_t>((int64_t)h * h / content, sph);
            const int32_t span = std::max(content - h, 1);
            const int32_t left = x + w + (int32_t)(f[6] * s + 0.5f);
            const int32_t top =
                y + (int32_t)(f[7] * s + 0.5f) + (int32_t)((int64_t)(h - thumbHeight) * m->scroll / span);
            RECT t = MakeRect(left, top, spw, thumbHeight);
            if (t.right > t.left && t.bottom > t.top) {
                Part(scrollParts, pw, 1, 2 * pw, ph - 1, t.left, t.top, spw, thumbHeight, 0xFFFFFFFF);
                const int32_t capTop = t.top - sph / 2, capHeight = thumbHeight / 2;
                Part(scrollParts, 0, 0, pw, ph / 2, t.left, capTop, spw, capHeight, 0xFFFFFFFF);
                Part(scrollParts, 0, ph / 2, pw, ph, t.left, capTop + thumbHeight, spw, capHeight,
                     0xFFFFFFFF);
                t.top -= sph / 2;
                t.bottom += sph / 2;
                m->thumb = t;
            }
        }
        const uint32_t noMarks = kMenuPassive | kMenuNoArrows | kMenuSuspended;
        if (!(m->flags & noMarks) && m->scroll + h < content && m->selection < count - 1) {
            const int32_t left = (int32_t)(f[10] * s) + w / 2 - spw / 2 + m->downOffset.x + x;
            const int32_t top = (int32_t)(f[11] * s) + m->downOffset.y + y + h;
            Part(scrollParts, 0, ph, pw, 2 * ph, left, top, spw, sph, 0xFFFFFFFF);
            m->downArrow = MakeRect(left, top, spw, sph);
        }
        if (!(m->flags & noMarks) && m->scroll > 0 && m->selection > 0) {
            const int32_t left = (int32_t)(f[8] * s) + w / 2 - spw / 2 + m->upOffset.x + x;
            const int32_t top = (int32_t)(f[9] * s) + m->upOffset.y - sph + y;
            Part(scrollParts, pw, ph, 2 * pw, 2 * ph, left, top, spw, sph, 0xFFFFFFFF);
            m->upArrow = MakeRect(left, top, spw, sph);
        }
    }

    {
        CRenderStateScope alphaRef(D3DRS_ALPHAREF, 1);
        SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const int32_t rows = m->rowHeight;
        const int32_t shown = (m->flags & kMenuFreeScroll) || rows <= 0 ? m->scroll : m->scroll / rows * rows;
        int64_t rowTop = (int64_t)y - shown;
        const SMenuInputState& input = InputState();
        for (int32_t i = 0; i < (int32_t)m->items.size(); ++i, rowTop += rows) {
            if (rowTop + rows <= y)
                continue;
            if (rowTop >= (int64_t)y + h || rows <= 0)
                break;
            const RECT row{x, (LONG)std::max<int64_t>(rowTop, y), x + w,
                           (LONG)std::min<int64_t>(rowTop + rows, (int64_t)y + h)};
            const SMenuItem& item = m->items[(size_t)i];
            if (m == Active() && !(m->flags & (kMenuPassive | kMenuSuspended)) && i == m->selection &&
                !(item.flags & kMenuItemNoHighlight)) {
                DrawHighlight(row, input.hoverTime);
                if (m->flags & kMenuDrawRequest) {
                    const int32_t middle = (row.top + row.bottom) / 2;
                    if ((m->flags & (kMenuPointerFollows | kMenuFollowPending)) && input.mousePart == 0) {
                        WarpPointer(row.right - 1, middle);
                        ResetCursorAutoMove();
                        m->flags &= ~kMenuFollowPending;
                    } else {
                        POINT p{INT_MIN, INT_MIN};
                        const auto& system = quillon::scene_system::hooks();
                        if (system.cursor_position)
                            system.cursor_position(&p);
                        g_cursor.target =
                            POINT{std::clamp<LONG>(p.x, row.left + 8, std::max(row.left + 8, row.right - 8)),
                                  middle};
                    }
                    RestartCursorAnimation();
                }
            }
            SMenuItemDraw draw{i, item};
            const int answer = m->Report(16, (intptr_t)&draw);
            if (!IsRegistered(m))
                return false;
            if (answer == 0 && !m->items[(size_t)i].text.empty())
                DrawText(m, i, row, x, w);
        }
    }
    m->flags &= ~kMenuDrawRequest;
    m->Report(18, 0);
    return true;
}
