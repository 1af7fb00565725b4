// Spread, wave and smoke spawners: rings and glows that grow from nothing, flat ground waves, spark balls,
// fire rings and smoke puffs, and the catalog rows that reach them from the factory.
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include "effects/EffectModel.h"
#include "effects/EffectResources.h"

#include <cmath>

using namespace catalogkit;

namespace {

CBillboard* Spread(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                   D3DCOLOR colour, int layer, EaseFunc curve) {
    SBillboardParam p = Param(position, 0, 0, colour);
    CBillboard* b = Add(new CBillboard(duration, &p, layer), texture);
    if (b == nullptr)
        return nullptr;
    GrowAndFade(b, size, 0.7, 0, curve);
    return b;
}

CPrimitive* SpreadPlane(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                        D3DCOLOR colour, int layer, EaseFunc curve, const D3DXVECTOR3* facingAxis) {
    SBillboardParam p = Param(position, 0, 0, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* plane = Add(new CPrimitive(&p, layer, false, &up, 0, duration), texture);
    if (plane == nullptr)
        return nullptr;
    GrowAndFade(plane, size, 0.7, 1, curve);
    if (facingAxis) {
        plane->facingAxis = *facingAxis;
        plane->axisFlag = 1;
    }
    return plane;
}

CEffectModel* CylinderWave(const D3DXVECTOR3& position, D3DCOLOR top, double duration, float radius,
                           D3DCOLOR bottom, float vRepeat) {
    SModelParam p;
    p.position = position;
    p.scale = D3DXVECTOR3(0, 0, 0);
    p.angle = 0;
    p.topColor = top;
    p.bottomColor = bottom;
    p.uv = D3DXVECTOR4(0, 0, 8, vRepeat);
    auto* wave = new CEffectModel(duration, &p, 5);
    if (!wave->model.CreateCone(32, 0.5f, 1.0f)) {
        delete wave;
        return nullptr;
    }
    LoadEffectTexture(&wave->texture, u"effect06");
    wave->scaleTrack.func = &TrackLerpVec3;
    wave->scaleTrack.ease.curve = &EaseSqrt;
    wave->scaleTrack.a = D3DXVECTOR3(radius, 0, radius);
    wave->alphaTrack.func = &TrackFadeEnvelope;
    wave->alphaTrack.ease.curve = &EaseLinear;
    wave->alphaTrack.a = 0;
    wave->alphaTrack.b = 0.7f;
    const D3DXVECTOR4 t = ColourChannels(top), b = ColourChannels(bottom);
    wave->model.SetColorGradient(t.x, t.y, t.z, t.w, b.x, b.y, b.z, b.w, &EaseLinear);
    return wave;
}

} // namespace

CBillboard* SpawnSpreadBillboard(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                                 D3DCOLOR colour, int layer) {
    return Spread(texture, position, duration, size, colour, layer, &EaseRoot4);
}

CBillboard* SpawnSpreadBillboardSqrt(const WCHAR* texture, const D3DXVECTOR3& position, double duration,
                                     float size, D3DCOLOR colour, int layer) {
    return Spread(texture, position, duration, size, colour, layer, &EaseSqrt);
}

CPrimitive* SpawnSpreadPlane(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                             D3DCOLOR colour, int layer) {
    return SpreadPlane(texture, position, duration, size, colour, layer, &EaseRoot4, nullptr);
}

CPrimitive* SpawnSpreadPlaneSqrt(const WCHAR* texture, const D3DXVECTOR3& position, double duration, float size,
                                 D3DCOLOR colour, const D3DXVECTOR3* facingAxis) {
    return SpreadPlane(texture, position, duration, size, colour, 5, &EaseSqrt, facingAxis);
}

CEffectModel* SpawnCylinderWave(const D3DXVECTOR3& position, D3DCOLOR top, double duration, float radius,
                                D3DCOLOR bottom, float vRepeat) {
    return CylinderWave(position, top, duration, radius, bottom, vRepeat);
}

CEffectModel* SpawnCylinderWaveNoDepth(const D3DXVECTOR3& position, D3DCOLOR top, double duration, float radius,
                                       D3DCOLOR bottom, float vRepeat) {
    CEffectModel* wave = CylinderWave(position, top, duration, radius, bottom, vRepeat);
    if (wave) {
        wave->faceCamera = true;
        wave->depthTest = false;
    }
    return wave;
}

CPrimitive* SpawnBallStreak(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                            const D3DXVECTOR3& direction, float distance, double duration) {
    SBillboardParam p = Param(position, 0.7f * width, 0.7f * height, colour);
    auto* streak = Add(new CPrimitive(&p, 2, false, &direction, 0, duration), u"ball_03");
    if (streak == nullptr)
        return nullptr;
    streak->faceCamera = 1;
    PositionTo(streak, position + distance * direction, &EaseSqrt);
    SizeTo(streak, width, height, &EaseSqrt);
    Fade(streak, 0.1, 0.8);
    return streak;
}

CBillboard* SpawnSparkBall(const D3DXVECTOR3& position, D3DCOLOR colour, double duration, float width,
                           float height, float rotation, float anchorY) {
    SBillboardParam p = Param(position, 0.7f * width, 0.7f * height, colour, rotation, D3DXVECTOR4(0, 0, 0.25f, 1));
    CBillboard* spark = Add(new CBillboard(duration, &p, 5), u"spark_ball");
    if (spark == nullptr)
        return nullptr;
    SizeTo(spark, width, height, &EaseSqrt);
    AnchorTo(spark, 0, anchorY, &EaseSqrt);
    Fade(spark, 0.1, 0.8);
    spark->depthTest = 0;
    return spark;
}

CBillboard* SpawnSparkBallShrink(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                                 float rotation, float anchorY, double duration) {
    SBillboardParam p = Param(position, width, height, colour, rotation, D3DXVECTOR4(0, 1, 0.25f, 0));
    p.anchor = D3DXVECTOR2(0, anchorY);
    CBillboard* spark = Add(new CBillboard(duration, &p, 5), u"spark_ball");
    if (spark == nullptr)
        return nullptr;
    SizeTo(spark, 0.4f * width, 0.4f * height, &EaseSqrt);
    AnchorTo(spark, 0, 0.4f, &EaseSquare);
    Fade(spark, 0.2, 0.9);
    spark->depthTest = 0;
    return spark;
}

bool SpawnFlatFireRing(const D3DXVECTOR3& position, double duration, float startSize, float endSize,
                       D3DCOLOR colour, int layer, uint8_t depthTest) {
    SBillboardParam p = Param(position, startSize, startSize, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* ring = Add(new CPrimitive(&p, layer, false, &up, 0, duration), u"circle_18");
    if (ring == nullptr)
        return false;
    SizeTo(ring, endSize, endSize, &EaseLinear);
    Fade(ring, 0, 0.7);
    ring->depthTest = depthTest;
    return true;
}

CBillboard* SpawnSmokePuff(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift) {
    const float s = size * (0.4f + 0.2f * R());
    const double duration = 0.7 + 0.2 * EffectRandom();
    SBillboardParam p = Param(position, s, s, colour);
    CBillboard* puff = Add(new CBillboard(duration, &p, 2), u"smoke");
    if (puff == nullptr)
        return nullptr;
    if (drift)
        Drift(puff, *drift, &EaseLinear);
    SizeTo(puff, 2 * s, 2 * s, &EaseLinear);
    Fade(puff, 0.15, 0.7);
    return puff;
}

bool SpawnSmokePuffPair(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                        double startTime) {
    const D3DXVECTOR3 above(position.x, position.y + 0.25f * size, position.z);
    if (CBillboard* first = SpawnSmokePuff(above, colour, size, drift))
        first->time = startTime;
    const float a = kEffectTwoPi * RPrime();
    const float k = 0.7f - 0.2f * R();
    const float f = 0.5f + 0.2f * R();
    const D3DXVECTOR3 beside(position.x + std::cos(a) * k * size, position.y, position.z + std::sin(a) * k * size);
    if (CBillboard* second = SpawnSmokePuff(beside, colour, f * size, drift))
        second->time = startTime;
    return true;
}

bool SpawnSmokeBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                     double startTime, double timeDivisor) {
    const float base = kEffectTwoPi * R();
    for (int i = 0; i < 3; ++i) {
        const float s = (0.4f + 0.2f * R()) * size;
        const float spin = kEffectTwoPi * R();
        const double duration = (0.8 + 0.4 * EffectRandom()) / timeDivisor;
        SBillboardParam p = Param(position, s, s, colour, spin);
        CBillboard* puff = Add(new CBillboard(duration, &p, 2), u"smoke_00");
        if (puff == nullptr)
            return true;
        puff->current.color = WithAlpha(colour, 0);
        const float t = base + 2.0944f * (float)i;
        D3DXVECTOR3 v = (1.5f + R()) * size * D3DXVECTOR3(std::cos(t), 0, std::sin(t));
        if (drift)
            v += *drift;
        Ballistic(puff, v, D3DXVECTOR3(0, 3 * R() * size, 0), &EaseLinear);
        SizeTo(puff, 2.4f * s, 2.4f * s, &EaseLinear);
        RotationTo(puff, spin - kEffectPi / 4 + kEffectHalfPi * R(), &EaseLinear);
        Fade(puff, 0.2, 0.7);
        puff->depthTest = 0;
        puff->time = startTime;
    }
    return true;
}

namespace {

// Rows: position, colour, size (s), start time (negative: a delay), texture, duration; layer 5.
CEffect* SpreadBillboardSqrtOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0x64FFFFFF);
    const float size = c.Float(c.Scale());
    const double start = c.Double(0);
    const std::u16string texture = c.WideName("circle_11");
    const double duration = c.Double(0.4);
    if (CBillboard* ring = SpawnSpreadBillboardSqrt(texture.c_str(), position, duration, size, colour, 5))
        ring->time = start;
    return nullptr;
}

// Rows: position, texture, colour, size (s), duration, start time.
CEffect* SpreadPlaneSqrtOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const std::u16string texture = c.WideName("circle_11");
    const D3DCOLOR colour = c.Colour(0x64FFFFFF);
    const float size = c.Float(c.Scale());
    const double duration = c.Double(0.4);
    const double start = c.Double(0);
    if (CPrimitive* plane = SpawnSpreadPlaneSqrt(texture.c_str(), position, duration, size, colour))
        plane->time = start;
    return nullptr;
}

// Rows: position, radius (s), top colour, duration, bottom colour (the top one), v repeat, start time.
template <bool NoDepth> CEffect* CylinderWaveOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float radius = c.Float(c.Scale());
    const D3DCOLOR top = c.Colour(0x646464C8);
    const double duration = c.Double(0.4);
    const D3DCOLOR bottom = c.Colour(top);
    const float v = c.Float(1.0f);
    const double start = c.Double(0);
    CEffectModel* wave = NoDepth ? SpawnCylinderWaveNoDepth(position, top, duration, radius, bottom, v)
                                 : SpawnCylinderWave(position, top, duration, radius, bottom, v);
    if (wave)
        wave->time = start;
    return wave;
}

// Rows: position, colour, size (s), start time.
CEffect* SmokePuffPairOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xA0F0F0F0);
    const float size = c.Float(c.Scale());
    SpawnSmokePuffPair(position, colour, size, nullptr, c.Double(0));
    return nullptr;
}

const CatalogOpRow kSpreadSpawnersRows[] = {
    {CatalogOp::SpawnSpreadBillboardSqrt, &SpreadBillboardSqrtOp},
    {CatalogOp::SpawnSpreadPlaneSqrt, &SpreadPlaneSqrtOp},
    {CatalogOp::SpawnCylinderWave, &CylinderWaveOp<false>},
    {CatalogOp::SpawnCylinderWaveNoDepth, &CylinderWaveOp<true>},
    {CatalogOp::SpawnSmokePuffPair, &SmokePuffPairOp},
};

} // namespace

std::span<const CatalogOpRow> SpreadSpawnerOps() {
    return kSpreadSpawnersRows;
}
