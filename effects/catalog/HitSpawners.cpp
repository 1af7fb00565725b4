// Spark, streak, flash and hit spawners: shine glows, impact glows and flashes, ring pairs and hit bursts,
// sixteen-spark ballistic bursts and the four streak fans, and the catalog rows that reach them.
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include "effects/EffectSound.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr int kHitLayer = 5;

// A piece of a hit: layer 5, drawn over everything, started after the delay.
CBillboard* HitPiece(CBillboard* piece, const WCHAR* texture, double delay) {
    CBillboard* b = AddPiece(piece, texture);
    if (b) {
        b->depthTest = 0;
        b->time = -delay;
    }
    return b;
}

CBillboard* HitSpawnersGlow(const D3DXVECTOR3& position, const WCHAR* texture, D3DCOLOR colour, float w, float h,
                 float rotation, double delay) {
    SBillboardParam p = Param(position, 0, 0, colour, rotation);
    CBillboard* b = HitPiece(new CBillboard(0.2, &p, kHitLayer), texture, delay);
    if (b) {
        SizeTo(b, w, h, &EaseSqrt);
        Fade(b, 0, 0.7);
    }
    return b;
}

// What sets one burst's sparks apart.
struct SparkRecipe {
    double baseDuration, randomDuration;
    float baseSize, randomSize; // times R, then times sizeScale
    float sizeScale;
    float speed;
    float lift;
    float gravity;
};

// Sixteen sparks; `radius` sets how far they fly.
void Sparks(const D3DXVECTOR3& position, D3DCOLOR colour, float radius, const SparkRecipe& r, double delay) {
    for (int i = 0; i < 16; ++i) {
        const double duration = r.baseDuration + r.randomDuration * EffectRandom();
        const float size = (r.baseSize + r.randomSize * R()) * r.sizeScale;
        SBillboardParam p = Param(position, size, size, colour);
        CBillboard* spark = HitPiece(new CBillboard(duration, &p, kHitLayer), u"ball_03", delay);
        if (spark == nullptr)
            continue;
        const float d = (0.6f + 0.6f * R()) * radius;
        const D3DXVECTOR3 direction = RandomDirection();
        Ballistic(spark, r.speed * d * direction + D3DXVECTOR3(0, r.lift, 0), D3DXVECTOR3(0, -r.gravity, 0),
                  &EaseSqrt);
        Fade(spark, 0.2, 0.8);
    }
}

// One streak: a thin line across its direction that narrows to a third while it lengthens to `h` and slides
// away from the hit point; it stretches along its direction and turns towards the camera. Without a fixed
// direction one is drawn after the distance.
void Streak(CPrimitive* quad, const WCHAR* texture, const D3DXVECTOR3& position, const D3DXVECTOR3* fixedDirection,
            float w0, float h, float reach, double fadeEnd, double spread, double delay) {
    auto* streak = static_cast<CPrimitive*>(AddPiece(quad, texture));
    if (streak == nullptr)
        return;
    SizeTo(streak, w0 / 3, h, &EaseLinear);
    const float distance = -(1.2f + 0.6f * R()) * reach;
    const D3DXVECTOR3 direction = fixedDirection ? *fixedDirection : RandomDirection();
    PositionTo(streak, position + distance * direction, &EaseLinear);
    Fade(streak, 0, fadeEnd);
    streak->axisFlag = 1;
    streak->faceCamera = 1;
    streak->facingAxis = direction;
    streak->depthTest = 0;
    streak->time = -(0.05 * spread * EffectRandom() + delay);
}

CPrimitive* StreakQuad(const D3DXVECTOR3& position, D3DCOLOR colour, float w0, float rotation, double spread) {
    SBillboardParam p = Param(position, w0, 0, colour, rotation);
    const D3DXVECTOR3 up(0, 1, 0);
    return new CPrimitive(&p, kHitLayer, false, &up, 0, 0.35 * spread);
}

// The two planar fans: the rotation is also the angle of the direction.
template <bool Upright>
void PlanarStreaks(const D3DXVECTOR3& position, D3DCOLOR colour, float length, int count, float widthFactor,
                   double spread, double delay) {
    for (int i = 0; i < count; ++i) {
        const float a = kEffectTwoPi * R();
        const float L = (0.8f + 0.4f * R()) * length;
        const float w0 = 0.21f * L * widthFactor;
        const D3DXVECTOR3 direction =
            Upright ? D3DXVECTOR3(std::sin(a), std::cos(a), 0) : D3DXVECTOR3(std::sin(a), 0, std::cos(a));
        Streak(StreakQuad(position, colour, w0, a, spread), u"hit2", position, &direction, w0, L, length, 0.7,
               spread, delay);
    }
}

// The two fans in random directions.
void RandomStreaks(const D3DXVECTOR3& position, D3DCOLOR colour, const WCHAR* texture, float widthScale,
                   float heightScale, float width, float reach, int count, double spread, double delay) {
    for (int i = 0; i < count; ++i) {
        const float a = kEffectTwoPi * R();
        const float w0 = widthScale * (1.4f + 0.7f * R()) * width;
        const float h = heightScale * (0.4f + 0.2f * R()) * reach;
        Streak(StreakQuad(position, colour, w0, a, spread), texture, position, nullptr, w0, h, reach, 0.8, spread,
               delay);
    }
}

} // namespace

void SpawnShineFlash(const D3DXVECTOR3& position, D3DCOLOR start, float size, D3DCOLOR target, double duration,
                     double delay) {
    const struct {
        const WCHAR* texture;
        float size;
        float rotation;
        uint32_t alpha;
    } pieces[] = {{u"shine_00", 0.6f, 0, 0xC8}, {u"shine_00", 1.4f, 0.1f, 0x64}, {u"ball_03", 0.4f, 0, 0xF0}};
    for (const auto& piece : pieces) {
        SBillboardParam p =
            Param(position, piece.size * size, piece.size * size, WithAlpha(start, piece.alpha), piece.rotation);
        if (CBillboard* b = HitPiece(new CBillboard(duration, &p, kHitLayer), piece.texture, delay))
            ColourTo(b, target, &EaseLinear);
    }
}

void SpawnImpactGlow(const D3DXVECTOR3& position, D3DCOLOR colour, float size, double delay) {
    HitSpawnersGlow(position, u"ball_02", colour, 0.4f * size, 0.4f * size, 0, delay);
    HitSpawnersGlow(position, u"ball_02", colour, 0.9f * size, 0.9f * size, 0, delay);
    HitSpawnersGlow(position, u"hit1", colour, 1.2f * size, 1.2f * size, 0, delay);
}

CBillboard* SpawnDoubleRing(const D3DXVECTOR3& position, D3DCOLOR colour, float size, double delay) {
    CBillboard* ring = nullptr;
    for (int i = 0; i < 2; ++i) {
        ring = SpawnSpreadBillboardSqrt(u"circle_11", position, 0.4, 1.5f * size, HalfAlpha(colour), kHitLayer);
        if (ring)
            ring->time = -(0.05 * i + delay);
    }
    return ring;
}

CBillboard* SpawnHitBurst(const D3DXVECTOR3& position, D3DCOLOR ringColour, float size, int count,
                          float flashFactor, double delay) {
    SpawnShineFlash(position, 0xC86432, 1.5f * size * flashFactor, 0x00C83232, 0.2, delay);
    SpawnShineFlash(position, 0xC86432, 2.0f * size * flashFactor, 0x00C83232, 0.2, delay);
    CBillboard* ring = nullptr;
    const struct {
        const WCHAR* texture;
        float size;
    } kinds[] = {{u"circle_11", 1.5f}, {u"circle_30", 2.8f}};
    for (const auto& kind : kinds)
        for (int i = 0; i < count; ++i) {
            ring = SpawnSpreadBillboardSqrt(kind.texture, position, 0.3, kind.size * size, HalfAlpha(ringColour),
                                            kHitLayer);
            if (ring)
                ring->time = -(0.05 * i + delay);
        }
    return ring;
}

void SpawnImpactFlash(const D3DXVECTOR3& position, D3DCOLOR core, float size, float rotation, D3DCOLOR glow,
                      float stretchX, bool star, double delay) {
    SBillboardParam p = Param(position, 0.3f * size * stretchX, 0, core, rotation);
    if (CBillboard* line = HitPiece(new CBillboard(0.2, &p, kHitLayer), u"ball_03", delay)) {
        SizeTo(line, 0, 5 * size, &EaseLinear);
        Fade(line, 0.1, 0.7);
    }
    const float k = stretchX > 1 ? 1 + 0.3f * (stretchX - 1) : 1;
    HitSpawnersGlow(position, u"ball_02", glow, 0.4f * size * k, 0.4f * size * stretchX, rotation, delay);
    HitSpawnersGlow(position, u"ball_02", glow, 0.9f * size * k, 0.9f * size * stretchX, rotation, delay);
    HitSpawnersGlow(position, u"hit1", glow, 1.2f * size * k, 1.2f * size * stretchX, rotation, delay);
    if (!star)
        return;
    const float s = 1.5f * size, w = 0.2f * s * stretchX;
    for (int i = 0; i < 2; ++i) {
        SBillboardParam q = Param(position, w, 0, HalfAlpha(glow), rotation);
        q.anchor = D3DXVECTOR2(0, 2.5f + 0.5f * (float)i);
        if (CBillboard* stroke = HitPiece(new CBillboard(0.2, &q, kHitLayer), u"hit2", 0.05 * i + delay)) {
            SizeTo(stroke, w / 3, s, &EaseLinear);
            Fade(stroke, 0, 0.7);
        }
    }
}

void SpawnSparkBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float radius, double delay) {
    Sparks(position, colour, radius, {0.35, 0.15, 0.2f, 0.3f, 1, 2.5f, 1.8f * radius, 20}, delay);
    SpawnShineFlash(position, 0xC86432, radius, 0x00C83232, 0.2, delay);
}

void SpawnElementSparkBurst(const D3DXVECTOR3& position, D3DCOLOR sparkColour, float radius, D3DCOLOR shineStart,
                            D3DCOLOR shineTarget) {
    Sparks(position, sparkColour, radius, {0.35, 0.15, 0.25f, 0.25f, 1, 2.5f, 1.8f * radius, 20}, 0);
    SpawnShineFlash(position, shineStart, radius, shineTarget, 0.2, 0);
    PlayEffectSE(radius <= 3 ? u"sb002" : u"sb000", 100, 0);
}

void SpawnSparkBurstScaled(const D3DXVECTOR3& position, D3DCOLOR colour, float scale) {
    const float k = std::clamp(scale, 1.5f, 4.5f);
    const float gravity = 33 - std::max(0.0f, 10 * (4 - scale));
    Sparks(position, colour, scale, {0.25, 0.1, 0.05f, 0.07f, k, 3, 3 * scale, gravity}, 0);
}

void SpawnHitStreaksDelayed(const D3DXVECTOR3& position, D3DCOLOR colour, float length, int count,
                            float widthFactor, double spread, double delay) {
    PlanarStreaks<false>(position, colour, length, count, widthFactor, spread, delay);
}

void SpawnHitStreakFan(const D3DXVECTOR3& position, D3DCOLOR colour, float length, int count, float widthFactor,
                       double spread, double delay) {
    PlanarStreaks<true>(position, colour, length, count, widthFactor, spread, delay);
}

void SpawnHitStreaks(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float reach, double spread,
                     double delay) {
    RandomStreaks(position, colour, u"hit2", 1, 1, width, reach, 12, spread, delay);
}

void SpawnHitStreaksN(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float reach, int count,
                      double spread, double delay) {
    RandomStreaks(position, colour, u"ball_03", 0.5f, 1.7f, width, reach, count, spread, delay);
}

namespace {

// Rows: position, start colour, size (s), target colour, duration, delay.
CEffect* ShineFlashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR start = c.Colour(0xC86432);
    const float size = c.Float(c.Scale());
    const D3DCOLOR target = c.Colour(0x00C83232);
    const double duration = c.Double(0.2);
    SpawnShineFlash(position, start, size, target, duration, c.Double(0));
    return nullptr;
}

// Rows: position, colour, size (s), delay.
CEffect* ImpactGlowOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xDCC83232);
    const float size = c.Float(c.Scale());
    SpawnImpactGlow(position, colour, size, c.Double(0));
    return nullptr;
}

// Rows: position, colour, size (0.8 s), delay.
CEffect* DoubleRingOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    const float size = c.Float(0.8f * c.Scale());
    SpawnDoubleRing(position, colour, size, c.Double(0));
    return nullptr;
}

// Rows: position, ring colour, size (s), count, flash factor, delay.
CEffect* HitBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xF0C85032);
    const float size = c.Float(c.Scale());
    const int32_t count = c.Int(1);
    const float factor = c.Float(1.0f);
    SpawnHitBurst(position, colour, size, count, factor, c.Double(0));
    return nullptr;
}

// Rows: position, core colour, size (s), rotation, glow colour, stretch, star flag, delay.
CEffect* ImpactFlashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR core = c.Colour(0x8C5A5AE6);
    const float size = c.Float(c.Scale());
    const float rotation = c.Float(0);
    const D3DCOLOR glow = c.Colour(0xC85A5AE6);
    const float stretch = c.Float(1.0f);
    const bool star = c.Int(1) != 0;
    SpawnImpactFlash(position, core, size, rotation, glow, stretch, star, c.Double(0));
    return nullptr;
}

// Rows: position, colour, radius (s), delay.
CEffect* SparkBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C86432);
    const float radius = c.Float(c.Scale());
    SpawnSparkBurst(position, colour, radius, c.Double(0));
    return nullptr;
}

// Rows: position, spark colour, radius (s), shine start colour, shine target colour.
CEffect* ElementSparkBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR spark = c.Colour(GetElementSparkColour(0));
    const float radius = c.Float(c.Scale());
    const D3DCOLOR start = c.Colour(GetElementShineColour(0));
    SpawnElementSparkBurst(position, spark, radius, start, c.Colour(GetElementShineFadeColour(0)));
    return nullptr;
}

// Rows: position, colour, scale (s).
CEffect* SparkBurstScaledOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C86432);
    SpawnSparkBurstScaled(position, colour, c.Float(c.Scale()));
    return nullptr;
}

// Rows of the two planar fans: position, colour, length, count, width factor, delay, spread.
template <bool Upright> CEffect* PlanarStreaksOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xF0C83232);
    const float length = c.Float(Upright ? 1.2f * c.Scale() : c.Scale());
    const int32_t count = c.Int(12);
    const float widthFactor = c.Float(Upright ? 0.5f : 1.0f);
    const double delay = c.Double(0);
    const double spread = c.Double(Upright ? 0.8 : 1.0);
    PlanarStreaks<Upright>(position, colour, length, count, widthFactor, spread, delay);
    return nullptr;
}

// Rows: position, colour, reach (s), width, delay, spread.
CEffect* HitStreaksOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C86432);
    const float reach = c.Float(c.Scale());
    const float width = c.Float(0.1f);
    const double delay = c.Double(0);
    SpawnHitStreaks(position, colour, width, reach, c.Double(1.0), delay);
    return nullptr;
}

// Rows: position, colour, reach (1.1 s), count, width, delay, spread.
CEffect* HitStreaksNOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0x8CC86432);
    const float reach = c.Float(1.1f * c.Scale());
    const int32_t count = c.Int(8);
    const float width = c.Float(0.15f);
    const double delay = c.Double(0);
    SpawnHitStreaksN(position, colour, width, reach, count, c.Double(0.6), delay);
    return nullptr;
}

const CatalogOpRow kHitSpawnersRows[] = {
    {CatalogOp::SpawnShineFlash, &ShineFlashOp},
    {CatalogOp::SpawnImpactGlow, &ImpactGlowOp},
    {CatalogOp::SpawnEffect285, &DoubleRingOp},
    {CatalogOp::SpawnHitBurst, &HitBurstOp},
    {CatalogOp::SpawnImpactFlash, &ImpactFlashOp},
    {CatalogOp::SpawnSparkBurst, &SparkBurstOp},
    {CatalogOp::SpawnEffect295d, &ElementSparkBurstOp},
    {CatalogOp::SpawnSparkBurstScaled, &SparkBurstScaledOp},
    {CatalogOp::SpawnHitStreaksDelayed, &PlanarStreaksOp<false>},
    {CatalogOp::SpawnHitStreakFan, &PlanarStreaksOp<true>},
    {CatalogOp::SpawnHitStreaks, &HitStreaksOp},
    {CatalogOp::SpawnHitStreaksN, &HitStreaksNOp},
};

} // namespace

std::span<const CatalogOpRow> HitSpawnerOps() {
    return kHitSpawnersRows;
}
