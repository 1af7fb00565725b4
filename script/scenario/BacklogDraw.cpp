// Drawing of the backlog window: the darkened scene, the four entries with their speakers, the highlight bar,
// the arrow buttons, the scroll bar and the voice marks, faded in and out with the window.
#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/TextMarkup.h"
#include "qlib/LocalText.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/ScenarioSprite.h"

#include <algorithm>
#include <cmath>

namespace scenario {

int32_t backlogTextAlpha = 255;

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Sets the backlog's render states and puts the previous ones back.
class BacklogRenderStates {
  public:
    explicit BacklogRenderStates(IDirect3DDevice9Ex* d) : d_(d) {
        d->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag_);
        d->GetSamplerState(0, D3DSAMP_MINFILTER, &min_);
        for (size_t i = 0; i < std::size(kStates); ++i)
            d->GetRenderState(kStates[i], &saved_[i]);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    ~BacklogRenderStates() {
        for (size_t i = 0; i < std::size(kStates); ++i)
            d_->SetRenderState(kStates[i], saved_[i]);
        d_->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_);
        d_->SetSamplerState(0, D3DSAMP_MINFILTER, min_);
    }
    BacklogRenderStates(const BacklogRenderStates&) = delete;
    BacklogRenderStates& operator=(const BacklogRenderStates&) = delete;

  private:
    static constexpr D3DRENDERSTATETYPE kStates[] = {
        D3DRS_ALPHABLENDENABLE,         D3DRS_SRCBLEND,      D3DRS_DESTBLEND,
        D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA,
        D3DRS_ALPHATESTENABLE,          D3DRS_ZWRITEENABLE,  D3DRS_ZENABLE};
    IDirect3DDevice9Ex* d_;
    DWORD mag_ = 0, min_ = 0;
    DWORD saved_[std::size(kStates)] = {};
};

// The voice mark when the "voice" sprite and the system text are both missing.
constexpr const char16_t* kVoiceMark = u"\u266A";

int Clamp255(double v) {
    return std::clamp((int)v, 0, 255);
}

D3DCOLOR WithAlpha(D3DCOLOR rgb, int alpha) {
    return (D3DCOLOR(alpha) << 24) | (rgb & 0xFFFFFF);
}

// A quad in screen pixels; textured with the picture rectangle `src` (in texels) when a texture is given.
void DrawQuad(IDirect3DDevice9Ex* d, const RECT& r, D3DCOLOR colour, D3DTexture* texture = nullptr,
              const RECT* src = nullptr) {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (texture && src && texture->width() && texture->height()) {
        u0 = (float)src->left / texture->width();
        v0 = (float)src->top / texture->height();
        u1 = (float)src->right / texture->width();
        v1 = (float)src->bottom / texture->height();
    }
    const float l = r.left - 0.5f, t = r.top - 0.5f, rr = r.right - 0.5f, b = r.bottom - 0.5f;
    const Vertex v[4] = {{l, t, 0, 1, colour, u0, v0},
                         {rr, t, 0, 1, colour, u1, v0},
                         {l, b, 0, 1, colour, u0, v1},
                         {rr, b, 0, 1, colour, u1, v1}};
    d->SetTexture(0, texture ? texture->texture() : nullptr);
    d->SetFVF(kVertexFvf);
    d->SetTextureStageState(0, D3DTSS_COLOROP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    d->SetTexture(0, nullptr);
    // The text drawn next modulates its glyph textures with the colour.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

struct Geometry {
    RECT area;
    int rowHeight, lh, k, columnLeft;
};

Geometry BacklogGeometry() {
    Geometry g{};
    g.area = InterfaceRect();
    g.rowHeight = (g.area.bottom - g.area.top) / 4;
    g.lh = (int)std::trunc(1.1 * MessageFontSize());
    g.k = (int)std::trunc(1.45 * g.lh);
    g.columnLeft = g.area.left + ((g.area.right - g.area.left) - 28 * g.lh) / 2;
    return g;
}

int TextTop(const Geometry& g, int slot) {
    return g.area.top + slot * g.rowHeight + (g.rowHeight - 4 * g.k) / 2;
}

void DrawText(D3DFont* font, int x, int y, const std::u16string& text, D3DCOLOR colour) {
    if (!font || text.empty())
        return;
    LayoutColourState state{colour, colour};
    DrawBacklogText(x, y, font, colour, &state, text.c_str(), (int)text.size());
}

// Makes the page on this device unless that was tried already: a render target of the interface size in the
// back buffer's format, placed at the interface rectangle's corner.
D3DPlane* EnsurePage(BacklogWindow* w, IDirect3DDevice9Ex* d, const RECT& area) {
    if (w->pageDevice == d)
        return w->page;
    w->ReleasePage();
    w->pageDevice = d;
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    D3DTexture* texture = nullptr;
    if (SUCCEEDED(D3DTexture::CreateNew((UINT)width, (UINT)height, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                        D3DPOOL_DEFAULT, &texture)) &&
        texture) {
        texture->SetName(u"BACK MSG MESSAGE");
        const RECT whole{0, 0, width, height};
        D3DPlane* plane = nullptr;
        if (SUCCEEDED(D3DPlane::CreateFromTexture(texture, &plane, &whole)) && plane) {
            plane->SetName(u"BACK MSG MESSAGE");
            plane->x = (float)area.left;
            plane->y = (float)area.top;
            plane->filter = D3DTEXF_POINT;
            plane->flags |= D3DPlane::kPlacementChanged;
            w->page = plane;
        }
    }
    if (texture)
        texture->Release();
    return w->page;
}

// Renders the page: the scene under the interface rectangle (opaque black when it cannot be copied), the
// backdrop at half alpha and the entries at full alpha. False when the page cannot be made the render target.
bool RenderPage(BacklogWindow* w, IDirect3DDevice9Ex* d, const Geometry& g) {
    D3DTexture* texture = w->page->texture();
    auto* level = texture ? static_cast<IDirect3DTexture9*>(texture->texture()) : nullptr;
    IDirect3DSurface9* target = nullptr;
    if (!level || FAILED(level->GetSurfaceLevel(0, &target)) || !target)
        return false;
    IDirect3DSurface9* kept = nullptr;
    D3DVIEWPORT9 viewport{};
    d->GetViewport(&viewport);
    const bool ok =
        SUCCEEDED(d->GetRenderTarget(0, &kept)) && kept && SUCCEEDED(d->SetRenderTarget(0, target));
    if (ok) {
        IDirect3DSurface9* back = nullptr;
        HRESULT hr = d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        if (SUCCEEDED(hr) && back)
            hr = d->StretchRect(back, &g.area, target, nullptr, D3DTEXF_POINT);
        if (back)
            back->Release();
        if (FAILED(hr))
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const RECT whole{0, 0, g.area.right - g.area.left, g.area.bottom - g.area.top};
        DrawQuad(d, whole, WithAlpha(0, 0x80));
        backlogTextAlpha = 255;
        DrawBacklogEntries(g.columnLeft - g.area.left, 0);
        d->SetRenderTarget(0, kept);
        d->SetViewport(&viewport);
    }
    if (kept)
        kept->Release();
    target->Release();
    return ok;
}

} // namespace

void DrawBacklogText(int x, int y, D3DFont* font, DWORD colour, LayoutColourState* state,
                     const char16_t* text, int length) {
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!font || !text || !d)
        return;
    const char16_t* end = length < 0 ? text + std::char_traits<char16_t>::length(text) : text + length;
    DWORD alphaRef = 0;
    d->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    const int a = std::clamp(backlogTextAlpha, 0, 255);
    const uint32_t flags = font->drawFlags & ~7u;
    const D3DCOLOR def = font->defaultColour, cur = font->currentColour, pend = font->pendingColour;
    auto pass = [&](int px, int py, D3DCOLOR c, uint32_t f, const float(*offsets)[2], int count) {
        font->drawFlags = f;
        font->defaultColour = font->currentColour = c;
        font->pendingColour = 0;
        font->Draw(px, py, text, end, offsets, count);
    };
    const uint32_t plain = flags | D3DFONT_IGNORE_COLOUR_TAGS | D3DFONT_HIDE_ICONS;
    pass(x + 2, y + 2, WithAlpha(0x101010, a), plain, nullptr, 0);
    static const float kOutline[4][2] = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}};
    const int outlineAlpha = a == 255 ? 255 : (int)std::trunc(255.0 * (a / 255.0) * (a / 255.0));
    pass(x, y, WithAlpha(0x101010, outlineAlpha), plain, kOutline, 4);
    const D3DCOLOR start = state && state->current ? state->current : colour;
    pass(x, y, WithAlpha(start, a), flags, nullptr, 0);
    if (state)
        state->current = font->currentColour;
    font->drawFlags = flags;
    font->defaultColour = def;
    font->currentColour = cur;
    font->pendingColour = pend;
    d->SetRenderState(D3DRS_ALPHAREF, alphaRef);
}

void DrawBacklogEntries(int x, int y) {
    BacklogWindow* w = Backlog();
    if (!w)
        return;
    const Geometry g = BacklogGeometry();
    D3DFont* windowFont = CurrentWindow().font;
    const double scale = InterfaceScale();
    for (int i = 0; i < 4; ++i) {
        const LogEntry* e = w->slots[i];
        if (!e)
            continue;
        const int textTop = y + i * g.rowHeight + (g.rowHeight - 4 * g.k) / 2;
        if (!e->speaker.empty()) {
            const NameInfo info = FindNameInfo(e->speaker);
            std::u16string shown =
                info.format.empty() ? e->speaker : FormatSpeakerName(info.format, e->speaker);
            if (shown.size() > 256)
                shown.resize(256);
            DrawText(windowFont, x + info.shift * g.lh, textTop, shown, 0xFFFFFFFF);
        }
        D3DFont* font = MessageFontCache::Find(e->font);
        if (!font)
            font = windowFont;
        if (!font)
            continue;
        const LayoutMetrics metrics = MetricsOf(font);
        const int advance = metrics.height + g.k - g.lh;
        int ly = textTop + (int)std::trunc(4 * scale) + g.k;
        // A colour tag left open on one line of the entry colours the next ones too.
        LayoutColourState colour{0xFFFFFFFF, 0xFFFFFFFF};
        for (const auto& line : e->lines) {
            int lines = 1, glyphs = 0;
            LayoutMessageText(x - g.lh, ly, advance, line.c_str(), 0xFFFFFFFF, &DrawBacklogText, font,
                              metrics, false, lines, glyphs, &colour);
            ly += lines * advance;
        }
    }
}

} // namespace scenario

using namespace scenario;

void ScenarioState::DrawBacklog() {
    BacklogWindow* w = Backlog();
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!w || !d)
        return;
    float a = (float)(w->fade / 0.2);
    if (w->open)
        a = 1.0f - a;
    if (a != w->backdropAlpha) {
        w->backdropAlpha = a;
        if (!w->open && a <= 0) {
            logWindow.reset();
            return;
        }
    }
    EnsureWindowFont();
    const Geometry g = BacklogGeometry();
    BacklogRenderStates states(d);

    // The darkened scene and the entries: rendered into the page once per layout, else drawn directly.
    if (EnsurePage(w, d, g.area) && !w->pageDrawn)
        w->pageDrawn = RenderPage(w, d, g);
    backlogTextAlpha = Clamp255(a * 255);
    if (w->page && w->pageDrawn) {
        D3DPlane* page = w->page;
        const D3DCOLOR colour = WithAlpha(0xFFFFFF, backlogTextAlpha);
        if (page->color != colour) {
            page->color = colour;
            page->flags |= D3DPlane::kAlphaChanged;
        }
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCCOLOR);
        d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCCOLOR);
        page->Draw(true);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        const RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
        DrawQuad(d, screen, WithAlpha(0, Clamp255(a * 128)));
        DrawBacklogEntries(g.columnLeft, g.area.top);
    }

    // The highlight brightens the selected row.
    if (w->selected >= 0 && w->selected < 4) {
        const RECT row{g.area.left, g.area.top + w->selected * g.rowHeight, g.area.right,
                       g.area.top + (w->selected + 1) * g.rowHeight};
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        DrawQuad(d, row, WithAlpha(0x0000A0, Clamp255(a * 192)));
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        w->highlightDirty = 0;
        w->highlightAlpha = a;
    }

    // Buttons and the scroll bar, cut from "frame4".
    const D3DCOLOR pieceColour = WithAlpha(0xFFFFFF, backlogTextAlpha);
    if (D3DTexture* p = w->pieces) {
        const int W = (int)p->pictureWidth(), H = (int)p->pictureHeight();
        for (const BacklogButton* b : {&w->upButton, &w->downButton}) {
            if (!b->visible)
                continue;
            const RECT src =
                b->up ? RECT{W / 2 + 1, H / 2 + 1, W - 1, H - 1} : RECT{1, H / 2 + 1, W / 2 - 1, H - 1};
            const RECT dst{b->rect.left + 1, b->rect.top + 1, b->rect.right - 1, b->rect.bottom - 1};
            DrawQuad(d, dst, pieceColour, p, &src);
        }
        const BacklogScrollBar& bar = w->scrollBar;
        if (bar.visible && bar.range > 0) {
            const int left = g.area.right - W / 2 + 2, y = bar.offset;
            const RECT thumbSrc{W / 2, 1, W, H / 2 - 1}, topSrc{0, 0, W / 2, H / 4 - 1},
                bottomSrc{0, H / 4 + 1, W / 2, H / 2};
            DrawQuad(d, RECT{left, y, left + W / 2, y + H / 2}, pieceColour, p, &thumbSrc);
            DrawQuad(d, RECT{left, y + 1 - H / 4, left + W / 2, y}, pieceColour, p, &topSrc);
            DrawQuad(d, RECT{left, y + H / 2, left + W / 2, y + H / 2 + H / 4 - 1}, pieceColour, p,
                     &bottomSrc);
        }
    }

    // Voice marks beside the entries whose voices can be replayed.
    static int spriteGeneration = -1;
    static bool spriteExists = false;
    if (spriteGeneration != ScenarioSpriteGeneration()) {
        spriteGeneration = ScenarioSpriteGeneration();
        spriteExists = ScenarioSpriteExists(u"voice");
    }
    for (int i = 0; i < 4; ++i) {
        if (!BacklogSlotHasVoice(i)) {
            w->voiceIcons[i].reset();
            continue;
        }
        const int textTop = TextTop(g, i);
        const int markY = textTop + (int)std::trunc(1.45 * g.lh);
        if (spriteExists) {
            if (!w->voiceIcons[i]) {
                w->voiceIcons[i] = CreateScenarioSprite(u"voice");
                if (w->voiceIcons[i])
                    w->voiceIcons[i]->SetAnimation("VOICE", 25);
            }
            if (IScenarioSprite* s = w->voiceIcons[i].get()) {
                const double scale = InterfaceScale();
                s->SetScale((float)scale);
                s->SetFilter(scale == 1.0 ? 1 : 2);
                s->SetPosition((float)(g.columnLeft - g.lh), (float)markY);
                s->SetColour(WithAlpha(s->Colour(), backlogTextAlpha));
                s->Draw(false);
                continue;
            }
        }
        const std::u16string text = INTERNATIONAL::system_text.get(12);
        const std::u16string mark(text.empty() ? kVoiceMark : text.c_str());
        DrawText(CurrentWindow().font, g.columnLeft - 3 * g.lh, markY, mark, 0xFFFFFF00);
    }
}
