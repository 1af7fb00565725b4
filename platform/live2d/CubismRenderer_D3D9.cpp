#include "platform/live2d/CubismRenderer_D3D9.h"

#include <array>
#include <cstring>

namespace Live2D::Cubism::Framework::Rendering {

namespace {

IDirect3DDevice9* g_constantDevice = nullptr;
csmUint32 g_bufferSets = 0;

struct CanvasVertex {
    float x, y, z;
    float u, v;
};
constexpr DWORD kCanvasFvf = D3DFVF_XYZ | D3DFVF_TEX1;

// Every state the draw changes, read before and put back after.
class DrawStateKeeper {
  public:
    explicit DrawStateKeeper(IDirect3DDevice9* device) : device_(device) {
        for (size_t i = 0; i < kRenderStates.size(); ++i) {
            device_->GetRenderState(kRenderStates[i], &render_[i]);
        }
        for (size_t i = 0; i < kStage0.size(); ++i) {
            device_->GetTextureStageState(0, kStage0[i], &stage0_[i]);
        }
        device_->GetTextureStageState(1, D3DTSS_COLOROP, &stage1Color_);
        device_->GetTransform(D3DTS_WORLD, &world_);
        device_->GetTransform(D3DTS_VIEW, &view_);
        device_->GetTransform(D3DTS_PROJECTION, &projection_);
        device_->GetFVF(&fvf_);
        device_->GetTexture(0, &texture_);
    }
    ~DrawStateKeeper() {
        for (size_t i = 0; i < kRenderStates.size(); ++i) {
            device_->SetRenderState(kRenderStates[i], render_[i]);
        }
        for (size_t i = 0; i < kStage0.size(); ++i) {
            device_->SetTextureStageState(0, kStage0[i], stage0_[i]);
        }
        device_->SetTextureStageState(1, D3DTSS_COLOROP, stage1Color_);
        device_->SetTransform(D3DTS_WORLD, &world_);
        device_->SetTransform(D3DTS_VIEW, &view_);
        device_->SetTransform(D3DTS_PROJECTION, &projection_);
        device_->SetFVF(fvf_);
        device_->SetTexture(0, texture_);
        if (texture_) {
            texture_->Release();
        }
    }

  private:
    static constexpr std::array<D3DRENDERSTATETYPE, 4> kRenderStates = {D3DRS_LIGHTING, D3DRS_ZENABLE,
                                                                        D3DRS_CULLMODE, D3DRS_TEXTUREFACTOR};
    static constexpr std::array<D3DTEXTURESTAGESTATETYPE, 5> kStage0 = {
        D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    IDirect3DDevice9* device_;
    std::array<DWORD, kRenderStates.size()> render_{};
    std::array<DWORD, kStage0.size()> stage0_{};
    DWORD stage1Color_ = 0, fvf_ = 0;
    D3DMATRIX world_{}, view_{}, projection_{};
    IDirect3DBaseTexture9* texture_ = nullptr;
};

} // namespace

void CubismRenderer_D3D9::InitializeConstantSettings(csmUint32 bufferSetNum, IDirect3DDevice9* device) {
    g_bufferSets = bufferSetNum;
    g_constantDevice = device;
}

void CubismRenderer_D3D9::DoStaticRelease() {
    g_constantDevice = nullptr;
    g_bufferSets = 0;
}

IDirect3DDevice9* CubismRenderer_D3D9::GetConstantDevice() {
    return g_constantDevice;
}

void CubismRenderer_D3D9::Initialize(CubismModel* model, csmInt32) {
    model_ = model;
}

CubismRenderer_D3D9::~CubismRenderer_D3D9() {
    for (IDirect3DTexture9* texture : textures_) {
        if (texture) {
            texture->Release();
        }
    }
}

void CubismRenderer_D3D9::BindTexture(csmUint32 index, IDirect3DTexture9* texture) {
    if (index >= textures_.size()) {
        textures_.resize(index + 1, nullptr);
    }
    if (texture) {
        texture->AddRef();
    }
    if (textures_[index]) {
        textures_[index]->Release();
    }
    textures_[index] = texture;
}

IDirect3DTexture9* CubismRenderer_D3D9::GetBindedTexture(csmUint32 index) const {
    return index < textures_.size() ? textures_[index] : nullptr;
}

void CubismRenderer_D3D9::StartFrame(IDirect3DDevice9* device, csmUint32 viewportWidth,
                                     csmUint32 viewportHeight) {
    frameDevice_ = device;
    viewportWidth_ = viewportWidth;
    viewportHeight_ = viewportHeight;
}

void CubismRenderer_D3D9::EndFrame(IDirect3DDevice9*) {
    frameDevice_ = nullptr;
}

void CubismRenderer_D3D9::DrawModel() {
    IDirect3DTexture9* texture = GetBindedTexture(0);
    if (!frameDevice_ || !model_ || !texture) {
        return;
    }
    const float* corners = model_->GetDrawableVertices(0);
    // Top left, bottom left, top right, bottom right: a strip that faces the viewer.
    const CanvasVertex quad[4] = {{corners[0], corners[1], 0.0f, 0.0f, 0.0f},
                                  {corners[4], corners[5], 0.0f, 0.0f, 1.0f},
                                  {corners[2], corners[3], 0.0f, 1.0f, 0.0f},
                                  {corners[6], corners[7], 0.0f, 1.0f, 1.0f}};
    float opacity = model_->GetModelOpacity();
    opacity = opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity;
    const DWORD alpha = static_cast<DWORD>(opacity * 255.0f + 0.5f);
    // Premultiplied pictures scale their colour with the opacity too.
    const DWORD factor = premultipliedAlpha_ ? alpha * 0x01010101u : (alpha << 24) | 0x00FFFFFFu;

    DrawStateKeeper keep(frameDevice_);
    D3DMATRIX world, identity{};
    std::memcpy(&world, mvp_.GetArray(), sizeof world);
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    frameDevice_->SetTransform(D3DTS_WORLD, &world);
    frameDevice_->SetTransform(D3DTS_VIEW, &identity);
    frameDevice_->SetTransform(D3DTS_PROJECTION, &identity);
    frameDevice_->SetRenderState(D3DRS_LIGHTING, FALSE);
    frameDevice_->SetRenderState(D3DRS_ZENABLE, FALSE);
    frameDevice_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    frameDevice_->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    frameDevice_->SetTextureStageState(0, D3DTSS_COLOROP,
                                       premultipliedAlpha_ ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    frameDevice_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    frameDevice_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    frameDevice_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    frameDevice_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    frameDevice_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    frameDevice_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    frameDevice_->SetTexture(0, texture);
    frameDevice_->SetFVF(kCanvasFvf);
    frameDevice_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CanvasVertex));
    ++drawCount_;
}

bool CubismOffscreenFrame_D3D9::CreateOffscreenFrame(IDirect3DDevice9* device, csmUint32 width,
                                                     csmUint32 height) {
    DestroyOffscreenFrame();
    if (!device || width == 0 || height == 0) {
        return false;
    }
    if (FAILED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &texture_, nullptr))) {
        texture_ = nullptr;
        return false;
    }
    if (FAILED(texture_->GetSurfaceLevel(0, &surface_)) ||
        FAILED(device->CreateDepthStencilSurface(width, height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 &depth_, nullptr))) {
        DestroyOffscreenFrame();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void CubismOffscreenFrame_D3D9::DestroyOffscreenFrame() {
    if (previous_) {
        previous_->Release();
        previous_ = nullptr;
    }
    if (previousDepth_) {
        previousDepth_->Release();
        previousDepth_ = nullptr;
    }
    if (depth_) {
        depth_->Release();
        depth_ = nullptr;
    }
    if (surface_) {
        surface_->Release();
        surface_ = nullptr;
    }
    if (texture_) {
        texture_->Release();
        texture_ = nullptr;
    }
    width_ = height_ = 0;
}

void CubismOffscreenFrame_D3D9::BeginDraw(IDirect3DDevice9* device) {
    if (!device || !surface_ || previous_) {
        return;
    }
    device->GetViewport(&previousViewport_);
    if (FAILED(device->GetRenderTarget(0, &previous_))) {
        previous_ = nullptr;
        return;
    }
    if (FAILED(device->GetDepthStencilSurface(&previousDepth_))) {
        previousDepth_ = nullptr;
    }
    device->SetRenderTarget(0, surface_);
    device->SetDepthStencilSurface(depth_);
}

void CubismOffscreenFrame_D3D9::EndDraw(IDirect3DDevice9* device) {
    if (!device || !previous_) {
        return;
    }
    device->SetRenderTarget(0, previous_);
    device->SetDepthStencilSurface(previousDepth_);
    device->SetViewport(&previousViewport_);
    previous_->Release();
    previous_ = nullptr;
    if (previousDepth_) {
        previousDepth_->Release();
        previousDepth_ = nullptr;
    }
}

void CubismOffscreenFrame_D3D9::Clear(IDirect3DDevice9* device, float r, float g, float b, float a) {
    if (!device) {
        return;
    }
    auto byte = [](float v) { return static_cast<DWORD>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f); };
    device->Clear(0, nullptr, D3DCLEAR_TARGET, (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b),
                  1.0f, 0);
}

} // namespace Live2D::Cubism::Framework::Rendering
