#include "effects/EffectView.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "effects/RenderStateGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CEffectView* CEffectView::Get() {
    static CEffectView view;
    return &view;
}

void CEffectView::Update() {
    CaptureFog();
    D3DApplication* app = EffectApplication();
    if (app) {
        halfWidth = app->viewport.Width * 0.5f;
        halfHeight = app->viewport.Height * 0.5f;
        offsetX = halfWidth != 0 ? app->viewport.X / halfWidth + 1.0f : 1.0f;
        offsetY = halfHeight != 0 ? app->viewport.Y / halfHeight + 1.0f : 1.0f;
    }
    CaptureCamera();
    valid = 1;
}

bool CEffectView::CaptureFog() {
    fog.enabled = 0;
    fog.mode = 0;
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr)
        return false;
    DWORD value = 0;
    if (FAILED(device->GetRenderState(D3DRS_FOGENABLE, &value)) || value == FALSE)
        return false;
    DWORD range = 0;
    if (FAILED(device->GetRenderState(D3DRS_RANGEFOGENABLE, &range)))
        return false;
    fog.modeState = range == 1 ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE;
    DWORD mode = 0;
    if (FAILED(device->GetRenderState(fog.modeState, &mode)))
        return false;
    DWORD a = 0, b = 0;
    if (mode == D3DFOG_EXP || mode == D3DFOG_EXP2) {
        if (FAILED(device->GetRenderState(D3DRS_FOGDENSITY, &a)))
            return false;
    } else if (mode == D3DFOG_LINEAR) {
        if (FAILED(device->GetRenderState(D3DRS_FOGSTART, &a)) ||
            FAILED(device->GetRenderState(D3DRS_FOGEND, &b)))
            return false;
    }
    DWORD color = 0;
    if (FAILED(device->GetRenderState(D3DRS_FOGCOLOR, &color)))
        return false;
    fog.mode = static_cast<int32_t>(mode);
    std::memcpy(&fog.densityOrStart, &a, 4);
    std::memcpy(&fog.end, &b, 4);
    fog.color = color;
    fog.enabled = 1;
    return true;
}

void CEffectView::CaptureCamera() {
    D3DApplication* app = EffectApplication();
    if (app == nullptr)
        return;
    D3DXVECTOR3 d = app->lookAt - app->eye;
    distance = D3DXVec3Length(&d);
    yaw = std::atan2(d.x, d.z);
    pitch = distance != 0 ? std::asin(std::clamp(-d.y / distance, -1.0f, 1.0f)) : 0.0f;
    roll = 0;
    D3DXVec3Normalize(&direction, &d);
    D3DXVec3Cross(&right, &app->up, &direction);
    const D3DXMATRIX& p = static_cast<const D3DXMATRIX&>(app->projection);
    // A projection without a perspective divide (row 3, column 4 = 0) has no depth term.
    const float depthTerm = p._34 != 0 ? p._31 / p._34 : 0.0f;
    projectionScale = (p._11 + p._21 + depthTerm + p._41) / (p._14 + p._24 + 1.0f + p._44) *
                      (float)app->viewport.Width / 2.0f;
    D3DXMATRIX view(app->view), projection(app->projection);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
}

D3DCOLOR CEffectView::FogFactor(const SEffectFog& fog, float distance, D3DCOLOR color) {
    constexpr float e = 2.7182819843292236f;
    float f;
    switch (fog.mode) {
    case D3DFOG_EXP:
        f = 1.0f / std::pow(e, distance * fog.densityOrStart);
        break;
    case D3DFOG_EXP2: {
        const float x = distance * fog.densityOrStart;
        f = 1.0f / std::pow(e, x * x);
        break;
    }
    case D3DFOG_LINEAR:
        f = (fog.end - distance) / (fog.end - fog.densityOrStart);
        break;
    default:
        return color;
    }
    if (!(f > 0.0f)) // NaN counts as none left
        f = 0.0f;
    f = std::min(f, 1.0f);
    return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(f * 255.0f) << 24);
}

void CEffectView::DropHeldTexture() {
    if (heldTexture == nullptr)
        return;
    D3DTexture* texture = heldTexture;
    heldTexture = nullptr;
    while (texture->Release() > 0) {
    }
}

// ---- Camera work ----

void SCameraKey::ToFloats(float out[kFloatCount]) const {
    const float values[kFloatCount] = {target.x, target.y, target.z, extra[0], extra[1], extra[2], up.x,
                                       up.y,     up.z,     yaw,      pitch,    extra2,   distance};
    std::copy(values, values + kFloatCount, out);
}

void SCameraKey::FromFloats(const float in[kFloatCount]) {
    target = D3DXVECTOR3(in[0], in[1], in[2]);
    std::copy(in + 3, in + 6, extra);
    up = D3DXVECTOR3(in[6], in[7], in[8]);
    yaw = in[9];
    pitch = in[10];
    extra2 = in[11];
    distance = in[12];
}

EffectCameraWork& EffectCameraWork::Get() {
    static EffectCameraWork work;
    return work;
}

namespace {

// a + (b - a) * f over the 13 floats; the tag comes from a.
SCameraKey Blend(const SCameraKey& a, const SCameraKey& b, float f) {
    float fa[SCameraKey::kFloatCount], fb[SCameraKey::kFloatCount];
    a.ToFloats(fa);
    b.ToFloats(fb);
    for (int i = 0; i < SCameraKey::kFloatCount; ++i)
        fa[i] = fa[i] + (fb[i] - fa[i]) * f;
    SCameraKey out = a;
    out.FromFloats(fa);
    return out;
}

} // namespace

void EffectCameraWork::Interpolate(SCameraKey* out, double u) const {
    if (keys.empty())
        return;
    if (u >= 1.0 || blend == 0) {
        *out = keys.back();
        return;
    }
    if (u <= 0.0 || keys.size() == 1) {
        *out = keys.front();
        return;
    }
    if (keys.size() == 2) {
        *out = Blend(keys[0], keys[1], static_cast<float>(u));
        return;
    }
    const size_t n = std::min(keys.size(), keyTimes.size());
    for (size_t i = 0; i + 1 < n; ++i) {
        if (keyTimes[i] <= u && u < keyTimes[i + 1]) {
            *out = Blend(keys[i], keys[i + 1],
                         static_cast<float>((u - keyTimes[i]) / (keyTimes[i + 1] - keyTimes[i])));
            return;
        }
    }
    *out = keys.back();
}

void EffectCameraWork::Advance(double dt) {
    if (duration == 0)
        return;
    elapsed += dt;
    double u = elapsed / duration;
    if (ease)
        u = ease(u);
    Interpolate(&current, u);
    if (u >= 1.0)
        duration = 0;
}

void EffectCameraWork::Apply() {
    D3DApplication* app = EffectApplication();
    if (users == 0 || keys.empty() || app == nullptr)
        return;
    D3DXMATRIX back, rx, ry, to, m;
    D3DXMatrixTranslation(&back, 0, 0, -current.distance);
    D3DXMatrixRotationX(&rx, current.pitch);
    D3DXMatrixRotationY(&ry, current.yaw);
    D3DXMatrixTranslation(&to, current.target.x, current.target.y, current.target.z);
    m = back * rx * ry * to;
    const D3DXVECTOR3 eye(m._41, m._42, m._43);
    app->SetView(&eye, &current.target, &current.up);
    CEffectView::Get()->CaptureCamera();
}

void EffectCameraWork::Reset() {
    keys.clear();
    keys2.clear();
    keyTimes.clear();
    blend = 0;
    duration = 0;
    elapsed = 0;
    users = 0;
}

void EffectCameraWork::RemoveUser() {
    if (users > 0 && --users == 0) {
        keys.clear();
        keys2.clear();
        keyTimes.clear();
        blend = 0;
    }
}

void EffectLightOff(int32_t* deviceLightIndex) {
    if (*deviceLightIndex == -1)
        return;
    if (IDirect3DDevice9Ex* device = EffectDevice())
        device->LightEnable(static_cast<DWORD>(*deviceLightIndex), FALSE);
    *deviceLightIndex = -1;
}
