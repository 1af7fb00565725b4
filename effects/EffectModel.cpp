// The model effect: track animation of a procedural mesh and its guarded draw.
#include "effects/EffectModel.h"

#include "app/D3DApplication.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/StateRun.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {

// The texture window and texture the last model drawn set on the device (not `set` when the device refused
// either).
struct SModelWindow {
    bool set = false;
    D3DXVECTOR4 uv;
    IDirect3DBaseTexture9* texture = nullptr;
};
SModelWindow g_lastWindow;

D3DXVECTOR4 ColorFloats(D3DCOLOR c) {
    return D3DXVECTOR4((float)((c >> 16) & 0xFF) / 255.0f, (float)((c >> 8) & 0xFF) / 255.0f,
                       (float)(c & 0xFF) / 255.0f, (float)(c >> 24) / 255.0f);
}

// An alpha byte scaled by a track factor, truncated; a factor that is not finite gives 0.
int EffectModelScaledAlpha(D3DCOLOR c, float factor) {
    const double v = (double)(c >> 24) * (double)factor;
    if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0)
        return 0;
    return (int)v;
}

} // namespace

// D3DXMatrixTransformation's scale, rotation and translation without centres, in one product: for a scale
// that is finite and no negative zero, the identity steps around its scaling matrix leave it bit for bit as
// it is, so scaling times rotation (when there is one) plus the translation is the same matrix. Any other
// scale takes the whole chain.
void ScaleRotateTranslate(D3DXMATRIX* out, const D3DXVECTOR3& scale, const D3DXQUATERNION* rotation,
                          const D3DXVECTOR3& translation) {
    const auto plain = [](float f) { return std::isfinite(f) && !(f == 0.0f && std::signbit(f)); };
    if (!plain(scale.x) || !plain(scale.y) || !plain(scale.z)) {
        D3DXMatrixTransformation(out, nullptr, nullptr, &scale, nullptr, rotation, &translation);
        return;
    }
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, scale.x, scale.y, scale.z);
    // A turn by nothing (zeros of either sign and w = 1, as a rotation by angle 0 makes) is the identity
    // with signed zeros: each entry of the product has the scale or a +0 among its terms, so the product is
    // the scaling bit for bit and is left out.
    const bool turns =
        rotation && !(rotation->x == 0 && rotation->y == 0 && rotation->z == 0 && rotation->w == 1);
    if (turns) {
        D3DXMATRIX turn;
        D3DXMatrixRotationQuaternion(&turn, rotation);
        D3DXMatrixMultiply(&m, &m, &turn);
    }
    m._41 += translation.x;
    m._42 += translation.y;
    m._43 += translation.z;
    *out = m;
}

CEffectModel::CEffectModel(double durationIn, const SModelParam* param, int layerIn)
    : CEffect(layerIn, kEffectGroupNormal, 1, 0.0, 5), initial(*param), duration(durationIn),
      position(param->position), scale(param->scale), angle(param->angle), topColor(param->topColor),
      bottomColor(param->bottomColor), uv(param->uv) {
    model.color = param->topColor;
}

CEffectModel::~CEffectModel() {
    texture.reset();
}

bool CEffectModel::Update(double) {
    if (duration <= time)
        return finish ? finish(this) : false;
    positionTrack.Run(&position, &initial.position, time, duration);
    scaleTrack.Run(&scale, &initial.scale, time, duration);
    angleTrack.Run(&angle, &initial.angle, time, duration);
    rectTrack.Run(&uv, &initial.uv, time, duration);

    if (!topColorTrack.IsNone() || !bottomColorTrack.IsNone()) {
        const D3DXVECTOR4 topStart = ColorFloats(initial.topColor),
                          bottomStart = ColorFloats(initial.bottomColor);
        D3DXVECTOR4 top = topStart, bottom = bottomStart;
        topColorTrack.Run(&top, &topStart, time, duration);
        bottomColorTrack.Run(&bottom, &bottomStart, time, duration);
        const D3DCOLOR newTop = ColorValueToD3DColor(top.x, top.y, top.z, top.w);
        const D3DCOLOR newBottom = ColorValueToD3DColor(bottom.x, bottom.y, bottom.z, bottom.w);
        if (newTop != topColor || newBottom != bottomColor) {
            if (newTop == newBottom)
                model.SetUniformColor(newTop);
            else
                model.SetColorGradient(top.x, top.y, top.z, top.w, bottom.x, bottom.y, bottom.z, bottom.w,
                                       colorCurve);
        }
        topColor = newTop;
        bottomColor = newBottom;
    }

    if (!alphaTrack.IsNone()) {
        const float one = 1.0f;
        float factor = 1.0f;
        alphaTrack.Run(&factor, &one, time, duration);
        const int top = EffectModelScaledAlpha(initial.topColor, factor);
        const int bottom = EffectModelScaledAlpha(initial.bottomColor, factor);
        if ((uint32_t)top != topColor >> 24 || (uint32_t)bottom != bottomColor >> 24) {
            if (top == bottom)
                model.SetUniformAlpha(top);
            else
                model.SetAlphaGradient(top, bottom, alphaCurve);
        }
        // The low 8 bits are kept, as the packed colours always did.
        topColor = (topColor & 0x00FFFFFFu) | ((D3DCOLOR)top & 0xFF) << 24;
        bottomColor = (bottomColor & 0x00FFFFFFu) | ((D3DCOLOR)bottom & 0xFF) << 24;
    }
    return true;
}

void CEffectModel::BuildWorldMatrix(D3DXMATRIX* out) const {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION q;
    if (tiltToAxis) {
        D3DXQUATERNION spin, tilt;
        if (angle == 0.0f)
            D3DXQuaternionIdentity(&spin);
        else
            D3DXQuaternionRotationAxis(&spin, &up, angle);
        D3DXVECTOR3 axis;
        float between = 0;
        MatrixRotationAxisBetween(&axis, &between, &up, &rotationAxis);
        D3DXQuaternionRotationAxis(&tilt, &axis, between);
        D3DXQuaternionMultiply(&q, &spin, &tilt);
    } else if (angle == 0.0f && !std::signbit(angle) && rotationAxis.x == 0.0f &&
               !std::signbit(rotationAxis.x) && rotationAxis.y == 1.0f && rotationAxis.z == 0.0f &&
               !std::signbit(rotationAxis.z)) {
        // Most models (the cones of a burst or a rain) never turn: about (+0, 1, +0), which normalises to
        // itself, by +0 the axis quaternion is (+0, +0, +0, 1) exactly, without its sine, cosine and root.
        q = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        D3DXQuaternionRotationAxis(&q, &rotationAxis, angle);
    }
    if (faceCamera) {
        const D3DXVECTOR3 toCamera = -CEffectView::Get()->direction;
        D3DXVECTOR3 axis;
        float between = 0;
        MatrixRotationAxisBetween(&axis, &between, &up, &toCamera);
        D3DXQUATERNION face, turned;
        D3DXQuaternionRotationAxis(&face, &axis, between);
        D3DXQuaternionMultiply(&turned, &q, &face);
        q = turned;
    }
    ScaleRotateTranslate(out, scale, &q, position);
}

bool CEffectModel::Draw() {
    D3DApplication* app = EffectApplication();
    IDirect3DDevice9Ex* device = EffectDevice();
    if (app == nullptr || device == nullptr)
        return true;
    // Models drawn one after another leave their states to the next.
    CStateRun::Join(typeid(CEffectModel));
    D3DXMATRIX world;
    BuildWorldMatrix(&world);
    app->SetTransform(D3DTS_WORLD, &world);

    // The model before it in the run may have drawn with these very states, which then still stand: its
    // guards, the clip plane's state and the mesh's lighting would set none of them.
    const uint64_t lighting = model.mesh == nullptr ? 0 : model.LitByScene() ? 2 : 1;
    const uint64_t states = ((uint64_t)(uint32_t)addressMode << 5) | (lighting << 3) |
                            (clipEnable ? 4u : 0u) | (cullBack ? 2u : 0u) | (depthTest ? 1u : 0u);
    if (CStateRun::Holds(states)) {
        // The run's model before this one was the last to set the texture window and texture, and nothing
        // has set them since: the same rectangle (bit for bit, so the same matrix) and texture set again
        // would change nothing.
        IDirect3DBaseTexture9* const t = texture ? texture->texture() : nullptr;
        if (!g_lastWindow.set || std::memcmp(&uv, &g_lastWindow.uv, sizeof uv) != 0 ||
            t != g_lastWindow.texture)
            SetTextureWindow(device);
        if (clipEnable)
            device->SetClipPlane(0, clipPlane);
        // So does its vertex format.
        model.DrawMesh(true);
        return true;
    }
    CSharedStateGuard transformFlags(EStateKind::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    SetTextureWindow(device);
    CSharedStateGuard cull(EStateKind::Render, D3DRS_CULLMODE, cullBack ? D3DCULL_CCW : D3DCULL_NONE);
    CSharedStateGuard depth(EStateKind::Render, D3DRS_ZENABLE, depthTest ? TRUE : FALSE);
    CSharedStateGuard addressU(EStateKind::Sampler, D3DSAMP_ADDRESSU, (DWORD)addressMode);
    CSharedStateGuard addressV(EStateKind::Sampler, D3DSAMP_ADDRESSV, (DWORD)addressMode);
    DrawMesh(device);
    CStateRun::Mark(states);
    return true;
}

void CEffectModel::SetTextureWindow(IDirect3DDevice9Ex* device) {
    const D3DXVECTOR3 window(uv.z - uv.x, uv.w - uv.y, 0), offset(uv.x, uv.y, 0);
    D3DXMATRIX textureMatrix;
    ScaleRotateTranslate(&textureMatrix, window, nullptr, offset);
    // Two-component coordinates take their translation from the third row.
    textureMatrix._31 = textureMatrix._41;
    textureMatrix._32 = textureMatrix._42;
    textureMatrix._33 = textureMatrix._43;
    textureMatrix._34 = textureMatrix._44;
    const bool windowSet = SUCCEEDED(device->SetTransform(D3DTS_TEXTURE0, &textureMatrix));

    IDirect3DBaseTexture9* const t = texture ? texture->texture() : nullptr;
    const HRESULT hr = device->SetTexture(0, t);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    g_lastWindow = {windowSet && SUCCEEDED(hr), uv, t};
}

void CEffectModel::DrawMesh(IDirect3DDevice9Ex* device) {
    if (clipEnable) {
        device->SetClipPlane(0, clipPlane);
        CSharedStateGuard clip(EStateKind::Render, D3DRS_CLIPPLANEENABLE, 1);
        model.Draw();
    } else {
        // A model before it in the run may have left its clip plane on.
        CStateRun::Restore(EStateKind::Render, D3DRS_CLIPPLANEENABLE);
        model.Draw();
    }
}
