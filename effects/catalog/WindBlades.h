// Thrown wind blades and slashing strikes: a spinning "wind_00" blade flies from the user to the target and
// the strike bursts there as it arrives; the delayed wind burst, the streaking slash and the knife ring.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CPrimitive;

namespace efEffect {

// Logic only: waits out its delay, then makes the whole wind burst in its first update and ends.
class CReppa : public CEffect {
  public:
    CReppa(const D3DXVECTOR3* position, float size, double delay);
    bool Update(double dt) override;

    double duration = 1.0;
    D3DXVECTOR3 position;
    float size;
};

} // namespace efEffect

// One flat blade spinning two and a half turns while it flies from `from` to `to` over its life, held half
// its size off its path; null when it was refused.
CPrimitive* SpawnWindBlade(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour, double life,
                           double delay, float size);
// A blade flying for `flight` seconds and the strike at `to` when it arrives: a gold slash hit, or the
// violet (tinted: blue) flash, streaks, glows and rings with their sounds.
void SpawnBladeStrike(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint8_t tinted, uint8_t slash,
                      double flight, float size);
// The tinted strike of size `size`, 5 when it is 0.
void SpawnBladeSlash(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint8_t slash, double flight,
                     float size);
// A slash shooting through the point at `degrees` (mirrored for a negative `mirror`), its flashes, streaks
// and sounds 0.1 s after it; everything `delay` late.
void SpawnSlashStreak(const D3DXVECTOR3& point, float size, float degrees, float mirror, float extra,
                      double delay);
// 24 red knife flashes scattered around the point, 0.03 s apart.
void SpawnKnifeRing(const D3DXVECTOR3& point);
