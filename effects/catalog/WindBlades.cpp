// The wind blade, the blade strikes, the delayed wind burst, the streaking slash and the knife ring, and the
// catalog rows that reach them.
#include "effects/catalog/WindBlades.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/DarkMagic.h"
#include "effects/catalog/SlashHits.h"
#include "effects/catalog/SlashKnife.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A ring of the strikes and bursts: screen-facing, layer 5, growing along EaseSqrt, `delay` late.
void WindBladesRing(const WCHAR* texture, const D3DXVECTOR3& at, double life, float size, D3DCOLOR colour,
                    double delay) {
    if (CBillboard* ring = SpawnSpreadBillboardSqrt(texture, at, life, size, colour, 5))
        ring->time = -delay;
}

// A flight time from request data: one that is not finite or not positive is no flight at all.
double WindBladesFlightTime(double x) {
    return std::isfinite(x) && x > 0 ? x : 0;
}

} // namespace

namespace efEffect {

CReppa::CReppa(const D3DXVECTOR3* positionIn, float sizeIn, double delay)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, -delay, 1), position(*positionIn), size(sizeIn) {}

bool CReppa::Update(double) {
    const D3DXVECTOR3& P = position;
    const float s = size;
    for (int i = 0; i < 3; ++i)
        WindBladesRing(u"circle_11", P, 0.4, 2.2f * s, 0x50644BC8, 0.05 * i);
    WindBladesRing(u"circle_04", P, 0.4, 2.6f * s, 0x50FFFFFF, 0);
    WindBladesRing(u"circle_04", P, 0.4, 2.6f * s, 0x50FFFFFF, 0.08);
    for (const WCHAR* name : {u"ef933", u"ef044", u"ef703", u"sb020"})
        PlayEffectSE(name, 100, 0);
    SpawnSparkBurst(P, 0xC8C86432, s, 0);
    for (int i = 0; i < 3; ++i)
        WindBladesRing(u"circle_30", P, 0.3, 1.6f * s, 0x64C86496, 0.05 * i);
    SpawnHitStreaksDelayed(P, 0x646464C8, 1.4f * s, 24, 1.0f, 1.2, 0);
    SpawnBurstMotes(P, s, 32, 0xC86464C8, false);
    return false;
}

} // namespace efEffect

CPrimitive* SpawnWindBlade(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour, double life,
                           double delay, float size) {
    SBillboardParam p = Param(from, size, size, colour, kEffectPi);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* blade = Add(new CPrimitive(&p, 5, false, &up, 0, life), u"wind_00");
    if (blade == nullptr)
        return nullptr;
    PositionTo(blade, to, &EaseLinear);
    RotationTo(blade, -15.707963f, &EaseLinear);
    blade->anchorTrack.func = &TrackAnchorArc;
    blade->anchorTrack.ease.curve = &EaseLinear;
    blade->anchorTrack.a = D3DXVECTOR2(0.5f, 0.5f);
    Fade(blade, 0.1, 0.9);
    blade->depthTest = 0;
    blade->time = -delay;
    return blade;
}

void SpawnBladeStrike(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint8_t tinted, uint8_t slash, double x,
                      float a) {
    D3DCOLOR blade;
    if (slash) {
        // The heavy gold hit with its rings and no stroke streak.
        SpawnSlashHit(to, 3, 2 * a, kNoStreak, kNoStreak, 1.0f, 0, 1, 4, x);
        blade = 0xC8969632;
    } else {
        const D3DCOLOR C1 = tinted ? 0xC85A5AE6 : 0xC8C86496;
        const D3DCOLOR C2 = tinted ? 0x8C5A5AE6 : 0x8CC86496;
        const D3DCOLOR ring = HalfAlpha(C1);
        SpawnImpactFlash(to, C1, a, kEffectTwoPi * R(), C2, 1.0f, true, x);
        SpawnHitStreaksN(to, 0x8C6464C8, 0.15f, 1.1f * a, 8, 0.6, x);
        SpawnHitStreaksDelayed(to, tinted ? 0xF03232C8 : 0xF0643296, 1.2f * a, 12, 0.5f, 0.8, x);
        SpawnShineFlash(to, 0xC83232, 1.5f * a, 0xC86432, 0.2, x);
        SpawnShineFlash(to, 0xC83232, 2 * a, 0xC86432, 0.2, x);
        WindBladesRing(u"circle_11", to, 0.3, 1.5f * a, ring, x);
        WindBladesRing(u"circle_11", to, 0.3, 1.5f * a, ring, x + 0.05);
        WindBladesRing(u"circle_30", to, 0.3, 2.8f * a, ring, x);
        WindBladesRing(u"circle_30", to, 0.3, 2.8f * a, ring, x + 0.05);
        for (const WCHAR* name : {u"ef061", u"ef044", u"sb020"})
            PlayEffectSE(name, 100, x);
        blade = tinted ? 0xC86464C8 : 0xC8C86496;
    }
    SpawnWindBlade(from, to, blade, x, 0, 3.0f);
    PlayEffectSE(u"ef907", 100, 0);
}

void SpawnBladeSlash(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint8_t slash, double x, float a) {
    SpawnBladeStrike(from, to, 1, slash, x, a == 0 ? 5.0f : a);
}

void SpawnSlashStreak(const D3DXVECTOR3& P, float S, float degrees, float mirror, float e, double d) {
    WindBladesRing(u"circle_11", P, 0.4, 2.6f * S, 0x50644BC8, d);
    float theta = degrees < 0 ? degrees + 360 : degrees;
    if (mirror < 0)
        theta = 360 - theta;
    const float rho = theta * kEffectPi / 180;
    const D3DXVECTOR3 u(std::sin(rho), std::cos(rho), 0);
    const float D = 5 * (S + e);
    SBillboardParam p = Param(P - D * u, 0.03f * S, 0.03f * S * e, 0xC86464C8, rho + kEffectPi);
    if (auto* streak = Add(new CPrimitive(&p, 5, true, &u, 0, 0.2), u"ball_03")) {
        streak->faceCamera = 1;
        PositionTo(streak, P + D * u, &EaseLinear);
        SizeTo(streak, 0.15f * S, 2 * S * e, &EaseLinear);
        streak->depthTest = 0;
        streak->time = -d;
    }
    const double d2 = d + 0.1;
    const float H = 0.7f * S;
    for (int i = 0; i < 2; ++i) {
        SBillboardParam fp = Param(P, 0, 0, 0xC86464C8);
        CBillboard* flash = Add(new CBillboard(0.2, &fp, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, 2 * H, 2 * H, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -(d2 + 0.05 * i);
    }
    SpawnHitStreaks(P, 0xC83264C8, 0.1f, H, 1.0, d2);
    SpawnHitStreakFan(P, 0x643250C8, 1.2f * H, 16, 0.7f, 0.8, d2);
    PlayEffectSE(u"ef908", 100, d2);
    PlayEffectSE(u"ef703", 100, d2);
}

void SpawnKnifeRing(const D3DXVECTOR3& point) {
    SpawnKnifeScatter(point, 24, 8.0f, true, 0xC8C83232, 0.03);
}

namespace {

// Rows: position, size, delay.
CEffect* ReppaOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(c.Scale());
    return new efEffect::CReppa(&P, s, WindBladesFlightTime(c.Double(0)));
}

// Rows: from, to, size, flight time: the burst at `to` after the flight and three blades 0.1 s apart.
CEffect* ReppaBladesOp(CatalogCall& c) {
    const D3DXVECTOR3 from = c.Point();
    const D3DXVECTOR3 to = c.Point();
    const float s = c.Float(5.0f);
    const double x = WindBladesFlightTime(c.Double(0));
    new efEffect::CReppa(&to, s, x);
    for (int i = 0; i < 3; ++i)
        SpawnWindBlade(from, to, 0xC86464C8, x, 0.1 * i, 0.8f * s);
    return nullptr;
}

// Rows: from, to, flight time, size, tinted, slash.
CEffect* BladeStrikeOp(CatalogCall& c) {
    const D3DXVECTOR3 from = c.Point();
    const D3DXVECTOR3 to = c.Point();
    const double x = WindBladesFlightTime(c.Double(0));
    const float a = c.Float(5.0f);
    const uint8_t tinted = (uint8_t)(c.Int(1) != 0);
    SpawnBladeStrike(from, to, tinted, (uint8_t)(c.Int(0) != 0), x, a);
    return nullptr;
}

// Rows: from, to, flight time, size, slash.
CEffect* BladeSlashOp(CatalogCall& c) {
    const D3DXVECTOR3 from = c.Point();
    const D3DXVECTOR3 to = c.Point();
    const double x = WindBladesFlightTime(c.Double(0));
    const float a = c.Float(c.Scale());
    SpawnBladeSlash(from, to, (uint8_t)(c.Int(1) != 0), x, a);
    return nullptr;
}

// Rows: position, size (not read), the slash's index k: one of nine slashes around the point, 0.15 k late.
CEffect* SlashStreakOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    const int32_t k = c.Int(0);
    D3DXVECTOR3 direction;
    EffectRandomDirection(&direction);
    const D3DXVECTOR3 at = P + 1.2f * direction;
    const float degrees = 360 * R();
    SpawnSlashStreak(at, 8.0f, degrees, 0, 6.0f, 0.15 * k);
    return nullptr;
}

// Rows: position.
CEffect* KnifeRingOp(CatalogCall& c) {
    SpawnKnifeRing(c.Point());
    return nullptr;
}

const CatalogOpRow kWindBladesRows[] = {
    {CatalogOp::CReppa, &ReppaOp},
    {CatalogOp::SpawnEffect64, &ReppaBladesOp},
    {CatalogOp::SpawnEffect63, &BladeStrikeOp},
    {CatalogOp::SpawnEffect627, &BladeSlashOp},
    {CatalogOp::SpawnEffect597, &SlashStreakOp},
    {CatalogOp::SpawnEffect724, &KnifeRingOp},
};

} // namespace

std::span<const CatalogOpRow> WindBladeOps() {
    return kWindBladesRows;
}
