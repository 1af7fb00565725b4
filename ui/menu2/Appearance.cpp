#include "ui/menu2/Appearance.h"

#include "scene/screen_geometry.h"
#include "ui/menu2/DrawScopes.h"
#include "ui/menu2/FrameData.h"
#include "ui/menu2/Widget.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace menu2 {

namespace {

constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kColorFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

float Trunc(float v) {
    return std::trunc(v);
}

// The local corners through the transform into the vertices (x, y, z), rhw 1.
template <class V> void PlaceCorners(const D3DXVECTOR3* corners, V* vertices, size_t n, SDrawTransform* t) {
    const D3DXMATRIX* m = t->GetMatrix();
    for (size_t i = 0; i < n; ++i) {
        D3DXVECTOR3 p = corners[i];
        if (m != SDrawTransform::SharedIdentity())
            D3DXVec3TransformCoordArray(&p, sizeof(p), &corners[i], sizeof(p), m, 1);
        vertices[i].x = p.x;
        vertices[i].y = p.y;
        vertices[i].z = p.z;
        vertices[i].rhw = 1.0f;
    }
}

uint32_t ScaleAlpha(uint32_t a, float alpha) {
    if (alpha <= 0)
        return 0;
    if (alpha >= 1)
        return a;
    return uint32_t(std::clamp(int(Trunc(a / 255.0f * alpha * 255.0f + 0.5f)), 0, 255));
}

const uint16_t* SharedScrollIndices() {
    static const auto indices = [] {
        std::array<uint16_t, 18> i{};
        for (int q = 0; q < 3; ++q)
            for (int k = 0; k < 6; ++k)
                i[size_t(q * 6 + k)] = uint16_t(q * 4 + (k < 3 ? k : (k == 3 ? 2 : k == 4 ? 3 : 0)));
        return i;
    }();
    return indices.data();
}

} // namespace

// ---- transform ----

SDrawTransform& SDrawTransform::operator=(const SDrawTransform& o) {
    x = o.x, y = o.y, scale = o.scale, alpha = o.alpha;
    cached = nullptr;
    return *this;
}

const D3DXMATRIX* SDrawTransform::SharedIdentity() {
    static const D3DXMATRIX identity = [] {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
    return &identity;
}

const D3DXMATRIX* SDrawTransform::GetMatrix() {
    if (cached)
        return cached;
    if (x == 0 && y == 0 && scale == 1) {
        cached = SharedIdentity();
        return cached;
    }
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale, scale, 1.0f);
    D3DXMatrixTranslation(&t, x, y, 0.0f);
    D3DXMatrixMultiply(&storage, &s, &t);
    cached = &storage;
    return cached;
}

SRect TransformRect(float x, float y, float w, float h, SDrawTransform* transform) {
    SRect r{x, y, x + w, y + h};
    const D3DXMATRIX* m = transform->GetMatrix();
    if (m == SDrawTransform::SharedIdentity())
        return r;
    D3DXVECTOR3 in[2] = {{r.left, r.top, 0}, {r.right, r.bottom, 0}}, out[2];
    D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), in, sizeof(D3DXVECTOR3), m, 2);
    return {out[0].x, out[0].y, out[1].x, out[1].y};
}

D3DCOLOR WhiteWithAlpha(float alpha) {
    if (alpha <= 0)
        return 0x00FFFFFF;
    if (alpha >= 1)
        return 0xFFFFFFFF;
    const uint32_t a = uint32_t(std::clamp(int(Trunc(alpha * 255.0f + 0.5f)), 0, 255));
    return (a << 24) | 0xFFFFFF;
}

// ---- base ----

CAppearance::CAppearance() : serialId(AcquireSerialId()) {}

CAppearance::~CAppearance() {
    ReleaseSerialId();
}

void CAppearance::Render(SDrawTransform* transform) {
    if (dirty) {
        dirty = false;
        Build();
    }
    Draw(transform);
}

// ---- picture ----

CImageAppearance::~CImageAppearance() {
    if (deviceTexture)
        deviceTexture->Release();
}

bool CImageAppearance::ApplyTexture(const std::shared_ptr<D3DTexture>& t, const SRect* rect) {
    IDirect3DBaseTexture9* device = t ? t->texture() : nullptr;
    if (device)
        device->AddRef();
    if (deviceTexture)
        deviceTexture->Release();
    deviceTexture = device;
    if (device) {
        texture = t;
        const float pw = float(t->pictureWidth()), ph = float(t->pictureHeight());
        uPerPixel = std::max(FLT_MIN, (float(t->usedWidth()) / float(t->width())) / pw);
        vPerPixel = std::max(FLT_MIN, (float(t->usedHeight()) / float(t->height())) / ph);
        dirty = true;
        if (rect) {
            wholePicture = false;
            source = *rect;
        } else {
            wholePicture = true;
            source = {0, 0, pw, ph};
        }
        return true;
    }
    wholePicture = true;
    source = {};
    uPerPixel = vPerPixel = 1.0f;
    return false;
}

bool CImageAppearance::SetTexture(const std::shared_ptr<D3DTexture>& t) {
    dirty = true;
    const SRect kept = source;
    const bool ok = ApplyTexture(t, wholePicture ? nullptr : &kept);
    if (!ok) {
        if (deviceTexture)
            deviceTexture->Release();
        deviceTexture = nullptr;
        texture.reset();
    }
    return ok;
}

void CImageAppearance::SetPosition(float px, float py) {
    if (px == x && py == y)
        return;
    x = px;
    y = py;
    dirty = true;
}

void CImageAppearance::Build() {
    if (!deviceTexture)
        return;
    const float x0 = Trunc(x + 0.5f), y0 = Trunc(y + 0.5f);
    const float x1 = Trunc(x0 + (source.right - source.left) + 0.5f),
                y1 = Trunc(y0 + (source.bottom - source.top) + 0.5f);
    corners[0] = {x0 - 0.5f, y0 - 0.5f, 0};
    corners[1] = {x1 - 0.5f, y0 - 0.5f, 0};
    corners[2] = {x1 - 0.5f, y1 - 0.5f, 0};
    corners[3] = {x0 - 0.5f, y1 - 0.5f, 0};
    const float u0 = source.left * uPerPixel, u1 = source.right * uPerPixel;
    const float v0 = source.top * vPerPixel, v1 = source.bottom * vPerPixel;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
        vertices[i].rhw = 1.0f;
        vertices[i].color = 0xFFFFFFFF;
    }
}

void CImageAppearance::Draw(SDrawTransform* t) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!deviceTexture || t->alpha <= 0 || !device)
        return;
    device->SetFVF(kTexturedFvf);
    device->SetTexture(0, deviceTexture);
    PlaceCorners(corners, vertices, 4, t);
    const D3DCOLOR c = WhiteWithAlpha(t->alpha);
    for (SMenuVertex& v : vertices)
        v.color = c;
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SMenuVertex));
}

// ---- frame ----

CFrameAppearance::CFrameAppearance(float width, float height)
    : width(width), height(height), frameScale(float(quillon::screen_geometry::interface_scale())) {}

void CFrameAppearance::SetScale(float s) {
    if (s != frameScale || dirty) {
        frameScale = s;
        dirty = true;
    }
}

void CFrameAppearance::SetAlpha(float a) {
    if (a != frameAlpha || dirty) {
        frameAlpha = a;
        dirty = true;
    }
}

void CFrameAppearance::SetSize(float w, float h) {
    if (w != width || h != height || dirty) {
        width = w;
        height = h;
        dirty = true;
    }
}

SRect CFrameAppearance::GetRect(SDrawTransform* t) {
    return TransformRect(0, 0, width, height, t);
}

CStandardFrameAppearance::CStandardFrameAppearance(float width, float height)
    : CFrameAppearance(width, height) {
    background.texture = GetFrameTexture(0);
    verticalEdges.texture = GetFrameTexture(1);
    horizontalEdges.texture = GetFrameTexture(2);
    cornerBatch.texture = GetFrameTexture(3);
}

void CStandardFrameAppearance::SBatch::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0,
                                               float u1, float v1) {
    const int b = quads * 4;
    corners[b + 0] = {x0, y0, 0};
    corners[b + 1] = {x1, y0, 0};
    corners[b + 2] = {x1, y1, 0};
    corners[b + 3] = {x0, y1, 0};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        vertices[b + i].u = uv[i][0];
        vertices[b + i].v = uv[i][1];
        vertices[b + i].rhw = 1.0f;
        vertices[b + i].color = 0xFFFFFFFF;
    }
    const uint16_t pattern[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k)
        indices[quads * 6 + k] = uint16_t(b + pattern[k]);
    ++quads;
}

void CStandardFrameAppearance::GetCornerSize(int32_t* cw, int32_t* ch) const {
    const int32_t* data = GetFrameData();
    *cw = cornerWidth != INT_MIN ? cornerWidth
                                 : (data[kFrameCornerWidth] != 0 ? data[kFrameCornerWidth] : INT_MIN);
    *ch = cornerHeight != INT_MIN ? cornerHeight
                                  : (data[kFrameCornerHeight] != 0 ? data[kFrameCornerHeight] : INT_MIN);
}

void CStandardFrameAppearance::GetMargins(float* left, float* top, float* right, float* bottom) const {
    int32_t cwi, chi;
    GetCornerSize(&cwi, &chi);
    const D3DTexture* t1 = verticalEdges.texture.get();
    const D3DTexture* t2 = horizontalEdges.texture.get();
    const D3DTexture* t3 = cornerBatch.texture.get();
    float cw = float(cwi), ch = float(chi);
    if (cwi == INT_MIN)
        cw = t3 ? t3->pictureWidth() / 2.0f : t1 ? t1->pictureWidth() / 2.0f : 0.0f;
    if (chi == INT_MIN)
        ch = t3 ? t3->pictureHeight() / 2.0f : t2 ? t2->pictureHeight() / 2.0f : 0.0f;
    const int32_t* data = GetFrameData();
    auto inset = [&](int32_t own, int field) { return float(own != INT_MIN ? own : data[field]); };
    const float s = frameScale;
    *left = (cw - inset(insetLeft, kFrameInsetLeft)) * s - 1;
    *top = (ch - inset(insetTop, kFrameInsetTop)) * s - 1;
    *right = (cw - inset(insetRight, kFrameInsetRight)) * s;
    *bottom = (ch - inset(insetBottom, kFrameInsetBottom)) * s;
}

void CStandardFrameAppearance::Build() {
    const float w = Round(width), h = Round(height), s = frameScale;
    float left, top, right, bottom;
    GetMargins(&left, &top, &right, &bottom);
    int32_t cwi, chi;
    GetCornerSize(&cwi, &chi);
    for (SBatch* b : {&background, &verticalEdges, &horizontalEdges, &cornerBatch})
        b->quads = 0;

    if (const D3DTexture* t = background.texture.get()) {
        const float W = w + left + right, H = h + top + bottom;
        if (W > 0 && H > 0) {
            const float x0 = Trunc(-left + 0.5f), y0 = Trunc(-top + 0.5f);
            const float x1 = Trunc(x0 + W + 0.5f), y1 = Trunc(y0 + H + 0.5f);
            background.AddQuad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, 0, 0, W / (s * t->pictureWidth()),
                               H / (s * t->pictureHeight()));
        }
    }
    if (const D3DTexture* t = verticalEdges.texture.get(); t && h > 0) {
        const float pw = float(t->pictureWidth()), ph = float(t->pictureHeight());
        const float c = cwi != INT_MIN ? float(cwi) : pw / 2, T = c * s, e = c / pw;
        for (int a = 0; a < 2; ++a) {
            const float ax = a * w;
            const float x0 = Trunc((a - 1) * T + ax + 0.5f), x1 = Trunc(x0 + T + 0.5f);
            const float y0 = Trunc(0.5f), y1 = Trunc(y0 + h + 0.5f);
            verticalEdges.AddQuad(x0 - 0.5f, y0 + 0.5f, x1 - 0.5f, y1 - 0.5f, (1 - e) * a, 0, (1 - e) * a + e,
                                  h / ph);
        }
    }
    if (const D3DTexture* t = horizontalEdges.texture.get(); t && w > 0) {
        const float pw = float(t->pictureWidth()), ph = float(t->pictureHeight());
        const float c = chi != INT_MIN ? float(chi) : ph / 2, T = c * s, e = c / ph;
        for (int a = 0; a < 2; ++a) {
            const float ay = a * h;
            const float x0 = Trunc(0.5f), x1 = Trunc(x0 + w + 0.5f);
            const float y0 = Trunc((a - 1) * T + ay + 0.5f), y1 = Trunc(y0 + T + 0.5f);
            horizontalEdges.AddQuad(x0 + 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, 0, (1 - e) * a, w / pw,
                                    (1 - e) * a + e);
        }
    }
    if (const D3DTexture* t = cornerBatch.texture.get()) {
        const float pw = float(t->pictureWidth()), ph = float(t->pictureHeight());
        const float cx = cwi != INT_MIN ? float(cwi) : pw / 2, cy = chi != INT_MIN ? float(chi) : ph / 2;
        const float Tx = cx * s, Ty = cy * s, ex = cx / pw, ey = cy / ph;
        const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (const auto& q : order) {
            const int A = q[0], B = q[1];
            const float x0 = Trunc((A - 1) * Tx + A * w + 0.5f), y0 = Trunc((B - 1) * Ty + B * h + 0.5f);
            const float x1 = Trunc(x0 + Tx + 0.5f), y1 = Trunc(y0 + Ty + 0.5f);
            cornerBatch.AddQuad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, (1 - ex) * A, (1 - ey) * B,
                                (1 - ex) * A + ex, (1 - ey) * B + ey);
        }
    }
}

void CStandardFrameAppearance::DrawBatch(SBatch& batch, SDrawTransform* t) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device || batch.quads == 0 || t->alpha <= 0 || !batch.texture || !batch.texture->texture())
        return;
    device->SetTexture(0, batch.texture->texture());
    const size_t n = size_t(batch.quads) * 4;
    PlaceCorners(batch.corners, batch.vertices, n, t);
    const D3DCOLOR c = WhiteWithAlpha(t->alpha);
    for (size_t i = 0; i < n; ++i)
        batch.vertices[i].color = c;
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(n), UINT(batch.quads) * 2, batch.indices,
                                   D3DFMT_INDEX16, batch.vertices, sizeof(SMenuVertex));
}

void CStandardFrameAppearance::Draw(SDrawTransform* transform) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device)
        return;
    CSamplerStateScope addressU(D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP),
        addressV(D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetFVF(kTexturedFvf);
    const bool filtered = transform->scale * frameScale != 1.0f;
    SDrawTransform faded;
    SDrawTransform* t = transform;
    if (frameAlpha != 1.0f) {
        faded = *transform;
        faded.alpha = transform->alpha * frameAlpha;
        t = &faded;
    }
    if (backdrop && !noBackdrop) {
        backdropBox = {};
        if (background.quads > 0 && t->alpha > 0) {
            PlaceCorners(background.corners, background.vertices, 4, t);
            float l = FLT_MAX, tp = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
            for (int i = 0; i < 4; ++i) {
                l = std::min(l, std::floor(background.vertices[i].x));
                tp = std::min(tp, std::floor(background.vertices[i].y));
                r = std::max(r, std::ceil(background.vertices[i].x));
                b = std::max(b, std::ceil(background.vertices[i].y));
            }
            backdropBox = {LONG(l), LONG(tp), LONG(r), LONG(b)};
        }
        DrawBokeh(backdropHandle, &backdropBox, t->alpha);
    }
    DrawBatch(background, t);
    CSamplerStateScope mag(D3DSAMP_MAGFILTER, filtered ? D3DTEXF_LINEAR : D3DTEXF_POINT),
        min(D3DSAMP_MINFILTER, filtered ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    DrawBatch(verticalEdges, t);
    DrawBatch(horizontalEdges, t);
    DrawBatch(cornerBatch, t);
}

SRect CStandardFrameAppearance::GetOuterRect(SDrawTransform* t) {
    float left, top, right, bottom;
    GetMargins(&left, &top, &right, &bottom);
    SRect r{-left, -top, width + right, height + bottom};
    const D3DXMATRIX* m = t->GetMatrix();
    if (m == SDrawTransform::SharedIdentity())
        return r;
    D3DXVECTOR3 in[2] = {{r.left, r.top, 0}, {r.right, r.bottom, 0}}, out[2];
    D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), in, sizeof(D3DXVECTOR3), m, 2);
    return {out[0].x, out[0].y, out[1].x, out[1].y};
}

// ---- buttons ----

bool CButtonAppearance::HitTest(const D3DXVECTOR2& p, SDrawTransform* t) {
    const SRect r = GetRect(t);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void CStandardButtonAppearance::SetKind(int kind) {
    if (kind < 0 || kind > 3)
        return;
    std::shared_ptr<D3DTexture> t = GetFrameTexture(kind == 0 || kind == 2 ? 4 : 5);
    if (!t)
        return;
    const float pw = float(t->pictureWidth()), ph = float(t->pictureHeight());
    SRect r;
    if (kind == 0 || kind == 2) {
        r.left = kind == 0 ? 1 + pw / 2 : 1;
        r.top = 1 + ph / 2;
        r.right = r.left + pw / 2 - 2;
        r.bottom = r.top + ph / 2 - 2;
    } else {
        r.left = kind == 1 ? 1 : 1 + pw / 2;
        r.top = 1;
        r.right = r.left + pw / 2 - 2;
        r.bottom = ph - 1;
    }
    const float cx = -(r.right - r.left) / 2, cy = -(r.bottom - r.top) / 2;
    const float offsets[3][2] = {{0, 0}, {1, 2}, {-1, -2}};
    for (int i = 0; i < 3; ++i) {
        pictures[i].SetTexture(t);
        pictures[i].wholePicture = false;
        pictures[i].source = r;
        pictures[i].SetPosition(cx + offsets[i][0], cy + offsets[i][1]);
    }
}

void CStandardButtonAppearance::Draw(SDrawTransform* t) {
    pictures[std::clamp(state, 0, 2)].Render(t);
}

SRect CStandardButtonAppearance::GetRect(SDrawTransform* t) {
    const CImageAppearance& p = pictures[0];
    return TransformRect(p.x, p.y, p.source.right - p.source.left, p.source.bottom - p.source.top, t);
}

// ---- scroll bars ----

CScrollBarAppearance::CScrollBarAppearance(int orientation, float length)
    : orientation(orientation), length(length), value(std::clamp(0, minimum, maximum)) {}

bool CScrollBarAppearance::HitThumb(const D3DXVECTOR2& p, SDrawTransform* t) {
    const SRect r = GetThumbRect(t);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}
bool CScrollBarAppearance::HitTrack(const D3DXVECTOR2& p, SDrawTransform* t) {
    const SRect r = GetTrackRect(t);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}
bool CScrollBarAppearance::HitTrackBefore(const D3DXVECTOR2& p, SDrawTransform* t) {
    const SRect r = GetTrackBeforeRect(t);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}
bool CScrollBarAppearance::HitTrackAfter(const D3DXVECTOR2& p, SDrawTransform* t) {
    const SRect r = GetTrackAfterRect(t);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

CStandardScrollBarAppearance::CStandardScrollBarAppearance(int orientation, float length, float x, float y,
                                                           float before, float along, float after,
                                                           float alongAfter)
    : CScrollBarAppearance(orientation, length), x(x), y(y), extents{before, along, after, alongAfter},
      texture(GetFrameTexture(4)) {
    D3DXMatrixIdentity(&rotation);
    SharedScrollIndices();
}

void CStandardScrollBarAppearance::PictureSize(float* w, float* h) const {
    *w = texture ? float(texture->pictureWidth()) : 16.0f;
    *h = texture ? float(texture->pictureHeight()) : 16.0f;
}

float CStandardScrollBarAppearance::ThumbStart() const {
    const float L = length * pageFraction;
    if (maximum == minimum)
        return 0.0f; // an empty range keeps the thumb at the start
    return float(value - minimum) * (length - L) / float(maximum - minimum);
}

void CStandardScrollBarAppearance::RebuildRotation() {
    if (!rotationDirty)
        return;
    rotationDirty = false;
    if (orientation == 1)
        D3DXMatrixRotationZ(&rotation, -1.5707964f);
    else
        D3DXMatrixIdentity(&rotation);
}

void CStandardScrollBarAppearance::Build() {
    quads = 0;
    if (!texture || !texture->texture())
        return;
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hw = pw / 2, hh = ph / 2, L = length * pageFraction, k = ThumbStart();
    auto quad = [&](float start, float size, float width, float u0, float v0, float us, float vs) {
        const float x0 = Trunc(x - Trunc(pw / 4) + 0.5f), y0 = Trunc(y + start + 0.5f);
        const float x1 = Trunc(x0 + width + 0.5f), y1 = Trunc(y0 + size + 0.5f);
        const int b = quads * 4;
        corners[b + 0] = {x0 - 0.5f, y0 - 0.5f, 0};
        corners[b + 1] = {x1 - 0.5f, y0 - 0.5f, 0};
        corners[b + 2] = {x1 - 0.5f, y1 - 0.5f, 0};
        corners[b + 3] = {x0 - 0.5f, y1 - 0.5f, 0};
        const float uv[4][2] = {{u0, v0}, {u0 + us, v0}, {u0 + us, v0 + vs}, {u0, v0 + vs}};
        for (int i = 0; i < 4; ++i) {
            vertices[b + i].u = uv[i][0];
            vertices[b + i].v = uv[i][1];
            vertices[b + i].rhw = 1.0f;
            vertices[b + i].color = 0xFFFFFFFF;
        }
        ++quads;
    };
    const float Lr = Trunc(L + 0.5f);
    const bool body = L > 0 && Lr > 0;
    if (body)
        quad(k, Lr, hw, 0.5f, 1 / ph, 0.5f, std::min(Trunc(hh - 2.5f) / ph, Lr / ph) + 1 / ph);
    quad(k - ph / 4, ph / 4, hw, 0, 0, 0.5f, 0.25f);
    quad(body ? k + Lr : k, ph / 4, hw, 0, 0.25f, 0.5f, 0.25f);
    RebuildRotation();
    D3DXVec3TransformCoordArray(corners, sizeof(D3DXVECTOR3), corners, sizeof(D3DXVECTOR3), &rotation,
                                UINT(quads) * 4);
}

void CStandardScrollBarAppearance::Draw(SDrawTransform* t) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device || quads == 0 || t->alpha <= 0 || !texture || !texture->texture())
        return;
    device->SetTexture(0, texture->texture());
    device->SetFVF(kTexturedFvf);
    const size_t n = size_t(quads) * 4;
    PlaceCorners(corners, vertices, n, t);
    const D3DCOLOR c = WhiteWithAlpha(t->alpha);
    for (size_t i = 0; i < n; ++i)
        vertices[i].color = c;
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(n), UINT(quads) * 2, SharedScrollIndices(),
                                   D3DFMT_INDEX16, vertices, sizeof(SMenuVertex));
}

SRect CStandardScrollBarAppearance::SpanRect(float s, float e, SDrawTransform* t) {
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hw = pw / 2;
    RebuildRotation();
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &rotation, t->GetMatrix());
    D3DXVECTOR3 in[2] = {{-hw * extents[0], s, 0}, {hw * extents[2], e, 0}}, out[2];
    D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), in, sizeof(D3DXVECTOR3), &m, 2);
    return {std::min(out[0].x, out[1].x), std::min(out[0].y, out[1].y), std::max(out[0].x, out[1].x),
            std::max(out[0].y, out[1].y)};
}

SRect CStandardScrollBarAppearance::GetThumbRect(SDrawTransform* t) {
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hh = ph / 2, k = ThumbStart(), L = length * pageFraction;
    return SpanRect(k - hh * extents[1], k + L + hh * extents[3], t);
}

SRect CStandardScrollBarAppearance::GetTrackRect(SDrawTransform* t) {
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hh = ph / 2;
    return SpanRect(-hh * extents[1], length + hh * extents[3], t);
}

SRect CStandardScrollBarAppearance::GetTrackBeforeRect(SDrawTransform* t) {
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hh = ph / 2, k = ThumbStart();
    return SpanRect(-hh * extents[1], k - hh * extents[1], t);
}

SRect CStandardScrollBarAppearance::GetTrackAfterRect(SDrawTransform* t) {
    float pw, ph;
    PictureSize(&pw, &ph);
    const float hh = ph / 2, k = ThumbStart(), L = length * pageFraction;
    return SpanRect(k + L + hh * extents[3], length + hh * extents[3], t);
}

// ---- cursor ----

void CCursorAppearance::SetSize(float w, float h) {
    if (w != width || h != height || dirty) {
        width = w;
        height = h;
        dirty = true;
    }
}

CStandardCursorAppearance::CStandardCursorAppearance(float width, float height)
    : CCursorAppearance(width, height) {
    CAdvancables::Instance().Add(this);
}

CStandardCursorAppearance::~CStandardCursorAppearance() {
    CAdvancables::Instance().Remove(this);
}

void CStandardCursorAppearance::Build() {
    const float x1 = Trunc(width + 0.5f) - 0.5f, y1 = Trunc(height + 0.5f) - 0.5f;
    corners[0] = {-0.5f, -0.5f, 0};
    corners[1] = {x1, -0.5f, 0};
    corners[2] = {x1, y1, 0};
    corners[3] = {-0.5f, y1, 0};
}

void CStandardCursorAppearance::Advance(double dt) {
    time += dt;
}

void CStandardCursorAppearance::Restart() {
    time = 0;
    for (D3DCOLOR& c : current)
        c = colors[std::clamp(state, 0, 2)];
}

void CStandardCursorAppearance::Draw(SDrawTransform* t) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device || t->alpha <= 0)
        return;
    const D3DCOLOR c = colors[std::clamp(state, 0, 2)];
    const uint32_t a = c >> 24;
    if (a == 0)
        return;
    if (!fixedAlpha) {
        const int pulsed = int(Trunc(float(a / 255.0 * std::fabs(std::cos(2 * time)) * 255.0 + 0.5)));
        const uint32_t a2 = uint32_t(std::clamp(pulsed, 0, 255));
        for (D3DCOLOR& cur : current)
            cur = (a2 << 24) | (c & 0xFFFFFF);
    }
    if ((current[0] >> 24) == 0)
        return;
    CRenderStateScope blend(D3DRS_DESTBLEND, DWORD(destBlend));
    device->SetFVF(kColorFvf);
    device->SetTexture(0, nullptr);
    PlaceCorners(corners, vertices, 4, t);
    for (int i = 0; i < 4; ++i)
        vertices[i].color = (ScaleAlpha(current[i] >> 24, t->alpha) << 24) | (current[i] & 0xFFFFFF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SColorVertex));
}

} // namespace menu2
