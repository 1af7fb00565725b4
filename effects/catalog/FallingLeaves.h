// Showers of leaves and petals: each leaf bursts out of a point, then tumbles down to a ground height,
// turning edge-on and back as it falls (cherry petals, maple and ginkgo leaves, feathers, green leaves).
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>

namespace efEffect {

// Ten leaves per 0.01 s of its time until `count` are made (its clock starts at -delay).
class CSakura : public CEffect {
  public:
    // Burst path: out, down, then resting on the ground from 60 % of a leaf's life; drift path: out, then
    // sinking to the ground over the rest of its life.
    CSakura(const WCHAR* texture, const D3DXVECTOR3& origin, D3DCOLOR colour, float spread, int32_t count,
            float ground, int32_t layer, bool burstPath, double life, double delay, float leafSize);
    ~CSakura() override;
    bool Update(double dt) override;

    std::u16string texture;
    double life;
    D3DXVECTOR3 origin;
    float leafSize;
    D3DCOLOR colour;
    float spread;
    int32_t count;
    int32_t emitted = 0;
    float ground;
    int32_t layer;
    uint8_t burstPath;

  private:
    // False when the shower is complete.
    bool SpawnLeaf();
};

} // namespace efEffect

// A shower on the drift path.
efEffect::CSakura* CreateSakura(const WCHAR* texture, const D3DXVECTOR3& origin, D3DCOLOR colour,
                                float spread, int32_t count, float ground, int32_t layer, double life,
                                double delay, float leafSize);
