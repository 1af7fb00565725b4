// The ice needle row: clusters of five crystal shards growing out of the floor step by step, glowing and
// shattering into flying splinters with sparkle streaks; the volley of eighteen one-shard rows with the
// invisible column that bounds it on screen; and the sparkle spawners other ice and thunder effects share.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;
class CBBAfter;
class CEffectModel;
struct SEffectRequest;

namespace efEffect {

// Steps of five shards 0.18 s apart, each step a little larger than the one before, advancing 1.5 step
// sizes along x per step in `direction` (0: every step on the position). Outside the table unless
// `registerIt`: its holder advances its time and updates it.
class CIceNeedle : public CEffect {
  public:
    CIceNeedle(const D3DXVECTOR3* position, uint32_t count, uint8_t registerIt, double startTime,
               float direction, float scale);
    ~CIceNeedle() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CEffectResources resources;
    double shardLife = 0.8;
    double stepInterval = 0.18;
    D3DXVECTOR3 position;
    float direction;
    D3DXVECTOR3 axis;
    float scale;
    uint32_t steps = 0;
    uint32_t stepTotal;
    std::vector<CBillboard*> carriers;
};

// An undrawn column over the volley of id 149 that only reports its rectangle; lives 1.2 s.
class CIceSpecial : public CEffect {
  public:
    CIceSpecial(const D3DXVECTOR3& column, float height, float width, double startTime);
    ~CIceSpecial() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    double life = 1.2;
    D3DXVECTOR3 column;
    float height, width;
    std::vector<CBillboard*> carriers;
};

} // namespace efEffect

// The row of the request: its first float word truncated is the step count (a negative one mirrors the
// row), its direction's x the side, its time value the start. Not in the table.
efEffect::CIceNeedle* BuildIceNeedle(const SEffectRequest& request);
// Eighteen one-shard rows at six heights, 0.04 s apart from the top down, and their column (returned).
efEffect::CIceSpecial* BuildIceSpecial(const SEffectRequest& request);
// The finish of a shard: the mesh flies apart; a shard of `power` above 0 adds two sparkle streaks and four
// glints of that size. Always false (the shard ends).
bool ShatterIceShard(CEffectModel* shard, uint32_t power);
// A "ball_02" spark flying from A to B while it flickers up to the colour's alpha.
CBillboard* SpawnFlickerSpark(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float size,
                              double duration);
// A "cross_00" star flying from A to B leaving afterimages while its alpha pulses ten times.
CBBAfter* SpawnPulseCrossStreak(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float size,
                                double duration);

// sqrt(x / 0.2) before 0.2, then 1.
float EaseSqrtFifth(double x);
// sqrt(x / 0.4) before 0.4, then 1.
float EaseSqrtTwoFifths(double x);
// |sin(10 pi x)|.
float EasePulse10(double x);
// 1 for every x.
float EaseConstOne(double x);
