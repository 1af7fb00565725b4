// The shared spawners every catalog effect assembles itself from: spreading rings and glows, ground waves,
// spark balls and smoke puffs; flashes, ballistic spark bursts, streak fans and impact flashes; and the
// ready-made hits with the element colour sets. Each spawns billboards, primitives or model effects that
// their layer's manager (or the effect table) owns; none keeps state. Where a piece is refused the spawner
// skips it (and its later draws) and goes on. Window thread only.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CBillboard;
class CPrimitive;
class CEffectModel;

// ---- Spread, wave and smoke spawners ----
// A screen-facing quad growing from 0 to `size` (EaseRoot4), fade 0/0.7, drawn over everything.
CBillboard* SpawnSpreadBillboard(const WCHAR* texture, const D3DXVECTOR3& position, double duration,
                                 float size, D3DCOLOR colour, int layer);
// The same growing along EaseSqrt (the usual ring and glow).
CBillboard* SpawnSpreadBillboardSqrt(const WCHAR* texture, const D3DXVECTOR3& position, double duration,
                                     float size, D3DCOLOR colour, int layer);
// A world quad lying flat on the ground growing from 0 to `size` (EaseRoot4), fade 0/0.7, depth-tested.
CPrimitive* SpawnSpreadPlane(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                             D3DCOLOR colour, int layer);
// The same on layer 5 along EaseSqrt; with a facing axis the quad lies across that axis.
CPrimitive* SpawnSpreadPlaneSqrt(const WCHAR* texture, const D3DXVECTOR3& position, double duration,
                                 float size, D3DCOLOR colour, const D3DXVECTOR3* facingAxis = nullptr);
// A flat ring ("effect06" on a funnel) widening from nothing to `radius`, its colour running from the top
// colour (inner edge) to the bottom colour (outer edge); null when the mesh cannot be built.
CEffectModel* SpawnCylinderWave(const D3DXVECTOR3& position, D3DCOLOR top, double duration, float radius,
                                D3DCOLOR bottom, float vRepeat);
// The same ring turned to face the viewer and drawn over everything.
CEffectModel* SpawnCylinderWaveNoDepth(const D3DXVECTOR3& position, D3DCOLOR top, double duration,
                                       float radius, D3DCOLOR bottom, float vRepeat);
// A "ball_03" quad on layer 2 stretching along `direction` as it travels `distance` along it.
CPrimitive* SpawnBallStreak(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                            const D3DXVECTOR3& direction, float distance, double duration);
// A "spark_ball" spark on layer 5 stretching away from its start point along its rotation.
CBillboard* SpawnSparkBall(const D3DXVECTOR3& position, D3DCOLOR colour, double duration, float width,
                           float height, float rotation, float anchorY);
// A flipped "spark_ball" spark shrinking to 0.4 of its size.
CBillboard* SpawnSparkBallShrink(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                                 float rotation, float anchorY, double duration);
// A flat "circle_18" ring from the start size to the end size; false when it could not be added.
bool SpawnFlatFireRing(const D3DXVECTOR3& position, double duration, float startSize, float endSize,
                       D3DCOLOR colour, int layer, uint8_t depthTest);
// A "smoke" puff on layer 2 doubling its size while it fades, drifting when a drift is given.
CBillboard* SpawnSmokePuff(const D3DXVECTOR3& position, D3DCOLOR colour, float size,
                           const D3DXVECTOR3* drift = nullptr);
// Two puffs: one a quarter of the size above the position, a smaller one beside it; both start at
// `startTime`. Always true.
bool SpawnSmokePuffPair(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                        double startTime);
// Three "smoke_00" puffs thrown outwards a third of a turn apart and pushed upwards; their lives are divided
// by `timeDivisor`. Always true.
bool SpawnSmokeBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                     double startTime, double timeDivisor);

// A flat "circle_18" ring on the ground widening from the start to the end size; null when refused.
CPrimitive* SpawnGroundRing(const D3DXVECTOR3& position, double duration, float startSize, float endSize,
                            D3DCOLOR colour, int layer);

// ---- Spark, streak, flash and hit spawners (layer 5, drawn over everything; a delay postpones each
// piece) ----
// Three glows shifting from the start colour (alpha replaced per glow) towards the target colour.
void SpawnShineFlash(const D3DXVECTOR3& position, D3DCOLOR start, float size, D3DCOLOR target,
                     double duration, double delay);
// Three glows of 0.2 s growing from nothing.
void SpawnImpactGlow(const D3DXVECTOR3& position, D3DCOLOR colour, float size, double delay);
// Two "circle_11" rings 0.05 s apart in the colour with its alpha halved; returns the second.
CBillboard* SpawnDoubleRing(const D3DXVECTOR3& position, D3DCOLOR colour, float size, double delay);
// Two shine glows, then `count` small and `count` large rings 0.05 s apart; returns the last ring (null with
// no rings).
CBillboard* SpawnHitBurst(const D3DXVECTOR3& position, D3DCOLOR ringColour, float size, int count,
                          float flashFactor, double delay);
// A line narrowing while it lengthens, three glows stretched by `stretchX` and, with the star flag, two
// crossing star strokes.
void SpawnImpactFlash(const D3DXVECTOR3& position, D3DCOLOR core, float size, float rotation, D3DCOLOR glow,
                      float stretchX, bool star, double delay);
// Sixteen sparks thrown on ballistic paths, then a shine flash.
void SpawnSparkBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float radius, double delay);
// Sixteen sparks in an element's colour, its shine flash and its sound (softer for small radii).
void SpawnElementSparkBurst(const D3DXVECTOR3& position, D3DCOLOR sparkColour, float radius,
                            D3DCOLOR shineStart, D3DCOLOR shineTarget);
// Sixteen small fast sparks whose size, lift and gravity follow the scale.
void SpawnSparkBurstScaled(const D3DXVECTOR3& position, D3DCOLOR colour, float scale);
// Streaks shooting out of the hit point in the ground plane / in the upright plane.
void SpawnHitStreaksDelayed(const D3DXVECTOR3& position, D3DCOLOR colour, float length, int count,
                            float widthFactor, double spread, double delay);
void SpawnHitStreakFan(const D3DXVECTOR3& position, D3DCOLOR colour, float length, int count,
                       float widthFactor, double spread, double delay);
// Twelve (or `count`) streaks in random directions.
void SpawnHitStreaks(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float reach, double spread,
                     double delay);
void SpawnHitStreaksN(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float reach, int count,
                      double spread, double delay);

// ---- Element colours (type 1 red, 2 blue, 3 green, 4 yellow, 5 violet, 6 dark brown; any other the
// default set) ----
uint32_t GetElementSparkColour(int32_t type);
uint32_t GetElementShineColour(int32_t type); // RGB, alpha 0
uint32_t GetElementShineFadeColour(int32_t type);
// Sets of four, written through the pointers that are not null.
void GetElementFlashColours(int32_t type, uint32_t* core, uint32_t* glow, uint32_t* streak, uint32_t* fan);
void GetElementHitColours(int32_t type, uint32_t* streak, uint32_t* ring, uint32_t* glow, uint32_t* fan);
void GetElementHitColoursFaint(int32_t type, uint32_t* streak, uint32_t* ring, uint32_t* glow, uint32_t* fan);

// ---- Hit presets (an impact flash, streaks and, where the preset has one, a fan) ----
void SpawnOrangeHitSmall(const D3DXVECTOR3& position, float size, float rotation);
void SpawnOrangeHit(const D3DXVECTOR3& position, float size, float rotation, double delay);
void SpawnCrimsonHit(const D3DXVECTOR3& position, float size, float rotation);
void SpawnBlueHitSmall(const D3DXVECTOR3& position, float size, float rotation);
void SpawnStandardHit(const D3DXVECTOR3& position, float size, float rotation);
// Spark and streak hits.
void BuildSparkHit(const D3DXVECTOR3& position, float size);
void BuildSparkHitLight(const D3DXVECTOR3& position, float size);
void BuildStreakHit(const D3DXVECTOR3& position, float size);
void SpawnStreakHitLight(const D3DXVECTOR3& position, float size);
// Three "cross_01" crosses shrinking onto the point, with their sounds.
void BuildCrossFlash(const D3DXVECTOR3& position, float size);
// (x / 0.3)^(1/4) while x < 0.3, then 1.
float EaseRoot4First30(double x);
