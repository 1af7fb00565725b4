// The upward blow: cone sheets stacking and collapsing upward over a point while sixty sparks fly out and
// up; a colour whose RGB is 0 on the world layer runs through a rainbow shared by every blow.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

class CUpper : public CEffect {
  public:
    // Height scale 0 counts as 1. With the sound switch it sounds at once.
    CUpper(const D3DXVECTOR3* position, float size, D3DCOLOR colour, float heightScale, uint8_t sound,
           int layer);
    bool Update(double dt) override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }

    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
    uint32_t sparks = 0;
    float heightScale;
    int32_t layer;
};

} // namespace efEffect

// Where the shared rainbow of the blows stands (cones and sparks).
int UpperRainbowConeIndex();
int UpperRainbowSparkIndex();

// Three rounds 0.3 s apart of a black and a coloured blow on layer 2, with their sounds.
void BuildUpperDarkTriple(const D3DXVECTOR3& position, float size);
void BuildUpperDarkTripleLow(const D3DXVECTOR3& position, float size);
