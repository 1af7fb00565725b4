// The projectile fire magic: the shot flying along an arc, fireballs falling along a straight line to the
// ground, the fireball spiralling outward and the streams of a breath fan. A projectile is an undrawn
// carrier that holds its motion and rectangle, a "smoke" afterimage head on the same path, and a trail of
// smoke puffs dropped from the carrier.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;

namespace efEffect {

// The flight every projectile class keeps: its time, its two ends, size and colour, and the owned carrier.
struct SFireFlight {
    double flightTime = 1.0;
    D3DXVECTOR3 start{0, 0, 0}, end{0, 0, 0};
    float size = 1;
    D3DCOLOR colour = 0;
    CBillboard* carrier = nullptr;
};

// A shot thrown from the point along x by `direction` (1 right, -1 left), `distance` units per second of
// flight (0 means 20), over `flightTime` seconds (0 means 1); with an arc height it lands on the ground.
class CFireShoot : public CEffect {
  public:
    CFireShoot(const D3DXVECTOR3* position, D3DCOLOR colour, float distance, float flightTime,
               float arcHeight, double startTime, float direction, float size);
    ~CFireShoot() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    SFireFlight flight;
};

// A fireball falling from the point along (direction, dive) until it meets the ground (y = 0).
class CFireBall : public CEffect {
  public:
    CFireBall(const D3DXVECTOR3* position, D3DCOLOR colour, float dive, double startTime, float direction,
              float size);
    ~CFireBall() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    SFireFlight flight;
};

// A fireball falling at the angle dive x -pi (mirrored for a negative direction) to the ground.
class CFireBreath2 : public CEffect {
  public:
    CFireBreath2(const D3DXVECTOR3* position, D3DCOLOR colour, float dive, double startTime, float direction,
                 float size);
    ~CFireBreath2() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    SFireFlight flight;
};

// A fireball turning once in 3 s in the upright x-y plane while its distance grows to 5 x size.
class CRotateFireBall : public CEffect {
  public:
    CRotateFireBall(const D3DXVECTOR3* position, float turn, double startTime, float size);
    ~CRotateFireBall() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    SFireFlight flight;
};

// One stream of a breath fan: smoke dropped every 0.01 s along the line from start to end, growing towards
// the end, over length / 100 seconds.
class CFireBreath : public CEffect {
  public:
    CFireBreath(int layer, int drawMask, double startTime, int registerMode, double flightTime,
                const D3DXVECTOR3* start, const D3DXVECTOR3* end, float size, D3DCOLOR colour, uint8_t upper);
    bool Update(double dt) override;

    double flightTime;
    D3DXVECTOR3 start, end;
    float size;
    D3DCOLOR colour;
    uint8_t upper;
};

} // namespace efEffect

// A "smoke" puff that moves outward, slows and comes back while it rises; a drift adds to its speed.
CBillboard* SpawnTrailSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float scale,
                            const D3DXVECTOR3* drift, double duration);
// The same on the caller's layer, without drift and with a shorter reach.
CBillboard* SpawnBreathSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float scale, int layer,
                             double duration);
// The update the falling and turning fireballs share: the carrier's step, then a puff every 0.025 s.
bool UpdateFireFlight(CEffect& effect, efEffect::SFireFlight& flight, double dt, uint8_t puffDepthTest);
// Eight puffs thrown back from the request's point and the shot: distance from `value`; with the arc, arc
// height `value2` and flight time a tenth of it, else flight time `value2`.
efEffect::CFireShoot* BuildFireShot(const struct SEffectRequest& request, D3DCOLOR colour, bool arc);
// Five lines of streams turned pi/10 apart about the upright axis, max(1, span / 0.2) streams each 0.2 s
// apart (at most the row cap, logged).
void BuildFireBreath(const SEffectRequest& request, int32_t colourKind, double span);
// The colour of a breath by kind (1 to 6; any other the first).
D3DCOLOR FireBreathColour(int32_t kind);
