// The weapon-blow impacts: a streak along the blade's stroke on the screen, two shock rings, two flashes and
// hit streaks, with, for the heavier tiers, an extra burst (lightning, a smoke spiral or ice shards), rings
// and more sounds; in the neutral-and-lightning, smoke and ice variants, with the tier wrappers of the smoke
// variant and the heavy slash burst.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cfloat>
#include <cstdint>

// The stroke angle that means no streak.
constexpr float kNoStreak = FLT_MAX;

// `angle` in degrees, mirrored for a negative `mirror`; `length` scales the streak; `extra` above 0 adds the
// lightning; gold colours, or green for scheme 3; everything after `delay`.
void SpawnSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                   float length, float extra, uint8_t rings, int32_t scheme, double delay);
// Rose colours (blue for a non-zero `blue`); `extra` is also the smoke spiral's length.
void SpawnSmokeSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                        float length, float extra, uint8_t rings, uint8_t blue);
void SpawnIceSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                      float length, float extra, uint8_t rings);
void SpawnSmokeSlashLight(const D3DXVECTOR3& position, float size, float angle, float mirror);
void SpawnSmokeSlashMedium(const D3DXVECTOR3& position, float size, float angle, float mirror);
void SpawnSmokeSlashHeavy(const D3DXVECTOR3& position, float size, float angle, float mirror);
// Thirty bolts out of the point, starting after max(0, a - b) and up to 0.3 s more.
void SpawnLightningBurst(const D3DXVECTOR3& position, float size, double a, double b);
// Four arms of 40 puffs unwinding outward in the screen plane over 0.5 s after the delay.
void SpawnSmokeSpiral(const D3DXVECTOR3& position, D3DCOLOR colour, float size, float angle, float length,
                      double delay);
// Twelve "ice_01" shards flying out in the upright x-y plane.
void SpawnIceShards(const D3DXVECTOR3& position, float size, double delay);
// The heavy slash without a streak, two spark bursts, hit bursts and streak fans.
void BuildHeavySlashBurst(const D3DXVECTOR3& position, float size);
// The direction on the screen of an angle (0 up), in world space.
D3DXVECTOR3 ScreenDirection(float angle);
