// Dark magic, the fatal hit and the violet burst, and the catalog rows that reach them.
#include "effects/catalog/DarkMagic.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/Model3D.h"
#include "effects/catalog/BlackHoleAndSparkles.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"

#include <cmath>

using namespace catalogkit;

namespace {

// (cos e cos a, sin e, cos e sin a) for an azimuth a and an elevation e each drawn as 2 pi r, a first.
D3DXVECTOR3 DarkMagicRandomAzimuthElevation() {
    const float a = kEffectTwoPi * R();
    const float e = kEffectTwoPi * R();
    return D3DXVECTOR3(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
}

// A screen-facing piece drawn over everything.
CBillboard* DarkMagicGlow(const WCHAR* texture, const D3DXVECTOR3& at, float size, D3DCOLOR colour,
                          double life, int layer) {
    SBillboardParam p = Param(at, size, size, colour);
    CBillboard* b = Add(new CBillboard(life, &p, layer), texture);
    if (b)
        b->depthTest = 0;
    return b;
}

void DarkMagicDelay(CBillboard* b, double delay) {
    if (b)
        b->time = -delay;
}

} // namespace

namespace efEffect {

CDarkMagic::CDarkMagic(const D3DXVECTOR3* positionIn, float sizeIn, uint8_t echoIn, int32_t satellitesIn,
                       uint8_t, double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), echo(echoIn), satellites(satellitesIn) {
    const double D = duration, T = 0.3 * D;
    const float S = size;
    for (int i = 0; i < 4; ++i) {
        const bool even = i % 2 == 0;
        CBillboard* glow = DarkMagicGlow(even ? u"ball_05" : u"ball_03", position, 0,
                                         even ? 0xB4643296 : 0xF0F0F0F0, D, even ? 5 : 6);
        if (glow == nullptr)
            continue;
        const float z = even ? 0.4f * S : 0.5f * S;
        SizeTo(glow, z, z, &EaseSqrt);
        Fade(glow, 0.1, 0.9);
        glow->time = -T;
    }
    for (int i = 0; i < 60; ++i) {
        const bool even = i % 2 == 0;
        const float q = (0.1f - 0.05f * R()) * S;
        const D3DXVECTOR3 u = DarkMagicRandomAzimuthElevation();
        const D3DXVECTOR3 start = position + u * S * (0.5f + 0.5f * R());
        CBillboard* mote = DarkMagicGlow(even ? u"ball_05" : u"ball_03", start, q,
                                         even ? 0xC8643296 : 0xF0F0F0F0, T, even ? 5 : 6);
        if (mote == nullptr)
            continue;
        PositionTo(mote, position, &EaseLinear);
        Fade(mote, 0.2, 0.9);
        mote->time = -(0.7 * D / 60) * i;
    }
    PlayEffectSE(u"ef075", 90, 0);
    PlayEffectSE(u"ef109", 100, 0);
}

bool CDarkMagic::Update(double dt) {
    const double t = time, D = duration;
    if (!(t >= D && t - dt < D))
        return true;
    const float S = size;
    if (CBillboard* ring = DarkMagicGlow(u"circle_11", position, 0, 0xA0643296, 0.7, 5)) {
        SizeTo(ring, 1.5f * S, 1.5f * S, &EaseRoot4);
        Fade(ring, 0, 0.7);
    }
    // The satellites sit on the disc facing the camera: the ground circle turned from +y onto the view.
    const D3DApplication* app = D3DApplication::Get();
    D3DXVECTOR3 view = app ? app->lookAt - app->eye : D3DXVECTOR3(0, 0, 1);
    D3DXVec3Normalize(&view, &view);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &view);
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &axis, angle);
    for (int32_t i = 0; i < satellites; ++i) {
        const float v = kEffectTwoPi * R();
        const D3DXVECTOR3 circle(std::cos(v), 0, std::sin(v));
        D3DXVECTOR3 onDisc;
        D3DXVec3TransformNormal(&onDisc, &circle, &turn);
        const D3DXVECTOR3 at = position + onDisc * std::sqrt(R()) * S;
        new CBlackHole(&at, -0.05 * i, (0.3f + 0.1f * R()) * S, 1.0);
    }
    new CBlackHole(&position, 0, S, 2.0);
    for (const WCHAR* name : {u"ef098", u"ef153", u"ef073"})
        PlayEffectSE(name, 100, 0);
    if (echo) {
        PlayEffectSE(u"ef931", 100, 0);
        PlayEffectSE(u"ef077b", 100, 0);
    }
    return false;
}

CFatalHit::CFatalHit(const D3DXVECTOR3* positionIn, float lengthIn, D3DCOLOR colourIn, float angleIn,
                     float widthIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), length(lengthIn),
      colour(colourIn), angle(angleIn), width(widthIn) {}

bool CFatalHit::Update(double dt) {
    const float L = length;
    for (int64_t n = Emissions(time, dt, 0.04); n > 0; --n) {
        for (float turn : {kEffectPi / 4, 3 * kEffectPi / 4}) {
            SBillboardParam p = Param(position, 0, L / 20 * width, colour, angle + turn);
            CBillboard* streak = Add(new CBillboard(0.2, &p, 5), u"ball_03");
            if (streak == nullptr)
                continue;
            SizeTo(streak, L, 0, &EaseLinear);
            Fade(streak, 0.1, 0.7);
            streak->depthTest = 0;
        }
        if (++count > 2)
            return false;
    }
    return true;
}

} // namespace efEffect

void SpawnFatalHit(const D3DXVECTOR3* position, D3DCOLOR c, float scale, D3DCOLOR streakColour) {
    const float d = 0.8f * scale;
    const D3DXVECTOR3& P = *position;
    const uint32_t A = c >> 24, rgb = c & 0x00FFFFFFu;
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* glow = SpawnSpreadBillboardSqrt(u"ball_03", P, 0.4, 2 * d, 0x78F0F0F0, 6))
            glow->time = -0.05 * i;
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * d, HalfAlpha(c), 5))
            ring->time = -0.05 * i;
    }
    for (int j = 0; j < 2; ++j) {
        SBillboardParam p = Param(P, 0, 0, (A / 5 * 4) << 24 | rgb);
        CBillboard* star = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (star == nullptr)
            continue;
        SizeTo(star, 2 * d, 2 * d, &EaseSqrt);
        Fade(star, 0, 0.7);
        star->time = -0.05 * j;
    }
    SpawnHitStreaks(P, streakColour, 0.1f, 1.5f * d, 1.0, 0);
    new efEffect::CFatalHit(position, 7.5f * d, (A / 5 * 3) << 24 | rgb, -0.1f, 1.0f);
    PlayEffectSE(u"sb021", 100, 0);
    PlayEffectSE(u"sb023", 100, 0);
}

void SpawnVioletBurst(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& P = *position;
    SpawnHitStreaks(P, 0xC8643296, 0.1f, 0.7f * s, 1.0, 0.1);
    for (int i = 0; i < 6; ++i) {
        DarkMagicDelay(SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 1.54f * s, 0x50644BC8, 5), 0.05 * i);
        DarkMagicDelay(SpawnSpreadBillboardSqrt(u"circle_02", P, 0.4, 1.54f * s, 0x80808080, 6), 0.05 * i);
    }
    for (int i = 0; i < 4; ++i)
        DarkMagicDelay(SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 1.82f * s, 0x50FFFFFF, 5), 0.08 * i);
    for (int i = 0; i < 3; ++i)
        DarkMagicDelay(SpawnSpreadBillboardSqrt(u"circle_30", P, 0.3, 1.6f * s, 0x64C86496, 5), 0.05 * i);
    SpawnBurstMotes(P, s, 32, 0xC8643296, false);
}

void SpawnBurstMotes(const D3DXVECTOR3& P, float s, int count, D3DCOLOR colour, bool fromZero) {
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 u = DarkMagicRandomAzimuthElevation();
        const float delta = 0.8f * std::sqrt(R()) * s;
        const float w = 0.15f + 1.05f * R();
        CBillboard* mote = DarkMagicGlow(u"ball_02", P + 0.5f * delta * u, w / 2, colour, 0.4, 5);
        if (mote == nullptr)
            continue;
        PositionTo(mote, P + 0.9f * delta * u, &EaseLinear);
        SizeTo(mote, w, w, &EaseSqrt);
        Fade(mote, 0.1, 0.7);
        mote->time = fromZero ? EffectRandomBetween(0, -0.2) : EffectRandomReal({-0.2, 0.0});
    }
}

namespace {

// Rows: position, size, echo flag, satellites, a byte no caller sets, duration.
CEffect* DarkMagicOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(2.5f * c.Scale());
    const uint8_t echo = (uint8_t)(c.Int(0) != 0);
    const int32_t satellites = c.Int(0);
    const uint8_t unused = (uint8_t)c.Int(0);
    return new efEffect::CDarkMagic(&P, size, echo, satellites, unused, c.Double(1.0));
}

// Rows: position, colour, streak colour, scale.
CEffect* FatalHitOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C83232);
    const D3DCOLOR streaks = c.Colour(colour);
    SpawnFatalHit(&P, colour, c.Float(c.Scale()), streaks);
    return nullptr;
}

// Rows: position, scale.
CEffect* VioletBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnVioletBurst(&P, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kDarkMagicRows[] = {
    {CatalogOp::CDarkMagic, &DarkMagicOp},
    {CatalogOp::SpawnEffect330, &FatalHitOp},
    {CatalogOp::SpawnEffect678, &VioletBurstOp},
};

} // namespace

std::span<const CatalogOpRow> DarkMagicOps() {
    return kDarkMagicRows;
}
