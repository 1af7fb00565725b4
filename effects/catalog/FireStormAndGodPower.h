// The fire storm (a whirling column of fire: a triple shock wave, wind sheets spiralling up, smoke rising
// from a ring and six flame pillars spitting sparks round its foot, red or blue) and the god power (white
// cones shooting along a direction, then a hit flash, a rainbow spray of sparks and three closing rings),
// with the smoke lift and flame pillar they share.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

class CBillboard;
struct SEffectRequest;

namespace efEffect {

// Five winds per 0.02 s until 36 per unit of size, three smokes per 0.02 s, a pillar every 0.1 s until six;
// ends 0.4 s after its last wind.
class CFireStorm : public CEffect {
  public:
    CFireStorm(const D3DXVECTOR3* position, uint8_t blue, float size);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    float radius;
    float height;
    int32_t winds = 0;
    int32_t windTotal;
    int32_t pillars = 0;
    uint8_t blue;
    uint8_t started = 0;
};

// The column's n cones 0.15 s apart, then at n x 0.15 s the hit; 24 sparks 0.02 s apart and three rings
// 0.1 s apart; ends once all are out.
class CGodPower : public CEffect {
  public:
    CGodPower(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, int32_t count, float size);
    bool Update(double dt) override;

    double columnTime;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float size;
    int32_t sparks = 0;
    int32_t rings = 0;
};

} // namespace efEffect

// A "smoke_00" puff rising by `rise` while it grows and stretches upwards; null when refused.
CBillboard* SpawnSmokeLift(const D3DXVECTOR3& position, D3DCOLOR colour, double duration, float size,
                           float rise, float stretch);
// A flame narrowing while it shoots up to the height and eight sparks thrown up round it.
void SpawnFlamePillar(const D3DXVECTOR3& position, uint8_t blue, float width, float height, double duration);
// A red fire storm of a seventh of the request's scale.
void BuildFireStorm(const SEffectRequest& request);
