// Dust puffs and dust smoke that moving units raise, and the shikigami figure flying up out of the ground.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// Two pale grey puffs (a smoke puff pair).
void SpawnDustPuffs(const D3DXVECTOR3& position, float size);
// A pale grey smoke column that starts 0.4 s into its life.
void BuildDustSmoke(const D3DXVECTOR3& position, float size);
// The figure overshooting three sizes up and settling one size up, then two combos, glows and sounds.
void BuildShikigami(const D3DXVECTOR3& position, float size);
// Up to 3 at 0.3 of the life, back down to 1 at 0.6 and 1 from there on.
float EaseOvershootRise(double x);
