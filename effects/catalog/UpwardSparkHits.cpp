// The twinkle burst, the upward spark hits and their builders, and the catalog rows that reach them.
#include "effects/catalog/UpwardSparkHits.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/LightningVoltAndRailgun.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr float kUpwardSparkHitsDegree = 0.017453292f;

// (cos b2 cos b1, sin b1, sin b2 cos b1) for b1 and then b2 drawn as 2 pi R.
D3DXVECTOR3 UpwardSparkHitsDrawnDirection() {
    const float b1 = kEffectTwoPi * R();
    const float b2 = kEffectTwoPi * R();
    D3DXVECTOR3 d;
    DirectionFromAngles(&d, b1, b2);
    return d;
}

// The 24 sparks of a hit's start: "ball_02" motes round the point thrown on ballistic paths, up (sign 1) or
// down, pushed sideways by `side` (the facing term, 0 for none).
void ThrowStartSparks(const D3DXVECTOR3& P, float spread, float q, D3DCOLOR rgb, float side, float sign) {
    for (int i = 0; i < 24; ++i) {
        const float a = kEffectTwoPi * R();
        const float rho = R() * spread;
        const D3DXVECTOR3 start = P + D3DXVECTOR3(std::cos(a) * rho, 0, std::sin(a) * rho);
        const float k = (0.15f + 0.35f * R()) * q;
        const D3DCOLOR colour = (140 + Raw() % 115) << 24 | rgb;
        const double duration = 0.8 + 0.3999999999999999 * EffectRandom();
        SBillboardParam p = Param(start, k, k, colour);
        CBillboard* spark = Add(new CBillboard(duration, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        const D3DXVECTOR3 d = UpwardSparkHitsDrawnDirection();
        const float g = 1.8f - 1.4f * R();
        const float m = (1 + R()) * q;
        const float up = sign * (7 + 7 * R()) * q;
        Ballistic(spark, D3DXVECTOR3((side + g * d.x * m) * q, (up + g * d.y) * q, g * d.z * m * q),
                  D3DXVECTOR3(0, -15 * q, 0), &EaseLinear);
        Fade(spark, 0, 0.7);
    }
}

// One streak spark of a hit's spray: its length from `reach`, leaning `base` plus a random turn.
void StreakSpark(const D3DXVECTOR3& P, float reach, D3DCOLOR rgb, float base) {
    const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
    const float m = (0.9999999f * R() + 1.6f) * 1.6f;
    const float r = R();
    const float w = r * r;
    const float L = (1 - 0.39999998f * w) * m * reach;
    const float width = (0.002f + 0.018f * R()) * L;
    const D3DCOLOR colour = (160 + Raw() % 80) << 24 | rgb;
    const float turn = (Raw() % 2 == 0) ? 0.6283185f : -0.6283185f;
    const float anchorY = 2.7f + 0.5f * R();
    SpawnSparkBall(P, colour, duration, width, L, base + turn * w, anchorY);
}

// The white sparks of the spark hits: twelve round Q shifted `shift` along x, each leaning `t` (their
// length shrinking with the lean) and starting within 0.2 s.
void WhiteSparks(const D3DXVECTOR3& Q, float s, float t, float shift) {
    for (int i = 0; i < 12; ++i) {
        const float q = 0.35f * s;
        const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
        const float L = (1 - 0.39999998f * t) * (0.9999999f * R() + 1.6f) * 1.6f * q;
        const float width = (0.002f + 0.018f * R()) * L;
        const D3DCOLOR colour = (160 + Raw() % 80) << 24 | 0xFFFFFF;
        const float phi = kEffectTwoPi * R();
        const float rho = 3 * R();
        const D3DXVECTOR3 at = Q + D3DXVECTOR3(shift + rho * std::cos(phi), 0, rho * std::sin(phi));
        const float anchorY = 2.7f + 0.5f * R();
        if (CBillboard* spark = SpawnSparkBall(at, colour, duration, width, L, t, anchorY))
            spark->time = -0.2 * EffectRandom();
    }
}

void SparkHit(const SEffectRequest& q, float leanDegrees, bool smoke) {
    const float s = q.scale.x;
    const float a = q.direction.x;
    const D3DXVECTOR3 Q = q.position + D3DXVECTOR3(0, 0.3f, 0);
    SpawnCylinderWave(Q, 0x506464C8, 0.4, 3 * s, 0x64C85032, 1.0f);
    if (CEffectModel* later = SpawnCylinderWave(Q, 0x506464C8, 0.4, 3 * s, 0x64C85032, 1.0f))
        later->time = -0.07;
    if (smoke)
        SpawnSmokeShort(Q + D3DXVECTOR3(0, s / 8, 0), 0xA0F0F0F0, 0.8f * s);
    WhiteSparks(Q, s, a * leanDegrees * kUpwardSparkHitsDegree, 1.5f * a);
    PlayEffectSE(u"ef061", 100, 0);
    PlayEffectSE(u"ef933", 100, 0);
}

// A delay word: seconds, 0 when it is not a finite number.
double DelayWord(float d) {
    return std::isfinite(d) ? d : 0.0;
}

} // namespace

namespace efEffect {

CTwinkleBom::CTwinkleBom(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, float sparkRadiusIn,
                         double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), colour(colourIn), sparkRadius(sparkRadiusIn) {}

bool CTwinkleBom::Update(double dt) {
    const D3DXVECTOR3& P = position;
    if (!started) {
        started = 1;
        for (int i = 0; i < 2; ++i) {
            SBillboardParam p = Param(P, 0.5f * size, 0.5f * size, colour, kEffectTwoPi * R());
            if (CBillboard* puff = Add(new CBillboard(duration, &p, 5), u"explo_00")) {
                SizeTo(puff, size, size, &EaseSqrt);
                Fade(puff, 0.2, 0.7);
                puff->depthTest = 0;
            }
        }
    }
    if (time >= 0.6000000238418579 * duration) {
        const double interval = 0.15000000596046448 * duration;
        for (int64_t n = interval != 0 ? Emissions(time, dt, interval) : 0; n > 0; --n)
            for (int i = 0; i < 20; ++i) {
                const D3DXVECTOR3 u = UpwardSparkHitsDrawnDirection();
                const float r = std::sqrt(R()) * sparkRadius;
                const float m = (0.35f * R() + 0.05f) * size;
                SBillboardParam p = Param(P + 0.5f * r * u, 0.5f * m, 0.5f * m, colour);
                CBillboard* spark = Add(new CBillboard(0.6 * duration, &p, 5), u"ball_02");
                if (spark == nullptr)
                    continue;
                PositionTo(spark, P + 0.9f * r * u, &EaseLinear);
                SizeTo(spark, m, m, &EaseSqrt);
                Fade(spark, 0.1, 0.7);
                spark->depthTest = 0;
            }
    }
    return time < 0.8999999761581421 * duration;
}

CUpperHitEx::CUpperHitEx(const D3DXVECTOR3* positionIn, float directionFactorIn, float scaleIn,
                         uint8_t risingIn, uint8_t orangeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      directionFactor(directionFactorIn), scale(scaleIn), rising(risingIn), orange(orangeIn) {
    const float q = 0.25f * scale;
    SpawnSpreadBillboard(u"circle_11", position, 0.7, 3 * scale, orange ? 0xC8C86432 : 0xC8643296, 5);
    if (rising)
        SpawnSmokeShort(position + D3DXVECTOR3(0, scale / 8, 0), 0xA0F0F0F0, scale);
    const float e = rising ? 0.7f : 1.0f;
    ThrowStartSparks(position, 0.5f * scale, q, orange ? 0xC86432 : 0x643296, scale * directionFactor * e,
                     rising ? 1.0f : -1.0f);
    for (const WCHAR* name : {u"ef073", u"ef060", u"ef061", u"ef064", u"ef933"})
        PlayEffectSE(name, 100, 0);
}

bool CUpperHitEx::Update(double dt) {
    const float a = directionFactor;
    const float sign = rising ? 1.0f : -1.0f;
    const float f = rising ? 0.55f : 1.5f;
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        const float u = (float)(2 * (bursts * 0.05 + time - dt));
        const float c = EaseSqrt(u);
        const D3DXVECTOR3 at(position.x + scale * a * f * u, position.y + sign * c * 1.5f * scale,
                             position.z);
        const float b = 0.75f * scale + (0.35f * scale - 0.75f * scale) * u;
        new CTwinkleBom(&at, orange ? 0x80C84146 : 0x80964B96, 1.1f * b, 0.4, b);
        if (u >= 1.0f)
            return false;
        ++bursts;
    }
    if (time - dt < 0.25)
        for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n)
            StreakSpark(position, 0.35f * scale, orange ? 0xC84146 : 0x964B96,
                        (rising ? 20 : 140) * kUpwardSparkHitsDegree * a);
    return true;
}

CUpperHitEx2::CUpperHitEx2(const D3DXVECTOR3* positionIn, float scaleIn, uint8_t blueIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(scaleIn),
      blue(blueIn) {
    SpawnSpreadBillboard(u"circle_11", position, 0.7, 10 * scale, blue ? 0xC86464C8 : 0xC8C86432, 5);
    SpawnSmokeShort(position + D3DXVECTOR3(0, scale / 3, 0), 0xA0C8C8C8, 2 * scale);
    ThrowStartSparks(position, scale, 0.5f * scale, blue ? 0x6464C8 : 0xC86432, 0, 1.0f);
    for (const WCHAR* name : {u"ef073", u"ef060", u"ef061", u"ef803", u"ef064", u"ef077"})
        PlayEffectSE(name, 100, 0);
}

bool CUpperHitEx2::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        const float u = (float)(2 * (bursts * 0.05 + time - dt));
        const D3DXVECTOR3 at(position.x, position.y + 3 * scale * u, position.z);
        const float b = 1.5f * scale + (0.7f * scale - 1.5f * scale) * u;
        new CTwinkleBom(&at, blue ? 0x804641C8 : 0x80C84146, 1.1f * b, 0.4, b);
        if (u >= 1.0f)
            return false;
        ++bursts;
    }
    if (time - dt < 0.25)
        for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n)
            StreakSpark(position, 0.7f * scale, blue ? 0x4641C8 : 0xC84146, 0);
    return true;
}

} // namespace efEffect

void BuildUpperSparkHit(const SEffectRequest& q) {
    SparkHit(q, 25, true);
}

void BuildUpperSparkHit2(const SEffectRequest& q) {
    SparkHit(q, 115, false);
}

void BuildStoneUpperHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    for (int i = 0; i < 12; ++i) {
        const float z = (0.1f * R() + 0.1f) * s;
        const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
        const float rotation = kEffectTwoPi * R();
        SBillboardParam p = Param(P, z, z, 0xC86464C8, rotation);
        CBillboard* chip = Add(new CBillboard(duration, &p, 5), u"stone_01");
        if (chip == nullptr)
            continue;
        const float phi = kEffectTwoPi * R();
        const float r = (0.40000004f * R() + 0.8f) * s;
        PositionTo(chip, P + D3DXVECTOR3(std::cos(phi) * r, (std::sin(phi) + 1) * r, 0), &EaseSqrt);
        Fade(chip, 0.1, 0.7);
        chip->depthTest = 0;
        chip->time = -0.2 * EffectRandom();
    }
    SpawnSmokeShort(P + D3DXVECTOR3(0, 0.3f + s / 8, 0), 0xA0F0F0F0, 0.8f * s);
    for (const WCHAR* name : {u"ef060", u"ef061", u"ef803"})
        PlayEffectSE(name, 100, 0);
}

void BuildSmokePillarHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    const float a = q.direction.x;
    const float b = 0.4f * q.ValueFloat();
    for (int i = 0; i < 4; ++i)
        SpawnSmokeShort(D3DXVECTOR3(P.x + b * a * 0.6f * i, P.y + 0.05f * b * i - 2, P.z), 0xA0F0F0F0,
                        (0.7f - 0.1f * i) * b);
    for (int i = 0; i < 12; ++i) {
        const float q35 = 0.35f * s;
        const double duration = 0.3 + 0.04999999999999999 * EffectRandom();
        const float rotation = a * 1.5707964f;
        const float L = (0.9999999f * R() + 1.6f) * 1.2f * q35;
        const float width = (0.002f + 0.018f * R()) * L;
        const D3DCOLOR colour = (160 + Raw() % 80) << 24 | 0xFFFFFF;
        const float phi = kEffectTwoPi * R();
        const float rho = 3 * R();
        const D3DXVECTOR3 at(P.x - 2 * a * std::max(0.0f, s - 4), P.y + rho * std::sin(phi),
                             P.z + rho * std::cos(phi));
        const float anchorY = 2.7f + 0.5f * R();
        if (CBillboard* spark = SpawnSparkBall(at, colour, duration, width, L, rotation, anchorY))
            spark->time = -0.1 * EffectRandom();
    }
    PlayEffectSE(u"ef061", 100, 0);
    PlayEffectSE(u"ef933", 100, 0);
}

void BuildThunderUpperHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    const float a = q.direction.x;
    const float h = 0.5f * s;
    const D3DXVECTOR3 B(P.x + 2 * h * a, P.y, P.z - 1);
    const float H = q.ValueFloat();
    const double d = DelayWord(q.Value2Float());
    SpawnShineFlash(B, 0xC86432, 3 * h, 0xC83232, 0.5, d);
    for (int j = 1; j <= 4; ++j)
        for (const float side : {-1.0f, 1.0f}) {
            const float theta = (float)j * 0.3926991f;
            const float v = 4 + 2 * R();
            const D3DXVECTOR3 E =
                B + D3DXVECTOR3(side * std::sin(theta) * v, (std::cos(theta) + 0.7f) * v, 0);
            const D3DXVECTOR3 M = B + (E - B) / 2;
            if (CLightningRun* bolt = CreateRunStrip(u"thunder_04", &B, &M, &E, 0.2f * h, 0.8f * h,
                                                     TruncToInt(3 * h), 0.7f * h, 0.3)) {
                bolt->endCaps = true;
                bolt->depthTest = false;
                bolt->time = -d;
            }
        }
    const D3DXVECTOR3 T(B.x, P.y + H, B.z);
    const D3DXVECTOR3 via(B.x, (B.y + P.y + H) / 2, B.z);
    for (int k = 0; k < 3; ++k)
        if (CLightningRun* bolt = CreateRunStrip(u"thunder_04", &B, &via, &T, (k == 0 ? 0.35f : 0.15f) * h,
                                                 0.9f * h, TruncToInt(H) / 2, 0.1f * H, 0.02 * H)) {
            bolt->endCaps = true;
            bolt->time = -d;
        }
    PlayEffectSE(u"ef153", 100, 0);
    PlayEffectSE(u"ef931", 100, 0);
    BuildUpperSparkHit(q);
}

void BuildLightningColumnHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    const float a = q.direction.x;
    const float L = q.ValueFloat();
    BuildSmokePillarHit(q);
    SpawnShineFlash(P, 0xC86432, 0.7f * s, 0xC83232, 0.3, 0);
    for (int i = 0; i < 2; ++i)
        for (const double start : {-0.15 * i, -0.07 - 0.15 * i})
            if (CEffectModel* wave = SpawnCylinderWaveNoDepth(P, 0x50C86432, 0.4, 1.3f * s, 0x64C83232, 1.0f))
                wave->time = start;
    const int32_t n = CappedCount(q.id, L / 3);
    const float w = 0.2f * s;
    for (int32_t i = 0; i < n; ++i) {
        const float f = (float)i / (float)n;
        const D3DXVECTOR3 at(P.x + L * a * f, P.y + (R() - 0.5f) * w, P.z);
        auto* burst = new efEffect::CTwinkleBom(&at, 0x80C86432, 1.1f * w, 0.4, w);
        burst->time = -0.04 * i;
    }
    const D3DXVECTOR3 voltAt(P.x, P.y, P.z - 1);
    new efEffect::CLightningVolt(&voltAt, 0.25f * s, 1, q.startTime, a, L);
}

namespace {

CEffect* SparkHitOp(CatalogCall& c) {
    BuildUpperSparkHit(c.Request());
    return nullptr;
}

CEffect* SparkHit2Op(CatalogCall& c) {
    BuildUpperSparkHit2(c.Request());
    return nullptr;
}

CEffect* StoneHitOp(CatalogCall& c) {
    BuildStoneUpperHit(c.Request());
    return nullptr;
}

CEffect* SmokePillarOp(CatalogCall& c) {
    BuildSmokePillarHit(c.Request());
    return nullptr;
}

CEffect* ThunderUpperOp(CatalogCall& c) {
    BuildThunderUpperHit(c.Request());
    return nullptr;
}

CEffect* LightningColumnOp(CatalogCall& c) {
    BuildLightningColumnHit(c.Request());
    return nullptr;
}

// Rows: position, direction factor, scale, rising flag, orange flag.
CEffect* UpperHitOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float a = c.Float(c.request.direction.x);
    const float s = c.Float(c.Scale());
    const auto rising = (uint8_t)c.Int(0);
    return new efEffect::CUpperHitEx(&P, a, s, rising, (uint8_t)c.Int(1));
}

// Rows: position, scale, blue flag.
CEffect* UpperHit2Op(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(c.Scale());
    return new efEffect::CUpperHitEx2(&P, s, (uint8_t)c.Int(0));
}

const CatalogOpRow kUpwardSparkHitsRows[] = {
    {CatalogOp::SpawnEffect130, &SparkHitOp},        {CatalogOp::SpawnEffect132, &SparkHit2Op},
    {CatalogOp::SpawnEffect134, &StoneHitOp},        {CatalogOp::SpawnEffect135, &SmokePillarOp},
    {CatalogOp::SpawnEffect136, &LightningColumnOp}, {CatalogOp::SpawnEffect151, &ThunderUpperOp},
    {CatalogOp::CUpperHitEx, &UpperHitOp},           {CatalogOp::CUpperHitEx2, &UpperHit2Op},
};

} // namespace

std::span<const CatalogOpRow> UpwardSparkHitOps() {
    return kUpwardSparkHitsRows;
}
