// The fire storm, the god power, the smoke lift and flame pillar, and the catalog rows that reach them.
#include "effects/catalog/FireStormAndGodPower.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/ThrustHits.h"
#include "effects/catalog/WindEffects.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A white cone of the god power along its direction, or null (deleted) when its mesh cannot be built.
CEffectModel* PowerCone(double duration, const D3DXVECTOR3& at, const D3DXVECTOR3& scale,
                        const D3DXVECTOR3& direction) {
    SModelParam mp;
    mp.position = at;
    mp.scale = scale;
    mp.uv = D3DXVECTOR4(0, 0, 3, 1);
    auto* cone = new CEffectModel(duration, &mp, 5);
    if (!cone->model.CreateCone(32, 1.2f, 0.6f)) {
        delete cone;
        return nullptr;
    }
    TextureByName(&cone->texture, u"effect06");
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.1f;
    cone->alphaTrack.b = 0.7f;
    cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->bottomColor = cone->initial.bottomColor = WithAlpha(cone->initial.bottomColor, 150);
    cone->rotationAxis = direction;
    cone->tiltToAxis = true;
    return cone;
}

constexpr D3DCOLOR kSparkColours[12] = {0x64FFFFFF, 0x6464FA14, 0x6432C832, 0x646464C8,
                                        0x643232C8, 0x64643296, 0x64969632, 0x64C86432,
                                        0x64C85032, 0x64C83232, 0x64C86496, 0x64FFFFFF};

} // namespace

namespace efEffect {

CFireStorm::CFireStorm(const D3DXVECTOR3* positionIn, uint8_t blueIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      radius(6 * sizeIn), height(12 * sizeIn), windTotal((int32_t)TruncToCount(12 * sizeIn * 3, INT32_MAX)),
      blue(blueIn) {}

bool CFireStorm::Update(double dt) {
    const float rho = radius, H = height;
    if (!started) {
        started = 1;
        for (int i = 0; i < 3; ++i)
            if (CEffectModel* wave = SpawnCylinderWave(position, blue ? 0xC86464C8 : 0xC8C86432, 0.4,
                                                       15 * size, blue ? 0xC83232C8 : 0xC8C83232, 1.0f))
                wave->time = -0.1 * i;
        for (const WCHAR* cue : {u"ef077", u"ef933", u"ef803", u"ef063", u"ef064", u"ef072"})
            PlayEffectSE(cue, 100, 0);
    }
    const int64_t marks = (int64_t)std::floor(time / 0.02) - (int64_t)std::floor((time - dt) / 0.02);
    for (int64_t n = 5 * marks; n > 0 && winds != windTotal; --n) {
        const float f = (float)winds / (float)windTotal;
        const float b = rho / 20;
        const float a = rho * (R() * 0.2f + 0.9f) * 0.5f;
        const float yaw = f * 12.566371f;
        const D3DXVECTOR3 Q = position + D3DXVECTOR3(0, f * H, 0);
        const float v = R() * 0.2f + 0.7f;
        SpawnOrbitWind(&Q, blue ? 0x466464C8 : 0x46C86432, a, 2 * a, b, yaw, 5, 0.33 * v);
        SpawnOrbitWind(&Q, blue ? 0x555FBEFF : 0x55C85032, a, 2 * a, b, yaw, 5, 0.66 * v);
        SpawnOrbitWind(&Q, blue ? 0x643232C8 : 0x64C83232, a, 2 * a, b, yaw, 5, v);
        ++winds;
    }
    for (int64_t n = 3 * marks; n > 0; --n) {
        const float a = (R() * 0.1f + 0.4f) * rho;
        const float theta = kEffectTwoPi * R();
        const float r = R() * (a - a / 2) + a / 2;
        SpawnSmokeLift(position + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta)),
                       blue ? 0x645FBEFF : 0x64C85032, 0.4, a / 3, H, 4);
    }
    if (pillars < 6)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0 && pillars < 6; --n) {
            const float D = 2 * rho;
            const float width = (R() * 0.2f + 0.2f) * D;
            const float h = (R() * 0.4f + 0.4f) * D;
            const float theta = kEffectTwoPi * R();
            const float r = R() * (1.4f * rho - rho) + rho;
            SpawnFlamePillar(position + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta)), blue, width,
                             h, 1.0);
            ++pillars;
        }
    return time < (double)windTotal * 0.02 / 5 + 0.4;
}

CGodPower::CGodPower(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, int32_t count,
                     float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), columnTime(count * 0.15),
      position(*positionIn), direction(*directionIn), size(sizeIn) {
    D3DXVec3Normalize(&direction, &direction);
    const float s = size;
    for (int32_t i = 0; i < count; ++i) {
        CEffectModel* cone = PowerCone(0.3, position, D3DXVECTOR3(3.6f * s, -2, 3.6f * s), direction);
        if (cone == nullptr)
            continue;
        cone->positionTrack.func = &TrackLerpVec3;
        cone->positionTrack.ease.curve = &EaseSqrt;
        cone->positionTrack.a = position + direction * 0.6f * s;
        cone->scaleTrack.func = &TrackLerpVec3;
        cone->scaleTrack.ease.curve = &EaseSqrt;
        cone->scaleTrack.a = D3DXVECTOR3(0.6f * s, -8, 0.6f * s);
        cone->time = -0.15 * i;
        if (i % 2 == 1) {
            PlayEffectSE(u"ef109", 100, 0.15 * i);
            PlayEffectSE(u"ef70z", 100, 0.15 * i);
        }
    }
}

bool CGodPower::Update(double dt) {
    const float s = size;
    const D3DXVECTOR3& d = direction;
    if (time < columnTime)
        return true;
    if (time - dt < columnTime) {
        SpawnSparkShower(position, 0, s);
        new CHitThrust2(&position, &direction, 1, 0.5f * s);
        for (const WCHAR* cue : {u"ef044", u"ef048", u"ef082", u"ef703", u"ef931", u"ef933"})
            PlayEffectSE(cue, 100, 0);
    }
    if (sparks < 24)
        for (int64_t n = Emissions(time, dt, 0.02); n > 0 && sparks < 24; --n) {
            SBillboardParam p = Param(position, s, s, kSparkColours[sparks % 12]);
            if (CBillboard* spark = Add(new CBillboard(0.4, &p, 5), u"ball_02")) {
                PositionTo(spark, position + d * 5 * s, &EaseLinear);
                Fade(spark, 0.1, 0.7);
                spark->depthTest = 0;
            }
            ++sparks;
        }
    if (rings < 3)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0 && rings < 3; --n) {
            const float l = 0.8f * s;
            const D3DXVECTOR3 Q = d.y != 1 ? position + d * l : position;
            if (CEffectModel* ring = PowerCone(0.4, Q, D3DXVECTOR3(l, -8, l), d)) {
                ring->positionTrack.func = &TrackLerpVec3;
                ring->positionTrack.ease.curve = &EaseSquare;
                ring->positionTrack.a = position;
                ring->scaleTrack.func = &TrackLerpVec3;
                ring->scaleTrack.ease.curve = &EaseSquare;
                ring->scaleTrack.a = D3DXVECTOR3(4.8f * s, -2, 4.8f * s);
            }
            ++rings;
        }
    return sparks < 24 || rings < 3;
}

} // namespace efEffect

CBillboard* SpawnSmokeLift(const D3DXVECTOR3& P, D3DCOLOR colour, double duration, float size, float rise,
                           float stretch) {
    const float z = (R() * 0.2f + 0.4f) * size;
    SBillboardParam p = Param(P, z, z, colour);
    CBillboard* smoke = Add(new CBillboard(duration, &p, 5), u"smoke_00");
    if (smoke == nullptr)
        return nullptr;
    PositionTo(smoke, P + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    SizeTo(smoke, 2.4f * z, 2.4f * z * stretch, &EaseLinear);
    Fade(smoke, 0.2, 0.6);
    return smoke;
}

void SpawnFlamePillar(const D3DXVECTOR3& P, uint8_t blue, float s, float h, double duration) {
    SBillboardParam fp = Param(P, 2 * s, 0, blue ? 0x646464C8 : 0x64C86432);
    fp.anchor = D3DXVECTOR2(0, 1);
    if (CBillboard* flame = Add(new CBillboard(duration, &fp, 5), u"ball_05")) {
        SizeTo(flame, 0, h, &EaseRoot4);
        Fade(flame, 0, 0.7);
    }
    const float k = h / 18;
    for (int i = 0; i < 8; ++i) {
        const float q = (R() * 0.4f + 0.1f) * s;
        const uint32_t alpha = Raw() % 115 + 140;
        const double life = EffectRandom() * 0.4 + 0.8;
        SBillboardParam p = Param(P, q, q, alpha << 24 | (blue ? 0x6464C8u : 0xC86432u));
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        const float c = 5 - R() * 4;
        const float g = (R() + 1) * k;
        const float lift = (R() * 20 + 20) * k;
        Ballistic(spark, D3DXVECTOR3(c * u.x * g, lift + c * u.y, c * u.z * g), D3DXVECTOR3(0, -30, 0),
                  &EaseLinear);
        Fade(spark, 0, 0.7);
    }
}

void BuildFireStorm(const SEffectRequest& q) {
    new efEffect::CFireStorm(&q.position, 0, q.scale.x / 7);
}

namespace {

// Position, the blue flag and size (a seventh of the request's scale unless given); returned.
CEffect* FireStormOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const uint8_t blue = c.Int(0) != 0;
    return new efEffect::CFireStorm(&position, blue, c.Float(c.Scale() / 7));
}

CEffect* BuildFireStormOp(CatalogCall& c) {
    BuildFireStorm(c.Request());
    return nullptr;
}

// Rows: position and scale (six cones straight up), or position, scale and a yaw (two cones along it).
CEffect* GodPowerOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const size_t read = c.ReadCount();
    const float yaw = c.Float(0);
    if (c.ReadCount() == read) {
        const D3DXVECTOR3 up(0, 1, 0);
        return new efEffect::CGodPower(&position, &up, 6, s);
    }
    const D3DXVECTOR3 direction(std::sin(yaw), 0, std::cos(yaw));
    return new efEffect::CGodPower(&position, &direction, 2, s);
}

// Position, colour, duration, size, rise and stretch.
CEffect* SmokeLiftOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0x64C85032);
    const double duration = c.Double(0.4);
    const float size = c.Float(c.Scale());
    const float rise = c.Float(0);
    SpawnSmokeLift(position, colour, duration, size, rise, c.Float(1.0f));
    return nullptr;
}

// One of the hundred lifts of the smoke column: position, scale and its index. Each rises four sizes from a
// point of the disc of half the size, stretched ten times, the next one 0.01 s later: a second of red smoke.
CEffect* FireStormAndGodPowerSmokeColumnOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const int32_t index = c.Int(0);
    const float rho = std::sqrt(R()) * s / 2;
    const float phi = kEffectTwoPi * R();
    const D3DXVECTOR3 at = position + D3DXVECTOR3(rho * std::cos(phi), 0, rho * std::sin(phi));
    if (CBillboard* smoke = SpawnSmokeLift(at, 0x64C85032, 0.4, s / 3, 4 * s, 10))
        smoke->time = -0.01 * index;
    return nullptr;
}

const CatalogOpRow kFireStormAndGodPowerRows[] = {
    {CatalogOp::CFireStorm, &FireStormOp},
    {CatalogOp::SpawnEffect210, &BuildFireStormOp},
    {CatalogOp::CGodPower, &GodPowerOp},
    {CatalogOp::SpawnSmokeLift, &SmokeLiftOp},
    {CatalogOp::SpawnEffect255, &FireStormAndGodPowerSmokeColumnOp},
};

} // namespace

std::span<const CatalogOpRow> FireStormAndGodPowerOps() {
    return kFireStormAndGodPowerRows;
}
