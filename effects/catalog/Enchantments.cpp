// The enchantment and its streaks, the star twinkle, the concentrate burst, and the catalog rows that reach
// them.
#include "effects/catalog/Enchantments.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/Heals.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace {

constexpr D3DCOLOR kEnchantmentsRainbow[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832,
                                              0x5FBEFF, 0x3232C8, 0x643296};
// Kept for the whole run, shared by every streak.
int32_t g_rainbow = 0;

} // namespace

int32_t EnchantRainbowIndex() {
    return g_rainbow;
}

float EaseSwellHold(double x) {
    if (x < 0.15)
        return (float)std::sqrt(x / 0.15);
    if (x < 0.6)
        return 1.0f;
    return (float)(1 - (x - 0.6) / 0.4);
}

void SpawnEnchantStreak(const D3DXVECTOR3* position, D3DCOLOR colour, float r, float z) {
    const float s = (0.4f + 0.4f * R()) * z;
    const float k = 0.5f + 0.3f * R();
    const float phi = kEffectTwoPi * R();
    const float rho = k * r;
    const D3DXVECTOR3 A = *position + D3DXVECTOR3(rho * std::cos(phi), 0.5f * R() * r, rho * std::sin(phi));
    if ((colour & 0x00FFFFFF) == 0) {
        colour |= kEnchantmentsRainbow[g_rainbow];
        g_rainbow = (g_rainbow + 1) % 7;
    }
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(A, 0.8f * s, 2 * s, colour);
    auto* streak = Add(new CPrimitive(&p, 5, false, &up, 0, 0.4), u"ball_02");
    if (streak == nullptr)
        return;
    const D3DXVECTOR3 E = *position + D3DXVECTOR3(1.25f * rho * std::cos(phi), (1 + 0.5f * R()) * r,
                                                  1.25f * rho * std::sin(phi));
    const D3DXVECTOR3 T = E + 0.8f * (E - A);
    PositionTo(streak, T, &EaseLinear);
    Fade(streak, 0.3, 0.7);
    const D3DXVECTOR3 along = T - A;
    D3DXVec3Normalize(&streak->facingAxis, &along);
    streak->axisFlag = 1;
    streak->faceCamera = 1;
}

void SpawnStarTwinkle(const D3DXVECTOR3* position, D3DCOLOR a, float b) {
    const struct {
        const WCHAR* texture;
        float size0, rotation;
        D3DCOLOR colour;
        double life;
        float w, h;
        double p1, p2, start;
    } parts[] = {
        {u"cross_01", 0, kEffectPi / 4, a, 1.0, 1.2f * b, 1.2f * b, 0.1, 0.6, 0},
        {u"shine_00", 0, kEffectPi / 4, a, 1.0, 0.3f * b, b, 0.1, 0.6, 0},
        {u"shine_00", 0, -kEffectPi / 4, a, 1.0, 0.3f * b, b, 0.1, 0.6, 0},
        {u"circle_01", 0.2f * b, 0, WithAlpha(a, (a >> 24) / 3), 1.0, 0.3f * b, 0.3f * b, 0.1, 0.6, 0},
        {u"ring00", 0.8f * b, 0, ((a >> 24) / 2) << 24 | 0xFFFFFF, 0.9, 0.9f * b, 0.9f * b, 0.3, 0.6, -0.05},
    };
    for (const auto& part : parts) {
        SBillboardParam p = Param(*position, part.size0, part.size0, part.colour, part.rotation);
        CBillboard* b2 = Add(new CBillboard(part.life, &p, 5), part.texture);
        if (b2 == nullptr)
            continue;
        SizeTo(b2, part.w, part.h, &EaseSwellHold);
        Fade(b2, part.p1, part.p2);
        b2->depthTest = 0;
        b2->time = part.start;
    }
    PlayEffectSE(u"ef906", 100, 0);
}

D3DCOLOR ConcentrateBurstColour(int32_t kind) {
    static constexpr D3DCOLOR colours[6] = {0x64C85050, 0x646464C8, 0x5064FA14,
                                            0x64969632, 0x78643296, 0x64C86432};
    return kind >= 1 && kind <= 6 ? colours[kind - 1] : 0xC8FFFFFF;
}

void BuildConcentrateBurst(const D3DXVECTOR3* position, int32_t kind) {
    const D3DCOLOR c = ConcentrateBurstColour(kind);
    for (int i = 0; i < 3; ++i)
        for (float size : {26.6f, 13.3f})
            if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_04", *position, 0.4, size, c, 5))
                ring->time = -0.06 * i;
    for (D3DCOLOR streaks : {0x78FFFFFFu, 0x78FFFFFFu, c})
        new efEffect::CConcentrate(*position, streaks, 0, 5, (double)0.15f, (double)0.005f, 63, 0.2f);
    PlayEffectSE(u"ef906", 88, 0);
    PlayEffectSE(u"ef802", 100, 0);
}

namespace efEffect {

CEffectEnchant::CEffectEnchant(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, float scaleIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), scale(scaleIn), colour(colourIn) {}

void CEffectEnchant::SetPosition(const D3DXVECTOR3* p) {
    SetPositionCopy(&position, p);
}

bool CEffectEnchant::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n)
        SpawnEnchantStreak(&position, colour, scale, scale);
    return true;
}

} // namespace efEffect

namespace {

// Rows: position, scale, colour.
CEffect* EnchantOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float scale = c.Float(c.Scale());
    return new efEffect::CEffectEnchant(&position, c.Colour(0x64000000), scale);
}

// Rows: position, size, colour.
CEffect* StarTwinkleOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    SpawnStarTwinkle(&position, c.Colour(0xC8FFFFFF), size);
    return nullptr;
}

// Rows: position, kind.
CEffect* ConcentrateBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildConcentrateBurst(&position, c.Int(c.request.variant));
    return nullptr;
}

// Rows: position, colour, radius, size.
CEffect* EnchantStreakOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0x64C86432);
    const float radius = c.Float(c.Scale());
    SpawnEnchantStreak(&position, colour, radius, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kEnchantmentsRows[] = {
    {CatalogOp::CEffectEnchant, &EnchantOp},
    {CatalogOp::SpawnEffect177, &StarTwinkleOp},
    {CatalogOp::SpawnEffect407, &ConcentrateBurstOp},
    {CatalogOp::SpawnEffect689b, &EnchantStreakOp},
};

} // namespace

std::span<const CatalogOpRow> EnchantmentOps() {
    return kEnchantmentsRows;
}
