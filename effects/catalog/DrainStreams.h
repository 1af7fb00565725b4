// Life-drain streams (a glowing head that rises off its start point, curves onto its target leaving a
// fading ribbon and a drizzle of falling sparks; three or six of them 0.1 s apart in one of three palettes)
// and the field of sparks rising from a disc.
#pragma once

#include "effects/Beam.h"
#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

struct SEffectRequest;

namespace efEffect {

// Flies from its start to its target; ends in the call it arrives. Its ribbon (a beam of the table it does
// not own, with the head glow) outlives it.
class CDrain : public CEffect {
  public:
    struct Palette {
        D3DCOLOR beam, head, spark;
    };
    static constexpr Palette kBlue{0xC82828B4, 0x78283CFF, 0xA05050B4};
    static constexpr Palette kMagenta{0xC8B428B4, 0x78FF3CFF, 0xA0B450B4};
    static constexpr Palette kGreen{0xC828B428, 0x7828FF3C, 0xA050B450};

    CDrain(const D3DXVECTOR3* start, const D3DXVECTOR3* target, float size, uint8_t blue,
           const Palette& palette, double steerRate);
    bool Update(double dt) override;

    uint8_t arrived = 0;
    double trailLife = 0.3;
    D3DXVECTOR3 head;
    D3DXVECTOR3 target;
    D3DXVECTOR3 launch;
    float size;
    uint8_t blue;
    EffectRef<CEffectBeam> beam;
    double steerRate;
    D3DCOLOR beamColour, headColour, sparkColour;

  private:
    // The head glow the beam carries, or null.
    CBillboard* HeadGlow() const;
};

} // namespace efEffect

// `count` streams from A to B 0.1 s apart after the delay, each first rising along a random direction.
void BuildDrainStreams(const D3DXVECTOR3& A, const D3DXVECTOR3& B, int count, float k,
                       const efEffect::CDrain::Palette& palette, uint8_t blue, double steerRate,
                       double delay);
// Six magenta streams from an offset of the request's position onto it, steering twice as fast.
void BuildDrainFromOffset(const SEffectRequest& request);
// 120 "ball_02" sparks rising from a disc of the scale over about 1.2 s, and "ef077b".
void SpawnRisingSparkField(const D3DXVECTOR3* position, D3DCOLOR colour, float scale, int layer);
void SpawnPurpleSparkField(const D3DXVECTOR3* position, float scale);
