// Effects that act on the whole scene: a screen fade drawn over everything, a field fade that carries a
// level, point lights the device uses while they live (with the timer that fades one out after a hold), and
// the per-frame hand-over of the live lights to the device.
#pragma once

#include "effects/EaseCurves.h"
#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

// The screen covered by a colour that fades in, holds and fades out (layer 8).
class CScreenFade : public CEffect {
  public:
    static CScreenFade* Create(D3DCOLOR colour, double duration, float p1, float p2);
    bool Update(double dt) override;
    bool Draw() override;
    // The colour drawn at the current time.
    D3DCOLOR CurrentColour() const;

    double duration;
    D3DCOLOR colour;
    int32_t alpha;
    int32_t blendKind = 2;
    FloatTrack fade;

  private:
    CScreenFade(D3DCOLOR colour, double duration, float p1, float p2);
};

// A timer that carries the field's level: after `wait` the level moves from where the field is to the target
// over the duration, and each update hands it to the field's drawing (EffectFieldLevel). The field stays at
// the target once the fade has ended, until another fade moves it or every effect is cleared.
class CFieldFade : public CEffect {
  public:
    // Null, and nothing made, when both the duration and the wait are 0.
    static CFieldFade* Create(double duration, float target, double wait);
    bool Update(double dt) override;
    // The level at the current time.
    float Level() const;

    double duration;
    double wait;
    float startLevel = 1.0f;
    float targetLevel;
    bool started = false; // the wait is over and the start level taken from the field

  private:
    CFieldFade(double duration, float target, double wait);
};

// A point light the device uses while it lives; its level fades in, or out once a fade-out is set.
class CLight : public CEffect {
  public:
    CLight(const D3DXVECTOR3& position, const D3DCOLORVALUE& colour, float radius, double fadeIn);
    // Leaves the light list and gives its device index back.
    ~CLight() override;
    bool Update(double dt) override;

    D3DLIGHT9 light{};
    int32_t deviceIndex = -1;
    float radius;
    float quadraticFactor = 1.0f;
    float level = 0;
    double fadeIn;
    double fadeOut = 0;
    uint8_t finish = 0;
    EaseFunc levelCurve = &EaseLinear;
};

// Times a light: after fade-in and hold it hands the light its fade-out and ends; the light ends when
// faded out.
class CAutoLight : public CEffect {
  public:
    static CAutoLight* Create(const D3DXVECTOR3& position, const D3DCOLORVALUE& colour, float radius,
                              double fadeIn, double hold, double fadeOut);
    bool Update(double dt) override;

    EffectRef<CLight> light;
    double fadeOutStart;
    double fadeOutDuration;

  private:
    CAutoLight(double fadeOutStart, double fadeOutDuration);
};

} // namespace efEffect

// Puts every live light into the device (index 0 is never used); a light without a free index waits for
// the next frame.
void ApplyCatalogEffectLights();
// The live lights, in the order they were made.
size_t LiveEffectLightCount();
