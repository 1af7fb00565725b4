// The field effect: the shader that draws field materials (plain, two-layer, normal-mapped, reflecting and
// water surfaces), one technique per case, with the device's lights, material and fog handed over per subset.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class D3DEffect;
class D3DTexture;

class FieldEffect {
  public:
    enum Technique : int {
        kDefaultMap = 0,
        kDefaultMap2 = 1,
        kNormalMap = 2,
        kParallaxMap = 3,
        kReflectMap = 4,
        kWaterMap = 5,
        kUnderMap = 6,
        kWaterUnderMap = 7,
    };
    static const char* const kTechniqueNames[8];

    // Holds one reference of the effect.
    explicit FieldEffect(D3DEffect* effect);
    ~FieldEffect();
    FieldEffect(const FieldEffect&) = delete;
    FieldEffect& operator=(const FieldEffect&) = delete;

    // Selects the technique, makes the effect the active one and begins pass 0. E_FAIL outside 0..7 or for
    // a technique the effect lacks.
    HRESULT SetTechnique(int index);
    // Every parameter of the subset about to be drawn (any texture may be null), then CommitChanges.
    HRESULT SetParameters(D3DTexture* texture, D3DTexture* normal, D3DTexture* reflect, D3DTexture* cube,
                          D3DTexture* under, float wave, float underWave, float height);
    // Ends the pass and, when this is the active effect, the effect.
    HRESULT End();
    // "mP": the projection the frame draws with.
    void SetProjection(const D3DXMATRIX& projection);
    bool IsActive() const;

    D3DEffect* effect = nullptr;
    int32_t technique = kNormalMap;
    uint32_t width = 0, height = 0;

  private:
    bool passOpen_ = false;
};

// The 104-byte lights packed for "LightObj" in object space (8 of them); exposed for tests.
void PackFieldLights(const D3DXMATRIX& inverseWorld, D3DLIGHT9 out[8]);
