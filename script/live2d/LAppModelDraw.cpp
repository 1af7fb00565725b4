// Drawing a model at the scenario's placement through an off-screen frame composited with its alpha, and
// where its named hit areas lie on the screen.
#include "app/Settings.h"
#include "platform/d3dx9/d3dx9math.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/LAppModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace Live2D::Cubism::Framework;

namespace {

// View units per client width and height: R = clientWidth / W, B = clientHeight / W (W the interface width).
void ViewUnits(float* r, float* b) {
    const RECT rect = live2d::InterfaceRect();
    const float w = static_cast<float>(rect.right - rect.left);
    *r = w > 0.0f ? static_cast<float>(live2d::ClientWidth()) / w : 1.0f;
    *b = w > 0.0f ? static_cast<float>(live2d::ClientHeight()) / w : 1.0f;
}

// View, then the aspect scale (1, W / H) of the interface: view units to device coordinates.
CubismMatrix44 ViewProjection() {
    const RECT rect = live2d::InterfaceRect();
    const float w = static_cast<float>(rect.right - rect.left),
                h = static_cast<float>(rect.bottom - rect.top);
    CubismMatrix44 projection;
    if (LAppContext* context = LAppContext::Existing(); context && context->screen) {
        projection.SetMatrix(context->screen->viewMatrix->GetArray());
    }
    projection.ScaleRelative(1.0f, h > 0.0f ? w / h : 1.0f);
    return projection;
}

class SavedDrawStates {
  public:
    explicit SavedDrawStates(IDirect3DDevice9* device) : device_(device) {
        for (DWORD stage = 0; stage < 2; ++stage) {
            for (size_t i = 0; i < kSamplers.size(); ++i) {
                device_->GetSamplerState(stage, kSamplers[i], &samplers_[stage][i]);
            }
        }
        for (size_t i = 0; i < kRender.size(); ++i) {
            device_->GetRenderState(kRender[i], &render_[i]);
        }
    }
    ~SavedDrawStates() {
        for (DWORD stage = 0; stage < 2; ++stage) {
            for (size_t i = 0; i < kSamplers.size(); ++i) {
                device_->SetSamplerState(stage, kSamplers[i], samplers_[stage][i]);
            }
        }
        for (size_t i = 0; i < kRender.size(); ++i) {
            device_->SetRenderState(kRender[i], render_[i]);
        }
    }

  private:
    static constexpr std::array<D3DSAMPLERSTATETYPE, 4> kSamplers = {
        D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_MAXANISOTROPY};
    static constexpr std::array<D3DRENDERSTATETYPE, 7> kRender = {
        D3DRS_ALPHABLENDENABLE, D3DRS_SEPARATEALPHABLENDENABLE,
        D3DRS_SRCBLENDALPHA,    D3DRS_DESTBLENDALPHA,
        D3DRS_SRCBLEND,         D3DRS_DESTBLEND,
        D3DRS_CULLMODE};
    IDirect3DDevice9* device_;
    DWORD samplers_[2][kSamplers.size()] = {};
    std::array<DWORD, kRender.size()> render_{};
};

} // namespace

void LAppModel::BuildScreenMatrix(float out[16]) const {
    std::memcpy(out, modelMatrix_ ? modelMatrix_->GetArray() : CubismMatrix44().GetArray(),
                16 * sizeof(float));
    float r = 1.0f, b = 1.0f;
    ViewUnits(&r, &b);
    const float cw = static_cast<float>(std::max(1, live2d::ClientWidth()));
    const float ch = static_cast<float>(std::max(1, live2d::ClientHeight()));
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float steps[4][16] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -pivotX / cw * 2.0f * std::fabs(r),
         -pivotY / ch * (-2.0f * std::fabs(b)), 0, 1},
        {scaleX, 0, 0, 0, 0, scaleY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (posX / cw - 0.5f) * 2.0f * std::fabs(r),
         (posY / ch - 0.5f) * (-2.0f * std::fabs(b)), 0, 1},
    };
    for (const auto& step : steps) {
        CubismMatrix44::Multiply(out, step, out);
    }
}

void LAppModel::DrawFrame() {
    IDirect3DDevice9* device = live2d::Device();
    LAppContext* context = LAppContext::Existing();
    if (!initialized_ || updating_ || alpha == 0.0f || !device || !context || !context->screen) {
        return;
    }
    LAppScreen* screen = context->screen.get();
    SavedDrawStates saved(device);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, g_settings.mipMap ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 1);
    device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(1, D3DSAMP_MAXANISOTROPY, 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    CubismMatrix44 keptModelMatrix;
    if (modelMatrix_) {
        keptModelMatrix.SetMatrix(modelMatrix_->GetArray());
        float placed[16];
        BuildScreenMatrix(placed);
        modelMatrix_->SetMatrix(placed);
    }
    const CubismMatrix44 projection = ViewProjection();
    int width = 0, height = 0;
    LAppContext::GetRenderTextureSize(&width, &height);
    if (GetRenderer()) {
        GetRenderer()->StartFrame(device, static_cast<csmUint32>(width), static_cast<csmUint32>(height));
    }

    Rendering::CubismOffscreenFrame_D3D9* target = screen->renderTarget == 2   ? &screen->frame
                                                   : screen->renderTarget == 1 ? &ownFrame
                                                                               : nullptr;
    if (target) {
        if (!target->IsValid() && !target->CreateOffscreenFrame(device, static_cast<csmUint32>(width),
                                                                static_cast<csmUint32>(height))) {
            const int cw = live2d::ClientWidth(), ch = live2d::ClientHeight();
            if (target->CreateOffscreenFrame(device, static_cast<csmUint32>(cw),
                                             static_cast<csmUint32>(ch))) {
                LAppContext::SetRenderTextureSize(cw, ch);
            }
        }
        target->BeginDraw(device);
        target->Clear(device, screen->clearColor[0], screen->clearColor[1], screen->clearColor[2],
                      screen->clearColor[3]);
    }
    if (model_ && !released && GetRenderer() && modelMatrix_) {
        CubismMatrix44 mvp;
        CubismMatrix44::Multiply(modelMatrix_->GetArray(), projection.GetArray(), mvp.GetArray());
        GetRenderer()->SetMvpMatrix(&mvp);
        GetRenderer()->DrawModel();
    }
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }
    screen->PostModelDraw(this);
    if (GetRenderer()) {
        GetRenderer()->EndFrame(device);
    }
    if (modelMatrix_) {
        modelMatrix_->SetMatrix(keptModelMatrix.GetArray());
    }
}

bool LAppModel::HitTestArea(const char* name, float x, float y) {
    if (!model_ || model_->GetModelOpacity() < 1.0f || !settings || !name) {
        return false;
    }
    for (int i = 0; i < settings->GetHitAreasCount(); ++i) {
        if (std::strcmp(settings->GetHitAreaName(i), name) == 0) {
            return IsHit(settings->GetHitAreaId(i), x, y);
        }
    }
    return false;
}

bool LAppModel::GetHitAreaRect(const char* name, float* left, float* top, float* right, float* bottom) {
    if (!model_ || model_->GetModelOpacity() < 1.0f || !settings || !name) {
        return false;
    }
    int area = -1;
    for (int i = 0; i < settings->GetHitAreasCount(); ++i) {
        if (std::strcmp(settings->GetHitAreaName(i), name) == 0) {
            area = i;
            break;
        }
    }
    if (area < 0) {
        return false;
    }
    const int drawable = model_->GetDrawableIndex(settings->GetHitAreaId(area));
    if (drawable < 0) {
        return false;
    }
    const int count = model_->GetDrawableVertexCount(drawable);
    const float* v = model_->GetDrawableVertices(drawable);
    if (count <= 0 || !v) {
        return false;
    }
    float minX = v[0], maxX = v[0], minY = v[1], maxY = v[1];
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, v[2 * i]);
        maxX = std::max(maxX, v[2 * i]);
        minY = std::min(minY, v[2 * i + 1]);
        maxY = std::max(maxY, v[2 * i + 1]);
    }
    float placed[16];
    BuildScreenMatrix(placed);
    const CubismMatrix44 projection = ViewProjection();
    D3DXMATRIX world;
    CubismMatrix44::Multiply(placed, projection.GetArray(), reinterpret_cast<float*>(&world));
    const RECT rect = live2d::InterfaceRect();
    const D3DVIEWPORT9 viewport{static_cast<DWORD>(rect.left),
                                static_cast<DWORD>(rect.top),
                                static_cast<DWORD>(rect.right - rect.left),
                                static_cast<DWORD>(rect.bottom - rect.top),
                                0.0f,
                                1.0f};
    const D3DXVECTOR3 low(minX, minY, 0.0f), high(maxX, maxY, 0.0f);
    D3DXVECTOR3 a, b;
    D3DXVec3Project(&a, &low, &viewport, nullptr, nullptr, &world);
    D3DXVec3Project(&b, &high, &viewport, nullptr, nullptr, &world);
    float l = a.x, r = b.x, t = b.y, btm = a.y;
    const float scale = static_cast<float>(live2d::InterfaceScale());
    const float cx = (l + r) / 2.0f + settings->HitAreaOffsetX(area) * scale;
    const float halfWidth = (r - l) / 2.0f * settings->HitAreaScaleX(area);
    const float cy = (t + btm) / 2.0f + settings->HitAreaOffsetY(area) * scale;
    const float halfHeight = (btm - t) / 2.0f * settings->HitAreaScaleY(area);
    *left = cx - halfWidth;
    *right = cx + halfWidth;
    *top = cy - halfHeight;
    *bottom = cy + halfHeight;
    return true;
}
