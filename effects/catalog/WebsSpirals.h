// Binding, heavy poison and sealing marks: flashing spider webs, a spiral of dark smoke collapsing into
// poison clouds, and stacks of rings that spiral in, shrink or pulse around a unit.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

class CBillboard;

// Five webs flashing 0.07 s apart.
void SpawnWebFlash(const D3DXVECTOR3* point, float size);
// A smoke puff thrown out over `spread`, pulled back and rising; its clock starts at `start`.
CBillboard* SpawnSmokeKick(const D3DXVECTOR3* point, float size, float spread, D3DCOLOR colour, int layer,
                           double life, double start);
// 200 steps of dark and violet puffs winding into the point over `duration`, in the plane facing the
// camera, then two poison clouds.
void SpawnPoisonSpiral(const D3DXVECTOR3* point, float size, float radius, float angle, double duration);
void SpawnPoisonPair(const D3DXVECTOR3* point, float size);
void SpawnSpiralRings(const D3DXVECTOR3* point, float size);
void SpawnShrinkingRings(const D3DXVECTOR3* point, float size);
void SpawnPulsingRings(const D3DXVECTOR3* point, float size);

float EaseHoldFall(double x);   // 1 until 0.2, falling to 0 at 0.6
float EaseLateRise65(double x); // 0 until 0.65, then rising to 1
float EaseLateRise30(double x); // 0 until 0.3, then rising to 1
float EasePulseHold(double x);  // a pulse between 0.2 and 0.6, then rising to 1 at 0.8 and held
// Position track: initial + (f rho sin g, 0, f rho cos g), f = curve(u), g = a0 + f a1, with (rho, a0, a1) in
// A.
bool TrackSpiralIn(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3* b);
