// CEffectModel: an effect that animates one procedural mesh with seven tracks (position, scale, angle,
// texture window, top and bottom colour, alpha) and draws it with its own texture, culling, depth test,
// texture addressing and optional clip plane.
#pragma once

#include "app/TextureRef.h"
#include "effects/Effect.h"
#include "effects/Model3D.h"

#include <functional>

// D3DXMatrixTransformation(out, nullptr, nullptr, &scale, nullptr, rotation, &translation), bit for bit, in
// one product where the scale allows it (`rotation` may be null).
void ScaleRotateTranslate(D3DXMATRIX* out, const D3DXVECTOR3& scale, const D3DXQUATERNION* rotation,
                          const D3DXVECTOR3& translation);

// The start values of a model effect.
struct SModelParam {
    D3DXVECTOR3 position{};
    D3DXVECTOR3 scale{1, 1, 1};
    float angle = 0;
    D3DCOLOR topColor = 0xFFFFFFFF;
    D3DCOLOR bottomColor = 0xFFFFFFFF;
    D3DXVECTOR4 uv{0, 0, 1, 1}; // u0, v0, u1, v1
};

class CEffectModel : public CEffect {
  public:
    // Registered (mode 5) on `layer`, time group 1, draw mask 1. The mesh is built by the creator right
    // after.
    CEffectModel(double duration, const SModelParam* param, int layer);
    ~CEffectModel() override;

    // Runs the tracks; past the duration the finish callback decides (finished without one).
    bool Update(double dt) override;
    bool Draw() override;
    // Scale, then the rotation (spin and tilt, camera facing), then the position.
    void BuildWorldMatrix(D3DXMATRIX* out) const;

    SModelParam initial;
    double duration;
    C3DModel model;
    TextureRef texture;
    D3DXVECTOR3 position, scale;
    D3DXVECTOR3 rotationAxis{0, 1, 0};
    float angle;
    D3DCOLOR topColor, bottomColor;
    D3DXVECTOR4 uv;
    EaseFunc colorCurve = &EaseLinear;
    EaseFunc alphaCurve = &EaseLinear;
    bool faceCamera = false;
    bool tiltToAxis = false;
    bool cullBack = false;
    bool depthTest = true;
    bool clipEnable = false;
    float clipPlane[4] = {0, 0, 0, 0};
    int32_t addressMode = D3DTADDRESS_WRAP;
    std::function<bool(CEffectModel*)> finish;

    STrack<D3DXVECTOR3> positionTrack;
    STrack<D3DXVECTOR3> scaleTrack;
    STrack<float> angleTrack;
    STrack<D3DXVECTOR4> rectTrack;
    STrack<D3DXVECTOR4> topColorTrack; // red, green, blue, alpha in 0..1
    STrack<D3DXVECTOR4> bottomColorTrack;
    STrack<float> alphaTrack; // a factor of the initial alphas

  private:
    // The texture window's matrix and the texture, set for the draw.
    void SetTextureWindow(IDirect3DDevice9Ex* device);
    // The mesh under its clip plane, or with a clip plane left on by the run put back.
    void DrawMesh(IDirect3DDevice9Ex* device);
};
