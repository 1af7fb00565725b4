// D3DFont objects: creation and sharing, the ASCII atlas, glyph cells and their rasterisation, texture
// pairs, restoring after a device reset and release.
#include "app/D3DFont.h"

#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/GraphicsDevice.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

std::vector<D3DFont*> g_d3_d_font_fonts; // creation order
std::vector<std::weak_ptr<D3DFont::SSharedObject>> g_shared;
std::shared_ptr<D3DFont_UserIcon> g_globalIcons;

// Fixed-pitch widths by whole LOGFONTW, measured once each.
struct FixedPitchEntry {
    LOGFONTW lf;
    int width;
};
std::vector<FixedPitchEntry> g_fixedPitch;

void D3DFontLogFailure(const char* where, HRESULT hr) {
    quillon::log_print("%s: %s", where, HResultName(hr));
}

std::u16string Number(long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string FaceName(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return std::u16string(lf.lfFaceName, n);
}

void ReleaseTexture(D3DTexture*& t) {
    if (t)
        t->Release();
    t = nullptr;
}

IDirect3DTexture9* Tex(D3DTexture* t) {
    return t ? static_cast<IDirect3DTexture9*>(t->texture()) : nullptr;
}

HRESULT Upload(D3DTexture* staging, D3DTexture* drawn) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device || !Tex(staging) || !Tex(drawn))
        return E_FAIL;
    return device->UpdateTexture(Tex(staging), Tex(drawn));
}

void SetupGraphics(Gdiplus::Graphics& g, int hint) {
    g.SetTextRenderingHint((Gdiplus::TextRenderingHint)hint);
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetPageScale(1.0f);
}

// Bounds of one character: its character-range region, or the measured string's box when that is empty.
D3DFont::SAtlasBox MeasureBox(Gdiplus::Graphics& g, const Gdiplus::Font* font,
                              const Gdiplus::StringFormat& format, WCHAR c, float layoutSide) {
    Gdiplus::Region region;
    Gdiplus::RectF r;
    if (g.MeasureCharacterRanges(&c, 1, font, Gdiplus::RectF(0, 0, layoutSide, layoutSide), &format, 1,
                                 &region) == Gdiplus::Ok &&
        region.GetBounds(&r, &g) == Gdiplus::Ok && r.Width > 0 && r.Height > 0)
        return D3DFont::SAtlasBox{(int)r.X, (int)r.Y, (int)std::lround(r.Width), (int)std::lround(r.Height)};
    Gdiplus::RectF box;
    g.MeasureString(&c, 1, font, Gdiplus::PointF(0, 0), &format, &box);
    return D3DFont::SAtlasBox{(int)box.X, (int)box.Y, (int)std::lround(box.Width),
                              (int)std::lround(box.Height)};
}

int FixedPitchFor(const LOGFONTW& lf) {
    CriticalSectionLock lock(D3DFont::FontLock());
    for (const FixedPitchEntry& e : g_fixedPitch)
        if (std::memcmp(&e.lf, &lf, sizeof lf) == 0)
            return e.width;
    int width = 0;
    HDC dc = GetDC(nullptr);
    LOGFONTW copy = lf;
    copy.lfHeight = -std::abs(copy.lfHeight);
    HFONT gdi = CreateFontIndirectW(&copy);
    if (gdi) {
        HGDIOBJ old = SelectObject(dc, gdi);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm))
            width = D3DFont::FixedPitchWidth(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        SelectObject(dc, old);
        DeleteObject(gdi);
    }
    ReleaseDC(nullptr, dc);
    g_fixedPitch.push_back(FixedPitchEntry{lf, width});
    return width;
}

// Converts the scratch bitmap's top-left area into the rectangle of the texture (the staging copy when there
// is one).
HRESULT CopyGlyphs(Gdiplus::Bitmap* bitmap, int width, int height, D3DTexture* target, const RECT& rect,
                   int exponent) {
    IDirect3DTexture9* tex = Tex(target);
    if (!tex)
        return E_FAIL;
    Gdiplus::Rect area(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&area, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat16bppRGB565, &data) !=
        Gdiplus::Ok)
        return E_FAIL;
    D3DLOCKED_RECT locked{};
    HRESULT hr = tex->LockRect(0, &locked, &rect, 0);
    if (SUCCEEDED(hr)) {
        hr = D3DFont::ConvertGlyphPixels(target->format(), static_cast<const BYTE*>(data.Scan0), data.Stride,
                                         static_cast<BYTE*>(locked.pBits), locked.Pitch,
                                         std::min<int>(rect.right - rect.left, (int)data.Width),
                                         std::min<int>(rect.bottom - rect.top, (int)data.Height), exponent);
        tex->UnlockRect(0);
    }
    bitmap->UnlockBits(&data);
    return hr;
}

// The drawn texture and its system-memory staging copy, trying the formats in order.
HRESULT CreateGlyphTextures(int side, bool antialiased, D3DTexture** drawn, D3DTexture** staging) {
    *drawn = *staging = nullptr;
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device)
        return E_FAIL;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    const bool perStage = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT) != 0;
    auto create = [&](DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DTexture** out) {
        HRESULT hr = D3DTexture::CreateNew(side, side, usage, format, pool, out);
        if (FAILED(hr))
            return hr;
        D3DSURFACE_DESC desc{};
        if (!Tex(*out) || FAILED(Tex(*out)->GetLevelDesc(0, &desc)) || desc.Format != format) {
            ReleaseTexture(*out);
            return D3DERR_WRONGTEXTUREFORMAT;
        }
        return S_OK;
    };
    HRESULT hr = E_FAIL;
    for (D3DFORMAT format : D3DFont::GlyphTextureFormats(perStage, antialiased)) {
        hr = create(0, format, D3DPOOL_DEFAULT, drawn);
        if (FAILED(hr))
            continue;
        hr = create(0, format, D3DPOOL_SYSTEMMEM, staging);
        if (SUCCEEDED(hr)) {
            if (!((*staging)->flags() & D3DTexture::kCube))
                Tex(*staging)->AddDirtyRect(nullptr);
            return S_OK;
        }
        ReleaseTexture(*drawn);
        hr = create(D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT, drawn);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    return hr;
}

HRESULT BuildAsciiAtlas(D3DFont::SSharedObject* so, Gdiplus::Graphics& measure, const Gdiplus::Font* font,
                        const Gdiplus::StringFormat& format) {
    std::array<D3DFont::SAtlasBox, D3DFont::ASCII_COUNT> boxes;
    for (int i = 0; i < D3DFont::ASCII_COUNT; ++i)
        boxes[i] = MeasureBox(measure, font, format, WCHAR(0x20 + i), (float)D3DFont::MAX_ATLAS_SIDE);
    const int fixed = FixedPitchFor(so->lf);
    std::array<D3DFont::SAtlasPlace, D3DFont::ASCII_COUNT> places;
    const int side = D3DFont::FitAsciiAtlas(boxes.data(), fixed, &so->tallest, places.data());
    if (side == 0)
        return D3DERR_MOREDATA;
    HRESULT hr = CreateGlyphTextures(side, so->hint == Gdiplus::TextRenderingHintAntiAlias, &so->ascii,
                                     &so->asciiStaging);
    if (FAILED(hr))
        return hr;
    const std::u16string face = FaceName(so->lf), height = Number(so->lf.lfHeight);
    so->ascii->SetName((u"ANSI:" + face + u"(" + height + u")").c_str());
    if (so->asciiStaging)
        so->asciiStaging->SetName((u"ANSI(Tmp):" + face + u"(" + height + u")").c_str());

    auto bitmap = GDIPLUS::GetScratchBitmap(side, side);
    if (!bitmap || !GDIPLUS::WhiteBrush())
        return E_FAIL;
    Gdiplus::Graphics g(bitmap.get());
    SetupGraphics(g, so->hint);
    g.FillRectangle(GDIPLUS::BlackBrush(), 0, 0, (float)side, (float)side);
    std::array<POINT, D3DFont::ASCII_COUNT> origins;
    std::array<RECT, D3DFont::ASCII_COUNT> rects;
    D3DFont::PlaceAsciiGlyphs(boxes.data(), places.data(), origins.data(), rects.data());
    for (int i = 0; i < D3DFont::ASCII_COUNT; ++i) {
        WCHAR c = WCHAR(0x20 + i);
        g.DrawString(&c, 1, font, Gdiplus::PointF((float)origins[i].x, (float)origins[i].y), &format,
                     GDIPLUS::WhiteBrush());
    }
    g.Flush();
    std::copy(rects.begin(), rects.end(), so->asciiRects);
    D3DTexture* target = so->asciiStaging ? so->asciiStaging : so->ascii;
    RECT all{0, 0, side, side};
    hr = CopyGlyphs(bitmap.get(), side, side, target, all, 0);
    if (FAILED(hr))
        return hr;
    if (so->asciiStaging) {
        Tex(so->asciiStaging)->AddDirtyRect(nullptr);
        hr = Upload(so->asciiStaging, so->ascii);
    }
    return hr;
}

HRESULT CreateGlyphCells(D3DFont::SSharedObject* so, Gdiplus::Graphics& measure, const Gdiplus::Font* font,
                         const Gdiplus::StringFormat& format) {
    HRESULT hr = CreateGlyphTextures(so->textureSize, so->hint == Gdiplus::TextRenderingHintAntiAlias,
                                     &so->glyph, &so->glyphStaging);
    if (FAILED(hr))
        return hr;
    const std::u16string face = FaceName(so->lf);
    const std::u16string size = u"(" + Number(so->lf.lfWidth) + u"," + Number(so->lf.lfHeight) + u")";
    so->glyph->SetName((u"SJIS:" + face + size).c_str());
    if (so->glyphStaging)
        so->glyphStaging->SetName((u"SJIS(Tmp):" + face + size).c_str());
    D3DFont::SCellInput in{};
    in.worldUnit = font->GetUnit() == Gdiplus::UnitWorld;
    in.fontSize = font->GetSize();
    HDC dc = GetDC(nullptr);
    in.fontHeight = font->GetHeight((float)GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
    in.lf = so->lf;
    in.tallestAscii = so->tallest;
    if (so->lf.lfItalic) {
        Gdiplus::RectF box;
        measure.MeasureString(u"  ", 2, font, Gdiplus::PointF(0, 0), &format, &box);
        in.twoSpaceWidth = box.Width;
    }
    SIZE cell = D3DFont::GlyphCellSize(in);
    so->cellWidth = cell.cx;
    so->cellHeight = cell.cy;
    so->cells.assign(D3DFont::CellCount(so->textureSize, cell.cx, cell.cy), D3DFont::SGlyphCell{});
    so->tallest = std::max(so->tallest, so->cellHeight);
    return S_OK;
}

} // namespace

void D3DFont::AddFontHooks(D3DResourceHooks* hooks) {
    if (hooks)
        hooks->releaseFonts = &D3DFont::ReleaseAll;
}

CriticalSection& D3DFont::FontLock() {
    static CriticalSection lock;
    return lock;
}

size_t D3DFont::FontCount() {
    CriticalSectionLock lock(FontLock());
    return g_d3_d_font_fonts.size();
}

size_t D3DFont::SharedObjectCount() {
    CriticalSectionLock lock(FontLock());
    return (size_t)std::count_if(g_shared.begin(), g_shared.end(),
                                 [](const auto& w) { return !w.expired(); });
}

D3DFont::SSharedObject::~SSharedObject() {
    CriticalSectionLock lock(FontLock());
    ReleaseTexture(asciiStaging);
    ReleaseTexture(glyphStaging);
    ReleaseTexture(ascii);
    ReleaseTexture(glyph);
}

HRESULT D3DFont::CreateInstance(const LOGFONTW& lf, int textureSize, uint32_t flags, D3DFont** out) {
    return CreateInstance(INTERNATIONAL::font_description{lf, flags}, textureSize, out);
}

HRESULT D3DFont::CreateInstance(INTERNATIONAL::font_description desc, int textureSize, D3DFont** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const INTERNATIONAL::font_description given = desc;
    uint32_t draw = 0;
    desc = AdjustDescription(desc, &draw);
    if ((desc.flags & FLAG_DETECT_PITCH) && !(desc.flags & FLAG_PROPORTIONAL)) {
        auto metrics = GDIPLUS::GetOutlineTextMetrics(desc.logfont);
        desc.flags = ResolvePitchFlags(desc.flags, metrics.get());
    }
    desc.flags &= ~FLAG_DETECT_PITCH;
    if (textureSize == 0)
        textureSize = DeriveTextureSize(desc.logfont.lfHeight, desc.flags);
    D3DFont* font = new (std::nothrow) D3DFont();
    if (!font)
        return E_OUTOFMEMORY;
    {
        CriticalSectionLock lock(FontLock());
        g_d3_d_font_fonts.push_back(font);
    }
    *out = font;
    font->description = given;
    return font->Create(desc, textureSize, draw);
}

HRESULT D3DFont::Create(const INTERNATIONAL::font_description& desc, int textureSize, uint32_t draw) {
    auto so = std::make_shared<SSharedObject>();
    so->lf = desc.logfont;
    so->flags = desc.flags & (FLAG_NO_ASCII | FLAG_PROPORTIONAL);
    SQuality q = ChooseQuality(&so->lf);
    so->hint = q.hint;
    so->exponent = q.exponent;
    drawFlags = draw;
    {
        CriticalSectionLock lock(FontLock());
        bool expired = false;
        for (const auto& w : g_shared) {
            auto other = w.lock();
            if (!other) {
                expired = true;
                continue;
            }
            if (other->flags == so->flags && GDIPLUS::LogFontEqual(other->lf, so->lf) &&
                other->hint == so->hint && other->exponent == so->exponent &&
                other->textureSize >= textureSize) {
                shared_ = other;
                return S_OK;
            }
        }
        if (expired)
            g_shared.erase(
                std::remove_if(g_shared.begin(), g_shared.end(), [](const auto& w) { return w.expired(); }),
                g_shared.end());
    }
    so->textureSize = textureSize;
    shared_ = so;
    int adjustment = 0;
    auto font = GDIPLUS::GetFont(so->lf, &adjustment);
    so->baseline = adjustment;
    HRESULT hr = S_OK;
    if (!font) {
        hr = E_FAIL;
    } else {
        HDC dc = GetDC(nullptr);
        {
            Gdiplus::Graphics g(dc);
            SetupGraphics(g, so->hint);
            Gdiplus::StringFormat format(0, 0x400);
            Gdiplus::CharacterRange range(0, 1);
            format.SetMeasurableCharacterRanges(1, &range);
            if (!(so->flags & FLAG_NO_ASCII) && FAILED(BuildAsciiAtlas(so.get(), g, font.get(), format))) {
                ReleaseTexture(so->ascii);
                ReleaseTexture(so->asciiStaging);
            }
            if (!so->ascii) {
                for (int i = 0; i < ASCII_COUNT; ++i) {
                    SAtlasBox b = MeasureBox(g, font.get(), format, WCHAR(0x20 + i), 4096.0f);
                    so->asciiRects[i] = RECT{0, 0, b.width + 2, b.height};
                    so->tallest = std::max(so->tallest, b.height);
                }
            }
            if (!(so->lf.lfCharSet == 0 && so->ascii))
                hr = CreateGlyphCells(so.get(), g, font.get(), format);
        }
        ReleaseDC(nullptr, dc);
    }
    if (FAILED(hr)) {
        D3DFontLogFailure("D3DFont::Create", hr);
        return hr;
    }
    CriticalSectionLock lock(FontLock());
    g_shared.push_back(so);
    return S_OK;
}

ULONG D3DFont::Release() {
    const int32_t left = refs_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return (ULONG)std::max(0, left);
}

D3DFont::~D3DFont() {
    {
        CriticalSectionLock lock(FontLock());
        icons.reset();
        g_d3_d_font_fonts.erase(std::remove(g_d3_d_font_fonts.begin(), g_d3_d_font_fonts.end(), this),
                                g_d3_d_font_fonts.end());
    }
    shared_.reset();
}

namespace {
std::vector<void (*)()>& release_listeners() {
    static std::vector<void (*)()> listeners;
    return listeners;
}
} // namespace

void D3DFont::AddReleaseListener(void (*listener)()) {
    CriticalSectionLock lock(FontLock());
    auto& listeners = release_listeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void D3DFont::ReleaseAll() {
    std::vector<void (*)()> listeners;
    {
        CriticalSectionLock lock(FontLock());
        while (!g_d3_d_font_fonts.empty()) {
            D3DFont* font = g_d3_d_font_fonts.front();
            while (font->Release() > 0) {
            }
        }
        g_globalIcons.reset();
        listeners = release_listeners();
    }
    for (auto listener : listeners)
        listener();
}

void D3DFont::RestoreTextures(int, int, void*) {
    CriticalSectionLock lock(FontLock());
    for (const auto& w : g_shared) {
        auto so = w.lock();
        if (!so)
            continue;
        for (auto pair :
             {std::make_pair(so->asciiStaging, so->ascii), std::make_pair(so->glyphStaging, so->glyph)}) {
            if (!pair.first || !pair.second)
                continue;
            if (!(pair.first->flags() & D3DTexture::kCube) && Tex(pair.first))
                Tex(pair.first)->AddDirtyRect(nullptr);
            Upload(pair.first, pair.second);
        }
        so->glyphDirty = 0;
    }
}

int D3DFont::SSharedObject::LookUpGlyph(const SGlyphKey& key, SQuadRun* run) {
    if (cells.empty())
        return -1;
    int index = FindCell(cells, key);
    return index >= 0 ? index : (int)RenderGlyph(key, run);
}

uint32_t D3DFont::SSharedObject::RenderGlyph(const SGlyphKey& key, SQuadRun* run) {
    const uint32_t victim = ChooseVictim(&cells);
    if (cells.empty())
        return victim;
    // A quad still waiting to be drawn from this cell keeps what the cell shows now.
    if (run && run->shows(this, victim))
        run->flush();
    SGlyphCell& cell = cells[victim];
    int adjustment = 0;
    auto font = GDIPLUS::GetFont(lf, &adjustment);
    auto bitmap = GDIPLUS::GetScratchBitmap(cellWidth, cellHeight);
    if (!font || !bitmap || !GDIPLUS::WhiteBrush())
        return victim;
    Gdiplus::Graphics g(bitmap.get());
    SetupGraphics(g, hint);
    Gdiplus::StringFormat format(0, 0x400);
    const int p = GlyphOriginOffset(lf.lfHeight);
    Gdiplus::RectF box;
    const bool measured = g.MeasureString(key.text, key.length, font.get(), Gdiplus::PointF(0, 0), &format,
                                          &box) == Gdiplus::Ok;
    cell.advance = GlyphAdvance(key.text, key.length, (flags & FLAG_PROPORTIONAL) != 0, measured, box.Width,
                                lf.lfHeight, cellWidth);
    g.FillRectangle(GDIPLUS::BlackBrush(), 0, 0, (float)cellWidth, (float)cellHeight);
    g.DrawString(key.text, key.length, font.get(), Gdiplus::PointF((float)p, 0), &format,
                 GDIPLUS::WhiteBrush());
    g.Flush();
    D3DTexture* target = glyphStaging ? glyphStaging : glyph;
    if (!target)
        return victim;
    POINT origin = CellOrigin(victim, (int)target->width(), cellWidth, cellHeight);
    cell.rect = RECT{origin.x, origin.y, origin.x + cellWidth, origin.y + cellHeight};
    if (FAILED(CopyGlyphs(bitmap.get(), cellWidth, cellHeight, target, cell.rect, exponent)))
        return victim;
    if (glyphStaging) {
        if ((glyphStaging->flags() & D3DTexture::kCube) ||
            FAILED(Tex(glyphStaging)->AddDirtyRect(&cell.rect)))
            return victim;
        glyphDirty = 1;
    }
    cell.life = CELL_LIFE;
    cell.text.assign(key.text, key.length);
    cell.hash = key.hash;
    return victim;
}

bool D3DFont::SetGlobalUserIcon(LPCWSTR path, int divX, int divY, int size) {
    const D3DFont_UserIconLayout layout{divX, divY, size};
    if (!D3DFont_UserIconLayoutValid(layout, "D3DFont::SetGlobalUserIcon"))
        return false;
    CriticalSectionLock lock(FontLock());
    D3DTexture* texture = nullptr;
    D3DFont_AcquireIconPicture(path, &texture);
    g_globalIcons = std::make_shared<D3DFont_UserIcon>(texture, layout);
    return texture != nullptr;
}

void D3DFont::ResetGlobalUserIcon() {
    CriticalSectionLock lock(FontLock());
    g_globalIcons.reset();
}

std::shared_ptr<D3DFont_UserIcon> D3DFont::GlobalUserIcon() {
    CriticalSectionLock lock(FontLock());
    if (!g_globalIcons)
        g_globalIcons = std::make_shared<D3DFont_UserIcon>(nullptr, D3DFont_UserIconLayout{});
    return g_globalIcons;
}
