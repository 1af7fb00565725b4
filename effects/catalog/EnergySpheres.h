// Energy spheres: the galaxy ball that gathers motes into a spinning, crackling orb high above the target
// and discharges in sixteen lightning strikes; the lasting energy ball of spinning glows that motes keep
// streaming into; and the lasting magma pool that keeps throwing up blobs of lava.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <array>
#include <cstdint>

class CBillboard;

namespace efEffect {

// Logic only: makes its four glow layers once, 0.01 s into its life, and crackles with small bolts that
// grow and quicken until 0.6 of its life and stop 0.2 s before the layers start to fade.
class CGalaxyBall : public CEffect {
  public:
    CGalaxyBall(double duration, const D3DXVECTOR3* centre, float size, uint8_t blue, double startTime);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 centre;
    float size;
    float grow_end = 0.6f;
    float fade_start = 0.98f;
    uint8_t blue;
};

// Outside the effect table: its holder runs, moves and deletes it. Fifty motes and four sets of glow layers
// a second, in the kind's colours, whatever the frame rate (the ticks are counted from the time reached
// before, so none is lost to rounding where a tick falls on a frame's time); never ends by itself.
class CEnergyBall : public CEffect {
  public:
    CEnergyBall(const D3DXVECTOR3* position, float scale, int32_t kind);
    void SetPosition(const D3DXVECTOR3* position) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    int32_t kind;
    // The effect time up to which motes and layers have been made.
    double counted = 0;
};

// Outside the effect table, like the energy ball: two glows and eight lava blobs every 0.1 s.
class CMagma : public CEffect {
  public:
    CMagma(const D3DXVECTOR3* position, float scale);
    void SetPosition(const D3DXVECTOR3* position) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    // The effect time up to which glows and blobs have been made.
    double counted = 0;
};

} // namespace efEffect

// Four glows at the centre growing to full size at the fraction h of their life and held, three of them
// spinning; fading out after the fraction a. Returns the four (null where refused).
std::array<CBillboard*, 4> SpawnLayeredGlow(const D3DXVECTOR3& centre, double life, float size, float h,
                                            double a, const D3DCOLOR colours[4]);
// The energy ball's mote colour and glow layer colours of a kind (1 red, 4 gold, 5 pink, 7 blue, any other
// green).
struct EnergyBallColours {
    D3DCOLOR mote;
    D3DCOLOR layers[4];
};
EnergyBallColours EnergyBallKindColours(int32_t kind);
// The galaxy ball (blue or gold) of the scale lasting `duration`, its motes, ground glow and discharge.
void SpawnGalaxyBall(const D3DXVECTOR3* position, float scale, uint8_t blue, double duration);
