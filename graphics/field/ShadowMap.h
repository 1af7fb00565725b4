// ShadowMap: the field's real-time shadows. Casters are drawn from the light into a float texture; receivers
// are drawn again over the finished scene and darkened where the light cannot see them. The light's
// projection is fitted to the visible part of the receivers with a perspective warp along the view.
#pragma once

#include "app/TextureRef.h"
#include "platform/d3dx9/d3dx9math.h"

#include <vector>

class D3DEffect;
class D3DSurface;

class ShadowMap {
  public:
    ShadowMap();
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // A square-or-not float target (R16F, else R32F) and a D16 depth surface of that size.
    HRESULT Create(UINT width, UINT height);
    // Drops the texture, the depth surface and the effect.
    void Release();
    // Takes one more reference of the effect the shadows are drawn with.
    void SetEffect(D3DEffect* effect);

    // The sweep: BeginScene, BeginCasterPass, (casters), EndCasterPass, BeginReceiverPass, (receivers),
    // EndPass, EndScene.
    HRESULT BeginScene();
    HRESULT BeginCasterPass();
    HRESULT EndCasterPass();
    HRESULT BeginReceiverPass();
    HRESULT EndPass();
    HRESULT EndScene();
    // Per drawn subset, from the device's world transform.
    void SetObjectMatrices(bool caster, bool withLightMatrix);
    // The frustum of the device's view-projection clipped to the box, with the exits toward the light.
    std::vector<D3DXVECTOR3> ComputeBody(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax,
                                         const D3DXVECTOR3& lightDirection) const;
    // Fits the light view and projection to the points (a plain orthographic fit when the light runs along
    // the view or there are no points).
    void FitLight(const D3DXVECTOR3& eye, const D3DXVECTOR3& viewDirection, const D3DXVECTOR3& lightDirection,
                  const std::vector<D3DXVECTOR3>& points);

    TextureRef texture;
    D3DSurface* depth = nullptr;
    D3DEffect* effect = nullptr;
    float darkness = 0.7f;
    float bias = 0.01f;
    D3DLIGHT9 light{};
    D3DXVECTOR3 receiverMin{0, 0, 0}, receiverMax{0, 0, 0};
    D3DXMATRIX lightProjection, lightView, passView, passProjection, passViewProjection;

  private:
    void SetMatrix(const char* name, const D3DXMATRIX& m);
    void SetFloat(const char* name, float value);

    bool inScene_ = false;
    DWORD savedStates_[11] = {};
    IDirect3DSurface9* savedTarget_ = nullptr;
    IDirect3DSurface9* savedDepth_ = nullptr;
    D3DVIEWPORT9 savedViewport_{};
    bool casterOpen_ = false;
};
