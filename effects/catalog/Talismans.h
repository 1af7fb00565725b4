// Paper talismans thrown from the caster toward a target, each a small effect that owns and draws its paper:
// the thunder talismans that hang in a ring high above the target and call lightning down, the plain
// attack talisman, the holding talismans that end in rings, flames and smoke, and the pink talismans that
// land beside the target before a trail of hearts circles it.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>

class CBillboard;
class CPrimitive;

namespace efEffect {

// Flies flat to its point, then spins three turns, faster and faster, with small lightning crackling
// around it; at arrival it sets up the glows and the bolts, ground glow and thunder ball that come down
// near the end of the hold.
class CHakutoGourai : public CEffect {
  public:
    CHakutoGourai(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float rotation, double flight,
                  double hold, float size);
    ~CHakutoGourai() override;
    bool Update(double dt) override;
    bool Draw() override;
    // The paper's place and turn at the fraction f of the life.
    D3DXVECTOR3 PaperAt(double f) const;
    float TurnAt(double f) const;

    double duration;
    float flight_end;
    D3DXVECTOR3 start, end;
    float size;
    float rotation;
    std::unique_ptr<CPrimitive> paper;
};

// Flies flat to the target and vanishes there.
class CHakutoAttack : public CEffect {
  public:
    CHakutoAttack(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float rotation, double duration,
                  float size);
    ~CHakutoAttack() override;
    bool Update(double dt) override;
    bool Draw() override;

    double duration;
    D3DXVECTOR3 start, end;
    float size;
    std::unique_ptr<CPrimitive> paper;
};

// Spins three turns on its way to its point, hangs there, and sets up the rings, flames, smoke and failure
// burst that end the hold.
class CHakutoHold : public CEffect {
  public:
    CHakutoHold(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float rotation, double flight, double hold,
                float size);
    ~CHakutoHold() override;
    bool Update(double dt) override;
    bool Draw() override;

    double duration;
    double flight;
    double hold;
    float flight_end;
    D3DXVECTOR3 start, end;
    float size;
    float rotation;
    std::unique_ptr<CBillboard> paper;
};

// A pink paper spinning three turns on its way to its point.
class CHakutoSexy : public CEffect {
  public:
    CHakutoSexy(const D3DXVECTOR3* start, const D3DXVECTOR3* end, double startTime);
    ~CHakutoSexy() override;
    bool Update(double dt) override;
    bool Draw() override;

    double duration = 0.3;
    D3DXVECTOR3 start, end;
    float size = 1.0f;
    float rotation = 0;
    std::unique_ptr<CBillboard> paper;
};

} // namespace efEffect

// The turn that lays a flat paper along the throw from p to q: +x and -x give +-pi/2 (also when |dx| =
// |dz|), +z gives 0 and -z pi.
float TalismanFacing(const D3DXVECTOR3& p, const D3DXVECTOR3& q);
// Three pink talismans to the -x side of the target, then hearts and flashes circling it twice.
void SpawnHeartTalismans(const D3DXVECTOR3* position, float scale);
