// The Ibuki skill streaks and hits, the rotating hit and its wind rings, the lunge cones and spikes, the
// burst ring, and the catalog rows that reach them.
#include "effects/catalog/SkillAndRotateHits.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SlashHits.h"
#include "effects/catalog/ThrustHits.h"

#include <cfloat>
#include <cmath>

using namespace catalogkit;

namespace {

void SkillAndRotateHitsFadeModel(CEffectModel* m, float p1, float p2) {
    m->alphaTrack.func = &TrackFadeEnvelope;
    m->alphaTrack.ease.curve = &EaseLinear;
    m->alphaTrack.a = p1;
    m->alphaTrack.b = p2;
}

void SkillAndRotateHitsSetAlphas(CEffectModel* m, uint32_t first, uint32_t second) {
    m->topColor = m->initial.topColor = WithAlpha(m->initial.topColor, first);
    m->bottomColor = m->initial.bottomColor = WithAlpha(m->initial.bottomColor, second);
}

// A pointed "effect06" cone travelling along `n` while its scale runs to `scaleTo` (both along EaseSqrt),
// fading from pale gold at its tip to red; deleted when its mesh cannot be built.
void SpikeCone(double duration, const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& scale,
               const D3DXVECTOR3& scaleTo, const D3DXVECTOR3& n, double startTime) {
    SModelParam mp;
    mp.position = from;
    mp.scale = scale;
    mp.topColor = mp.bottomColor = 0xFFFF6446;
    mp.uv = D3DXVECTOR4(0, 0, 3, 1);
    auto* cone = new CEffectModel(duration, &mp, 5);
    if (!cone->model.CreateCone(32, 1.2f, 0.0f)) {
        delete cone;
        return;
    }
    TextureByName(&cone->texture, u"effect06");
    cone->positionTrack.func = &TrackLerpVec3;
    cone->positionTrack.ease.curve = &EaseSqrt;
    cone->positionTrack.a = to;
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseSqrt;
    cone->scaleTrack.a = scaleTo;
    SkillAndRotateHitsFadeModel(cone, 0.1f, 0.7f);
    cone->model.SetColorGradient(1.0f, 230 / 255.0f, 180 / 255.0f, 0, 200 / 255.0f, 50 / 255.0f, 50 / 255.0f,
                                 0, &EaseLinear);
    SkillAndRotateHitsSetAlphas(cone, 0, 150);
    cone->rotationAxis = n;
    cone->tiltToAxis = true;
    cone->time = startTime;
}

} // namespace

namespace efEffect {

CIbukiSkill1::CIbukiSkill1(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, float rotationIn, float lengthIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), length(lengthIn),
      colour(colourIn), rotation(rotationIn) {}

bool CIbukiSkill1::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.04); n > 0; --n) {
        SBillboardParam p = Param(position, 0, 3, colour, rotation);
        if (CBillboard* streak = Add(new CBillboard(0.2, &p, 5), u"ball_03")) {
            SizeTo(streak, length, 0, &EaseLinear);
            Fade(streak, 0.1, 0.7);
            streak->depthTest = 0;
        }
        // A refused streak still counts: the line never shows a fourth.
        if (++streaks >= 3)
            return false;
    }
    return true;
}

CRotateHit::CRotateHit(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, double durationIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(scaleIn),
      colour(colourIn), duration(durationIn) {
    const float s = scale;
    for (int k = 0; k < 2; ++k) {
        SModelParam mp;
        mp.position = position;
        mp.scale = D3DXVECTOR3(0, 0.15f * s, 0);
        mp.topColor = mp.bottomColor = colour;
        mp.uv = D3DXVECTOR4(0, 0.01f, 6, 1);
        auto* cone = new CEffectModel(0.6, &mp, 5);
        // A cone without a mesh would only run out its time unseen: it goes at once.
        if (!cone->model.CreateCone(32, 1.2f, 0.65f)) {
            delete cone;
            continue;
        }
        TextureByName(&cone->texture, u"effect01");
        cone->scaleTrack.func = &TrackLerpVec3;
        cone->scaleTrack.ease.curve = &EaseLinear;
        cone->scaleTrack.a = D3DXVECTOR3(1.4f * s, 0.15f * s, 1.4f * s);
        SkillAndRotateHitsFadeModel(cone, 0.0f, 0.35f);
        cone->angleTrack.func = &TrackRateFloat;
        cone->angleTrack.ease.curve = &EaseLinear;
        cone->angleTrack.a = k == 0 ? 0.94247788f : -0.94247788f;
        SkillAndRotateHitsSetAlphas(cone, 255, 50);
    }
}

bool CRotateHit::Update(double dt) {
    if (!(duration > 0))
        return false;
    const D3DXVECTOR3 up(0, 1, 0);
    for (int64_t n = Emissions(time, dt, 0.025); n > 0; --n) {
        const uint32_t x = Raw();
        const double life = 0.35 + 0.15000000000000002 * EffectRandom();
        const float endSize = (0.90000004f * R() + 0.8f) * scale;
        const float rotation = kEffectTwoPi * R();
        SpawnWindRing(rotation, WithAlpha(0x00FFFFFF, 100 + x % 50), &up, life, position + up, 1.0f, endSize);
    }
    return duration > time;
}

} // namespace efEffect

CPrimitive* SpawnWindRing(float rotation, D3DCOLOR colour, const D3DXVECTOR3* facingAxis, double duration,
                          const D3DXVECTOR3& position, float startSize, float endSize) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(position, startSize, startSize, colour, rotation);
    auto* ring = Add(new CPrimitive(&p, 5, facingAxis != nullptr, facingAxis ? facingAxis : &up, 0, duration),
                     u"wind_00");
    if (ring == nullptr)
        return nullptr;
    SizeTo(ring, endSize, endSize, &EaseSquare);
    Fade(ring, 0.3, 0.7);
    ring->depthTest = 1;
    return ring;
}

void SpawnLungeCones(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, double delay) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &direction);
    for (int k = 0; k < 2; ++k)
        SpikeCone(0.25, position + 7.5f * n, position + 30.0f * n, D3DXVECTOR3(4.5f, -7.5f, 4.5f),
                  D3DXVECTOR3(0, -30, 0), n, -(delay + 0.1 * k));
    PlayEffectSE(u"ef044", 100, delay);
}

efEffect::CIbukiSkill1* BuildIbukiSkill1(const D3DXVECTOR3& P, float rotation) {
    SpawnStandardHit(P, 6, 0);
    SpawnHitBurst(P, 0xC85A5AE6, 6, 2, 1.0f, 0);
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(P, 0, 0, 0xA06464C8);
        if (CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1")) {
            SizeTo(flash, 12, 12, &EaseSqrt);
            Fade(flash, 0, 0.7);
            flash->depthTest = 0;
            flash->time = -0.05 * i;
        }
    }
    SpawnSparkBurst(P, 0xC8C86432, 6, 0);
    return new efEffect::CIbukiSkill1(&P, 0x786464C8, rotation, 70);
}

efEffect::CIbukiSkill1* SpawnIbukiSkillHit(const D3DXVECTOR3& P, uint8_t gold, float s, float length,
                                           float rotation) {
    SpawnSparkBurst(P, gold ? 0xC8969632 : 0xC8C86432, s, 0);
    if (gold) {
        SpawnSlashHit(P, 1, 0.5f * s, kNoStreak, FLT_MAX, 3.0f, s, 1, 4, 0);
    } else {
        for (int i = 0; i < 3; ++i)
            if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_30", P, 0.3, 1.5f * s, 0x64C86496, 5))
                ring->time = -0.05 * i;
        SpawnHitStreakFan(P, 0xC8C85032, s, 16, 1.0f, 1.0, 0);
        SpawnCrimsonHit(P, s, 0);
        SpawnHitBurst(P, 0xC8C86432, s, 2, 1.0f, 0);
    }
    for (int i = 0; i < 32; ++i) {
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        const float r = std::sqrt(R()) * s * 0.8f;
        const float k = 1.0500001f * R() + 0.15f;
        SBillboardParam p = Param(P + 0.5f * r * u, 0.5f * k, 0.5f * k, gold ? 0xC8969632 : 0xC8C85032);
        CBillboard* spark = Add(new CBillboard(0.4, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        PositionTo(spark, P + 0.9f * r * u, &EaseLinear);
        SizeTo(spark, k, k, &EaseSqrt);
        Fade(spark, 0.1, 0.7);
        spark->time = EffectRandomBetween(0, -0.2);
        spark->depthTest = 0;
    }
    return new efEffect::CIbukiSkill1(&P, gold ? 0x78969632 : 0x78C85032, rotation, length);
}

efEffect::CIbukiSkill1* BuildIbukiSkillHit(const D3DXVECTOR3& P, uint8_t gold, float size) {
    return SpawnIbukiSkillHit(P, gold, size == 0 ? 6.0f : size, 40, -0.1f);
}

efEffect::CIbukiSkill1* BuildIbukiSkillHitLarge(const D3DXVECTOR3& P, uint8_t gold, float size) {
    if (size == 0)
        size = 12.0f;
    SpawnSparkShower(P, 0, size);
    for (int i = 0; i < 2; ++i)
        if (CBillboard* ring =
                SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * size, gold ? 0x64969632 : 0x64C85032, 5))
            ring->time = -0.05 * i;
    SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 4 * size, 0x64FFFFFF, 5);
    PlayEffectSE(u"ef061", 100, 0);
    PlayEffectSE(u"sb006", 100, 0);
    return SpawnIbukiSkillHit(P, gold, size, 80, -0.1f);
}

efEffect::CRotateHit* BuildRotateHit(const D3DXVECTOR3& P) {
    PlayEffectSE(u"ef073", 100, 0);
    PlayEffectSE(u"ef810", 100, 0);
    return new efEffect::CRotateHit(&P, 0xC8C83232, 0.3, 9.0f);
}

efEffect::CRotateHit* BuildRotateBurstRing(const D3DXVECTOR3& P, uint8_t variant) {
    static const D3DXVECTOR3 kSquare[8] = {{5, 0, 0},  {5, 0, -5}, {0, 0, -5}, {-5, 0, -5},
                                           {-5, 0, 0}, {-5, 0, 5}, {0, 0, 5},  {5, 0, 5}};
    for (int i = 0; i < 16; ++i)
        CallCatalog(CatalogOp::SpawnEffect409,
                    {CatalogArg::Point(P + kSquare[i % 8]), CatalogArg::Int(0), CatalogArg::Float(3.0f),
                     CatalogArg::Float(6.0f), CatalogArg::Int(variant), CatalogArg::Float(0.3f),
                     CatalogArg::Double(-0.02 * i)});
    for (const WCHAR* name : {u"ef060", u"ef061", u"ef073", u"ef810"})
        PlayEffectSE(name, 100, 0);
    return new efEffect::CRotateHit(&P, variant ? 0xC8C86432 : 0xC86464C8, 0.3, 12.0f);
}

efEffect::CRotateHit* BuildLungeRotateHit(const D3DXVECTOR3& P, float yaw) {
    for (const WCHAR* name : {u"ef073", u"ef810", u"ef703"})
        PlayEffectSE(name, 100, 0);
    const D3DXVECTOR3 n(std::sin(yaw), 0, std::cos(yaw));
    for (int k = 0; k < 4; ++k)
        SpikeCone(0.3, P + 6.0f * n, P + 18.0f * n, D3DXVECTOR3(0, -24, 0), D3DXVECTOR3(3.6f, -6, 3.6f), n,
                  -0.08 * k);
    PlayEffectSE(u"ef044", 100, 0);
    return new efEffect::CRotateHit(&P, 0xC8C83232, 0.3, 12.0f);
}

namespace {

// Rows: position, rotation.
CEffect* IbukiSkillOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    return BuildIbukiSkill1(P, c.Float(-0.1f));
}

// Rows: position, size, gold flag.
CEffect* IbukiHitOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(c.Scale());
    return BuildIbukiSkillHit(P, (uint8_t)c.Int(0), size);
}

CEffect* IbukiHitLargeOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(c.Scale());
    return BuildIbukiSkillHitLarge(P, (uint8_t)c.Int(0), size);
}

// Rows: position.
CEffect* RotateHitOp(CatalogCall& c) {
    return BuildRotateHit(c.Point());
}

// Rows: position, direction, delay.
CEffect* LungeConesOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const D3DXVECTOR3 direction = c.OptionalPoint().value_or(
        D3DXVECTOR3(std::sin(c.request.direction.x), 0, std::cos(c.request.direction.x)));
    SpawnLungeCones(P, direction, c.Double(0.05));
    return nullptr;
}

// Rows: position, variant flag.
CEffect* BurstRingOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    return BuildRotateBurstRing(P, (uint8_t)c.Int(0));
}

// Rows: position, yaw.
CEffect* LungeRotateOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    return BuildLungeRotateHit(P, c.Float(c.request.direction.x));
}

// Rows: position, colour, duration, scale, and a start time (a negative one is a delay).
CEffect* RotateHitClassOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const D3DCOLOR colour = c.Colour(0xC86464C8);
    const double duration = c.Double(0.3);
    auto* hit = new efEffect::CRotateHit(&P, colour, duration, c.Float(c.Scale()));
    hit->time = c.Double(0.0);
    return hit;
}

const CatalogOpRow kSkillAndRotateHitsRows[] = {
    {CatalogOp::SpawnEffect541, &IbukiSkillOp},    {CatalogOp::SpawnEffect543, &IbukiHitOp},
    {CatalogOp::SpawnEffect547, &IbukiHitLargeOp}, {CatalogOp::SpawnEffect549, &RotateHitOp},
    {CatalogOp::SpawnEffect551, &LungeConesOp},    {CatalogOp::SpawnEffect544, &BurstRingOp},
    {CatalogOp::SpawnEffect554, &LungeRotateOp},   {CatalogOp::CRotateHit, &RotateHitClassOp},
};

} // namespace

std::span<const CatalogOpRow> SkillAndRotateHitOps() {
    return kSkillAndRotateHitsRows;
}
