// The runtime's Direct3D 9 renderer: the model is its texture 0 drawn over the canvas rectangle with the MVP
// matrix and the model's opacity; and the off-screen frame models are drawn into before they are composited.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/live2d/CubismMatrix.h"
#include "platform/live2d/CubismModel.h"

namespace Live2D::Cubism::Framework::Rendering {

class CubismRenderer_D3D9 {
  public:
    static CubismRenderer_D3D9* Create() { return new CubismRenderer_D3D9(); }
    static void Delete(CubismRenderer_D3D9* renderer) { delete renderer; }
    // Process-wide settings: the number of buffer sets and the device (kept without a reference).
    static void InitializeConstantSettings(csmUint32 bufferSetNum, IDirect3DDevice9* device);
    // Releases what all renderers share (nothing is kept between frames here; the device is forgotten).
    static void DoStaticRelease();
    static IDirect3DDevice9* GetConstantDevice();

    void Initialize(CubismModel* model, csmInt32 maskBufferCount = 1);
    CubismModel* GetModel() const { return model_; }
    // Texture of a model texture index (one reference taken; null unbinds).
    void BindTexture(csmUint32 modelTextureIndex, IDirect3DTexture9* texture);
    IDirect3DTexture9* GetBindedTexture(csmUint32 modelTextureIndex) const;
    void IsPremultipliedAlpha(bool enable) { premultipliedAlpha_ = enable; }
    bool IsPremultipliedAlpha() const { return premultipliedAlpha_; }
    void SetMvpMatrix(const CubismMatrix44* matrix) { mvp_.SetMatrix(matrix->GetArray()); }
    const CubismMatrix44& GetMvpMatrix() const { return mvp_; }

    // Frame bracket: the device and the viewport size the frame draws into.
    void StartFrame(IDirect3DDevice9* device, csmUint32 viewportWidth, csmUint32 viewportHeight);
    void EndFrame(IDirect3DDevice9* device);
    // Draws texture 0 over the canvas (nothing without it or outside a frame); transforms, FVF and the states
    // it touches are put back.
    void DrawModel();
    csmUint32 GetDrawCount() const { return drawCount_; }

    ~CubismRenderer_D3D9();

  private:
    CubismRenderer_D3D9() = default;
    CubismModel* model_ = nullptr;
    std::vector<IDirect3DTexture9*> textures_;
    bool premultipliedAlpha_ = false;
    CubismMatrix44 mvp_;
    IDirect3DDevice9* frameDevice_ = nullptr;
    csmUint32 viewportWidth_ = 0, viewportHeight_ = 0, drawCount_ = 0;
};

// An off-screen colour target (A8R8G8B8 render-target texture) with a depth-stencil surface of its size, and
// its begin/end bracket: drawing between them goes into the texture; the end puts the previous target, depth
// surface and viewport back. (A depth surface smaller than the target would cut the drawing to its size.)
class CubismOffscreenFrame_D3D9 {
  public:
    CubismOffscreenFrame_D3D9() = default;
    ~CubismOffscreenFrame_D3D9() { DestroyOffscreenFrame(); }
    CubismOffscreenFrame_D3D9(const CubismOffscreenFrame_D3D9&) = delete;
    CubismOffscreenFrame_D3D9& operator=(const CubismOffscreenFrame_D3D9&) = delete;

    bool CreateOffscreenFrame(IDirect3DDevice9* device, csmUint32 width, csmUint32 height);
    void DestroyOffscreenFrame();
    void BeginDraw(IDirect3DDevice9* device);
    void EndDraw(IDirect3DDevice9* device);
    void Clear(IDirect3DDevice9* device, float r, float g, float b, float a);
    bool IsValid() const { return texture_ != nullptr; }
    IDirect3DTexture9* GetTexture() const { return texture_; }
    csmUint32 GetBufferWidth() const { return width_; }
    csmUint32 GetBufferHeight() const { return height_; }

  private:
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* surface_ = nullptr;
    IDirect3DSurface9* depth_ = nullptr;
    IDirect3DSurface9* previous_ = nullptr;
    IDirect3DSurface9* previousDepth_ = nullptr;
    D3DVIEWPORT9 previousViewport_{};
    csmUint32 width_ = 0, height_ = 0;
};

} // namespace Live2D::Cubism::Framework::Rendering
