// The cure sparkle, the revival, the fortune, the meteor streak and the twinkle spray, the cure ids'
// builders, and the catalog rows that reach them.
#include "effects/catalog/CureRevival.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceNeedles.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// A direction from two uniform angles, the first one drawn being the elevation.
D3DXVECTOR3 CureRevivalTwoAngleDirection() {
    const float a = kEffectTwoPi * R();
    const float b = kEffectTwoPi * R();
    return D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b));
}

// Steps of `interval` crossed in the frame from t0 to t, counting only those at `from` or later.
int64_t StepsFrom(double t, double t0, double interval, double from) {
    if (t < from)
        return 0;
    const double lo = std::max(t0, from - interval / 2);
    return (int64_t)std::floor(t / interval + 1e-9) - (int64_t)std::floor(lo / interval + 1e-9);
}

// Two standing "effect01" sheets anchored at their top edge that unroll downward as their texture scrolls
// both ways: the revival's curtain and the fortune's columns.
void SpawnLightSheets(const D3DXVECTOR3& top, float width, float finalWidth, float finalHeight, D3DCOLOR from,
                      const D3DCOLOR* to, double life) {
    const D3DXVECTOR3 up(0, 1, 0);
    for (float scroll : {0.5f, -0.5f}) {
        SBillboardParam p = Param(top, width, 0, from, 0, D3DXVECTOR4(0, 0.01f, 1, 1));
        p.anchor = D3DXVECTOR2(0, 1);
        CPrimitive* sheet = Add(new CPrimitive(&p, 5, true, &up, 0, life), u"effect01");
        if (sheet == nullptr)
            continue;
        sheet->faceCamera = 1;
        sheet->depthTest = 0;
        SizeTo(sheet, finalWidth, finalHeight, &EaseRoot4);
        sheet->rectTrack.func = &TrackRateRect;
        sheet->rectTrack.ease.curve = &EaseLinear;
        sheet->rectTrack.a = D3DXVECTOR4(scroll, 0, scroll, 0);
        if (to)
            ColourTo(sheet, *to, &EaseLinear);
        Fade(sheet, 0.2, 0.8);
    }
}

// A "cross_00" falling from its height while it turns and its alpha pulses. The colour is asked for after
// the start is drawn (the fortune blends its own).
template <class Colour>
void SpawnFallingCross(const D3DXVECTOR3& centre, float size, float innerRadius, float outerRadius,
                       float unit, Colour&& colour) {
    const double life = 1.2 + 0.6 * EffectRandom();
    const float z = (0.15f + 0.15f * R()) * size;
    const float e = kEffectTwoPi * R();
    const float theta = kEffectTwoPi * R();
    const float rho = outerRadius + R() * (innerRadius - outerRadius);
    const D3DXVECTOR3 start =
        centre + D3DXVECTOR3(rho * std::cos(theta), (5 + R()) * unit, rho * std::sin(theta));
    SBillboardParam p = Param(start, z, z, colour(), e);
    CBillboard* cross = Add(new CBillboard(life, &p, 5), u"cross_00");
    if (cross == nullptr)
        return;
    PositionTo(cross, start - D3DXVECTOR3(0, (5 + R()) * unit, 0), &EaseSquare);
    const float turn = kEffectTwoPi - R() * kEffectPi;
    RotationTo(cross, (Raw() & 1) ? e + turn : e - turn, &EaseLinear);
    cross->alphaTrack.func = &TrackLerpFloat;
    cross->alphaTrack.ease.curve = &EasePulse10;
    cross->alphaTrack.a = (float)(Raw() % 100 + 100) / 255.0f;
}

D3DXVECTOR4 Tint(D3DCOLOR c) {
    const D3DXVECTOR4 v = ColourChannels(c);
    return D3DXVECTOR4(v.x + 0.3f, v.y + 0.3f, v.z + 0.3f, v.w);
}

} // namespace

namespace efEffect {

CCureBadStatus::CCureBadStatus(float size, const D3DXVECTOR3* positionIn, D3DCOLOR colour, float spreadIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), unit(size / 4),
      spread(spreadIn), color(colour), bright((colour & 0x00FFFFFFu) != 0) {
    PreloadTextures(resources, {u"ball_03", u"cross_00"});
    PlayEffectSE(u"ef109", 100, 0);
}

bool CCureBadStatus::Update(double dt) {
    const float q = unit, s = 4 * q;
    const int64_t steps = Emissions(time, dt, 0.4 / 17) * (spread > 1 ? 3 : 1);
    for (int64_t n = 0; n < steps; ++n) {
        const double life = (0.4 + 0.2 * EffectRandom()) / 1.7;
        const float b = (0.5f + 0.2f * R()) * q;
        for (int m = 0; m < 2; ++m) {
            D3DXVECTOR3 start;
            if (spread > 1) {
                const float theta = kEffectTwoPi * R();
                const float rho = std::sqrt(R()) * spread;
                const float height = std::sqrt(R()) * s * R();
                start = position + D3DXVECTOR3(rho * std::cos(theta), height, rho * std::sin(theta));
            } else {
                const D3DXVECTOR3 u = CureRevivalTwoAngleDirection();
                start = position + std::sqrt(R()) * s * u;
            }
            start.y += 0.7f * s;
            const float z = m == 0 ? 2 * b : 0.5f * b;
            SBillboardParam p = Param(start, z, z, color);
            CBBAfter* spark = Add(new CBBAfter(life, &p, bright ? 5 : 2), m == 0 ? u"cross_00" : u"ball_03");
            if (spark == nullptr)
                continue;
            spark->afterimageInterval = 1.0 / 17;
            spark->depthTest = 0;
            PositionTo(spark, start + D3DXVECTOR3(0, (4 + 2 * R()) * q, 0), &EaseSquare);
            RotationTo(spark, 6 * kEffectPi, &EaseSquare);
            Fade(spark, 0.2, 0.7);
        }
    }
    return time < 7.0 / 17;
}

CRevival::CRevival(float sizeIn, const D3DXVECTOR3* positionIn, int32_t roundsIn, float glowIn, bool blueIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      rounds(roundsIn), glow(glowIn), blue(blueIn) {
    const float d = size;
    SpawnLightSheets(position + D3DXVECTOR3(0, 9.6f * d, 0), 0.5f * d, 1.2f * d, -6 * d,
                     blue ? 0x50FFFFFF : 0x505A5AE6, nullptr, 1.8);
    PlayEffectSE(u"ef107", 100, 0);
}

bool CRevival::Update(double dt) {
    const double t = time, t0 = time - dt;
    const float d = size;
    const D3DXVECTOR3& Q = position;
    if (t <= 1.0) {
        const D3DCOLOR colour = blue ? 0xC86464C8 : 0xC83232C8;
        for (int64_t n = Emissions(t, dt, 0.02); n > 0; --n)
            SpawnFallingCross(Q, d, 0.1f * d, 0.6f * d, d, [colour] { return colour; });
    }
    if (t >= 1.2 && t0 < 1.2) {
        if (glow > 0) {
            const D3DXVECTOR3 at = Q + D3DXVECTOR3(0, 0.5f * d, 0);
            SpawnCrossTwinkle(&at, 0xC8FFFFFF, 1.5, 4 * glow, 0, 0);
        }
        for (int32_t o = 0; o < rounds; ++o)
            for (float k : {2.0f, 4.0f}) {
                const D3DXVECTOR3 u = CureRevivalTwoAngleDirection();
                const D3DXVECTOR3 at = Q + D3DXVECTOR3(0, 2.5f, 0) + u * 3 * (1 + R());
                const double life = 1 + 0.5 * R();
                const float z = (0.8f + 0.4f * R()) * k * d * 0.3f;
                SpawnCrossTwinkle(&at, 0xFF6464C8, life, z, kEffectPi / 4, 0.05 * o);
            }
        if (rounds > 0) {
            PlayEffectSE(u"ef108", 100, 0);
            PlayEffectSE(u"ef112", 100, 0);
        }
    }
    const D3DCOLOR swirl = blue ? 0x506464C8 : 0x503232C8;
    for (int64_t n = StepsFrom(t, t0, 0.1, 1.2); n > 0; --n) {
        const double life = 0.7 + 0.2 * EffectRandom();
        const float v = 2.5f * d * (0.8f + 0.4f * R());
        const D3DXVECTOR3 at = Q + D3DXVECTOR3(0, 0.1f, 0);
        SpawnWindSwirl(&at, swirl, life, 0.4f * v, v, 5);
        SpawnWindSwirl(&at, swirl, life, 0.2f * v, 0.7f * v, 5);
        if (++swirls >= 10)
            return false;
    }
    return true;
}

CFortune::CFortune(const D3DXVECTOR3* positionIn, D3DCOLOR colour1, D3DCOLOR colour2, double durationIn,
                   float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), color1(colour1), color2(colour2), tint1(Tint(colour1)), tint2(Tint(colour2)) {}

bool CFortune::Update(double dt) {
    const float s = size;
    if (!started) {
        started = true;
        SpawnLightSheets(position + D3DXVECTOR3(0, 2.4f * s, 0), 0.5f * s, 1.2f * s, -1.5f * s, color1,
                         &color2, duration);
        PlayEffectSE(u"ef107", 100, 0);
    }
    if (time <= 0.4) {
        const auto blend = [this] {
            const float h = R();
            auto byte = [h](float a, float b) {
                return (uint32_t)std::lround(std::clamp(a + (b - a) * h, 0.0f, 1.0f) * 255);
            };
            return (D3DCOLOR)(0xC8000000u | byte(tint1.x, tint2.x) << 16 | byte(tint1.y, tint2.y) << 8 |
                              byte(tint1.z, tint2.z));
        };
        for (int64_t n = Emissions(time, dt, 0.02); n > 0; --n)
            SpawnFallingCross(position, s / 4, 0.2f * s, 1.2f * s, s / 4, blend);
    }
    return time < std::max(duration, 0.4);
}

} // namespace efEffect

void SpawnMeteorStreak(const D3DXVECTOR3& point, double duration, float size) {
    const double life = (0.4 + 0.2 * EffectRandom()) * duration;
    const float width = (0.02f + 0.04f * R()) * size;
    const float length = (0.8f + 0.8f * R()) * size;
    const float k = (0.7f + 0.2f * R()) * size;
    const float theta = kEffectTwoPi * R();
    const uint32_t alpha = (uint32_t)std::clamp(std::lround((0.6f + 0.4f * R()) * 255), 0L, 255L);
    const D3DXVECTOR3 from = point + D3DXVECTOR3(k * std::cos(theta), 0, k * std::sin(theta));
    const D3DXVECTOR3 to =
        point + D3DXVECTOR3(1.25f * k * std::cos(theta), (2 + R()) * size, 1.25f * k * std::sin(theta));
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(from, width, length, alpha << 24 | 0xFF5032);
    CPrimitive* streak = Add(new CPrimitive(&p, 5, true, &up, 0, life), u"effect06");
    if (streak == nullptr)
        return;
    PositionTo(streak, to, &EaseLinear);
    D3DXVECTOR3 along = to - from;
    D3DXVec3Normalize(&along, &along);
    streak->facingAxis = along;
    streak->faceCamera = 1;
    Fade(streak, 0.2, 0.8);
}

void SpawnTwinkleSpray(const D3DXVECTOR3* point, float s) {
    SBillboardParam rp = Param(*point, 0, 0, 0x64FFFFFF);
    if (CBillboard* ring = Add(new CBillboard(0.7, &rp, 5), u"circle_11")) {
        SizeTo(ring, s, s, &EaseRoot4);
        Fade(ring, 0, 0.8);
        ring->depthTest = 0;
    }
    SpawnCrossTwinkle(point, 0xF0FFFFFF, 1.25, 1.2f * s, kEffectPi / 4, 0);
    // The sparks fly into the half-space on the viewer's side: +y turned onto the way back to the eye.
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 back(0, 0, -1);
    if (CEffectView* view = CEffectView::Get())
        back = -view->direction;
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &back);
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &axis, angle);
    for (int i = 0; i < 32; ++i) {
        const double life = 0.7 + 0.4 * EffectRandom();
        const float w = (0.04f + 0.04f * R()) * s;
        const float k = (0.8f + 0.6f * R()) * s;
        SBillboardParam p = Param(*point, w, w, 0x00FFFFFF);
        CBBAfter* spark = Add(new CBBAfter(life, &p, 5), u"cross_00");
        const D3DXVECTOR3 u = CureRevivalTwoAngleDirection();
        if (spark == nullptr)
            continue;
        spark->afterimageInterval = 0.1;
        spark->afterimageDuration = life / 3;
        const D3DXVECTOR3 local(k * u.x, k * std::fabs(u.y), k * u.z);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &local, &M);
        PositionTo(spark, *point + turned, &EaseSqrt);
        spark->alphaTrack.func = &TrackLerpFloat;
        spark->alphaTrack.ease.curve = &EaseFlicker;
        spark->alphaTrack.a = 0.7f + 0.2f * R();
    }
    PlayEffectSE(u"ef906", 100, 0);
    PlayEffectSE(u"se070", 100, 0.08);
}

void CreateCureSparkle(const D3DXVECTOR3& point, float size) {
    new efEffect::CCureBadStatus(size, &point, 0x78FFFFFF, 1.0f);
}

void CreateCureRain(const D3DXVECTOR3& P, float S) {
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 60; ++i) {
        const float theta = kEffectTwoPi * R();
        const float rho = std::sqrt(R()) * S;
        const D3DXVECTOR3 base = P + D3DXVECTOR3(rho * std::cos(theta), 0, rho * std::sin(theta));
        const float height = (1.2f + 0.3f * R()) * S;
        const float w = (0.02f + 0.02f * R()) * S;
        SBillboardParam p = Param(base + D3DXVECTOR3(0, height, 0), w, 2 * w, 0x786464C8);
        CPrimitive* drop = Add(new CPrimitive(&p, 5, true, &up, 0, 0.7), u"ball_02");
        if (drop == nullptr)
            continue;
        drop->faceCamera = 1;
        PositionTo(drop, base, &EaseSquare);
        SizeTo(drop, 3 * w, 12 * w, &EaseLinear);
        ColourTo(drop, 0xC86464C8, &EaseLinear);
        Fade(drop, 0.1, 0.7);
        drop->time = -0.01 * i;
    }
    // Its sparks start once the drops have fallen; its sound at once.
    auto* sparkle = new efEffect::CCureBadStatus(std::max(1.0f, S / 4), &P, 0x78FFFFFF, S);
    sparkle->time = -0.6;
}

void CreateFortune(const D3DXVECTOR3& point, float size) {
    const struct {
        D3DCOLOR from, to;
        double delay;
    } fortunes[] = {
        {0x50C83232, 0x50969632, 0}, {0x503232C8, 0x50C83232, 0.3}, {0x50969632, 0x503232C8, 0.6}};
    for (const auto& f : fortunes) {
        auto* fortune = new efEffect::CFortune(&point, f.from, f.to, 0.8, size);
        fortune->time = -f.delay;
    }
}

namespace {

// Rows: position, size, colour, spread.
CEffect* CureBadStatusOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0x78FFFFFF);
    return new efEffect::CCureBadStatus(size, &P, colour, c.Float(1.0f));
}

// Rows: position, size, twinkle rounds (a request's count, capped), glow, blue flag.
CEffect* RevivalOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(c.Scale());
    const int32_t rounds = CappedCount(c.request.id, c.Int(0));
    const float glow = c.Float(0);
    return new efEffect::CRevival(size, &P, rounds, glow, c.Int(1) != 0);
}

// Rows: position, size.
template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* PointSizeOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Build(P, c.Float(c.Scale()));
    return nullptr;
}

CEffect* TwinkleSprayOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnTwinkleSpray(&P, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kCureRevivalRows[] = {
    {CatalogOp::CCureBadStatus, &CureBadStatusOp},
    {CatalogOp::CRevival, &RevivalOp},
    {CatalogOp::SpawnEffect27, &PointSizeOp<&CreateCureSparkle>},
    {CatalogOp::SpawnEffect28, &PointSizeOp<&CreateCureRain>},
    {CatalogOp::SpawnEffect728, &PointSizeOp<&CreateFortune>},
    {CatalogOp::SpawnEffect590, &TwinkleSprayOp},
};

} // namespace

std::span<const CatalogOpRow> CureRevivalOps() {
    return kCureRevivalRows;
}
