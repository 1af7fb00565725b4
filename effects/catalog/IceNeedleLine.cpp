// The ice needle line, the third thrust hit, its builders and the catalog rows that reach them.
#include "effects/catalog/IceNeedleLine.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/GroundFlames.h"
#include "effects/catalog/IceNeedles.h"
#include "effects/catalog/LightningVoltAndRailgun.h"
#include "effects/catalog/ThrustHits.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

D3DXVECTOR3 YawDirection(float yaw) {
    return D3DXVECTOR3(std::sin(yaw), 0, std::cos(yaw));
}

} // namespace

namespace efEffect {

CIceNeedle2::CIceNeedle2(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, int32_t stepTotalIn,
                         float sizeIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), direction(*directionIn), size(sizeIn),
      stepTotal(stepTotalIn) {
    PreloadTextures(resources, {u"ice_00", u"cross_00", u"wind_00"});
}

CIceNeedle2::~CIceNeedle2() {
    catalog_teardown::ReleaseResources(resources);
}

bool CIceNeedle2::Update(double dt) {
    const float s = size;
    if (steps < stepTotal)
        for (int64_t n = Emissions(time, dt, stepInterval); n > 0 && steps < stepTotal; --n) {
            const int32_t k = steps;
            const float v = s * 1.5f * (float)k;
            const D3DXVECTOR3 Q = position + direction * v + D3DXVECTOR3(0, 0.3f, 0);
            const double age = time - (double)k * 0.05;
            for (int i = 0; i < 2; ++i) {
                SModelParam mp;
                mp.position = Q;
                mp.scale = D3DXVECTOR3(s, 0, s);
                mp.topColor = mp.bottomColor = 0x006464C8;
                mp.uv = D3DXVECTOR4(0, 0, 2, 3);
                auto* shard = new CEffectModel(shardLife, &mp, 5);
                if (!shard->model.CreateSphere(3 + (Raw() & 1), 2, 0, kEffectPi)) {
                    delete shard;
                    continue;
                }
                TextureByName(&shard->texture, u"ice_00");
                const uint32_t power = TruncToCount(2.0 * s, UINT32_MAX);
                shard->finish = [power](CEffectModel* self) { return ShatterIceShard(self, power); };
                shard->model.SetAlphaGradient(255, -240, &EaseLinear);
                shard->alphaTrack.func = &TrackLerpFloat;
                shard->alphaTrack.ease.curve = &EaseConstOne;
                shard->alphaTrack.a = 1.0f;
                shard->rectTrack.func = &TrackLerpRect;
                shard->rectTrack.ease.curve = &EaseLinear;
                const float u0 = 0.1f * R();
                shard->rectTrack.a = D3DXVECTOR4(u0, 0.2f * R() + 0.1f, 2, 3);
                shard->rotationAxis = D3DXVECTOR3(0, 1, 0);
                shard->tiltToAxis = true;
                shard->scaleTrack.func = &TrackLerpVec3;
                shard->scaleTrack.ease.curve = &EaseSqrtQuarter;
                shard->scaleTrack.a = D3DXVECTOR3(s, 3 * s, s);
                shard->time = age;
            }
            for (D3DCOLOR glowColour : {0xA0643296u, 0xA06464C8u}) {
                SBillboardParam gp = Param(Q, 1.4f * s, 1.4f * s, glowColour);
                if (CBillboard* glow = Add(new CBillboard(shardLife, &gp, 5), u"ball_02")) {
                    Fade(glow, 0.1, 0.9);
                    glow->depthTest = 0;
                }
            }
            for (int pass = 0; pass < 2; ++pass) {
                const float g = s * 2.8f * (0.4f * R() + 0.8f);
                SpawnWindSwirl(&Q, 0x64FFFFFF, shardLife, 0.4f * g, g, 2);
                SpawnWindSwirl(&Q, 0x64FFFFFF, shardLife, 0.2f * g, 0.7f * g, 2);
                if (CPrimitive* plate = SpawnSpreadPlaneSqrt(u"circle_04", Q, 0.4, 1.2f * g, 0x3CFFFFFF))
                    plate->time = -0.08 * pass;
            }
            PlayEffectSE(u"ef051", 100, 0);
            ++steps;
        }
    if (time >= shardLife) {
        PlayEffectSE(u"ef095", 100, 0);
        PlayEffectSE(u"ef376", 100, 0);
    }
    return time < (double)(stepTotal - 1) * 0.05 + 0.5;
}

CHitThrust3::CHitThrust3(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, uint8_t blueIn,
                         float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      direction(*directionIn), size(sizeIn), blue(blueIn) {
    PreloadTextures(resources, {u"ball_02", u"explo_00", u"circle_11", u"effect06", u"effect09"});
}

CHitThrust3::~CHitThrust3() {
    catalog_teardown::ReleaseResources(resources);
}

bool CHitThrust3::Update(double dt) {
    const D3DXVECTOR3 ringEnd =
        blue ? D3DXVECTOR3(30 / 255.0f, 145 / 255.0f, 1.0f) : D3DXVECTOR3(1.0f, 100 / 255.0f, 70 / 255.0f);
    return UpdateThrustHitPieces(time, dt, position, direction, size, blue, ringEnd, &rings);
}

} // namespace efEffect

void BuildHitThrust3(const D3DXVECTOR3* position, float size, double delay, D3DXVECTOR3 direction) {
    auto* hit = new efEffect::CHitThrust3(position, &direction, 0, 0.5f * size);
    hit->time = -delay;
    PlayEffectSE(u"ef704", 100, delay);
    PlayEffectSE(u"ef044", 100, delay);
}

void BuildHitThrust3Yaw(const D3DXVECTOR3* position, float size, float yaw) {
    BuildHitThrust3(position, size, 0, YawDirection(yaw));
}

void BuildHitThrust3Burst(const D3DXVECTOR3* position, float s, D3DXVECTOR3 d) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* plate = SpawnSpreadPlaneSqrt(u"circle_11", *position, 0.4, 2 * s, 0x646464C8, &d))
            plate->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", *position, 0.4, 4 * s, 0x64FFFFFF, &d);
    SpawnSparkShower(*position, 0, s);
    new efEffect::CHitThrust3(position, &d, 1, 0.5f * s);
    for (const WCHAR* cue : {u"ef704", u"ef933", u"ef061", u"ef806"})
        PlayEffectSE(cue, 100, 0);
}

void BuildHitThrust3BurstYaw(const D3DXVECTOR3* position, float size, float yaw) {
    BuildHitThrust3Burst(position, size, YawDirection(yaw));
}

void BuildHitThrust3Volt(const D3DXVECTOR3* position, float s, float yaw) {
    SEffectRequest q;
    q.position = *position;
    q.direction.x = yaw;
    q.scale = D3DXVECTOR3(0.3f * s, 0.3f * s, 0.3f * s);
    q.SetValue(0.3f * s * 20 / 3);
    BuildLightningVolt(q, 1);
    BuildHitThrust3Burst(position, s, YawDirection(yaw));
}

namespace {

// Rows: position, scale and the yaw, or position, scale, delay and the whole direction.
CEffect* HitThrust3Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const double delay = c.Double(0);
    if (const std::optional<D3DXVECTOR3> direction = c.OptionalPoint())
        BuildHitThrust3(&position, s, delay, *direction);
    else
        BuildHitThrust3(&position, s, delay, YawDirection(c.Float(0)));
    return nullptr;
}

// Rows: position, scale and the yaw, or a point standing for the whole direction.
CEffect* HitThrust3BurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    if (const std::optional<D3DXVECTOR3> direction = c.OptionalPoint())
        BuildHitThrust3Burst(&position, s, *direction);
    else
        BuildHitThrust3BurstYaw(&position, s, c.Float(0));
    return nullptr;
}

CEffect* HitThrust3VoltOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    BuildHitThrust3Volt(&position, s, c.Float(0));
    return nullptr;
}

// Rows: position, scale and the yaw; the line takes a step per five of the scale, at least one.
CEffect* IceNeedle2Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const D3DXVECTOR3 direction = YawDirection(c.Float(0));
    const int32_t steps = std::max(1, TruncToInt(s / 5));
    return new efEffect::CIceNeedle2(&position, &direction, steps, (float)steps * 0.5f + 3);
}

// Rows: position, scale and the yaw (a red hit); or position, scale and the whole direction (a blue hit
// with its sounds). Half the scale either way.
CEffect* CHitThrust3Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    if (const std::optional<D3DXVECTOR3> direction = c.OptionalPoint()) {
        auto* hit = new efEffect::CHitThrust3(&position, &*direction, 1, 0.5f * s);
        PlayEffectSE(u"ef704", 100, 0);
        PlayEffectSE(u"ef044", 100, 0);
        return hit;
    }
    const D3DXVECTOR3 direction = YawDirection(c.Float(0));
    return new efEffect::CHitThrust3(&position, &direction, 0, 0.5f * s);
}

// Position, colour (0 for white, also passed as a number) and size.
CEffect* SparkShowerOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour((uint32_t)c.Int(0));
    SpawnSparkShower(position, colour, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kIceNeedleLineRows[] = {
    {CatalogOp::SpawnEffect90, &HitThrust3Op},       {CatalogOp::SpawnEffect189, &HitThrust3Op},
    {CatalogOp::SpawnEffect191, &HitThrust3BurstOp}, {CatalogOp::SpawnEffect666, &HitThrust3BurstOp},
    {CatalogOp::SpawnEffect233, &HitThrust3VoltOp},  {CatalogOp::CIceNeedle2, &IceNeedle2Op},
    {CatalogOp::CHitThrust3, &CHitThrust3Op},        {CatalogOp::SpawnSparkShower, &SparkShowerOp},
};

} // namespace

std::span<const CatalogOpRow> IceNeedleLineOps() {
    return kIceNeedleLineRows;
}
