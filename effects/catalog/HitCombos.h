// The small hit builders of the low effect ids: the combo burst by element kind, and red, fire and shine
// hits combining the impact flash, streaks and hit bursts in fixed colour schemes.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {
class CCombo;
}

// A combo burst in the colour pair of the kind (grey for kinds outside 1 to 7), made in the interface time
// group; the interface flag is clear afterwards.
efEffect::CCombo* SpawnComboByKind(const D3DXVECTOR3& position, int32_t kind, float s);
// `angle` turns the impact star (radians).
void SpawnRedHit(const D3DXVECTOR3& position, float size, float angle);
void SpawnStandardHitBurst(const D3DXVECTOR3& position, float size, float angle);
void SpawnFireHit(const D3DXVECTOR3& position, float size, float angle);
void SpawnFireHitBurst(const D3DXVECTOR3& position, float size, float angle);
void SpawnShineHit(const D3DXVECTOR3& position, float size);
