// The wind magic: the standing tornado, the tornado that travels sideways and the wind burst, built of flat
// "wind_00" sheets circling an upright axis and screen-facing "wind_03" swirls, with the spawners they share.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;

namespace efEffect {

// Sheets stacked up a column of `height`, five every 1/75 s until height x 6 have been made, and a swirl at
// its middle every 2/15 s; ends once every sheet is out and 2/3 s have passed.
class CTornado : public CEffect {
  public:
    CTornado(const D3DXVECTOR3* position, float radius, float height);
    bool Update(double dt) override;

    CEffectResources resources;
    double speed = 1.5;
    D3DXVECTOR3 position, centre;
    float radius, height;
    uint32_t sheets = 0, sheetTotal;
    uint32_t sound = 1;
};

// A tornado sliding 15 units along x per unit of `direction` in 15 / speed seconds: 120 drifting sheets
// made at once, and an undrawn carrier that holds its rectangle and decides its life.
class CMoveTornado : public CEffect {
  public:
    CMoveTornado(const D3DXVECTOR3* position, double speed, double startTime, float direction, float size);
    ~CMoveTornado() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    float size;
    D3DCOLOR colour = 0xA06464C8;
    CBillboard* carrier = nullptr;
};

// Swirls gathering on a point for 0.3 s, then a burst and two ground waves 0.2 s apart; the strong one adds
// spinning wind flashes and a sound. `alpha` (0..1) scales the alpha of the colours made from it.
class CWindSonic : public CEffect {
  public:
    CWindSonic(const D3DXVECTOR3* position, uint8_t strong, float alpha, double delay, float scale);
    bool Update(double dt) override;

    CEffectResources resources;
    double gatherTime = 0.3;
    D3DXVECTOR3 position;
    float scale;
    uint32_t swirls = 0;
    uint32_t stage = 0;
    uint32_t alpha;
    uint8_t flashes, extraSound;
};

} // namespace efEffect

// A flat "wind_00" sheet circling the centre half a turn a second at the centre's height while it spins a
// turn a second; false when it could not be added.
bool SpawnOrbitWind(const D3DXVECTOR3* centre, D3DCOLOR colour, float startSize, float endSize, float radius,
                    float startYaw, int layer, double duration);
// The same leaning towards the viewer, circling a turn a second while its centre slides `drift` along x.
bool SpawnDriftOrbitWind(const D3DXVECTOR3* centre, float startSize, float endSize, float radius,
                         float startYaw, float drift, double duration);
// A screen-facing "wind_03" swirl spinning a turn a second while it grows or shrinks.
CBillboard* SpawnWindSpinBillboard(const D3DXVECTOR3* position, float startSize, float endSize,
                                   D3DCOLOR colour, int layer, double duration);
// Position track: around the initial position by (yaw, x drift, radius) running from A to B.
bool TrackOrbitDriftX(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                      const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// The wind burst of the request's size x 1.3; the strong one with its two extra sounds.
void BuildWindSonic(const D3DXVECTOR3* position, float scale);
void BuildWindSonicStrong(const D3DXVECTOR3* position, float scale);
