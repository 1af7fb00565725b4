// Hit effects of battles: the skill hit (two spinning cone rings facing the camera, a spreading ring, flying
// sparks and a star of streaks), the machine gun (a white beam growing from the shooter to the target with a
// spark running along it, reporting its screen rectangle), the shear hit (rune flashes and sparks) with its
// waves, explosions and streaks, and the blast hit.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <vector>

class CBillboard;
struct SEffectRequest;

namespace efEffect {

// Spawns everything in its first update and ends there; from a scale of 2.5 it also sends a ground wave.
class CSkillHit1 : public CEffect {
  public:
    CSkillHit1(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    D3DCOLOR ringColour = 0xC8C83232;
    D3DCOLOR sparkColour = 0xC86432;
};

// Outside the table until its holder registers it; its carrier (never drawn) grows the beam rectangle and
// decides its life.
class CMachineGun : public CEffect {
  public:
    CMachineGun(const D3DXVECTOR3* position, float length, double duration, double startTime, float direction,
                float width);
    ~CMachineGun() override;
    bool Update(double dt) override;
    // The half of the beam's screen rectangle toward the shooter, 20 % shorter at top and bottom.
    void CollectRects(std::vector<EffectRect>* rects) override;

    double duration;
    float direction;
    CBillboard* carrier = nullptr;
};

// Three rune flashes and a spark burst in its first update, which ends it.
class CShearHit : public CEffect {
  public:
    CShearHit(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float scale;
};

} // namespace efEffect

// The muzzle flashes, sparks and glow of one shot and the machine gun it returns.
efEffect::CMachineGun* BuildMachineGun(const SEffectRequest& request);
// A ground wave, two explosions, a spark shower, streaks and the shear hit it returns; green or orange.
efEffect::CShearHit* BuildShearHit(const D3DXVECTOR3* position, float scale, bool green);
// Streaks, a flash, a fan, concentrated streaks, twenty explosion pairs, three explosions and rings; the
// strong one a fifth larger.
void BuildBlastHit(const D3DXVECTOR3* position, bool strong, float scale);
