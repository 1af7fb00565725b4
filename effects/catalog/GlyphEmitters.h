// Glyphs pulsing on the ground until their owner stops them: the square rune of a trap, the circle of
// rising light and the spinning yin-yang sign whose rings, streaks and glows alternate between dark and
// light. Each counts the fixed steps its clock crossed in a frame and makes one set of parts per step.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

class CSquareTrap : public CEffect {
  public:
    CSquareTrap(const D3DXVECTOR3* position, D3DCOLOR colour, float size);
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetScale(float size) override;
    // Alpha 0 ends the emitter at its next update; any other alpha takes that back.
    void SetAlpha(int alpha) override;
    // Pauses or resumes the emission; the clock runs on, so nothing missed is made up.
    void SetEmit(bool on, int unused) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
    uint8_t emit = 1;
    uint8_t stop = 0;
};

class CFlowerLight : public CEffect {
  public:
    CFlowerLight(const D3DXVECTOR3* position, float size);
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetScale(float size) override;
    void SetAlpha(int alpha) override;
    void SetEmit(bool on, int unused) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    uint8_t emit = 1;
    uint8_t stop = 0;
};

// Never ends by itself.
class CYinyang : public CEffect {
  public:
    CYinyang(const D3DXVECTOR3* position, float size);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    uint8_t ringToggle = 0, streakToggle = 0, glowToggle = 0;
};

} // namespace efEffect
