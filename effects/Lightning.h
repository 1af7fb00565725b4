// Lightning: a textured strip along a jagged path through three points that flickers as it is displaced
// again at an interval (CEffectThunder), a bolt that fades out (CLightningVolt), a bolt that travels along
// its path (CLightningRun), and an invisible emitter of short bolts and sparks (CThunderBall). Also the
// screen-space strip projection the beam trails share. Window thread only: the projection arrays are
// module statics, so drawing is not re-entrant.
#pragma once

#include "app/TextureRef.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"

#include <cstdint>

constexpr int kThunderMaxSegments = 32;

// The whole ticks of `interval` between time - dt and time (trunc(time / I) - trunc((time - dt) / I)), in
// signed 64-bit arithmetic; 0 for an interval of 0 or one that is not finite.
int64_t EffectTickCount(double time, double dt, double interval);

// One projected strip point: screen x, y, depth, reciprocal w, and whether it lies behind the camera.
struct SStripPoint {
    float x, y, z, rhw;
    bool behind;
};

// Stage 0's texture (logged when it fails) and the screen vertex format; the device must exist.
void SetStripTexture(const TextureRef& texture);
// The shared arrays (129 points): projected points and their vertex pairs.
SStripPoint* StripPointArray();
SScreenVertex* StripPairArray();
// Projects `count` world points with the effect view; returns the pixel half-width factor (the view's
// projection scale times `width`): a point's half-width in pixels is rhw times it.
float ProjectStripPoints(const D3DXVECTOR3* points, int count, float width, SStripPoint* out);
// The specular word of a strip vertex: the fog factor at the point's distance while fog is captured.
D3DCOLOR StripFogWord(float rhw);
// The left and right vertices of a strip point across the screen direction `d` (unit, x and y used).
void WriteStripPair(SScreenVertex* pair, const SStripPoint& p, float dx, float dy, float halfWidth,
                    D3DCOLOR color, float uLeft, float uRight, float v);
// The screen direction at point i of a strip of `last` + 1 points (previous to next neighbour, normalised).
void StripDirection(const SStripPoint* points, int i, int last, float* dx, float* dy);
// Draws a run of `points` vertex pairs as one triangle strip; nothing for fewer than two.
void DrawStripRun(const SScreenVertex* pairs, int points);

class CEffectThunder : public CEffect {
  public:
    // Registered on layer 5; no path until Generate (segments 0).
    CEffectThunder(const D3DXVECTOR3* from, const D3DXVECTOR3* via, const D3DXVECTOR3* to, float width,
                   float amplitude, float interval);
    ~CEffectThunder() override = default;

    // Clamps `segments` to 1..32, rebuilds the smooth path when the count changed, displaces the inner points
    // at random and moves the texture along. Returns true.
    bool Generate();
    // Regenerates once per interval of the effect's clock; never finishes.
    bool Update(double dt) override;
    // False when no path was generated for the current segment count.
    bool Draw() override;

    int32_t builtCount = -1;
    D3DXVECTOR3 base[kThunderMaxSegments + 1]{};
    D3DXVECTOR3 bolt[kThunderMaxSegments + 1]{};
    TextureRef texture;
    D3DXVECTOR3 from, via, to;
    float width;
    float amplitude;
    int32_t segments = 0;
    double interval;
    D3DCOLOR color = 0xFFFFA0FF;
    float uLeft = 0, vStart = 0, uRight = 0.25f, vNext = 0.25f;
    int32_t firstVisible = 0, lastVisible = 0;
    bool endCaps = false;
    D3DCOLOR endColor = 0xFF603EFA;
    bool depthTest = true;

  protected:
    // Whether the regeneration clock ticked in the last step.
    bool IntervalTicked(double dt) const;
};

// A bolt that fades out over its lifetime and stops changing for its last fifth.
class CLightningVolt : public CEffectThunder {
  public:
    // Amplitude 0: a tenth of the path length times the width; segments 0: the length over five widths.
    CLightningVolt(const D3DXVECTOR3* from, const D3DXVECTOR3* via, const D3DXVECTOR3* to, float width,
                   float amplitude, int segments, double lifetime);
    bool Update(double dt) override;

    double lifetime;
    // The default picture is looked for at the first update only: a missing one is not searched again.
    bool textureTried = false;
};

// A bolt whose visible window (trail x the path) travels from before its start to beyond its end.
class CLightningRun : public CEffectThunder {
  public:
    static CLightningRun* Create(const WCHAR* textureName, const D3DXVECTOR3* from, const D3DXVECTOR3* via,
                                 const D3DXVECTOR3* to, float width, float amplitude, int segments,
                                 float trail, double lifetime);
    bool Update(double dt) override;

    double lifetime;
    float trail;

  private:
    CLightningRun(const D3DXVECTOR3* from, const D3DXVECTOR3* via, const D3DXVECTOR3* to, float width,
                  float amplitude, int segments, float trail, double lifetime);
};

// An invisible emitter on layer 16: a short bolt (and two sparks) every 0.015 s until duration x 35 spawns.
class CThunderBall : public CEffect {
  public:
    static CThunderBall* Create(const D3DXVECTOR3* centre, float size, float widthFactor, bool recolor,
                                double duration);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 centre;
    float size;
    float widthFactor;
    float step;
    uint32_t spawnCount = 0;
    int32_t sparks = 1;
    bool recolor;
    // The bolts' and sparks' pictures, looked for once at the first spawn and shared by all it makes: a
    // missing picture is not searched for again by every bolt and spark.
    TextureRef boltTexture, sparkTexture;
    bool texturesLooked = false;

  private:
    CThunderBall(const D3DXVECTOR3* centre, float size, float widthFactor, bool recolor, double duration);
};
