// Hits of single effect ids that belong to no spawner family: sprays of animated blood sprites, a cross
// slash laid out upright facing the camera, and an element impact (a spike and a streak out of a glowing
// core) that one id repeats as a cluster. Everything they make belongs to its layer's manager.
#pragma once

#include "effects/EffectRequest.h"
#include "platform/d3dx9/d3dx9math.h"

// Twelve blood sprites thrown around the point.
void BuildBloodSpray(const D3DXVECTOR3& position, float size);
// The twelve sprites with their frames swapped, and one large central splash.
void BuildBloodSprayBurst(const D3DXVECTOR3& position, float size);
// Two "hit2" strokes 0.02 s apart that widen while they shorten.
void SpawnCrossSlash(const D3DXVECTOR3& position, float size, float rotation, float widthFactor, double duration);
// Three crossing slashes and their mirror images in the upright plane facing the camera, then streaks, a
// burst and glows once the slashes are over.
void BuildCrossSlashHit(const D3DXVECTOR3& position, float size, float rotation);
// The element impact at the request's position and size: the element type from `value2`, the angle in
// degrees from `value` (mirrored when the request faces the other way); every piece starts after `delay`.
void BuildElementImpact(const SEffectRequest& request, double delay);
// The impact with its sound.
void BuildElementImpactSE(const SEffectRequest& request);
