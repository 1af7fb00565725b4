// The iceberg: an animated ice model grows at the target amid blue-violet rings and rising sparkles, flares
// at its top, shatters into flying crosses and shards and disappears; it holds the effect camera work while
// it lives.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3dx9/d3dx9math.h"

namespace efEffect {

// Logic only; 6.8 s, the model shown until 6.2 s. Without its model it ends in its first update.
class CIceberg : public CEffect {
  public:
    CIceberg(const D3DXVECTOR3* position, const D3DXVECTOR3* scaling, float size);
    // Lets the camera work go and brings the field back to full brightness.
    ~CIceberg() override;
    bool Update(double dt) override;

    SEffectField model;
    D3DXVECTOR3 position;
    float size;
    float radius; // the reach of the rings and streaks
    float height; // the top of the ice above the position

  private:
    // Waves, gathering light, 64 crosses and 64 shards flying out of the ice towards the viewer's side.
    void Shatter(const D3DXVECTOR3& centre);
};

} // namespace efEffect

// The rotation that turns the vertical towards the viewer: about (0, 1, 0) x v with v from the view's
// look-at point to the eye; about (-1, 0, 0) when that axis has no length.
D3DXMATRIX TurnUpTowardsViewer();
