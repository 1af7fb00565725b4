// The fire burst (a flame that falls, lands and bursts into eight flames), the aura spark rings battle
// actors pulse around units, and the flat spinning "wind_00" swirl of ground flames, needles and storms.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;
class CPrimitive;
struct SEffectRequest;

namespace efEffect {

// Held outside the effect table by its caller. The falling flame's carrier, then the eight burst flames'
// carriers, each trailing smoke; ends when the last burst flame has ended.
class CFireBurst : public CEffect {
  public:
    CFireBurst(const SEffectRequest& request, D3DCOLOR colour);
    ~CFireBurst() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    float dive;
    CBillboard* carrier = nullptr;
    std::vector<CBillboard*> flames;
};

} // namespace efEffect

// The fire burst of a request; it lives in the interface time group when the request's second value is 0.
efEffect::CFireBurst* BuildFireBurst(const SEffectRequest& request, D3DCOLOR colour);
// A flame flying `length` at `angle` in the upright x-y plane over `duration`: the undrawn carrier (owned by
// the caller; null when it could not be made) and its afterimage head.
CBillboard* LaunchBurstFlame(const D3DXVECTOR3* position, D3DCOLOR colour, float angle, float length,
                             double duration, float size);
// A "ball_02" spark drifting outward, slowing and floating up while it shifts to the end colour.
CBillboard* SpawnAuraSpark(const D3DXVECTOR3* position, float scale, D3DCOLOR startColour, D3DCOLOR endColour,
                           int layer, double duration);
// Rings of ten points within `radius` of the centre, one or two sparks of 1 s at each.
void SpawnRedAuraSparks(const D3DXVECTOR3* centre, float radius, float scale);
void SpawnWateryAuraSparks(const D3DXVECTOR3* centre, float radius, float scale);
void SpawnSparkleRing(const D3DXVECTOR3* centre, float radius, float scale);
void SpawnBlueSparkleRing(const D3DXVECTOR3* centre, float radius, float scale);
// By a colour index 0 to 7 (0 invisible sparks); an index outside the table makes nothing (logged once).
void SpawnPulseAuraSparks(const D3DXVECTOR3* centre, int32_t index, float radius, float scale);
// By element: 1 red, 2 and 7 blue, 3 green, 4 yellow, 5 violet, 6 orange, 12 dark (layer 2), others white.
void SpawnElementAuraSparks(const D3DXVECTOR3* centre, int32_t element, float radius, float scale);
// A flat "wind_00" swirl growing from the start to the end size while it turns slowly one way or the other.
CPrimitive* SpawnWindSwirl(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float startSize,
                           float endSize, int layer);
// Seven rounds of violet and dark swirls 0.1 s apart at the point (the dark swirl storm).
void SpawnDarkSwirlRounds(const D3DXVECTOR3* position, float scale);
