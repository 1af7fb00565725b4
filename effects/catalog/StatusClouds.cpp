// The poison cloud, rising glows, bubble carpet and wind twister, and the catalog rows that make them.
#include "effects/catalog/StatusClouds.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/SlashKnife.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace {

// (cos a cos b, sin a, cos a sin b) from two angles drawn in that order.
D3DXVECTOR3 StatusCloudsTwoAngleDirection() {
    const float a = kEffectTwoPi * R();
    const float b = kEffectTwoPi * R();
    return D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b));
}

// A bubble of the 2 x 2 "bubble_00" sheet, rising by `rise` while it swells through its frames.
CBBSprite* SpawnBubble(const D3DXVECTOR3& start, float size, D3DCOLOR colour, int layer, float rise) {
    SBillboardParam p = Param(start, size, size, colour);
    auto* bubble = Add(new CBBSprite(1.0, &p, layer), u"bubble_00");
    if (bubble == nullptr)
        return nullptr;
    bubble->sheet.mode = 2;
    bubble->sheet.period = 1.0;
    bubble->sheet.cellWidth = bubble->sheet.cellHeight = 0.5f;
    bubble->sheet.columns = bubble->sheet.rows = 2;
    bubble->sheet.frameCount = 4;
    bubble->sheet.firstFrame = 0;
    bubble->sheet.ease = &EaseLinear;
    PositionTo(bubble, start + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    Fade(bubble, 0.1, 0.7);
    bubble->depthTest = 0;
    return bubble;
}

} // namespace

void SpawnStatusSmokeBurst(const D3DXVECTOR3& point, float s, float h, D3DCOLOR colour) {
    const D3DXVECTOR3 u = StatusCloudsTwoAngleDirection();
    const float k = 3 - 2 * R();
    const D3DXVECTOR3 o(s * k * u.x, s * (k * u.y + 5) * h, s * k * u.z);
    const float puff = (1 + R()) * s;
    const D3DXVECTOR3 drift(-o.x / 2, (-3 - 2 * R()) * h, -o.z / 2);
    SpawnSmokeBurst(point + o, colour, puff, &drift, 0, 1.0);
}

namespace efEffect {

CBatPoison::CBatPoison(float sizeIn, float heightIn, const D3DXVECTOR3* positionIn, D3DCOLOR smoke,
                       D3DCOLOR bubble, int32_t layerIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      height(heightIn), smokeColor(smoke), bubbleColor(bubble), layer(layerIn) {
    PreloadTextures(resources, {u"smoke_00"});
}

CBatPoison::~CBatPoison() {
    catalog_teardown::ReleaseResources(resources);
}

bool CBatPoison::Update(double dt) {
    const float s = size, h = height;
    for (int64_t n = Emissions(time, dt, 0.04); n > 0; --n) {
        if (time < 0.6) {
            SpawnStatusSmokeBurst(position, s, h, smokeColor);
            continue;
        }
        const D3DXVECTOR3 u = StatusCloudsTwoAngleDirection();
        const float k = 6 - 4 * R();
        const D3DXVECTOR3 start = position + D3DXVECTOR3(s * k * u.x, s * (k * u.y + 2.5f) * h, s * k * u.z);
        const float d = (0.3f + 0.2f * R()) * s;
        const float rise = (1.5f + R()) * s * h;
        SpawnBubble(start, d, bubbleColor, layer, rise);
    }
    return time < 1.2;
}

} // namespace efEffect

efEffect::CBatPoison* CreateGreenPoison(const D3DXVECTOR3& point, float size) {
    auto* cloud = new efEffect::CBatPoison(size / 3, 0.6f, &point, 0xA032C832, 0x7832C832, 5);
    PlayEffectSE(u"ef072", 100, 0);
    PlayEffectSE(u"ef807z", 100, 0);
    return cloud;
}

void SpawnRisingGlows(const D3DXVECTOR3* point, D3DCOLOR colour, float size, int32_t layer, double delay) {
    const D3DCOLOR start = WithAlpha(colour, (uint32_t)((float)(colour >> 24) * 0.6f));
    for (int i = 0; i < 30; ++i) {
        const float theta = kEffectTwoPi * R();
        const float rho = R() * size;
        const D3DXVECTOR3 at = *point + D3DXVECTOR3(rho * std::cos(theta), 0, rho * std::sin(theta));
        const float b = (0.2f + 0.2f * R()) * size;
        const float rise = 3 * (2 + 0.5f * R()) * size;
        SBillboardParam p = Param(at, b, 2 * b, start);
        CBillboard* glow = Add(new CBillboard(0.7, &p, layer), u"ball_02");
        if (glow == nullptr)
            continue;
        PositionTo(glow, at + D3DXVECTOR3(0, rise, 0), &EaseSquare);
        SizeTo(glow, 3 * b, 6 * b, &EaseLinear);
        ColourTo(glow, colour, &EaseLinear);
        Fade(glow, 0.1, 0.7);
        glow->time = -(delay + 0.01 * i);
    }
}

void SpawnBubbleCloud(const D3DXVECTOR3& point, D3DCOLOR colour, float size, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const float theta = kEffectTwoPi * R();
        const float rho = 4 * std::sqrt((float)i / (float)count);
        const D3DXVECTOR3 start = point + D3DXVECTOR3(rho * std::cos(theta) * size / 3, 2.5f * R() * size / 3,
                                                      rho * std::sin(theta) * size / 3);
        const float d = (0.15f + 0.1f * R()) * size / 3;
        const float rise = (R() + 1.5f) * size / 6;
        if (CBBSprite* bubble = SpawnBubble(start, d, colour, 5, rise))
            bubble->time = -0.02 * i;
    }
    SpawnSmokePuffPair(point, colour, size, nullptr, 0);
    const struct { float lift, size; } smokes[] = {{0.15f, 0.6f}, {0.2f, 0.8f}, {0.25f, 1.0f}, {0.25f, 1.0f}};
    for (const auto& m : smokes) {
        auto* smoke = new efEffect::CSmoke(point + D3DXVECTOR3(0, m.lift * size, 0), m.size * size, colour,
                                           nullptr, 0.015, 1.0f, 0.0f);
        smoke->time = 0.4;
    }
}

void SpawnTwisterRing(float radius, float angle, double life, double delay, const D3DXVECTOR3& point,
                      float startSize, float endSize) {
    const float spin = kEffectTwoPi * R();
    const float a = (float)(Raw() & 1), b = (float)(Raw() & 1);
    SBillboardParam p = Param(point, startSize, startSize, 0x50C86432, spin, D3DXVECTOR4(1 - a, 1 - b, a, b));
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* ring = Add(new CPrimitive(&p, 5, false, &up, 0, life), u"wind_00");
    if (ring == nullptr)
        return;
    ring->positionTrack.func = &TrackOrbit;
    ring->positionTrack.ease.curve = &EaseLinear;
    ring->positionTrack.a = D3DXVECTOR3(angle, 0, radius);
    ring->positionTrack.b = D3DXVECTOR3(angle + 4 * kEffectTwoPi * (float)life, 0, radius);
    SizeTo(ring, endSize, endSize, &EaseSquare);
    RotationTo(ring, spin + kEffectTwoPi * (float)life, &EaseLinear);
    Fade(ring, 0.2, 0.8);
    ring->time = -delay;
}

void SpawnWindTwister(const D3DXVECTOR3& point, float size, float height, double delay) {
    for (int i = 0; i < 60; ++i) {
        const float f = (float)i / 60;
        const float w = (1.1f + 0.3f * R()) * size * f;
        const float rho = std::sin(kEffectPi * f) * size / 5;
        const float angle = kEffectFourPi * f;
        const double life = 1.2 + 0.3 * R();
        SpawnTwisterRing(rho, angle, life, delay, point + D3DXVECTOR3(0, f * height, 0), w, w);
        SpawnTwisterRing(rho, angle, life, delay, point + D3DXVECTOR3(0, (1 - f) * height, 0), w, w);
    }
    PlayEffectSE(u"ef073", 100, delay);
    PlayEffectSE(u"ef810", 100, delay);
    PlayEffectSE(u"ef098", 100, delay);
}

void CreatePoisonGlow(const D3DXVECTOR3& point, float size) {
    CreateGreenPoison(point, size);
    SpawnRisingGlows(&point, 0x7832C832, 0.6f * size, 5, 0);
    PlayEffectSE(u"ef098", 100, 0);
}

void CreatePoisonCloud(const D3DXVECTOR3& point, float size) {
    const float k = 0.6f * size + 2;
    CreateGreenPoison(point, k);
    SpawnRisingGlows(&point, 0x7832C832, 0.6f * k, 5, 0);
    PlayEffectSE(u"ef098", 100, 0);
    auto* smoke =
        new efEffect::CSmoke(point + D3DXVECTOR3(0, 0.25f * k, 0), k, 0xA032C832, nullptr, 0.015, 1.0f, 0.0f);
    smoke->time = 0.4;
    PlayEffectSE(u"ef098", 100, 0);
}

void CreatePoisonSlash(const D3DXVECTOR3& point, float size) {
    const D3DXVECTOR3 at = point + D3DXVECTOR3(0, 1.4f * size, 0);
    const double d = SpawnSlashFlashes(at, 0x8C64FA14, 0xC864FA14, 1.4f * size, 1.25f * kEffectPi);
    SpawnHitStreaksN(at, 0x8C32C832, 0.15f, 1.54f * size, 8, 0.6, d);
    SpawnHitStreaksDelayed(at, 0xF0145014, 1.68f * size, 12, 0.5f, 0.8, d);
    PlayEffectSE(u"sb020", 100, 0);
    PlayEffectSE(u"sb023", 100, 0);
    CreatePoisonCloud(point, size);
}

void CreateBubblePoison(const D3DXVECTOR3& point, float size) {
    SpawnBubbleCloud(point, 0xA032C832, size, 60);
    for (const char16_t* cue : {u"ef072", u"ef807z", u"ef098", u"ef077b"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

// Rows: size, height, position, smoke colour, bubble colour, layer.
CEffect* BatPoisonOp(CatalogCall& c) {
    const float size = c.Float(c.Scale() / 3);
    const float height = c.Float(0.6f);
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR smoke = c.Colour(0xA0C86496);
    const D3DCOLOR bubble = c.Colour(0x78C86496);
    return new efEffect::CBatPoison(size, height, &position, smoke, bubble, c.Int(5));
}

// Rows: position, colour, size, layer, delay.
CEffect* RisingGlowsOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C83232);
    const float size = c.Float(c.Scale());
    const int32_t layer = c.Int(5);
    SpawnRisingGlows(&position, colour, size, layer, c.Double(0));
    return nullptr;
}

// Rows of the builders: position, size.
template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* StatusCloudsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

void GreenPoison(const D3DXVECTOR3& point, float size) {
    CreateGreenPoison(point, size);
}
void PinkBubbles(const D3DXVECTOR3& point, float size) {
    SpawnBubbleCloud(point, 0xA0C86496, size, 60);
}
void Twister(const D3DXVECTOR3& point, float size) {
    SpawnWindTwister(point, size, 1.1f * size + 3.3f, 0);
}

const CatalogOpRow kStatusCloudsRows[] = {
    {CatalogOp::CBatPoison, &BatPoisonOp},
    {CatalogOp::SpawnRisingGlows, &RisingGlowsOp},
    {CatalogOp::SpawnEffect29, &StatusCloudsPointOp<GreenPoison>},
    {CatalogOp::SpawnEffect30, &StatusCloudsPointOp<CreatePoisonGlow>},
    {CatalogOp::SpawnEffect31, &StatusCloudsPointOp<CreateBubblePoison>},
    {CatalogOp::SpawnEffect32, &StatusCloudsPointOp<CreatePoisonCloud>},
    {CatalogOp::SpawnEffect395, &StatusCloudsPointOp<CreatePoisonSlash>},
    {CatalogOp::SpawnEffect363, &StatusCloudsPointOp<PinkBubbles>},
    {CatalogOp::SpawnEffect35, &StatusCloudsPointOp<Twister>},
};

} // namespace

std::span<const CatalogOpRow> StatusCloudOps() {
    return kStatusCloudsRows;
}
