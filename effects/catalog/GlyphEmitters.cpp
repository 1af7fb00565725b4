// The square rune, the flower light and the yin-yang emitters, and the catalog rows that make them.
#include "effects/catalog/GlyphEmitters.h"

#include "effects/Billboard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/GroundParts.h"

using namespace catalogkit;
using groundparts::Recolour;
using groundparts::SpawnFlat;
using groundparts::SpawnRisingGlow;
using groundparts::SpawnRisingStreak;

namespace efEffect {

CSquareTrap::CSquareTrap(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      colour(colourIn) {}

void CSquareTrap::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}
void CSquareTrap::SetScale(float s) {
    size = s;
}
void CSquareTrap::SetAlpha(int alpha) {
    stop = alpha == 0;
}
void CSquareTrap::SetEmit(bool on, int) {
    emit = on;
}

bool CSquareTrap::Update(double dt) {
    if (stop)
        return false;
    if (!emit)
        return true;
    const float S = size;
    const uint32_t A = colour >> 24;
    for (int64_t n = Emissions(time, dt, 0.2); n > 0; --n)
        SpawnFlat(u"square01", position, 1.2f * S, 1.2f * S, (A * 120 / 255) << 24, 2, 0.5, 0.1, 0.7);
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n)
        SpawnFlat(u"square03", position, 0.9f * S, 0.9f * S, Recolour(colour, (int32_t)(0.3f * (float)A)), 5,
                  0.5, 0.1, 0.7);
    for (int64_t n = Emissions(time, dt, 0.9); n > 0; --n)
        if (CPrimitive* glyph = SpawnFlat(u"square02", position, 0, 0,
                                          Recolour(colour, (int32_t)(0.7f * (float)A)), 5, 2.4, 0.1, 0.7))
            SizeTo(glyph, S, S, &EaseSqrt);
    return true;
}

CFlowerLight::CFlowerLight(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn) {}

void CFlowerLight::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}
void CFlowerLight::SetScale(float s) {
    size = s;
}
void CFlowerLight::SetAlpha(int alpha) {
    stop = alpha == 0;
}
void CFlowerLight::SetEmit(bool on, int) {
    emit = on;
}

namespace {

// A flat ring and a screen-facing copy of it, both fading (0.1, 0.7); growing from 0 when `grow`.
void RingPair(const WCHAR* texture, const D3DXVECTOR3& position, float size, D3DCOLOR colour, double life,
              bool grow) {
    const float start = grow ? 0 : size;
    if (CPrimitive* flat = SpawnFlat(texture, position, start, start, colour, 5, life, 0.1, 0.7);
        flat && grow)
        SizeTo(flat, size, size, &EaseSqrt);
    SBillboardParam p = Param(position, start, start, colour);
    if (CBillboard* upright = Add(new CBillboard(life, &p, 5), texture)) {
        Fade(upright, 0.1, 0.7);
        if (grow)
            SizeTo(upright, size, size, &EaseSqrt);
    }
}

} // namespace

bool CFlowerLight::Update(double dt) {
    if (stop)
        return false;
    if (!emit)
        return true;
    const float S = size;
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n)
        RingPair(u"circle_02", position, 0.9f * S, 0x28969632, 0.5, false);
    for (int64_t n = Emissions(time, dt, 0.9); n > 0; --n)
        RingPair(u"circle_11", position, 1.2f * S, 0x3C969632, 2.4, true);
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n)
        SpawnRisingStreak(u"ball_03", position, S, 0x78969632, 5, 1.2);
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n)
        SpawnRisingGlow(u"ball_02", position, S, 0x5D969632, 5, 1.4);
    return true;
}

CYinyang::CYinyang(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn) {}

bool CYinyang::Update(double dt) {
    const float S = size;
    const int64_t signs = Emissions(time, dt, 0.03);
    for (int64_t k = 0; k < signs; ++k) {
        const float turn = (float)(((time - dt) + 0.03 * (double)k) * 0.5);
        if (CPrimitive* sign =
                SpawnFlat(u"yinyang", position, 0.9f * S, 0.9f * S, 0x24FFFFFF, 2, 0.5, 0.3, 0.7, turn))
            RotationTo(sign, turn + 0.1f, &EaseLinear);
    }
    // Layer 6 darkens: consecutive rings, streaks and glows alternate between a dark and a light one.
    for (int64_t n = Emissions(time, dt, 0.7); n > 0; --n) {
        const int32_t alpha = (int32_t)((ringToggle ? 0.7f : 1.4f) * 160.0f);
        if (CPrimitive* ring = SpawnFlat(u"circle_04", position, 0.8f * S, 0.8f * S,
                                         Recolour(0x808080, alpha), ringToggle ? 5 : 6, 2.4, 0.1, 0.7))
            SizeTo(ring, 1.2f * S, 1.2f * S, &EaseSqrt);
        ringToggle ^= 1;
    }
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        const int32_t alpha = (int32_t)((streakToggle ? 0.6f : 1.5f) * 160.0f);
        SpawnRisingStreak(u"ball_03", position, S, Recolour(0x808080, alpha), streakToggle ? 5 : 6, 1.2);
        streakToggle ^= 1;
    }
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        const int32_t alpha = (int32_t)((glowToggle ? 0.6f : 0.9f) * 100.0f);
        SpawnRisingGlow(glowToggle ? u"ball_02" : u"ball_03", position, S, Recolour(0x808080, alpha),
                        glowToggle ? 5 : 6, 1.4);
        glowToggle ^= 1;
    }
    return true;
}

} // namespace efEffect

namespace {

// Rows: position, size, colour.
CEffect* SquareTrapOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    return new efEffect::CSquareTrap(&position, c.Colour(0xC832C832), size);
}

// Rows: the base words (layer, group, time, mode), position, size, then the emitter's own flags, which start
// as the class starts them.
template <class Emitter> CEffect* GlyphOp(CatalogCall& c) {
    c.Int(0), c.Int(0), c.Double(0), c.Int(0);
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    for (int i = 0; i < 3; ++i)
        c.Int(0);
    return new Emitter(&position, size);
}

const CatalogOpRow kGlyphEmittersRows[] = {
    {CatalogOp::CSquareTrap, &SquareTrapOp},
    {CatalogOp::CFlowerLight, &GlyphOp<efEffect::CFlowerLight>},
    {CatalogOp::CYinyang, &GlyphOp<efEffect::CYinyang>},
};

} // namespace

std::span<const CatalogOpRow> GlyphEmitterOps() {
    return kGlyphEmittersRows;
}
