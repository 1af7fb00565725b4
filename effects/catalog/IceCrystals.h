// The ice crystal, the unit of all ice magic (a three- or four-sided double pyramid that grows out of the
// ground along a tilt, glows and bursts into splinters with two pulsing cross streaks), the cross twinkle of
// the ice and healing effects, and the glaciation that bursts 25 crystals out of a point in a dome.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;
class CEffectModel;
struct SEffectRequest;

namespace efEffect {

class CGlaciation : public CEffect {
  public:
    CGlaciation(const D3DXVECTOR3* position, double duration, double delay, float scale);
    ~CGlaciation() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    CEffectResources resources;
    double duration;
    D3DXVECTOR3 position;
    float scale;
    int32_t crystals = 0;
};

} // namespace efEffect

// The 25 directions of the glaciation's dome: straight up, then rings of 3, 6, 9 and 6 at falling elevations.
const D3DXVECTOR3* GlaciationDirections();

// What makes one crystal: its place, life D, width E, height K, splinter power n and the axis it grows along.
struct IceCrystalShape {
    D3DXVECTOR3 place{0, 0, 0};
    double duration = 0.8;
    float width = 0, height = 0;
    uint32_t power = 0;
    D3DXVECTOR3 axis{0, 1, 0};
};
// The crystal model of that shape (registered on layer 5), or null when its mesh cannot be built.
CEffectModel* MakeIceCrystal(const IceCrystalShape& shape);
// The crystal's glows and twinkle as a crystal maker adds them: a base glow of 1.2 E at the place, two inner
// glows of 0.8 E and a cross twinkle at a random height up the crystal; each lives `duration`.
void SpawnCrystalGlows(const D3DXVECTOR3& place, float width, float height, double duration, float scale);
// Two pairs of wind swirls at the place: w = `reach` (0.8 + 0.4 R), the pairs from 0.4 w and 0.2 w; each
// swirl starts at `start`.
void SpawnCrystalSwirls(const D3DXVECTOR3& place, D3DCOLOR colour, float reach, double start = 0);
// A crystal of width 4 s and height 24 s tilted by T, with its swirls, glows, twinkle and sounds.
CEffectModel* SpawnIceCrystal(const D3DXVECTOR3* place, const D3DXVECTOR3* tilt, float scale);
// The finish of a crystal: the mesh flies apart and, with `power` above 0, two cross streaks of that length.
bool ShatterIceCrystal(CEffectModel* crystal, uint32_t power);
// A "cross_01" star swelling to `size` and back and a "circle_01" glow with a third of the alpha.
void SpawnCrossTwinkle(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                       float rotation, double delay);
// The glaciation of the request (ids 146 and 147): 1.3 s a unit behind its position, returned.
efEffect::CGlaciation* BuildGlaciation(const SEffectRequest& request);
