// The petal storm, the knife rain, the maple showers, burst and whirl, the sparkles, and the catalog rows
// that reach them.
#include "effects/catalog/PetalBursts.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/ElementSpawners.h"
#include "effects/catalog/FallingLeaves.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A shower drifting out and sinking to the ground.
void Shower(const WCHAR* texture, const D3DXVECTOR3& origin, D3DCOLOR colour, float spread, int32_t count,
            float ground, int32_t layer, double life, double delay, float leafSize) {
    new efEffect::CSakura(texture, origin, colour, spread, count, ground, layer, false, life, delay,
                          leafSize);
}

} // namespace

void SpawnPetalStorm(const D3DXVECTOR3* point) {
    const D3DXVECTOR3& P = *point;
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 22.5f, 0x64C86496))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 45.0f, 0x64FFFFFF);
    CallCatalog(CatalogOp::CRotateBlow, {CatalogArg::Point(P), CatalogArg::Int(0), CatalogArg::Double(0.9),
                                         CatalogArg::Float(2.0f), CatalogArg::Float(6.0f)});
    for (int i = 0; i < 8; ++i)
        Shower(u"sakura", P + D3DXVECTOR3(0, 0.9f * i, 0), 0xF0C86496, 14.4f, 40, P.y + 0.9f * i - 6, 5, 1.5,
               0.07 * i, 0.3996f);
    for (const WCHAR* name : {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"})
        PlayEffectSE(name, 100, 0);
    PlayEffectSE(u"ef810", 100, 0.3);
}

void SpawnKnifeRain(const D3DXVECTOR3* point) {
    const D3DXVECTOR3& P = *point;
    static constexpr D3DCOLOR A[4] = {0xF0C86496, 0xF0643296, 0xF0C83232, 0xF0FFFFFF};
    static constexpr D3DCOLOR B[4] = {0x96C86496, 0x96643296, 0x96C83232, 0x96FFFFFF};
    for (int i = 0; i < 24; ++i) {
        const double t = 0.03 * i;
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 Q = P + D3DXVECTOR3(11.2f * std::cos(phi), 5.6f, 11.2f * std::sin(phi));
        for (int j = 0; j < 2; ++j) {
            SBillboardParam p = Param(Q, 0, 0, A[i % 4]);
            CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
            if (flash == nullptr)
                continue;
            SizeTo(flash, 16, 16, &EaseSqrt);
            Fade(flash, 0, 0.7);
            flash->time = -(t + 0.05 * j);
        }
        SpawnHitStreaks(Q, 0xC8C86432, 0.1f, 8.0f, 1.0, t);
        SpawnHitStreakFan(Q, B[i % 4], 6.4f, 16, 0.7f, 0.8, t);
        CallCatalog(CatalogOp::CKnifeSkill,
                    {CatalogArg::Point(Q), CatalogArg::Float(60.0f), CatalogArg::Colour(B[i % 4]),
                     CatalogArg::Float(kEffectTwoPi * R()), CatalogArg::Float(0.7f), CatalogArg::Int(0),
                     CatalogArg::Double(t)});
        Shower(u"sakura", Q + D3DXVECTOR3(0, 1.6f, 0), A[i % 4], 16.0f, 20, Q.y - 8, 5, 2.0, t, 0.4f);
        PlayEffectSE(u"ef908", 100, t);
    }
}

void SpawnMapleShower(const D3DXVECTOR3* point, float s, double delay) {
    const struct {
        D3DCOLOR colour;
        int32_t layer;
    } showers[] = {{0xC8FFFFFF, 3}, {0xC8FFFFFF, 5}, {0xFFC83232, 3}, {0xFFC83232, 5}};
    for (const auto& m : showers)
        Shower(u"maple", *point, m.colour, 2.4f * s, 30, point->y - s, m.layer, 1.5, delay, 0.08f * s);
}

void SpawnMapleBurst(const D3DXVECTOR3* point, float s) {
    const D3DXVECTOR3& P = *point;
    const float c = 0.7f * s;
    SpawnHitStreaks(P, 0xC8C83232, 0.15f, 1.4f * c, 0.6, 0);
    for (float size : {1.5f * c, 2 * c})
        SpawnShineFlash(P, 0xC83232, size, 0xC86432, 0.2, 0);
    SpawnHitBurst(P, 0xF0C85032, c, 1, 1.0f, 0);
    SpawnMapleShower(point, s, 0);
}

void SpawnMapleWhirl(const D3DXVECTOR3* point) {
    const D3DXVECTOR3& P = *point;
    SpawnFireTornado(P, 6.0f);
    for (int i = 0; i < 5; ++i) {
        const D3DXVECTOR3 at = P + D3DXVECTOR3(0, 1.2f * i, 0);
        SpawnMapleShower(&at, 6.0f, 0.6 + 0.15 * i);
    }
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 100; ++i) {
        const double life = 0.7 * EffectRandomReal({0.9, 1.1});
        const float theta = kEffectTwoPi * R();
        const float k = quillon::fx_random_real({0.9f, 1.1f});
        const float u = quillon::fx_random_real({-0.2f, 0.2f});
        const D3DXVECTOR3 out(18 * k * std::cos(theta), 0, 18 * k * std::sin(theta));
        const float L = 6 * quillon::fx_random_real({0.075f, 0.125f});
        SBillboardParam p = Param(P + out + D3DXVECTOR3(0, 6 * u, 0), L, L, i % 2 ? 0xFFC83232 : 0xC8FFFFFF,
                                  kEffectTwoPi * R());
        CPrimitive* leaf = Add(new CPrimitive(&p, 3, false, &up, 0, life), u"maple");
        if (leaf == nullptr)
            continue;
        // The path bulges by the leaf's own offset from the point, so the swarm swings wide before it rises.
        leaf->positionTrack.func = &TrackCurveVec3;
        leaf->positionTrack.ease.curve = &EaseSqrt;
        leaf->positionTrack.a = P + D3DXVECTOR3(0, 12, 0);
        leaf->positionTrack.b = out;
        const float tilt = (0.6f * R() - 0.3f) * kEffectPi;
        const float spin = (16 * R() - 8) * kEffectPi;
        leaf->sizeTrack.func = &TrackSwingTwoPhase;
        leaf->sizeTrack.ease.curve = &EaseLinear;
        leaf->sizeTrack.a = D3DXVECTOR2(0, L);
        leaf->sizeTrack.b = D3DXVECTOR2(tilt, spin);
        Fade(leaf, 0.03, 0.9);
        leaf->time = -0.005 * i;
    }
}

void SpawnSparklePair(const D3DXVECTOR3& point, D3DCOLOR from, D3DCOLOR to, int layer, double life,
                      float size) {
    SBillboardParam gp = Param(point, size, size, from);
    if (CBillboard* glow = Add(new CBillboard(life, &gp, layer), u"ball_02"))
        ColourTo(glow, to, &EaseLinear);
    SBillboardParam sp = Param(point, 0, 0, from);
    if (CBillboard* star = Add(new CBillboard(life, &sp, layer), u"cross_01")) {
        SizeTo(star, size, size, &EaseSqrt);
        RotationTo(star, kEffectPi / 2, &EaseLinear);
        ColourTo(star, to, &EaseLinear);
    }
}

void SpawnSparkleCircle(const D3DXVECTOR3* point, float radius, float size) {
    for (int i = 0; i < 10; ++i) {
        const float a = kEffectTwoPi * R();
        SpawnSparklePair(*point + D3DXVECTOR3(radius * std::cos(a), 0, radius * std::sin(a)), 0x500000FF,
                         0xFFFFFF, 5, 1.0, size);
    }
}

namespace {

// Rows: position.
template <void (*Spawn)(const D3DXVECTOR3*)> CEffect* PetalBurstsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(&P);
    return nullptr;
}

// Rows: position, size.
CEffect* MapleBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnMapleBurst(&P, c.Float(5.0f));
    return nullptr;
}

// Rows: position (the request's size is not read): the maple burst of size 5.
CEffect* MapleBurstFiveOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    SpawnMapleBurst(&P, 5.0f);
    return nullptr;
}

// Rows: position, the request's size (not read), the shower's index k: a shower 0.8 k higher, 0.1 k late.
CEffect* MapleTowerOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    const int32_t k = c.Int(0);
    const D3DXVECTOR3 at = P + D3DXVECTOR3(0, 0.8f * k, 0);
    SpawnMapleShower(&at, 4.0f, 0.1 * k);
    return nullptr;
}

// Rows: centre, radius (s), size (`value`).
CEffect* SparkleCircleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float radius = c.Float(c.Scale());
    SpawnSparkleCircle(&P, radius, c.Float(c.request.ValueFloat()));
    return nullptr;
}

const CatalogOpRow kPetalBurstsRows[] = {
    {CatalogOp::SpawnEffect588, &PetalBurstsPointOp<&SpawnPetalStorm>},
    {CatalogOp::SpawnEffect589, &PetalBurstsPointOp<&SpawnKnifeRain>},
    {CatalogOp::SpawnMapleBurst, &MapleBurstOp},
    {CatalogOp::SpawnEffect592, &MapleBurstFiveOp},
    {CatalogOp::SpawnEffect594, &MapleTowerOp},
    {CatalogOp::SpawnEffect595, &PetalBurstsPointOp<&SpawnMapleWhirl>},
    {CatalogOp::SpawnEffect596, &SparkleCircleOp},
    {CatalogOp::SpawnSparkleCircle, &SparkleCircleOp},
};

} // namespace

std::span<const CatalogOpRow> PetalBurstOps() {
    return kPetalBurstsRows;
}
