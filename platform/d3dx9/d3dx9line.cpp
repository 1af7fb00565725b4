#include "platform/d3dx9/d3dx9line.h"

#include "platform/win32/comobject.h"

#include <algorithm>
#include <cmath>

const IID IID_ID3DXLine = {0xd379ba7f, 0x9042, 0x4ac4, {0x9f, 0x5e, 0x58, 0x19, 0x2a, 0x4c, 0x6b, 0xd8}};

namespace d3dxline {

namespace {

struct Vec {
    float x, y;
};

Vec Normal(const StripPoint& a, const StripPoint& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    return {-dy / len, dx / len};
}

// The offset direction at a join between segments with normals a and b (scaled so that the band keeps its
// width along both segments), or none when the turn is too sharp for a mitre.
bool Mitre(Vec a, Vec b, Vec* out) {
    if (a.x * b.x + a.y * b.y < -0.5f)
        return false;
    Vec m{a.x + b.x, a.y + b.y};
    float len = std::sqrt(m.x * m.x + m.y * m.y);
    if (len < 1e-6f)
        return false;
    m = {m.x / len, m.y / len};
    float cosine = m.x * a.x + m.y * a.y;
    float scale = cosine > 0.25f ? 1.0f / cosine : 4.0f;
    *out = {m.x * scale, m.y * scale};
    return true;
}

D3DCOLOR WithAlpha(D3DCOLOR color, float factor) {
    float a = (float)(color >> 24) * factor;
    uint32_t alpha = a <= 0 ? 0 : a >= 255 ? 255 : (uint32_t)(a + 0.5f);
    return (alpha << 24) | (color & 0xFFFFFF);
}

} // namespace

void ExpandStrip(const StripPoint* points, size_t count, float width, bool antialias, D3DCOLOR color,
                 std::vector<ScreenVertex>* out, std::vector<uint32_t>* indices) {
    // Consecutive equal points make no segment. The scratch lists keep their storage from strip to strip: a
    // set of short strips (a grid's cell edges) allocates nothing per strip.
    thread_local std::vector<StripPoint> p;
    thread_local std::vector<Vec> normals;
    p.clear();
    for (size_t i = 0; i < count; ++i)
        if (p.empty() || p.back().x != points[i].x || p.back().y != points[i].y)
            p.push_back(points[i]);
    if (p.size() < 2 || !(width > 0))
        return;

    // Bands across the line: (offset, colour) pairs from one side to the other.
    struct Edge {
        float offset;
        D3DCOLOR color;
    };
    Edge edges[4];
    int edgeCount = 0;
    float half = width * 0.5f;
    if (antialias) {
        D3DCOLOR full = color;
        if (width < 1.0f) {
            full = WithAlpha(color, width);
            half = 0.5f;
        }
        D3DCOLOR clear = full & 0xFFFFFF;
        float core = half - 0.5f, outer = half + 0.5f;
        edges[edgeCount++] = {-outer, clear};
        edges[edgeCount++] = {-core, full};
        if (core > 0)
            edges[edgeCount++] = {core, full};
        edges[edgeCount++] = {outer, clear};
    } else {
        edges[edgeCount++] = {-half, color};
        edges[edgeCount++] = {half, color};
    }

    size_t segments = p.size() - 1;
    normals.resize(segments);
    for (size_t s = 0; s < segments; ++s)
        normals[s] = Normal(p[s], p[s + 1]);

    // Grown by doubling, as appending does: a reserve of exactly what one more strip needs would move all the
    // vertices gathered so far for every strip.
    auto grow = [](auto* list, size_t needed) {
        if (needed > list->capacity())
            list->reserve(std::max(needed, list->capacity() * 2));
    };
    grow(out, out->size() + (segments + 1) * size_t(edgeCount) * 2);
    grow(indices, indices->size() + segments * size_t(edgeCount - 1) * 6);
    auto row = [&](const StripPoint& at, Vec dir) {
        const uint32_t first = uint32_t(out->size());
        for (int e = 0; e < edgeCount; ++e)
            out->push_back({at.x + dir.x * edges[e].offset, at.y + dir.y * edges[e].offset, at.z, at.rhw,
                            edges[e].color});
        return first;
    };
    // Each segment is a row of edge vertices across each end, each band two triangles between the rows. A
    // mitred join's row serves both segments that meet there.
    uint32_t end = 0;
    bool joined = false;
    for (size_t s = 0; s < segments; ++s) {
        const uint32_t start = joined ? end : row(p[s], normals[s]);
        Vec endDir = normals[s];
        joined = s + 1 < segments && Mitre(normals[s], normals[s + 1], &endDir);
        end = row(p[s + 1], endDir);
        for (uint32_t band = 0; band + 1 < uint32_t(edgeCount); ++band) {
            const uint32_t a0 = start + band, a1 = a0 + 1, b0 = end + band, b1 = b0 + 1;
            indices->insert(indices->end(), {a0, b0, b1, a0, b1, a1});
        }
    }
}

} // namespace d3dxline

namespace {

using d3dxline::ScreenVertex;
using d3dxline::StripPoint;

// The render and texture-stage states the line drawing sets, with their values.
struct StateValue {
    D3DRENDERSTATETYPE type;
    DWORD value;
};
constexpr StateValue kD3dx9lineRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
};
constexpr size_t kRenderStateCount = sizeof kD3dx9lineRenderStates / sizeof kD3dx9lineRenderStates[0];

struct StageValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};
constexpr StageValue kD3dx9lineStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
constexpr size_t kStageStateCount = sizeof kD3dx9lineStageStates / sizeof kD3dx9lineStageStates[0];

class D3dx9lineLine final : public ComObject<ID3DXLine, IID_ID3DXLine> {
  public:
    explicit D3dx9lineLine(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }
    ~D3dx9lineLine() override {
        if (begun_)
            End();
        device_->Release();
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT Begin() override {
        if (begun_)
            return D3DERR_INVALIDCALL;
        begun_ = true;
        vertices_.clear();
        indices_.clear();
        savedFvf_ = SUCCEEDED(device_->GetFVF(&fvf_));
        savedTexture_ = SUCCEEDED(device_->GetTexture(0, &texture_));
        for (size_t i = 0; i < kRenderStateCount; ++i) {
            savedRender_[i] = SUCCEEDED(device_->GetRenderState(kD3dx9lineRenderStates[i].type, &render_[i]));
            device_->SetRenderState(kD3dx9lineRenderStates[i].type, kD3dx9lineRenderStates[i].value);
        }
        for (size_t i = 0; i < kStageStateCount; ++i) {
            const StageValue& s = kD3dx9lineStageStates[i];
            savedStage_[i] = SUCCEEDED(device_->GetTextureStageState(s.stage, s.type, &stage_[i]));
            device_->SetTextureStageState(s.stage, s.type, s.value);
        }
        device_->SetTexture(0, nullptr);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        return D3D_OK;
    }

    HRESULT Draw(const D3DXVECTOR2* vertices, DWORD count, D3DCOLOR color) override {
        if (!vertices && count)
            return D3DERR_INVALIDCALL;
        std::vector<StripPoint>& points = scratch_;
        points.clear();
        for (DWORD i = 0; i < count; ++i)
            points.push_back({vertices[i].x, vertices[i].y, 0.0f, 1.0f});
        return Add(points, color);
    }

    HRESULT DrawTransform(const D3DXVECTOR3* vertices, DWORD count, const D3DXMATRIX* transform,
                          D3DCOLOR color) override {
        if ((!vertices && count) || !transform)
            return D3DERR_INVALIDCALL;
        D3DVIEWPORT9 vp{};
        if (FAILED(device_->GetViewport(&vp)))
            return D3DERR_INVALIDCALL;
        // A strip is cut where a point lies behind the camera; each piece is drawn on its own.
        HRESULT result = D3D_OK;
        std::vector<StripPoint>& points = scratch_;
        points.clear();
        auto flush = [&] {
            if (points.size() >= 2) {
                HRESULT hr = Add(points, color);
                if (FAILED(hr))
                    result = hr;
            }
            points.clear();
        };
        const D3DXMATRIX& m = *transform;
        for (DWORD i = 0; i < count; ++i) {
            const D3DXVECTOR3& v = vertices[i];
            float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
            float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
            float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
            float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
            if (!(w > 1e-6f)) {
                flush();
                continue;
            }
            float rhw = 1.0f / w;
            float sx = vp.X + (x * rhw + 1.0f) * 0.5f * vp.Width - 0.5f;
            float sy = vp.Y + (1.0f - y * rhw) * 0.5f * vp.Height - 0.5f;
            float sz = vp.MinZ + z * rhw * (vp.MaxZ - vp.MinZ);
            points.push_back({sx, sy, sz, rhw});
        }
        flush();
        return result;
    }

    HRESULT SetPattern(DWORD pattern) override {
        pattern_ = pattern;
        return D3D_OK;
    }
    DWORD GetPattern() override { return pattern_; }
    HRESULT SetPatternScale(float scale) override {
        patternScale_ = scale;
        return D3D_OK;
    }
    float GetPatternScale() override { return patternScale_; }
    HRESULT SetWidth(float width) override {
        if (!(width >= 0))
            return D3DERR_INVALIDCALL;
        width_ = width;
        return D3D_OK;
    }
    float GetWidth() override { return width_; }
    HRESULT SetAntialias(BOOL antialias) override {
        antialias_ = antialias != FALSE;
        return D3D_OK;
    }
    BOOL GetAntialias() override { return antialias_ ? TRUE : FALSE; }
    HRESULT SetGLLines(BOOL lines) override {
        glLines_ = lines != FALSE;
        return D3D_OK;
    }
    BOOL GetGLLines() override { return glLines_ ? TRUE : FALSE; }

    HRESULT End() override {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        HRESULT hr = D3D_OK;
        if (!indices_.empty())
            hr = device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices_.size()),
                                                 UINT(indices_.size() / 3), indices_.data(), D3DFMT_INDEX32,
                                                 vertices_.data(), sizeof(ScreenVertex));
        vertices_.clear();
        indices_.clear();
        if (savedFvf_)
            device_->SetFVF(fvf_);
        if (savedTexture_) {
            device_->SetTexture(0, texture_);
            if (texture_)
                texture_->Release();
        }
        texture_ = nullptr;
        for (size_t i = kStageStateCount; i-- > 0;)
            if (savedStage_[i])
                device_->SetTextureStageState(kD3dx9lineStageStates[i].stage, kD3dx9lineStageStates[i].type,
                                              stage_[i]);
        for (size_t i = kRenderStateCount; i-- > 0;)
            if (savedRender_[i])
                device_->SetRenderState(kD3dx9lineRenderStates[i].type, render_[i]);
        begun_ = false;
        return hr;
    }

    // The line keeps no device resources: only a set in progress is finished.
    HRESULT OnLostDevice() override {
        if (begun_)
            End();
        return D3D_OK;
    }
    HRESULT OnResetDevice() override { return D3D_OK; }

  private:
    HRESULT Add(const std::vector<StripPoint>& points, D3DCOLOR color) {
        if (points.size() < 2)
            return D3D_OK;
        if (!begun_) {
            HRESULT hr = Begin();
            if (FAILED(hr))
                return hr;
            d3dxline::ExpandStrip(points.data(), points.size(), width_, antialias_, color, &vertices_,
                                  &indices_);
            return End();
        }
        d3dxline::ExpandStrip(points.data(), points.size(), width_, antialias_, color, &vertices_, &indices_);
        return D3D_OK;
    }

    IDirect3DDevice9* device_;
    float width_ = 1.0f;
    bool antialias_ = false;
    bool glLines_ = false;
    DWORD pattern_ = 0xFFFFFFFF;
    float patternScale_ = 1.0f;

    bool begun_ = false;
    std::vector<ScreenVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<StripPoint> scratch_;
    DWORD fvf_ = 0;
    bool savedFvf_ = false;
    IDirect3DBaseTexture9* texture_ = nullptr;
    bool savedTexture_ = false;
    DWORD render_[kRenderStateCount] = {};
    bool savedRender_[kRenderStateCount] = {};
    DWORD stage_[kStageStateCount] = {};
    bool savedStage_[kStageStateCount] = {};
};

} // namespace

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    if (!device || !line)
        return D3DERR_INVALIDCALL;
    *line = new D3dx9lineLine(device);
    return D3D_OK;
}
