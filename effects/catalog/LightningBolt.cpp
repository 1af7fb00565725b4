// The lightning bolt, its strike and storm, and the catalog rows that reach them.
#include "effects/catalog/LightningBolt.h"

#include "effects/Beam.h"
#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/ConcentrateBursts.h"
#include "effects/catalog/Explosion.h"

#include <cfloat>
#include <cmath>

using namespace catalogkit;

LightningBoltColours LightningBoltKindColours(int32_t kind) {
    switch (kind) {
    case 1:
        return {0xC8B42828, 0x78FF3C28, 0xA0B45050};
    case 4:
        return {0xC88C8C28, 0x78C8C828, 0xA08C8C50};
    case 5:
        return {0xC87828B4, 0x78B43CFF, 0xA07850B4};
    case 7:
        return {0xC82828C8, 0x783C3CFF, 0xA05050C8};
    default:
        return {0xC828A028, 0x7828DC28, 0xA050A050};
    }
}

double LightningTravelTime(double travel) {
    return std::isfinite(travel) && travel > 0 ? travel : 0;
}

namespace efEffect {

CByako::CByako(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, float sizeIn, int32_t kindIn,
               double travelIn, double fadeIn, double startTime)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, startTime, 1), fade(fadeIn),
      travel(LightningTravelTime(travelIn)), head(*startIn), start(*startIn), end(*endIn), size(sizeIn),
      kind(kindIn) {}

bool CByako::Update(double dt) {
    const double t = time;
    const LightningBoltColours colours = LightningBoltKindColours(kind);
    if (!beam) {
        const float w = 0.7f * size;
        auto* trail = new CEffectBeam(colours.beam, true, fade, 1.6f * w, 1.0f);
        beam = EffectRef<CEffectBeam>(trail);
        LoadEffectTexture(&trail->texture, u"beam_00");
        trail->uLeft = 0;
        trail->uRight = 0.25f;
        trail->fadeAlpha = false;
        trail->AddPoint(&head);
        SBillboardParam p(0, head, D3DXVECTOR2(6 * w, 6 * w), colours.head, D3DXVECTOR4(0, 0.5f, 0.5f, 1));
        auto* glow = new CBillboard(FLT_MAX, &p, 5);
        LoadEffectTexture(&glow->texture, u"par01");
        glow->depthTest = 0;
        trail->primitives.push_back(glow);
        trail->depthTest = false;
    }
    CEffectBeam* trail = beam.get();
    if (!arrived) {
        // A travel of 0 has arrived by its first update (t / 0 is taken as 1 there).
        const double f = travel > 0 ? t / travel : 1.0;
        if (f < 1) {
            head = start + (end - start) * (float)f;
        } else {
            if (CBillboard* glow =
                    trail && !trail->primitives.empty() ? trail->primitives.front() : nullptr) {
                glow->duration = t + fade;
                Fade(glow, 0, t / (t + fade));
            }
            arrived = 1;
        }
    }
    if (arrived)
        head = end;
    if (trail)
        trail->AddPoint(&head);
    for (int64_t n = EffectTickCount(t, dt, 1.0 / 45); n > 0; --n) {
        const double life = 0.4 + 0.2 * EffectRandom();
        const float z = (1 + 2 * R()) * size;
        const uint32_t alpha = 100 + Raw() % 60;
        const float a = R() * kEffectTwoPi;
        const float r = R() * 3 * size;
        const D3DXVECTOR3 P = head + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
        SBillboardParam sp = Param(P, z, z, WithAlpha(colours.spark, alpha));
        CBillboard* spark = Add(new CBillboard(life, &sp, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        PositionTo(spark, P - D3DXVECTOR3(0, (8 + 4 * R()) * size, 0), &EaseSquare);
    }
    return !arrived;
}

} // namespace efEffect

namespace {

struct StrikeColours {
    D3DCOLOR streak, flashFrom, flashTo;
};

StrikeColours StrikeKindColours(int32_t kind) {
    switch (kind) {
    case 1:
        return {0xC8C86432, 0xC86432, 0xC83232};
    case 4:
        return {0xC8969632, 0x969632, 0x502814};
    case 5:
        return {0xC8C86496, 0xC86496, 0x28143C};
    case 7:
        return {0xC86464C8, 0x6464C8, 0x3232C8};
    default:
        return {0xC864FA14, 0x64FA14, 0x145014};
    }
}

} // namespace

void SpawnLightningStrike(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float s, int32_t k,
                          double travel) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3& q = *target;
    const double T = LightningTravelTime(travel);
    const StrikeColours c = StrikeKindColours(k);
    for (int i = 0; i < 3; ++i) {
        SpawnHitStreaks(p, c.streak, 0.1f, 13.5f, 1.0, 0.07 * i);
        SpawnShineFlash(p, c.flashFrom, 18.75f, c.flashTo, 0.2, 0.07 * i);
    }
    // The pair lies over itself; the random sparks make the two differ.
    for (int i = 0; i < 2; ++i)
        new efEffect::CByako(&p, &q, 1.2f, k, T, 0.3, 0);
    for (const WCHAR* name : {u"ef044", u"ef082", u"ef933"})
        PlayEffectSE(name, 100, 0);
    SpawnPaletteExplosion(&q, k, s, T);
}

void SpawnLightningStorm(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 30; ++i) {
        const double d = 0.075 * i;
        const float a = R() * kEffectTwoPi;
        const float r = std::sqrt(R()) * 20;
        const D3DXVECTOR3 P = p + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
        SBillboardParam gp = Param(P, 0, 0, 0xF0C85032);
        if (auto* glow = Add(new CPrimitive(&gp, 5, false, &up, 0, 2.0), u"ball_05")) {
            glow->depthTest = 1;
            SizeToAndHold(glow, 7 * s, 7 * s, 0.5f, &EaseLinear);
            Fade(glow, 0.5, 0.95);
            glow->time = -d;
        }
        const D3DXVECTOR3 Q = P + D3DXVECTOR3(5, 20, 0);
        for (int j = 0; j < 2; ++j)
            new efEffect::CByako(&Q, &P, 2 * s, 1, 0.1, 0.3, -(d + 1.0));
        if (i % 2 == 0)
            for (const WCHAR* name : {u"ef044", u"ef082", u"ef933"})
                PlayEffectSE(name, 100, d + 1.0);
        auto* blast = new efEffect::CExplosion(8 * s, &P, i % 3 == 0, 0.3f, 1);
        blast->time = -(d + 1.1);
    }
    for (double round : {0.0, 0.9, 1.8})
        for (const WCHAR* name : {u"ef077", u"ef147", u"ef148"})
            PlayEffectSE(name, 100, round);
    PlayEffectSE(u"ef104", 100, 0);
}

namespace {

// Rows: position, target, travel time (the request's value), scale, kind.
CEffect* StrikeOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    const double T = c.Double(0);
    const float s = c.Float(c.Scale());
    SpawnLightningStrike(&p, &q, s, c.Int(c.request.variant), T);
    return nullptr;
}

// Rows: position, scale.
CEffect* LightningBoltStormOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    SpawnLightningStorm(&p, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kLightningBoltRows[] = {
    {CatalogOp::SpawnEffect400, &StrikeOp},
    {CatalogOp::SpawnEffect429, &LightningBoltStormOp},
};

} // namespace

std::span<const CatalogOpRow> LightningBoltOps() {
    return kLightningBoltRows;
}
