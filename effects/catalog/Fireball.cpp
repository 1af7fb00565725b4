// The fireball, its shots, and the catalog rows that reach them.
#include "effects/catalog/Fireball.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireShots.h"

#include <cmath>

using namespace catalogkit;

namespace {

// (cos a cos b, sin b, sin a cos b) for a and b each drawn in [0, 2 pi), a first.
D3DXVECTOR3 RandomDirectionAB() {
    const float a = kEffectTwoPi * R();
    const float b = kEffectTwoPi * R();
    return D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
}

D3DXVECTOR3 FireballUnit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

double FireballFlightTime(double t) {
    return std::isfinite(t) && t > 0 ? t : 0;
}

} // namespace

FireballColours FireballKindColours(int32_t kind) {
    switch (kind) {
    case 1:
        return {0xC86432, 0xC83232, 0xC8C85032, 0xA0C85032, 0xC8F0321F};
    case 4:
        return {0x969632, 0xC86432, 0x96969632, 0x78969632, 0xC8FFD700};
    case 5:
        return {0xC86496, 0x643296, 0x96C86496, 0x78C86496, 0xC8C86496};
    case 7:
        return {0x6464C8, 0x3232C8, 0x966464C8, 0x786464C8, 0xC81F32F0};
    default:
        return {0xFFFFFF, 0xFFFFFF, 0x96FFFFFF, 0x78FFFFFF, 0xC8FFFFFF};
    }
}

namespace efEffect {

CFireball::CFireball(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, D3DCOLOR colourIn,
                     double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(FireballFlightTime(durationIn)),
      start(*startIn), end(*endIn), size(sizeIn), colour(colourIn) {
    SBillboardParam p = Param(start, size, size, colour);
    if (CBBAfter* ball = Add(new CBBAfter(duration, &p, 5), u"smoke")) {
        PositionTo(ball, end, &EaseLinear);
        SizeTo(ball, 0, 0, &EaseLinear);
        Fade(ball, 0.1, 1.0);
        ball->afterimageInterval = 0.033;
        ball->afterimageDuration = 0.3;
    }
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef063", 100, 0);
}

bool CFireball::Update(double dt) {
    const double t = time, T = duration;
    if (T > 0)
        for (int64_t i = 0, n = Emissions(t, dt, 0.025); i < n; ++i) {
            const float f = (float)((t - dt + 0.025 * (double)i) / T);
            const D3DXVECTOR3 at = start + (end - start) * f;
            SpawnTrailSmoke(&at, colour, size * (0.7f + 0.1f * R()), nullptr, 0.4);
        }
    return T > t;
}

} // namespace efEffect

void SpawnFireballShot(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float s, int32_t kind,
                       double flightTime) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3& q = *target;
    const double F = FireballFlightTime(flightTime);
    const FireballColours c = FireballKindColours(kind);
    SpawnShineFlash(p, c.flashFrom, 2 * s, c.flashTo, 0.5, 0);
    const D3DXVECTOR3 d = FireballUnit(q - p);
    const D3DXVECTOR3 cone = FireballUnit(3 * d + RandomDirectionAB());
    for (int k = 0; k < 8; ++k) {
        const D3DXVECTOR3 w = FireballUnit(3 * cone + RandomDirectionAB()) * (2 + R());
        SpawnTrailSmoke(&p, c.smoke, s * (0.3f + 0.1f * R()), &w, 0.4);
    }
    new efEffect::CFireball(&p, &q, c.smoke, F, s);
    // Five fires in a row along z, the centre one large and sparking; each pair lights 0.15 s after the last.
    for (int i = 0; i <= 2; ++i)
        for (int side : {1, -1}) {
            if (i == 0 && side < 0)
                continue;
            const D3DXVECTOR3 at = q + D3DXVECTOR3(0, 0, 7.0f * i * side);
            const float k = i == 0 ? 4.0f : 3.0f;
            auto* fire = new efEffect::CFire(&at, 0.5f, 12.0f, i == 0 ? 18 : 0, c.flame, c.spark, 0, 0.03,
                                             1.6, k * s / 3, k * s / 3);
            fire->time = -(F + 0.15 * i);
        }
    for (const WCHAR* name : {u"ef063", u"ef064", u"ef704", u"ef703"})
        PlayEffectSE(name, 100, F);
}

void SpawnFireballShotRed(const D3DXVECTOR3* position, const D3DXVECTOR3* target, double flightTime) {
    SpawnFireballShot(position, target, 3.0f, 1, flightTime);
}

void SpawnFireballShotBlue(const D3DXVECTOR3* position, const D3DXVECTOR3* target, double flightTime) {
    SpawnFireballShot(position, target, 3.0f, 7, flightTime);
}

namespace {

// Rows: position, target, flight time, scale, kind.
CEffect* FireballShotOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    const double F = c.Double(0);
    const float s = c.Float(3.0f);
    SpawnFireballShot(&p, &q, s, c.Int(c.request.variant), F);
    return nullptr;
}

// Rows: position, target, flight time.
template <void (*Shot)(const D3DXVECTOR3*, const D3DXVECTOR3*, double)> CEffect* FixedShotOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    Shot(&p, &q, c.Double(0));
    return nullptr;
}

const CatalogOpRow kFireballRows[] = {
    {CatalogOp::SpawnEffect674, &FireballShotOp},
    {CatalogOp::SpawnEffect78, &FixedShotOp<&SpawnFireballShotRed>},
    {CatalogOp::SpawnEffect79, &FixedShotOp<&SpawnFireballShotBlue>},
};

} // namespace

std::span<const CatalogOpRow> FireballOps() {
    return kFireballRows;
}
