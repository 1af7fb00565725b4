#include "ui/widget/Balloon.h"

#include "app/D3DApplication.h"
#include "qlib/FileName.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/DrawScopes.h"
#include "ui/menu2/MenuLock.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace {

std::list<CBalloon*>& Balloons() {
    static std::list<CBalloon*> list;
    return list;
}

int CellWidth(const CBalloon* b) {
    return b->frame ? int(b->frame->width()) / 4 : 0;
}
int CellHeight(const CBalloon* b) {
    return b->frame ? int(b->frame->height()) / 4 : 0;
}

CBalloon* NewBalloon() {
    auto* b = new CBalloon;
    Balloons().push_back(b);
    WCHAR path[MAX_PATH * 2];
    if (FAILED(CreateFileName(path, std::size(path), 17, u"balloon")) ||
        FAILED(D3DTexture::Acquire(path, &b->frame)) || !b->frame) {
        DestroyBalloon(b);
        return nullptr;
    }
    return b;
}

void DrawLine(D3DFont& font, int x, int y, const std::u16string& line, D3DCOLOR color) {
    menu2::ITextEngine& engine = menu2::TextEngine();
    const float none[1][2] = {{0, 0}};
    auto pass = [&](int px, int py, D3DCOLOR c) {
        font.defaultColour = c;
        font.pendingColour = 0;
        engine.Draw(font, px, py, line.data(), line.data() + line.size(), none, 1);
    };
    if (color != 0xFF000000)
        pass(x + 1, y + 1, 0xFF000000);
    pass(x, y, color);
    if ((color >> 24) >> 2)
        pass(x, y, (((color >> 24) >> 2) << 24) | (color & 0xFFFFFF));
}

} // namespace

std::u16string BalloonLines(const std::u16string& text, bool slashesStay) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.push_back(u'\n');
            ++i;
        } else if (c == u'\n' || (c == u'/' && !slashesStay)) {
            out.push_back(u'\n');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void PlaceBalloon(CBalloon* b) {
    const LONG W = b->rect.right - b->rect.left, H = b->rect.bottom - b->rect.top;
    const int ch = CellHeight(b);
    LONG left = b->anchorX - W / 2, top;
    if (b->flags & kBalloonCentred) {
        top = b->anchorY - H / 2;
    } else {
        const int t = b->noTail ? ch : -ch;
        top = b->anchorY < H ? b->anchorY + ch + b->lineHeight + t : b->anchorY - H + t;
    }
    b->rect = {left, top, left + W, top + H};
}

SIZE BalloonCellSize(const CBalloon* balloon) {
    return balloon ? SIZE{CellWidth(balloon), CellHeight(balloon)} : SIZE{0, 0};
}

CBalloon* CreateTextBalloon(int32_t anchorX, int32_t anchorY, const WCHAR* text,
                            const INTERNATIONAL::font_description* font, int32_t flags) {
    CBalloon* b = NewBalloon();
    if (!b)
        return nullptr;
    INTERNATIONAL::font_description desc;
    if (font) {
        desc = *font;
    } else {
        desc = menu2::GetFontSet(1)->records[0];
        desc.logfont.lfHeight = LONG(std::trunc(25 * quillon::screen_geometry::interface_scale()));
        desc.logfont.lfWeight = 700;
    }
    b->font = menu2::TextEngine().CreateFont(desc, 0, {});
    if (text && *text)
        b->text = BalloonLines(text, (flags & kBalloonNoSlashBreak) != 0);
    b->anchorX = anchorX;
    b->anchorY = anchorY;
    b->flags = flags;
    const int cw = CellWidth(b), ch = CellHeight(b);
    SIZE size{0, 0};
    int lines = 1;
    int fontHeight = 0;
    if (b->font) {
        menu2::ITextEngine& engine = menu2::TextEngine();
        fontHeight = engine.PixelHeight(*b->font);
        if (!b->text.empty())
            size = engine.Measure(*b->font, b->text.data(), b->text.data() + b->text.size(), &lines);
        lines = std::max(lines, 1);
    }
    b->lineHeight = fontHeight * 120 / 100;
    const LONG height = b->lineHeight * lines - fontHeight * 20 / 100 + 2 * ch;
    const LONG width = size.cx + 2 * cw;
    b->rect = {0, 0, width, height};
    PlaceBalloon(b);
    return b;
}

CBalloon* CreateCustomBalloon(int32_t anchorX, int32_t anchorY, int32_t width, int32_t height,
                              BalloonCallback callback, void* user, int32_t flags) {
    CBalloon* b = NewBalloon();
    if (!b)
        return nullptr;
    b->anchorX = anchorX;
    b->anchorY = anchorY;
    b->lineHeight = 1;
    b->flags = flags;
    const int cw = CellWidth(b), ch = CellHeight(b);
    b->rect = {0, 0, width + 2 * cw, height + ((flags & kBalloonCentred) ? 2 : 3) * ch};
    PlaceBalloon(b);
    b->callback = callback;
    b->user = user;
    if (callback && callback(b, 0, POINT{0, 0}, user)) {
        DestroyBalloon(b);
        return nullptr;
    }
    return b;
}

int DrawBalloon(CBalloon* b) {
    b->flags |= kBalloonDrawn;
    if (b->callback && b->callback(b, 1, POINT{0, 0}, b->user))
        return 1;
    IDirect3DDevice9* device = menu2::ScopeDevice();
    if (!device)
        return 1;
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    const RECT saved = b->rect;
    if (!(b->flags & kBalloonKeepPlace)) {
        const RECT screen = quillon::screen_geometry::layout_rect();
        auto shift = [&](LONG dx, LONG dy) {
            b->rect.left += dx, b->rect.right += dx, b->rect.top += dy, b->rect.bottom += dy;
        };
        if (b->rect.left < screen.left)
            shift(screen.left - b->rect.left, 0);
        if (b->rect.right > screen.right)
            shift(screen.right - b->rect.right, 0);
        if (b->rect.top < screen.top)
            shift(0, screen.top - b->rect.top);
        if (b->rect.bottom > screen.bottom)
            shift(0, screen.bottom - b->rect.bottom);
    }
    const float W = float(b->rect.right - b->rect.left), H = float(b->rect.bottom - b->rect.top);
    const float cw = float(CellWidth(b)), ch = float(CellHeight(b));
    const float ox = float(b->rect.left), oy = float(b->rect.top);
    if (!(b->flags & kBalloonNoFrame) && b->frame) {
        struct piece_t {
            float l, t, r, bt;
            int col, row;
        };
        const piece_t pieces[9] = {
            {0, 0, cw, ch, 0, 0},      {W - cw, 0, W, ch, 2, 0},      {W - cw, H - ch, W, H, 2, 2},
            {0, H - ch, cw, H, 0, 2},  {cw, 0, W - cw, ch, 1, 0},     {cw, H - ch, W - cw, H, 1, 2},
            {0, ch, cw, H - ch, 0, 1}, {W - cw, ch, W, H - ch, 2, 1}, {cw, ch, W - cw, H - ch, 1, 1}};
        for (const piece_t& p : pieces) {
            const float dest[4] = {ox + p.l, oy + p.t, ox + p.r, oy + p.bt};
            const float source[4] = {p.col * cw, p.row * ch, (p.col + 1) * cw, (p.row + 1) * ch};
            D3DTexture::DrawQuad(b->frame, dest, source, b->frameColor, 0.0f);
        }
        if (!b->noTail) {
            const bool up =
                (b->flags & kBalloonTailUp) || (!(b->flags & kBalloonTailDown) && b->anchorY < b->rect.top);
            const float dx = float(b->anchorX) - cw / 2 - ox;
            if (up) {
                const float dest[4] = {ox + dx, oy - ch - 1, ox + dx + cw, oy + ch - 1};
                const float source[4] = {3 * cw, 2 * ch, 4 * cw, 0}; // flipped vertically
                D3DTexture::DrawQuad(b->frame, dest, source, b->frameColor, 0.0f);
            } else {
                const float dest[4] = {ox + dx, oy + H - ch, ox + dx + cw, oy + H + ch};
                const float source[4] = {3 * cw, 0, 4 * cw, 2 * ch};
                D3DTexture::DrawQuad(b->frame, dest, source, b->frameColor, 0.0f);
            }
        }
    }
    if (!b->text.empty() && b->font) {
        menu2::CRenderStateScope zEnable(D3DRS_ZENABLE, FALSE), zWrite(D3DRS_ZWRITEENABLE, FALSE),
            alphaTest(D3DRS_ALPHATESTENABLE, TRUE), alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATER),
            alphaRef(D3DRS_ALPHAREF, 0);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const D3DCOLOR savedColour = b->font->defaultColour, savedPending = b->font->pendingColour;
        int y = b->rect.top + int(ch);
        size_t start = 0;
        while (start <= b->text.size()) {
            size_t end = b->text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = b->text.size();
            if (end > start) {
                DrawLine(*b->font, b->rect.left + int(cw), y, b->text.substr(start, end - start), 0xFF000000);
                y += b->lineHeight;
            }
            start = end + 1;
        }
        b->font->defaultColour = savedColour;
        b->font->pendingColour = savedPending;
    }
    if (b->callback)
        b->callback(b, 2, POINT{LONG(cw) + b->rect.left, b->rect.top + LONG(ch)}, b->user);
    b->rect = saved;
    return 1;
}

void DrawAllBalloons() {
    if (Balloons().empty())
        return;
    IDirect3DDevice9* device = menu2::ScopeDevice();
    if (!device)
        return;
    menu2::CRenderStateScope zEnable(D3DRS_ZENABLE, FALSE), zWrite(D3DRS_ZWRITEENABLE, TRUE),
        zFunc(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), alphaTest(D3DRS_ALPHATESTENABLE, TRUE),
        alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), alphaRef(D3DRS_ALPHAREF, 1);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const std::list<CBalloon*> snapshot = Balloons(); // a callback may destroy balloons
    for (CBalloon* b : snapshot) {
        if (std::find(Balloons().begin(), Balloons().end(), b) == Balloons().end())
            continue;
        if (!(b->flags & (kBalloonDrawn | kBalloonOwnerDrawn)))
            DrawBalloon(b);
    }
}

void ClearBalloonMarks() {
    for (CBalloon* b : Balloons())
        b->flags &= ~kBalloonDrawn;
}

void DestroyBalloon(CBalloon* b) {
    if (!b)
        return;
    if (b->frame)
        b->frame->Release();
    b->font.reset();
    Balloons().remove(b);
    delete b;
}

size_t BalloonCount() {
    return Balloons().size();
}
