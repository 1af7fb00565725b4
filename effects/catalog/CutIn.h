// Cut-in pictures: one or two character pictures over the screen in pixels, a still one that stays up until
// the scene ends, or (picture 10) a scripted pass that slides in, drifts across the centre and leaves with a
// fading trail, scrolling stripes and a flash.
#pragma once

#include "app/TextureRef.h"
#include "effects/EaseCurves.h"
#include "effects/Effect.h"
#include "effects/EffectResources.h"

#include <string>
#include <vector>

class C2DPlane;

namespace efEffect {

class CCutIn : public CEffect {
  public:
    static constexpr int kLaneRoom = 16;

    CCutIn(int picture, int letter, int secondPicture, float intensity, const float position[3],
           const float scale[2], uint8_t mirror, uint8_t sound);
    ~CCutIn() override;
    bool Update(double dt) override;
    bool Draw() override;

    // One place of the pictures: lane 0 is where they are, lane k where lane 0 was k trail intervals ago.
    struct Lane {
        D3DXVECTOR3 position[2];
        D3DXVECTOR2 scale[2];
    };

    float interfaceScale;
    D3DXVECTOR2 pictureScale[2] = {{1, 1}, {1, 1}};
    D3DXVECTOR2 pictureOffset[2] = {{0, 0}, {0, 0}};
    D3DXVECTOR4 colour{1, 1, 1, 1};
    float intensity;
    uint8_t mirror;
    uint8_t flashPlane = 1;
    CEffectResources resources;
    TextureRef picture[2];
    C2DPlane* stripes[2] = {nullptr, nullptr};
    double trailInterval = (double)(1.0f / 15);
    int32_t laneCount = 10;
    Lane lanes[kLaneRoom]{};
    float glow = 0;
    float depthReference = 5.0f;
    // The scripted pass: phase durations and curves (null: the final hold), keys of both pictures and glow.
    std::vector<double> phaseDurations;
    std::vector<EaseFunc> phaseCurves;
    std::vector<D3DXVECTOR3> keys[2];
    std::vector<float> glowKeys;

  private:
    void LoadPicture(int slot, const std::string& name);
    void SetUpSlideThrough(D3DXVECTOR3 direction, D3DXVECTOR3 exit);
    void DrawPicture(int slot, const Lane& lane, int laneIndex, const int viewport[2]);
};

} // namespace efEffect

// The picture's name: "effect\cut%03d" (4 digits from 1000) without a letter, "effect\cutin%02d%c" (3 digits
// from 100, 4 from 1000) with letter 'a' + letter index.
std::string CutInPictureName(int number, int letter);
// A still cut-in of one picture at the centre in the interface's time group; `mirrorSign` below 0 mirrors it.
efEffect::CCutIn* BuildCutIn(int picture, int letter, float scale, int mirrorSign, uint8_t sound);
