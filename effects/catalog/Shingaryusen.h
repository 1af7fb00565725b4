// The Shingaryusen thrust: a blue charged arrow along the yaw with a stream of glowing balls thrown 30 units
// forward and shrinking wind rings along the thrust during its first 0.15 s, a spark shower and a thrust hit.
#pragma once

#include "effects/Effect.h"

#include <cstdint>

namespace efEffect {

// A ball every 0.01 s until 36, rings every 0.01 s while the phase time lasts; ends with the last ball once
// the ring phase is over.
class CShingaryusen : public CEffect {
  public:
    CShingaryusen(double phaseTime, const D3DXVECTOR3* position, const D3DXVECTOR3* direction, float unit);
    bool Update(double dt) override;

    double phaseTime;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float unit;
    int32_t balls = 0;
    int32_t spare = 0;
};

} // namespace efEffect

void BuildShingaryusen(const D3DXVECTOR3* position, float yaw);
