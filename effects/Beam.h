// CEffectBeam: the trail a moving weapon or projectile leaves. Its owner appends points as the object moves;
// every point ages, and the strip along them narrows (or fades) with age while its texture scrolls along.
// Billboards attached to it are drawn at the newest point as a glowing head.
#pragma once

#include "app/TextureRef.h"
#include "effects/Effect.h"

#include <vector>

class CBillboard;

constexpr int kBeamMaxPoints = 129;

class CEffectBeam : public CEffect {
  public:
    // Registered on layer 5, time group 1, draw mask 1.
    CEffectBeam(D3DCOLOR color, bool fadeAlpha, double pointLife, float width, float scrollRate);
    // Deletes the attached billboards.
    ~CEffectBeam() override;

    // Appends a point; the 130th drops the oldest. The first point of a trail starts fully aged.
    void AddPoint(const D3DXVECTOR3* point);
    // Moves the newest point (nothing on an empty trail).
    void SetLastPoint(const D3DXVECTOR3* point);
    // Ages the points and runs the head billboards; finished once every point has aged out and no
    // billboard is left.
    bool Update(double dt) override;
    bool Draw() override;

    int PointCount() const { return lastIndex + 1; }

    bool expired = false;
    int32_t lastIndex = -1;
    double ages[kBeamMaxPoints]{};
    D3DXVECTOR3 points[kBeamMaxPoints]{};
    D3DCOLOR color;
    float lengths[kBeamMaxPoints]{};
    std::vector<CBillboard*> primitives; // owned; entries may be null
    TextureRef texture;
    float uLeft = 0;
    float uRight = 1.0f;
    float width;
    double pointLife;
    float scrollRate;
    bool fadeAlpha;
    bool depthTest = true;

  private:
    // The texture length of point i from point i - 1.
    float LengthAt(int i) const;
};
