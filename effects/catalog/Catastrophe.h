// The great earth and storm spells and the flame spiral: stones tearing out of the ground while it bursts
// around the target, a tornado that darkens the field and throws lightning and stones, and pairs of flames
// running inward on a double spiral into a great fire.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// Fifty-one pairs of fires running inward on a double spiral, the last pair a great fire on the point, with
// wind rings, waves, gathering light and sounds; every delay is divided by `speed`.
void SpawnFlameSpiral(const D3DXVECTOR3* position, float scale, float speed);
