// The concentrate bursts, their forms and series, the palette explosion, and the catalog rows that reach
// them.
#include "effects/catalog/ConcentrateBursts.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/DarkMagic.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace {

float Defaulted(float scale) {
    return scale == 0 ? 7.0f : scale;
}

void ConcentrateBurstsRing(const WCHAR* texture, const D3DXVECTOR3& P, double life, float size,
                           D3DCOLOR colour, int layer, double delay) {
    if (CBillboard* ring = SpawnSpreadBillboardSqrt(texture, P, life, size, colour, layer))
        ring->time = -delay;
}

// Gathering light of the colour and size, `delay` late.
void Gather(const D3DXVECTOR3& P, D3DCOLOR colour, float size, double delay) {
    auto* light = new efEffect::CConcentrate(P, colour, 0, 5, (double)0.15f, 0.005, size, 0.2f);
    light->time = -delay;
}

// The rings' first steps: two orange glows and the white gathering light.
void RingGlows(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 2; ++i)
        ConcentrateBurstsRing(u"circle_04", P, 0.4, 3.8f * s, 0x50FF6446, 5, 0.08 * i);
}

void RingsThenBurst(const D3DXVECTOR3* point, float scale, bool upright) {
    const float s = Defaulted(scale);
    const D3DXVECTOR3& P = *point;
    RingGlows(P, s);
    Gather(P, 0x78FFFFFF, 9 * s, 0);
    for (float length : {1.5f * s, 2.1f * s})
        SpawnHitStreakFan(P, 0xF0502814, length, 16, 0.7f, 0.8, 0);
    SpawnConcentrateBurst(point, true, s, upright);
}

} // namespace

void SpawnConcentrateBurst(const D3DXVECTOR3* point, bool strong, float s, bool vertical) {
    const D3DXVECTOR3& P = *point;
    const int n = strong ? 2 : 1;
    for (int i = 0; i < 2; ++i)
        ConcentrateBurstsRing(u"circle_04", P, 0.4, 5.2f * s, 0x50FFFFFF, 5, 0.08 * i);
    Gather(P, 0x78C85032, 7 * s, 0);
    SpawnSparkBurst(P, 0xC8C86432, s, 0);
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < n; ++m)
            ConcentrateBurstsRing(u"circle_30", P, 0.3, 1.6f * s, strong ? 0x4BC86496 : 0x64C86496, 5,
                                  0.05 * k);
    SpawnBurstMotes(P, s, 32 * n, 0xC8C85032, true);
    const float L = strong ? 10 * s : 7.5f * s;
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < n; ++m) {
            SBillboardParam p = vertical ? Param(P, L / 20, 0, strong ? 0x5AC85032 : 0x78C85032, -0.1f)
                                         : Param(P, 0, L / 20, strong ? 0x5AC85032 : 0x78C85032, -0.1f);
            CBillboard* stroke = Add(new CBillboard(0.2, &p, 5), u"ball_03");
            if (stroke == nullptr)
                continue;
            if (vertical)
                SizeTo(stroke, 0, L, &EaseLinear);
            else
                SizeTo(stroke, L, 0, &EaseLinear);
            Fade(stroke, 0.1, 0.7);
            stroke->depthTest = 0;
            stroke->time = -0.04 * (k + 1);
        }
    for (const WCHAR* name : {u"ef909", u"ef933", u"ef044", u"ef703", u"sb022"})
        PlayEffectSE(name, 100, 0);
}

void SpawnConcentrateBurstDefault(const D3DXVECTOR3* point, float scale) {
    SpawnConcentrateBurst(point, false, Defaulted(scale), false);
}

void SpawnConcentrateRings(const D3DXVECTOR3* point, float scale) {
    RingsThenBurst(point, scale, false);
}

void SpawnConcentrateRingsUpright(const D3DXVECTOR3* point, float scale) {
    RingsThenBurst(point, scale, true);
}

void SpawnConcentrateHeavy(const D3DXVECTOR3* point, float scale) {
    const float s = Defaulted(scale);
    const D3DXVECTOR3& P = *point;
    RingGlows(P, s);
    for (int i = 0; i < 4; ++i)
        ConcentrateBurstsRing(u"circle_02", P, 0.4, 3 * s, 0x80808080, 6, 0.05 * i);
    Gather(P, 0x78FFFFFF, 9 * s, 0);
    for (int i = 0; i < 8; ++i)
        for (float length : {1.5f * s, 2.1f * s})
            SpawnHitStreakFan(P, 0xF0501414, length, 16, 0.7f, 0.8, 0.025 * i);
    SpawnConcentrateBurst(point, true, s, true);
}

void SpawnBlueConcentrate(const D3DXVECTOR3* point, float s, double d) {
    const D3DXVECTOR3& P = *point;
    for (int i = 0; i < 2; ++i) {
        ConcentrateBurstsRing(u"circle_04", P, 0.4, 3.8f * s, 0x5087CDEB, 5, 0.08 * i + d);
        ConcentrateBurstsRing(u"circle_04", P, 0.4, 5.2f * s, 0x50FFFFFF, 5, 0.08 * i + d);
    }
    Gather(P, 0x783232C8, 7 * s, d);
    Gather(P, 0x78FFFFFF, 9 * s, d);
    for (int i = 0; i < 16; ++i) {
        const float a = kEffectTwoPi * R();
        const float m = (1.5f + 0.6f * R()) * s;
        const float h = (0.8f + 0.4f * R()) * m;
        const float k = (1.2f + 0.6f * R()) * m;
        const D3DXVECTOR3 axis(std::sin(a), std::cos(a), 0);
        SBillboardParam p = Param(P, 0.147f * h, 0, 0xF03232C8, a);
        CPrimitive* streak = Add(new CPrimitive(&p, 5, true, &axis, 0, 0.28), u"hit2");
        if (streak == nullptr)
            continue;
        streak->faceCamera = 1;
        PositionTo(streak, P - k * axis, &EaseLinear);
        SizeTo(streak, 0.049f * h, h, &EaseLinear);
        Fade(streak, 0, 0.7);
        streak->depthTest = 0;
        streak->time = -(0.04 * EffectRandom() + d);
    }
}

void SpawnBlueConcentrateSeries(const D3DXVECTOR3* point, float s, bool loud) {
    for (int i = 0; i < 8; ++i)
        SpawnBlueConcentrate(point, s, 0.1 * i);
    PlayEffectSE(u"ef026", 95, 0);
    if (loud)
        PlayEffectSE(u"ef300", 100, 0);
}

void SpawnPaletteExplosion(const D3DXVECTOR3* point, int32_t palette, float s, double d) {
    const D3DXVECTOR3& P = *point;
    D3DCOLOR c = 0x6464FA14;
    switch (palette) {
    case 1:
        c = 0x64C86432;
        break;
    case 4:
        c = 0x64969632;
        break;
    case 5:
        c = 0x64C86496;
        break;
    case 7:
        c = 0x646464C8;
        break;
    default:
        break;
    }
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 3 * s, c))
            ring->time = -(0.08 * i + d);
    if (CPrimitive* flash = SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 6 * s, 0x64FFFFFF))
        flash->time = -d;
    auto* explosion = new efEffect::CExplosion(s, &P, true, 1.0f, palette);
    explosion->time = -d;
}

namespace {

// Rows: position, size.
template <void (*Spawn)(const D3DXVECTOR3*, float)> CEffect* ConcentrateBurstsPointScaleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(&P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size, and the form: 0 the rings, 1 the rings with an upright last burst, 2 the heavy burst.
CEffect* RingsOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float scale = c.Float(c.Scale());
    switch (c.Int(0)) {
    case 1:
        SpawnConcentrateRingsUpright(&P, scale);
        break;
    case 2:
        SpawnConcentrateHeavy(&P, scale);
        break;
    default:
        SpawnConcentrateRings(&P, scale);
        break;
    }
    return nullptr;
}

// Rows: position, strong flag, size, vertical flag.
CEffect* BurstOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const bool strong = c.Int(0) != 0;
    const float size = c.Float(c.Scale());
    SpawnConcentrateBurst(&P, strong, size, c.Int(0) != 0);
    return nullptr;
}

// Rows: position, size, loud flag.
CEffect* BlueSeriesOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(c.Scale());
    SpawnBlueConcentrateSeries(&P, size, c.Int(0) != 0);
    return nullptr;
}

// Rows: position, palette, size, delay.
CEffect* PaletteExplosionOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const int32_t palette = c.Int(1);
    const float size = c.Float(c.Scale());
    SpawnPaletteExplosion(&P, palette, size, c.Double(0));
    return nullptr;
}

const CatalogOpRow kConcentrateBurstsRows[] = {
    {CatalogOp::SpawnEffect87, &ConcentrateBurstsPointScaleOp<&SpawnConcentrateBurstDefault>},
    {CatalogOp::SpawnEffect387, &RingsOp},
    {CatalogOp::SpawnEffect456b, &BurstOp},
    {CatalogOp::SpawnEffect492, &BlueSeriesOp},
    {CatalogOp::SpawnEffect77, &PaletteExplosionOp},
};

} // namespace

std::span<const CatalogOpRow> ConcentrateBurstOps() {
    return kConcentrateBurstsRows;
}
