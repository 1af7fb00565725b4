// Marks on a spot of the battle floor: the lasting trap marker (shadow, spinning rings, a growing circle,
// rising motes and, for some traps, twinkling crosses), the paper talismans that fly onto a spot and stick or
// fall off, and the capture effect's counter-rotating rings with its converging shower.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Emits for as long as its owner keeps it (never registered by itself, never ends by itself); alpha 0 stops
// the emission. Moving it moves only what it emits afterwards.
class CTrap : public CEffect {
  public:
    CTrap(const D3DXVECTOR3* position, D3DCOLOR colour, bool sparkles, float scale);
    ~CTrap() override;
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetScale(float scale) override;
    void SetColor(D3DCOLOR colour) override;
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha = 255;
    int32_t layer = 5;
    bool sparkles;
    bool tallMotes = false;
};

// Rings spun by the spin rate (radians per second) every 0.1 s until its duration has passed.
class CHokaku : public CEffect {
  public:
    CHokaku(const D3DXVECTOR3* position, D3DCOLOR colour, float spinRate, double duration, float size);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
    float spinRate;
};

} // namespace efEffect

// One frame of a trap marker's emitters for its time after the frame's advance and the frame's dt.
void SpawnTrapParts(const efEffect::CTrap& trap, double time, double dt);
// The colour of a talisman kind (1 to 7; white for any other).
D3DCOLOR TalismanColour(int32_t kind);
// A talisman flying onto the spot after the delay, then sticking with a flash or falling off; answers the
// moment it lands.
double SpawnTalisman(const D3DXVECTOR3& position, int32_t kind, float s, bool stuck, double delay);
// The colour of a capture kind (1 to 7; grey for any other).
D3DCOLOR CaptureColour(int32_t kind);
// Sixty steps 0.01 s apart after the delay, each a glow falling onto the disc and a streak converging on the
// ring around the spot.
void SpawnCaptureBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float s, double delay);
// The capture effect: two ring emitters turning opposite ways for 1 s and two showers 0.5 s apart.
void BuildCapture(const D3DXVECTOR3& position, int32_t kind, float s);
