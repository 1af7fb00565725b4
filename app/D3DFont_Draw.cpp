// Drawing and measuring text with a D3DFont: the markup walk, glyph quads and icon tags.
#include "app/D3DFont.h"

#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/GraphicsDevice.h"
#include "app/TextMarkup.h"
#include "qlib/HResult.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <cmath>
#include <cstring>

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

thread_local std::vector<QuadVertex> t_vertices;
thread_local std::vector<WORD> t_indices;

D3DFont_GlyphMetrics MetricsOf(const D3DFont::SSharedObject* so) {
    D3DFont_GlyphMetrics m;
    m.flags = so->flags;
    m.ascii_texture = so->ascii != nullptr;
    m.cells = !so->cells.empty();
    m.charset = so->lf.lfCharSet;
    m.cell_width = so->cellWidth;
    m.ascii_rects = so->asciiRects;
    return m;
}

std::shared_ptr<D3DFont_UserIcon> SheetFor(const std::shared_ptr<D3DFont_UserIcon>& icons) {
    return icons ? icons : D3DFont::GlobalUserIcon();
}

} // namespace

HRESULT D3DFont::SSharedObject::DrawQuads(float x, float y, const float (*offsets)[2], int offsetCount,
                                          const RECT& source, D3DCOLOR colour, float scaleX, float scaleY,
                                          const RECT& clip, D3DTexture* texture,
                                          const D3DFont_Rotation* rotation) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device || !texture)
        return E_FAIL;
    D3DFont_Quad q;
    if (!D3DFont_ClipQuad(x, y, source, scaleX, scaleY, rotation, clip, &q))
        return S_OK;
    const bool a8 = texture->format() == D3DFMT_A8;
    DWORD savedArg = 0, savedConstant = 0, savedMin = 0, savedMag = 0;
    if (a8) {
        device->GetTextureStageState(0, D3DTSS_COLORARG1, &savedArg);
        device->GetTextureStageState(0, D3DTSS_CONSTANT, &savedConstant);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFFFFFFFF);
    }
    const bool filtered = rotation || scaleX != 1.0f || scaleY != 1.0f;
    if (filtered) {
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &savedMin);
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &savedMag);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    const float angle = rotation ? rotation->angle : 0.0f;
    HRESULT hr;
    if (offsetCount <= 1 && (!offsets || offsetCount == 0 || (offsets[0][0] == 0 && offsets[0][1] == 0))) {
        const float dest[4] = {q.x0, q.y0, q.x1, q.y1};
        const float src[4] = {q.u0, q.v0, q.u1, q.v1};
        hr = D3DTexture::DrawQuad(texture, dest, src, colour, angle);
    } else {
        const float tw = (float)texture->width(), th = (float)texture->height();
        float fx = 1, fy = 1; // pictures smaller than their surface
        if (texture->pictureWidth() && texture->usedWidth() != texture->pictureWidth())
            fx = (float)texture->usedWidth() / (float)texture->pictureWidth();
        if (texture->pictureHeight() && texture->usedHeight() != texture->pictureHeight())
            fy = (float)texture->usedHeight() / (float)texture->pictureHeight();
        const float u0 = q.u0 * fx / tw, u1 = q.u1 * fx / tw, v0 = q.v0 * fy / th, v1 = q.v1 * fy / th;
        t_vertices.clear();
        const size_t needed = (size_t)offsetCount * 6;
        for (size_t i = t_indices.size() / 6; t_indices.size() < needed; ++i) {
            const WORD b = WORD(4 * i);
            for (WORD k : {0, 1, 3, 3, 2, 0})
                t_indices.push_back(WORD(b + k));
        }
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < offsetCount; ++i) {
            const float ox = offsets[i][0] - 0.5f, oy = offsets[i][1] - 0.5f;
            QuadVertex v[4] = {{q.x0 + ox, q.y0 + oy, ScreenQuadDepth, 1, colour, u0, v0},
                               {q.x1 + ox, q.y0 + oy, ScreenQuadDepth, 1, colour, u1, v0},
                               {q.x0 + ox, q.y1 + oy, ScreenQuadDepth, 1, colour, u0, v1},
                               {q.x1 + ox, q.y1 + oy, ScreenQuadDepth, 1, colour, u1, v1}};
            if (angle != 0.0f) {
                const float cx = (v[0].x + v[3].x) / 2 + 0.5f, cy = (v[0].y + v[3].y) / 2 + 0.5f;
                for (QuadVertex& p : v) {
                    const float dx = p.x - cx, dy = p.y - cy;
                    p.x = cx + dx * c - dy * s;
                    p.y = cy + dx * s + dy * c;
                }
            }
            t_vertices.insert(t_vertices.end(), v, v + 4);
        }
        hr = device->SetTexture(0, texture->texture());
        if (FAILED(hr)) {
            quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
        } else {
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(4 * offsetCount),
                                                UINT(2 * offsetCount), t_indices.data(), D3DFMT_INDEX16,
                                                t_vertices.data(), sizeof(QuadVertex));
        }
    }
    if (filtered) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, savedMin);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, savedMag);
    }
    if (a8) {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, savedArg);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, savedConstant);
    }
    return hr;
}

HRESULT D3DFont::SSharedObject::DrawGlyph(const SGlyphKey& key, const SPlacement& at, float* advance) {
    const int index = LookUpGlyph(key);
    if (index < 0)
        return S_OK;
    if (glyphDirty) {
        glyphDirty = 0;
        if (glyphStaging && glyph && GraphicsDevice())
            GraphicsDevice()->UpdateTexture(glyphStaging->texture(), glyph->texture());
    }
    const SGlyphCell& cell = cells[index];
    if (advance)
        *advance = cell.advance;
    return DrawQuads(at.x, at.y, at.offsets, at.offsetCount, cell.rect, at.colour, at.scaleX, at.scaleY,
                     at.clip, glyph, at.rotation);
}

HRESULT D3DFont::Draw(int x, int y, const WCHAR* begin, const WCHAR* end, const float (*offsets)[2],
                      int offsetCount) {
    return Draw(shared_.get(), x, y, offsets, offsetCount, begin, end, scaleX, scaleY, drawFlags,
                defaultColour, &pendingColour, &currentColour, icons);
}

HRESULT D3DFont::Draw(SSharedObject* so, int x, int y, const float (*offsets)[2], int offsetCount,
                      const WCHAR* begin, const WCHAR* end, float scaleX, float scaleY, uint32_t flags,
                      D3DCOLOR defaultColour, D3DCOLOR* pendingColour, D3DCOLOR* currentColour,
                      const std::shared_ptr<D3DFont_UserIcon>& icons) {
    D3DFont_MarkupState state;
    D3DFont_BeginColours(defaultColour, pendingColour, &state);
    if (currentColour)
        *currentColour = state.current;
    if (!so || !begin || end <= begin)
        return S_OK;
    if (so->baseline == BASELINE_UNKNOWN) {
        int adjustment = 0;
        GDIPLUS::GetFont(so->lf, &adjustment);
        so->baseline = adjustment;
    }
    static const float zero[1][2] = {{0, 0}};
    if (!offsets || offsetCount <= 0) {
        offsets = zero;
        offsetCount = 1;
    }
    IDirect3DDevice9Ex* device = GraphicsDevice();
    HRESULT result = S_OK;
    IDirect3DSurface9* target = nullptr;
    D3DSURFACE_DESC desc{};
    if (!device)
        result = E_FAIL;
    else if (SUCCEEDED(result = device->GetRenderTarget(0, &target))) {
        result = target->GetDesc(&desc);
        target->Release();
    }
    if (FAILED(result)) {
        quillon::log_print("%s: %s", "D3DFont::Draw", HResultName(result));
        return result;
    }
    if (x > (int)desc.Width || y + so->baseline > (int)desc.Height)
        return S_OK;
    const RECT clip{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    float penX = (float)x, penY = (float)(y + so->baseline);
    const float lineStart = penX;
    state.icon_tint = D3DFont_IconTint(state.current, flags);
    const D3DFont_GlyphMetrics metrics = MetricsOf(so);
    std::shared_ptr<D3DFont_UserIcon> sheet;

    D3DFont_MarkupHandlers h;
    h.on_newline = [&]() {
        penX = lineStart;
        const RECT& space = so->asciiRects[0];
        penY += float(space.bottom - space.top) * scaleY;
    };
    h.on_glyph = [&](const GRAPHEME::SSEGMENT& s) {
        const SGlyphKey key = MakeGlyphKey(begin + s.begin, s.end - s.begin);
        const D3DFont_GlyphPlan plan = D3DFont_PlanGlyph(metrics, key);
        const D3DFont_Rotation* rotation = state.rotating ? &state.rotation : nullptr;
        float advance = plan.advance;
        if (plan.source == D3DFONT_GLYPH_ATLAS)
            result = so->DrawQuads(penX, penY, offsets, offsetCount, so->asciiRects[key.text[0] - 0x20],
                                   state.current, scaleX, scaleY, clip, so->ascii, rotation);
        else if (plan.source == D3DFONT_GLYPH_CELLS) {
            SPlacement at{penX, penY, offsets, offsetCount, state.current, scaleX, scaleY, clip, rotation};
            float cellAdvance = 0;
            result = so->DrawGlyph(key, at, &cellAdvance);
            if (plan.cell_advance)
                advance = cellAdvance;
        }
        if (advance > 0)
            penX += advance * scaleX;
    };
    h.on_icon = [&](uint32_t index) {
        if (!sheet)
            sheet = SheetFor(icons);
        if (!sheet->texture)
            return;
        if (!(flags & D3DFONT_HIDE_ICONS)) {
            const bool every = (flags & D3DFONT_ICONS_AT_OFFSETS) != 0;
            for (int i = 0; i < (every ? offsetCount : 1); ++i) {
                const float ox = every ? offsets[i][0] : 0.0f, oy = every ? offsets[i][1] : 0.0f;
                D3DFont_IconRect r =
                    D3DFont_PlaceIcon(so->cellWidth, so->cellHeight, penX, penY, ox, oy, scaleX, scaleY);
                const float dest[4] = {r.left, r.top, r.right, r.bottom};
                sheet->Draw(dest, index, state.icon_tint);
            }
        }
        penX += float(so->cellWidth) * scaleX;
    };
    D3DFont_WalkMarkup(begin, (int32_t)std::min<ptrdiff_t>(end - begin, INT32_MAX), flags, so->lf.lfHeight,
                       &state, h);
    if (currentColour)
        *currentColour = state.current;
    if (FAILED(result))
        quillon::log_print("%s: %s", "D3DFont::Draw", HResultName(result));
    return result;
}

SIZE* D3DFont::GetTextExtent(SSharedObject* so, SIZE* size, const WCHAR* begin, const WCHAR* end,
                             uint32_t flags, int* lineCount, const std::shared_ptr<D3DFont_UserIcon>& icons) {
    if (!size)
        return size;
    if (!so) {
        *size = SIZE{0, 0};
        if (lineCount)
            *lineCount = 1;
        return size;
    }
    const D3DFont_GlyphMetrics metrics = MetricsOf(so);
    int iconAdvance = -1;
    if ((flags & D3DFONT_MEASURE_ICONS) && SheetFor(icons)->texture)
        iconAdvance = so->cellWidth;
    *size = D3DFont_MeasureText(
        begin, end, flags, so->lf.lfHeight,
        [&](const SGlyphKey& key) {
            const D3DFont_GlyphPlan plan = D3DFont_PlanGlyph(metrics, key);
            D3DFont_Advance a{plan.advance, plan.source == D3DFONT_GLYPH_ATLAS ? 2.0f : 0.0f};
            if (plan.cell_advance) {
                const int index = so->LookUpGlyph(key);
                a.advance = index >= 0 ? so->cells[index].advance : 0.0f;
            }
            return a;
        },
        iconAdvance, lineCount);
    return size;
}

SIZE* D3DFont::GetTextExtentNarrow(D3DFont* font, SIZE* size, const char* begin, const char* end) {
    std::u16string wide;
    if (begin) {
        const int32_t length = end == begin - 1 ? -1 : (int32_t)std::max<ptrdiff_t>(0, end - begin);
        wide = TRANS_CODE::to_std_wide(CP_THREAD_ACP, begin, length);
    }
    if (!font)
        return size;
    return GetTextExtent(font->shared(), size, wide.data(), wide.data() + wide.size(), font->drawFlags,
                         nullptr, font->icons);
}

WCHAR* D3DFont::CopySegments(WCHAR* buffer, size_t capacity, const WCHAR* begin, const WCHAR* end,
                             uint32_t flags) {
    return D3DFont_CopySegments(buffer, capacity, begin, end, flags);
}
