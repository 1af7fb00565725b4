#include "effects/Billboard.h"

#include "effects/Effect.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>
#include <cstring>

namespace {

D3DXVECTOR4 SplitColor(D3DCOLOR c) {
    return D3DXVECTOR4(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                       (c >> 24) / 255.0f);
}

} // namespace

CBillboard::CBillboard(double durationIn, const SBillboardParam* param, int layerIn)
    : layer(layerIn), initial(*param), duration(durationIn), startAlpha((param->color >> 24) / 255.0f),
      timeGroup(effectInterfaceFlag ? kEffectGroupInterface : kEffectGroupNormal), current(*param) {}

CBillboard::~CBillboard() = default;

uint32_t CBillboard::RunTracks(uint32_t only, bool all) {
    auto wanted = [&](uint32_t bit) { return all || (only & bit) != 0; };
    uint32_t result = 0;
    if (wanted(RUNON_POSITION) && positionTrack.Run(&current.position, &initial.position, time, duration))
        result |= RUNON_POSITION;
    if (wanted(RUNON_SIZE) && sizeTrack.Run(&current.size, &initial.size, time, duration))
        result |= RUNON_SIZE;
    if (wanted(RUNON_ANCHOR) && anchorTrack.Run(&current.anchor, &initial.anchor, time, duration))
        result |= RUNON_ANCHOR;
    if (wanted(RUNON_ROTATION) && rotationTrack.Run(&current.rotation, &initial.rotation, time, duration))
        result |= RUNON_ROTATION;
    if (wanted(RUNON_COLOR)) {
        if (colorTrack.IsNone()) {
            result |= RUNON_COLOR;
        } else {
            const D3DXVECTOR4 start = SplitColor(initial.color);
            D3DXVECTOR4 out = start;
            if (colorTrack.Run(&out, &start, time, duration))
                result |= RUNON_COLOR;
            current.color = ColorValueToD3DColor(out.x, out.y, out.z, out.w);
        }
    }
    if (wanted(RUNON_ALPHA)) {
        if (alphaTrack.IsNone()) {
            result |= RUNON_ALPHA;
        } else {
            float out = startAlpha;
            if (alphaTrack.Run(&out, &startAlpha, time, duration))
                result |= RUNON_ALPHA;
            current.color = (current.color & 0x00FFFFFFu) | (ColorByte(out) << 24);
        }
    }
    if (wanted(RUNON_RECT) && rectTrack.Run(&current.uv, &initial.uv, time, duration))
        result |= RUNON_RECT;
    return all ? result : result & only;
}

bool CBillboard::Update(double) {
    if (time < duration) {
        RunTracks(0, true);
        return true;
    }
    if (runOnBits == 0)
        return false;
    runOnBits = RunTracks(runOnBits, false);
    return runOnBits != 0;
}

D3DXVECTOR4 CBillboard::TextureRect() const {
    D3DXVECTOR4 rect = current.uv;
    if (D3DTexture* t = texture.get()) {
        if (t->width() != 0 && t->height() != 0) {
            const float su = (float)t->usedWidth() / (float)t->width();
            const float sv = (float)t->usedHeight() / (float)t->height();
            rect.x *= su;
            rect.z *= su;
            rect.y *= sv;
            rect.w *= sv;
        }
    }
    return rect;
}

D3DCOLOR CBillboard::LayerColor(D3DCOLOR color) const {
    return layer == 6 ? PremultiplyColor(color) : color;
}

namespace {

// Four screen vertices around a centre from the corner offsets, turned by r.
void WriteScreenQuad(SScreenVertex* v, float cx, float cy, float z, float rhw, float left, float top,
                     float right, float bottom, float r, const D3DXVECTOR4& uv, D3DCOLOR color,
                     D3DCOLOR specular) {
    const float corners[4][4] = {{left, top, uv.x, uv.y},
                                 {right, top, uv.z, uv.y},
                                 {left, bottom, uv.x, uv.w},
                                 {right, bottom, uv.z, uv.w}};
    const float c = r != 0 ? std::cos(r) : 1.0f, s = r != 0 ? std::sin(r) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        float dx = corners[i][0], dy = corners[i][1];
        if (r != 0) {
            const float rx = dx * c - dy * s, ry = dx * s + dy * c;
            dx = rx;
            dy = ry;
        }
        v[i] = {cx + dx, cy + dy, z, rhw, color, specular, corners[i][2], corners[i][3]};
    }
}

} // namespace

int CBillboard::WriteVertices(void* buffer) {
    const CEffectView* view = CEffectView::Get();
    D3DXVECTOR4 p;
    D3DXVec3Transform(&p, &current.position, &view->viewProjection);
    if (p.z < 0)
        return 0;
    const D3DCOLOR specular = view->fog.enabled ? CEffectView::FogFactor(view->fog, p.w, 0) : 0;
    const float x = (p.x / p.w + view->offsetX) * view->halfWidth;
    const float y = (view->offsetY - p.y / p.w) * view->halfHeight;
    const float w = view->projectionScale * current.size.x / p.w;
    const float h = view->projectionScale * current.size.y / p.w;
    const float ax = current.anchor.x, ay = current.anchor.y;
    WriteScreenQuad(static_cast<SScreenVertex*>(buffer), x, y, p.z / p.w, 1.0f / p.w, -(1 + ax) * w,
                    -(1 + ay) * h, (1 - ax) * w, (1 - ay) * h, current.rotation, TextureRect(),
                    LayerColor(current.color), specular);
    return 4;
}

bool CBillboard::DrawSingle() {
    alignas(16) unsigned char vertices[4 * sizeof(SScreenVertex)];
    if (WriteVertices(vertices) == 0)
        return false;
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr)
        return false;
    device->SetFVF(GetFVF());
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, GetStride());
    return true;
}

void CBillboard::GetScreenRect(float out[4]) const {
    const float ax = current.anchor.x, ay = current.anchor.y;
    out[0] = current.position.x - (1 + ax) * current.size.x;
    out[1] = current.position.y + (1 + ay) * current.size.y;
    out[2] = current.position.x + (1 - ax) * current.size.x;
    out[3] = current.position.y - (1 - ay) * current.size.y;
}

// ---- C2DPlane ----

int C2DPlane::WriteVertices(void* buffer) {
    float x = current.position.x, y = current.position.y, z = current.position.z;
    if (projected) {
        const CEffectView* view = CEffectView::Get();
        D3DXVECTOR4 p;
        D3DXVec3Transform(&p, &current.position, &view->viewProjection);
        if (p.z < 0)
            return 0;
        x = (p.x / p.w + view->offsetX) * view->halfWidth;
        y = (view->offsetY - p.y / p.w) * view->halfHeight;
        z = p.z / p.w;
    }
    const float w = current.size.x, h = current.size.y;
    const float ax = current.anchor.x, ay = current.anchor.y;
    WriteScreenQuad(static_cast<SScreenVertex*>(buffer), x, y, z, 1.0f, -(1 + ax) * w, -(1 + ay) * h,
                    (1 - ax) * w, (1 - ay) * h, current.rotation, TextureRect(), LayerColor(current.color),
                    0);
    return 4;
}
