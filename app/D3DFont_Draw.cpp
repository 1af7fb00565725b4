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

using Vertex = D3DTexture::ScreenVertex;

// Scratch of the quad runs: one Draw at a time per thread.
thread_local std::vector<Vertex> t_vertices;
thread_local std::vector<WORD> t_indices;
thread_local std::vector<std::pair<const D3DFont::SSharedObject*, uint32_t>> t_cells;

// A lone quad is drawn as the strip it was (the device splits a strip this way); quads for offset lists keep
// their own split.
constexpr WORD kStripTriangles[6] = {0, 1, 2, 1, 3, 2};
constexpr WORD kOffsetTriangles[6] = {0, 1, 3, 3, 2, 0};
// Sixteen-bit indices reach this many corners.
constexpr size_t kMaxRunQuads = 65536 / 4;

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

HRESULT D3DFont::SQuadRun::use(SSharedObject* so, D3DTexture* texture, bool filtered) {
    HRESULT hr = S_OK;
    if (quads_ > 0 && (texture != texture_ || filtered != filtered_ || so != so_))
        hr = flush();
    so_ = so;
    texture_ = texture;
    filtered_ = filtered;
    return hr;
}

HRESULT D3DFont::SQuadRun::add(const void* corners, const WORD (&triangles)[6], int cell) {
    HRESULT hr = S_OK;
    if (quads_ >= kMaxRunQuads)
        hr = flush();
    const WORD base = WORD(t_vertices.size());
    const auto* v = static_cast<const Vertex*>(corners);
    t_vertices.insert(t_vertices.end(), v, v + 4);
    for (WORD k : triangles)
        t_indices.push_back(WORD(base + k));
    if (cell >= 0)
        t_cells.emplace_back(so_, (uint32_t)cell);
    ++quads_;
    return hr;
}

bool D3DFont::SQuadRun::shows(const SSharedObject* so, uint32_t cell) const {
    if (quads_ == 0)
        return false;
    for (const auto& c : t_cells)
        if (c.first == so && c.second == cell)
            return true;
    return false;
}

HRESULT D3DFont::SQuadRun::flush() {
    if (quads_ == 0)
        return S_OK;
    const UINT quads = (UINT)quads_;
    quads_ = 0;
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device || !texture_) {
        t_vertices.clear();
        t_indices.clear();
        t_cells.clear();
        return E_FAIL;
    }
    // Cells filled since the last upload travel now, once for all the glyphs drawn from them.
    if (so_ && texture_ == so_->glyph && so_->glyphDirty) {
        so_->glyphDirty = 0;
        if (so_->glyphStaging)
            device->UpdateTexture(so_->glyphStaging->texture(), so_->glyph->texture());
    }
    HRESULT hr = device->SetTexture(0, texture_->texture());
    if (FAILED(hr)) {
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
        t_vertices.clear();
        t_indices.clear();
        t_cells.clear();
        return hr;
    }
    // A8 glyphs take their colour from a white constant and their coverage from the texture.
    const bool a8 = texture_->format() == D3DFMT_A8;
    DWORD savedArg = 0, savedConstant = 0, savedMin = 0, savedMag = 0;
    if (a8) {
        device->GetTextureStageState(0, D3DTSS_COLORARG1, &savedArg);
        device->GetTextureStageState(0, D3DTSS_CONSTANT, &savedConstant);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFFFFFFFF);
    }
    if (filtered_) {
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &savedMin);
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &savedMag);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    device->SetFVF(D3DTexture::SCREEN_VERTEX_FVF);
    hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(t_vertices.size()), 2 * quads,
                                        t_indices.data(), D3DFMT_INDEX16, t_vertices.data(), sizeof(Vertex));
    if (filtered_) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, savedMin);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, savedMag);
    }
    if (a8) {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, savedArg);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, savedConstant);
    }
    t_vertices.clear();
    t_indices.clear();
    t_cells.clear();
    return hr;
}

HRESULT D3DFont::SSharedObject::DrawQuads(float x, float y, const float (*offsets)[2], int offsetCount,
                                          const RECT& source, D3DCOLOR colour, float scaleX, float scaleY,
                                          const RECT& clip, D3DTexture* texture,
                                          const D3DFont_Rotation* rotation, SQuadRun* run, int cell) {
    if (!GraphicsDevice() || !texture)
        return E_FAIL;
    D3DFont_Quad q;
    if (!D3DFont_ClipQuad(x, y, source, scaleX, scaleY, rotation, clip, &q))
        return S_OK;
    SQuadRun alone;
    SQuadRun& r = run ? *run : alone;
    const bool filtered = rotation || scaleX != 1.0f || scaleY != 1.0f;
    HRESULT hr = r.use(this, texture, filtered);
    const float angle = rotation ? rotation->angle : 0.0f;
    if (offsetCount <= 1 && (!offsets || offsetCount == 0 || (offsets[0][0] == 0 && offsets[0][1] == 0))) {
        const float dest[4] = {q.x0, q.y0, q.x1, q.y1};
        const float src[4] = {q.u0, q.v0, q.u1, q.v1};
        Vertex v[4];
        D3DTexture::ScreenQuad(texture, dest, src, colour, angle, v);
        HRESULT added = r.add(v, kStripTriangles, cell);
        if (FAILED(added))
            hr = added;
    } else {
        const float tw = (float)texture->width(), th = (float)texture->height();
        float fx = 1, fy = 1; // pictures smaller than their surface
        if (texture->pictureWidth() && texture->usedWidth() != texture->pictureWidth())
            fx = (float)texture->usedWidth() / (float)texture->pictureWidth();
        if (texture->pictureHeight() && texture->usedHeight() != texture->pictureHeight())
            fy = (float)texture->usedHeight() / (float)texture->pictureHeight();
        const float u0 = q.u0 * fx / tw, u1 = q.u1 * fx / tw, v0 = q.v0 * fy / th, v1 = q.v1 * fy / th;
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < offsetCount; ++i) {
            const float ox = offsets[i][0] - 0.5f, oy = offsets[i][1] - 0.5f;
            Vertex v[4] = {{q.x0 + ox, q.y0 + oy, ScreenQuadDepth, 1, colour, u0, v0},
                           {q.x1 + ox, q.y0 + oy, ScreenQuadDepth, 1, colour, u1, v0},
                           {q.x0 + ox, q.y1 + oy, ScreenQuadDepth, 1, colour, u0, v1},
                           {q.x1 + ox, q.y1 + oy, ScreenQuadDepth, 1, colour, u1, v1}};
            if (angle != 0.0f) {
                const float cx = (v[0].x + v[3].x) / 2 + 0.5f, cy = (v[0].y + v[3].y) / 2 + 0.5f;
                for (Vertex& p : v) {
                    const float dx = p.x - cx, dy = p.y - cy;
                    p.x = cx + dx * c - dy * s;
                    p.y = cy + dx * s + dy * c;
                }
            }
            HRESULT added = r.add(v, kOffsetTriangles, cell);
            if (FAILED(added))
                hr = added;
        }
    }
    if (!run)
        hr = alone.flush();
    return hr;
}

HRESULT D3DFont::SSharedObject::DrawGlyph(const SGlyphKey& key, const SPlacement& at, float* advance) {
    const int index = LookUpGlyph(key, at.run);
    if (index < 0)
        return S_OK;
    const SGlyphCell& cell = cells[index];
    if (advance)
        *advance = cell.advance;
    return DrawQuads(at.x, at.y, at.offsets, at.offsetCount, cell.rect, at.colour, at.scaleX, at.scaleY,
                     at.clip, glyph, at.rotation, at.run, index);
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
    // The line's quads gather here and go to the device together.
    SQuadRun run;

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
                                   state.current, scaleX, scaleY, clip, so->ascii, rotation, &run);
        else if (plan.source == D3DFONT_GLYPH_CELLS) {
            SPlacement at{penX,   penY,   offsets, offsetCount, state.current,
                          scaleX, scaleY, clip,    rotation,    &run};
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
            // Icons go over the glyphs before them.
            HRESULT flushed = run.flush();
            if (FAILED(flushed))
                result = flushed;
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
    HRESULT flushed = run.flush();
    if (FAILED(flushed))
        result = flushed;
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
