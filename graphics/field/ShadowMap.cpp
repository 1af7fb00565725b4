#include "graphics/field/ShadowMap.h"

#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DSurface.h"
#include "graphics/field/ShadowBody.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The states a sweep changes and EndScene puts back.
constexpr D3DRENDERSTATETYPE kSceneStates[11] = {
    D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_LIGHTING,        D3DRS_DITHERENABLE,
    D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE,   D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,  D3DRS_DESTBLEND,      D3DRS_CULLMODE};

IDirect3DDevice9* ShadowMapDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

WCHAR* CopyName(const char16_t* text) {
    const size_t n = std::char_traits<char16_t>::length(text) + 1;
    auto* copy = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Stored(const D3DMATRIX& m) {
    D3DXMATRIX r;
    std::memcpy(&r, &m, sizeof r);
    return r;
}

} // namespace

ShadowMap::ShadowMap()
    : lightProjection(Identity()), lightView(Identity()), passView(Identity()), passProjection(Identity()),
      passViewProjection(Identity()) {}

ShadowMap::~ShadowMap() {
    Release();
}

void ShadowMap::Release() {
    if (casterOpen_)
        EndCasterPass();
    texture.reset();
    if (depth)
        depth->Release();
    depth = nullptr;
    if (effect)
        effect->Release();
    effect = nullptr;
}

void ShadowMap::SetEffect(D3DEffect* e) {
    if (e)
        e->AddRef();
    if (effect)
        effect->Release();
    effect = e;
}

HRESULT ShadowMap::Create(UINT width, UINT height) {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device || !app->d3d)
        return E_FAIL;
    D3DDISPLAYMODE mode{};
    app->d3d->GetAdapterDisplayMode(app->adapter, &mode);
    D3DFORMAT format = D3DFMT_R16F;
    HRESULT hr = app->d3d->CheckDeviceFormat(app->adapter, app->deviceType, mode.Format,
                                             D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F);
    if (FAILED(hr)) {
        format = D3DFMT_R32F;
        hr = app->d3d->CheckDeviceFormat(app->adapter, app->deviceType, mode.Format, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_TEXTURE, D3DFMT_R32F);
        if (FAILED(hr))
            return hr;
    }
    D3DTexture* made = nullptr;
    hr = D3DTexture::CreateNew(width, height, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &made);
    if (FAILED(hr))
        return hr;
    texture = TextureRef::Adopt(made);
    texture->SetName(u"SHADOWMAP");

    if (depth)
        depth->Release();
    depth = new D3DSurface();
    hr = app->device->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                &depth->surface, nullptr);
    if (FAILED(hr)) {
        quillon::log_print("%s: %s", "D3DSurface::CreateDepthStencilSurface", HResultName(hr));
        depth->Release();
        depth = nullptr;
        return hr;
    }
    depth->surface->GetDesc(&depth->desc);
    depth->discard = TRUE;
    depth->name = CopyName(u"SHADOWDEPTH");
    return D3D_OK;
}

void ShadowMap::SetMatrix(const char* name, const D3DXMATRIX& m) {
    if (effect && effect->effect)
        effect->effect->SetMatrix(name, &m);
}

void ShadowMap::SetFloat(const char* name, float value) {
    if (effect && effect->effect)
        effect->effect->SetFloat(name, value);
}

std::vector<D3DXVECTOR3> ShadowMap::ComputeBody(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax,
                                                const D3DXVECTOR3& lightDirection) const {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return {};
    D3DXMATRIX viewProjection;
    const D3DXMATRIX view = Stored(app->view), projection = Stored(app->projection);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    return field_shadow::ComputeBody(viewProjection, boxMin, boxMax, lightDirection);
}

void ShadowMap::FitLight(const D3DXVECTOR3& eye, const D3DXVECTOR3& v, const D3DXVECTOR3& l,
                         const std::vector<D3DXVECTOR3>& points) {
    D3DXVECTOR3 left, up;
    D3DXVec3Cross(&left, &l, &v);
    D3DXVec3Cross(&up, &left, &l);
    D3DXVec3Normalize(&up, &up);
    if (D3DXVec3LengthSq(&up) == 0.0f) {
        // The light runs along the view: any up perpendicular to it will do.
        const D3DXVECTOR3 axis = std::fabs(l.y) < 0.9f ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(0, 0, 1);
        D3DXVec3Cross(&left, &l, &axis);
        D3DXVec3Cross(&up, &left, &l);
        D3DXVec3Normalize(&up, &up);
    }
    D3DXVECTOR3 at = eye + l;
    D3DXMatrixLookAtLH(&lightView, &eye, &at, &up);

    D3DXMATRIX warp = Identity();
    D3DXVECTOR3 lo(0, 0, 0), hi(0, 0, 0);
    const double cosGamma = D3DXVec3Dot(&v, &l);
    const double sinGamma = std::sqrt(std::max(0.0, 1.0 - cosGamma * cosGamma));
    std::vector<D3DXVECTOR3> moved(points.size());
    if (!points.empty()) {
        D3DXVec3TransformCoordArray(moved.data(), sizeof(D3DXVECTOR3), points.data(), sizeof(D3DXVECTOR3),
                                    &lightView, (UINT)points.size());
        float ylo = moved[0].y, yhi = moved[0].y;
        for (const D3DXVECTOR3& p : moved) {
            ylo = std::min(ylo, p.y);
            yhi = std::max(yhi, p.y);
        }
        const double d = std::fabs(yhi - ylo);
        // Near parallel light and view directions leave the plain orthographic fit.
        if (sinGamma > 1e-4 && d > 0.0) {
            const double a = 10.0 / sinGamma;
            const double n = (std::sqrt((d * sinGamma + a) * a) + a) / sinGamma;
            const double f = n + d;
            const D3DXVECTOR3 newEye = eye - up * (float)(n - 10.0);
            at = newEye + l;
            D3DXMatrixLookAtLH(&lightView, &newEye, &at, &up);
            warp._22 = (float)((f + n) / (f - n));
            warp._24 = 1.0f;
            warp._42 = (float)(-2.0 * f * n / (f - n));
            warp._44 = 0.0f;
        }
        D3DXMATRIX full;
        D3DXMatrixMultiply(&full, &lightView, &warp);
        D3DXVec3TransformCoordArray(moved.data(), sizeof(D3DXVECTOR3), points.data(), sizeof(D3DXVECTOR3),
                                    &full, (UINT)points.size());
        lo = hi = moved[0];
        for (const D3DXVECTOR3& p : moved) {
            lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    // An empty or flat box would divide by zero: widen each empty extent to a unit on either side.
    for (int i = 0; i < 3; ++i)
        if (!(((float*)hi)[i] > ((float*)lo)[i])) {
            ((float*)lo)[i] -= 1.0f;
            ((float*)hi)[i] += 1.0f;
        }
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
    D3DXMatrixMultiply(&lightProjection, &warp, &ortho);
}

HRESULT ShadowMap::BeginScene() {
    IDirect3DDevice9* device = ShadowMapDevice();
    D3DApplication* app = D3DApplication::Get();
    if (!device)
        return E_FAIL;
    for (int i = 0; i < 11; ++i)
        device->GetRenderState(kSceneStates[i], &savedStates_[i]);
    inScene_ = true;
    if (effect && effect->effect)
        effect->effect->SetTechnique("RenderShadowScene");
    const D3DXVECTOR3 eye = app->eye;
    D3DXVECTOR3 v = app->lookAt - eye, l(light.Direction.x, light.Direction.y, light.Direction.z);
    D3DXVec3Normalize(&v, &v);
    D3DXVec3Normalize(&l, &l);
    receiverMin = D3DXVECTOR3(std::min(receiverMin.x, eye.x), std::min(receiverMin.y, eye.y),
                              std::min(receiverMin.z, eye.z));
    receiverMax = D3DXVECTOR3(std::max(receiverMax.x, eye.x), std::max(receiverMax.y, eye.y),
                              std::max(receiverMax.z, eye.z));
    FitLight(eye, v, l, ComputeBody(receiverMin, receiverMax, l));
    return effect ? effect->Begin() : D3D_OK;
}

HRESULT ShadowMap::BeginCasterPass() {
    IDirect3DDevice9* device = ShadowMapDevice();
    if (!texture || !device)
        return E_FAIL;
    if (casterOpen_)
        EndCasterPass();
    D3DApplication* app = D3DApplication::Get();
    savedViewport_ = app->viewport;
    HRESULT hr = device->GetRenderTarget(0, &savedTarget_);
    if (FAILED(hr))
        return hr;
    hr = device->GetDepthStencilSurface(&savedDepth_);
    if (FAILED(hr)) {
        savedTarget_->Release();
        savedTarget_ = nullptr;
        return hr;
    }
    casterOpen_ = true;
    D3D_SetRenderTarget(static_cast<IDirect3DTexture9*>(texture->texture()));
    device->SetDepthStencilSurface(depth ? depth->surface : nullptr);
    const D3DVIEWPORT9 whole{0, 0, texture->width(), texture->height(), 0.0f, 1.0f};
    app->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    passProjection = lightProjection;
    SetMatrix("mP", passProjection);
    passView = lightView;
    D3DXMatrixMultiply(&passViewProjection, &passView, &passProjection);
    if (effect && effect->effect)
        effect->effect->BeginPass(0);
    return D3D_OK;
}

HRESULT ShadowMap::EndCasterPass() {
    IDirect3DDevice9* device = ShadowMapDevice();
    if (!casterOpen_ || !device)
        return E_FAIL;
    casterOpen_ = false;
    device->SetRenderTarget(0, savedTarget_);
    device->SetDepthStencilSurface(savedDepth_);
    D3DApplication::Get()->SetViewport(&savedViewport_);
    if (savedTarget_)
        savedTarget_->Release();
    if (savedDepth_)
        savedDepth_->Release();
    savedTarget_ = savedDepth_ = nullptr;
    if (effect && effect->effect)
        effect->effect->EndPass();
    return D3D_OK;
}

HRESULT ShadowMap::BeginReceiverPass() {
    IDirect3DDevice9* device = ShadowMapDevice();
    if (!texture || !device)
        return E_FAIL;
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    if (effect && effect->effect) {
        effect->effect->SetTexture("ShadowTex", texture->texture());
        SetFloat("TexSize", (float)texture->width());
    }
    D3DApplication* app = D3DApplication::Get();
    passView = Stored(app->view);
    D3DXMATRIX lvp;
    D3DXMatrixMultiply(&lvp, &lightView, &lightProjection);
    SetMatrix("mLVP", lvp);
    passProjection = Stored(app->projection);
    SetMatrix("mP", passProjection);
    D3DXMatrixMultiply(&passViewProjection, &passView, &passProjection);
    SetFloat("Bias", bias);
    if (effect && effect->effect)
        effect->effect->BeginPass(1);
    return D3D_OK;
}

HRESULT ShadowMap::EndPass() {
    if (effect && effect->effect)
        return effect->effect->EndPass();
    return D3D_OK;
}

HRESULT ShadowMap::EndScene() {
    IDirect3DDevice9* device = ShadowMapDevice();
    if (device && inScene_)
        for (int i = 0; i < 11; ++i)
            device->SetRenderState(kSceneStates[i], savedStates_[i]);
    inScene_ = false;
    return effect ? effect->End() : D3D_OK;
}

void ShadowMap::SetObjectMatrices(bool caster, bool withLightMatrix) {
    IDirect3DDevice9* device = ShadowMapDevice();
    if (!device)
        return;
    D3DXMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX m;
    if (withLightMatrix) {
        D3DXMatrixMultiply(&m, &world, &lightView);
        D3DXMatrixMultiply(&m, &m, &lightProjection);
        SetMatrix("mLVP", m);
    }
    if (caster) {
        D3DXMatrixMultiply(&m, &world, &passViewProjection);
        SetMatrix("mWVP", m);
    } else {
        D3DXMatrixMultiply(&m, &world, &passView);
        SetMatrix("mWV", m);
    }
    DWORD flags = 0;
    device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    D3DXMATRIX tex = Identity();
    if (flags != 0)
        device->GetTransform(D3DTS_TEXTURE0, &tex);
    SetMatrix("mTex0", tex);
}
