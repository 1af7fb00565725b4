// The skill bursts and the catalog rows that make them.
#include "effects/catalog/SkillBursts.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/ThrustHits.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

bool TrackSwayLerp(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const double u = t / d;
    const float c = e ? (*e)(u) : (float)u;
    const float sway = (float)((0.2 + 0.8 * u) * std::sin(3 * 3.141592653589793 * u));
    *out = *initial + (*a - *initial) * c + *b * sway;
    return true;
}

namespace {

// An upright streak: standing along the vertical and turned to the camera about it.
CPrimitive* UprightStreak(const WCHAR* texture, const D3DXVECTOR3& at, float w, float h, D3DCOLOR colour,
                          double life) {
    SBillboardParam p = Param(at, w, h, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* streak = Add(new CPrimitive(&p, 5, true, &up, 0, life), texture);
    if (streak != nullptr)
        streak->faceCamera = 1;
    return streak;
}

void RingsAcross(const D3DXVECTOR3& P, float s, D3DCOLOR ringColour, const D3DXVECTOR3* axis) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 2 * s, ringColour, axis))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF, axis);
}

} // namespace

void SpawnRisingLightBurst(const D3DXVECTOR3& P, float s) {
    RingsAcross(P, 1.875f * s, 0x64C86432, nullptr);
    CallCatalog(CatalogOp::CRotateBlow, {CatalogArg::Point(P), CatalogArg::Int(0), CatalogArg::Double(0.9),
                                         CatalogArg::Float(s / 3), CatalogArg::Float(s)});
    for (int i = 0; i < 40; ++i) {
        const float rho = s + R() * (0.5f * s - s);
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 at = P + rho * D3DXVECTOR3(std::cos(phi), 0, std::sin(phi));
        CPrimitive* streak = UprightStreak(u"ball_03", at, 0.03f * s, 0.25f * s, 0xC8C83232, 0.5);
        const double delay = 0.8 * EffectRandom();
        if (streak == nullptr)
            continue;
        streak->depthTest = 0;
        SizeTo(streak, 0.03f * s, 0.5f * s, &EaseLinear);
        PositionTo(streak, at + D3DXVECTOR3(0, 6 * s, 0), &EaseLinear);
        Fade(streak, 0.2, 0.7);
        streak->time = -delay;
    }
    for (int i = 0; i < 40; ++i) {
        const double life = 0.3 + 0.15 * EffectRandom();
        const float rho = 1.4f * s + R() * (0.7f * s - 1.4f * s);
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 at = P + rho * D3DXVECTOR3(std::cos(phi), 0, std::sin(phi));
        const float w = (0.01f + 0.02f * R()) * s;
        const float h = (0.4f + 0.4f * R()) * s;
        const uint32_t alpha = (uint32_t)std::lround(255 * std::clamp(0.6f + 0.4f * R(), 0.0f, 1.0f));
        const float rise = (3 + 1.5f * R()) * s;
        CPrimitive* flame = UprightStreak(u"effect06", at, w, h, WithAlpha(0xC85032, alpha), life);
        const double delay = 0.8 * EffectRandom();
        if (flame == nullptr)
            continue;
        PositionTo(flame, at + D3DXVECTOR3(0, rise, 0), &EaseLinear);
        Fade(flame, 0.2, 0.8);
        flame->time = -delay;
    }
    for (const char16_t* cue : {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"})
        PlayEffectSE(cue, 100, 0);
    PlayEffectSE(u"ef810", 100, 0.3);
    PlayEffectSE(u"ef931", 100, 0);
    PlayEffectSE(u"ef077", 100, 0);
}

void SpawnStoneBurst(const D3DXVECTOR3& P, float S, float angle) {
    const D3DXVECTOR3 V(std::sin(angle), 0, std::cos(angle));
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    float between = 0;
    MatrixRotationAxisBetween(&axis, &between, &up, &V);
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &axis, between);
    for (int i = 0; i < 12; ++i) {
        const double life = 0.4 + 0.1 * EffectRandom();
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 flat(0.6f * S * std::cos(phi), 0, 0.6f * S * std::sin(phi));
        D3DXVECTOR3 onRing;
        D3DXVec3TransformNormal(&onRing, &flat, &turn);
        const float size = (0.05f - 0.03f * R()) * S;
        const float spin = kEffectTwoPi * R();
        const float reach = (1.2f + 1.2f * R()) * S;
        const double delay = 0.2 * EffectRandom();
        SBillboardParam p = Param(P + onRing, size, size, 0xC8F08C46, spin);
        CBillboard* chip = Add(new CBillboard(life, &p, 5), u"stone_01");
        if (chip == nullptr)
            continue;
        chip->depthTest = 0;
        PositionTo(chip, P + onRing + reach * V, &EaseSqrt);
        Fade(chip, 0.1, 0.7);
        chip->time = -delay;
    }
    for (int i = 0; i < 12; ++i) {
        const double life = 0.4 + 0.1 * EffectRandom();
        const float size = (0.07f + 0.13f * R()) * S;
        const float spin = kEffectTwoPi * R();
        const float phi = kEffectTwoPi * R();
        const float reach = (0.8f + 0.4f * R()) * S;
        const double delay = 0.2 * EffectRandom();
        SBillboardParam p = Param(P, size, size, 0xC8F08C46, spin);
        CBillboard* chip = Add(new CBillboard(life, &p, 5), u"stone_01");
        if (chip == nullptr)
            continue;
        chip->depthTest = 0;
        // The centre chips fly out in the vertical x-y plane whatever the direction.
        PositionTo(chip, P + reach * D3DXVECTOR3(std::sin(phi), std::cos(phi), 0), &EaseSqrt);
        Fade(chip, 0.1, 0.7);
        chip->time = -delay;
    }
    RingsAcross(P, S, 0x64C86432, &V);
    CallCatalog(CatalogOp::SpawnSparkShower,
                {CatalogArg::Point(P), CatalogArg::Int(0), CatalogArg::Float(S)});
    new efEffect::CHitThrust2(&P, &V, 0, 0.5f * S);
    for (const char16_t* cue :
         {u"ef703", u"ef095", u"ef704", u"ef933", u"ef061", u"ef806", u"ef060", u"ef073", u"ef803"})
        PlayEffectSE(cue, 100, 0);
}

void SpawnRingColumn(const D3DXVECTOR3& P, const WCHAR* texture, float size, float height) {
    for (int i = 0; i < 10; ++i) {
        const float turn = 0.06f * (float)i;
        SBillboardParam p =
            Param(P + D3DXVECTOR3(0, height * (float)i / 10, 0), size, size, 0x502828C8, turn);
        const D3DXVECTOR3 up(0, 1, 0);
        CPrimitive* ring = Add(new CPrimitive(&p, 5, false, &up, 0, 1.4), texture);
        if (ring == nullptr)
            continue;
        RotationTo(ring, turn + 0.4f, &EaseLinear);
        Fade(ring, 0.1, 0.7);
        ring->time = -0.06 * i;
    }
}

void SpawnColumnGlow(const D3DXVECTOR3& P, float radius, float height, float size, double delay) {
    const double life = 0.8 + 0.4 * EffectRandom();
    const float phi = kEffectTwoPi * R();
    const float rho = std::sqrt(R()) * (1 + 0.2f * R()) * radius;
    const float rise = (0.8f + 0.8f * R()) * height;
    const D3DXVECTOR3 start = P + D3DXVECTOR3(rho * std::cos(phi), height / 5, rho * std::sin(phi));
    SBillboardParam p = Param(start, 0, 0, 0x646464C8);
    CBillboard* glow = Add(new CBillboard(life, &p, 5), u"ball_02");
    if (glow == nullptr)
        return;
    SizeTo(glow, size, 4 * size, &EaseLinear);
    PositionTo(glow, start + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    Fade(glow, 0.1, 0.8);
    glow->time = -delay;
}

void SpawnRingColumnCircle(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 5; ++i) {
        const float a = 0.4f * kEffectPi * (float)i;
        SpawnRingColumn(P + 0.6f * s * D3DXVECTOR3(std::sin(a), 0, std::cos(a)), u"s_ring0", 0.4f * s, 9.0f);
    }
    SpawnRingColumn(P, u"circle_04", s, 9.0f);
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k)
            SpawnColumnGlow(P, s, 9.0f, s / 6, 0.05 * i);
    for (const char16_t* cue : {u"ef805", u"ef071", u"ef108", u"ef107"})
        PlayEffectSE(cue, 100, 0);
}

void SpawnSparkFountain(const D3DXVECTOR3& P, float s, double duration) {
    // A duration that is not finite reads 0; the count keeps to the bound of counts from request words.
    const int32_t swirls = CappedCount(280, std::isfinite(duration) ? duration / 0.1 : 0);
    for (int32_t i = 0; i < swirls; ++i)
        if (CPrimitive* swirl = SpawnWindSwirl(&P, 0xA06464C8, 0.8, 0.1f * s, 1.2f * s, 5))
            swirl->time = -0.1 * i;
    for (int i = 0; i < 20; ++i) {
        const double life = 0.6 + 0.3 * EffectRandom();
        const float z = 0.1f + 0.4f * R();
        const uint32_t alpha = 140 + Raw() % 115;
        SBillboardParam p = Param(P, z, z, WithAlpha(0x6464C8, alpha));
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_03");
        const D3DXVECTOR3 U = RandomDirection();
        const float k = 5 - 4 * R();
        const float m = (1 + R()) * 0.125f * s;
        const float lift = (15 + 15 * R()) * 0.125f * s;
        if (spark == nullptr)
            continue;
        Ballistic(spark, D3DXVECTOR3(k * m * U.x, k * U.y + lift, k * m * U.z), D3DXVECTOR3(0, -30, 0),
                  &EaseLinear);
        Fade(spark, 0, 0.7);
    }
    PlayEffectSE(u"ef600", 100, 0);
}

void SpawnSmokePuffs(const D3DXVECTOR3& P, float s) {
    CallCatalog(CatalogOp::SpawnSkillHit10,
                {CatalogArg::Point(P), CatalogArg::Float(s), CatalogArg::Double(0)});
    for (int i = 0; i < 2; ++i) {
        auto* smoke =
            new efEffect::CSmoke(P + D3DXVECTOR3(0, s / 8, 0), s, 0x50F0F0F0, nullptr, 0.012, 1.0f, 0.0f);
        smoke->time = 0.2;
    }
}

void SpawnBubble(const D3DXVECTOR3& P, float s) {
    const float d = (0.4f + 0.2f * R()) * s;
    SBillboardParam p = Param(P, 0.2f * d, 0.2f * d, 0xC8C86496);
    auto* bubble = Add(new CBBSprite(1.8, &p, 5), u"bubble_00");
    if (bubble == nullptr)
        return;
    bubble->sheet.mode = 2;
    bubble->sheet.period = 1.8;
    bubble->sheet.cellWidth = bubble->sheet.cellHeight = 0.5f;
    bubble->sheet.columns = bubble->sheet.rows = 2;
    bubble->sheet.frameCount = 4;
    bubble->sheet.firstFrame = 0;
    bubble->sheet.ease = &EaseCube;
    const float w = (0.6f + 0.4f * R()) * s;
    const bool left = Raw() % 2 == 0;
    bubble->positionTrack.func = &TrackSwayLerp;
    bubble->positionTrack.ease.curve = &EaseLinear;
    bubble->positionTrack.a = P + D3DXVECTOR3(0, 4 * s, 0);
    bubble->positionTrack.b = D3DXVECTOR3(left ? -w : w, 0, 0);
    SizeTo(bubble, d, d, &EaseLinear);
}

namespace {

template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* SkillBurstsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size, angle.
CEffect* StoneBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    SpawnStoneBurst(position, size, c.Float(0));
    return nullptr;
}

void RingColumnOf234(const D3DXVECTOR3& P, float s) {
    SpawnRingColumn(P, u"s_ring0", s, 9.0f);
}

// Rows: position, size, delay (the row calls it ten times, 0.05 s apart).
CEffect* ColumnGlowOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    SpawnColumnGlow(position, s, 9.0f, s / 6, c.Double(0));
    return nullptr;
}

// Rows: position, size, duration.
CEffect* SparkFountainOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    SpawnSparkFountain(position, s, c.Double(0));
    return nullptr;
}

const CatalogOpRow kSkillBurstsRows[] = {
    {CatalogOp::SpawnEffect188, &SkillBurstsPointOp<SpawnRisingLightBurst>},
    {CatalogOp::SpawnEffect62, &StoneBurstOp},
    {CatalogOp::SpawnEffect234, &SkillBurstsPointOp<RingColumnOf234>},
    {CatalogOp::SpawnEffect234b, &ColumnGlowOp},
    {CatalogOp::SpawnEffect236, &SkillBurstsPointOp<SpawnRingColumnCircle>},
    {CatalogOp::SpawnEffect280, &SparkFountainOp},
    {CatalogOp::SpawnEffect61, &SkillBurstsPointOp<SpawnSmokePuffs>},
    {CatalogOp::SpawnEffect284, &SkillBurstsPointOp<SpawnBubble>},
};

} // namespace

std::span<const CatalogOpRow> SkillBurstOps() {
    return kSkillBurstsRows;
}
