// Dark and arcane magic: the black hole that opens dark rings around a thunder ball, the smoke vortex whose
// waves implode while smoke spirals in and up, and the sparkle sphere and camera-facing sparkle halo in an
// element colour.
#pragma once

#include "effects/EaseCurves.h"
#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;

namespace efEffect {

// Its thunder ball and rings open once 0.01 s have passed; its undrawn carrier decides its life.
class CBlackHole : public CEffect {
  public:
    CBlackHole(const D3DXVECTOR3* position, double startTime, float size, double duration);
    ~CBlackHole() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    double duration;
    D3DXVECTOR3 position;
    float size;
};

} // namespace efEffect

// The colours of the sparkle builders by colour kind (1 red, 2 blue, 3 green, 4 yellow, 5 violet, 6 orange;
// the halo's kind 7 is blue too).
D3DCOLOR SparkleSphereColour(int32_t kind);
D3DCOLOR SparkleHaloColour(int32_t kind);

void BuildSmokeVortex(const D3DXVECTOR3* position, float scale);
// Thirty rings of six points drawn from the bottom pole up over 0.4 s, all ending at 1.6 s, and three
// blinking rings.
void BuildSparkleSphere(const D3DXVECTOR3* position, int32_t kind, float scale);
// Sixty points on a circle in the plane facing the camera and three blinking rings.
void BuildSparkleHalo(const D3DXVECTOR3* position, int32_t kind, float scale);

// Position track: a spiral around the start, angle A.x + 4 pi s^2, radius A.y (1 - s^(1/4)), height A.z s^3.
bool TrackVortex(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                 const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// 0 or 1 at random on every call, whatever x is.
float EaseRandomBlink(double x);
