// The great earth and storm spells and the flame spiral: stones tearing out of the ground while it bursts
// around the target, a tornado that darkens the field and throws lightning and stones, and pairs of flames
// running inward on a double spiral into a great fire.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: stones rise until 4.4 s and the ground bursts from 0.55 to 6 s; it ends at 7.5 s. It holds the
// effect camera work while it lives.
class CCatastrophe : public CEffect {
  public:
    CCatastrophe(const D3DXVECTOR3* position, float size);
    // Lets the camera work go and brings the field back to full brightness.
    ~CCatastrophe() override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float size;
    D3DXPLANE ground{};
    int32_t emissions = 0;
};

// Logic only: the tornado model is revealed from 0.8 s, the field darkens, lightning strikes inside it and
// stones are swept up; it fades out and ends at 7 s, at once without its model. It holds the camera work.
class CTempest : public CEffect {
  public:
    CTempest(const D3DXVECTOR3* position, float size);
    // Lets the camera work go and brings the field back to full brightness.
    ~CTempest() override;
    bool Update(double dt) override;
    // The model's two draw factors u seconds into the reveal: rising for 2 s, full, falling after 5 s.
    static D3DXVECTOR2 Factors(double u);

    SEffectField model;
    D3DXVECTOR3 position;
    float size;
    float radius = 0; // of the model's base, from its bounding box
    float height = 0;
    D3DXPLANE ground{};
};

} // namespace efEffect

// Fifty-one pairs of fires running inward on a double spiral, the last pair a great fire on the point, with
// wind rings, waves, gathering light and sounds; every delay is divided by `speed`.
void SpawnFlameSpiral(const D3DXVECTOR3* position, float scale, float speed);
