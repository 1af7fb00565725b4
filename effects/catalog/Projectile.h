// The projectile: an arrow flying two joined arcs from its start through its apex to its end while it spins
// about its length, a glowing kind that leaves glows and sparks behind it and a kind that bursts at its end;
// and the glowing arrow's builder.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CBillboard;
class D3DObject;

namespace efEffect {

// Kind 0 a plain arrow, 1 a glowing one, 2 one that bursts at its end. Kinds 0 and 1 rest at the end for
// 0.2 s after their flight; kind 2 bursts and ends on arrival. A flight time that is not finite reads 0.
class alignas(16) CProjectile : public CEffect {
  public:
    CProjectile(uint32_t kind, const D3DXVECTOR3* start, const D3DXVECTOR3* apex, const D3DXVECTOR3* end,
                float scale, double duration);
    ~CProjectile() override;
    bool Update(double dt) override;
    bool Draw() override;

    // The point of the path at progress p (0..1) and the unit heading there (zero when the path has no
    // length there).
    D3DXVECTOR3 PathPoint(float p) const;
    D3DXVECTOR3 Heading(float p) const;

    uint32_t kind;
    double duration;
    D3DXVECTOR3 start, apex, end;
    float scale;
    D3DObject* model = nullptr;
    float lift = 3.0f;
    D3DXMATRIX world;
    CBillboard* glow = nullptr;

  private:
    void Burst();
};

} // namespace efEffect

// A glowing arrow from start to end through their midpoint, half as large again as the size.
void CreateGlowingArrow(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float scale, double duration);
