// The wave impact, the downward smash, the orange hit rings, the rose burst, and the catalog rows that reach
// them.
#include "effects/catalog/WaveImpacts.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace efEffect {

CWaveImpact::CWaveImpact(const D3DXVECTOR3* positionIn, float radiusIn, int32_t made)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), radius(radiusIn),
      wavesMade(made) {}

bool CWaveImpact::Update(double dt) {
    for (int64_t n = Emissions(time, dt, interval); n > 0; --n) {
        SpawnCylinderWave(position, top, waveDuration, radius, bottom, 1.0f);
        if (++wavesMade >= waveTotal)
            return false;
    }
    return true;
}

CDownHitEx::CDownHitEx(const D3DXVECTOR3* positionIn, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(s) {
    const D3DXVECTOR3& P = position;
    SpawnCylinderWave(P, 0xA06464C8, 0.9, 13 * s, 0xC8C85032, 1.0f);
    new CExplode(P + D3DXVECTOR3(0, 0.7f * s, 0), 1.6f * 1.4f * s, false, 0x00C85032, -1, 1, 1.0, 1.4f * s,
                 0);
    const float h = 0.5f * s;
    for (int i = 0; i < 24; ++i) {
        const float t = kEffectTwoPi * R();
        const float rho = R() * s;
        const D3DXVECTOR3 S = P + rho * D3DXVECTOR3(std::cos(t), 0, std::sin(t));
        const float z = (0.35f * R() + 0.15f) * 0.5f * s;
        const D3DCOLOR colour = (140 + Raw() % 115) << 24 | 0xC86432;
        const double life = 0.8 + 0.3999999999999999 * EffectRandom();
        SBillboardParam p = Param(S, z, z, colour);
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        const float m = 1.8f - 1.4f * R();
        const float w = (R() + 1) * 0.5f * s;
        const float q = 7 * R() + 7;
        Ballistic(spark, D3DXVECTOR3(m * u.x * w * h, (q * h + m * u.y) * h, m * u.z * w * h),
                  D3DXVECTOR3(0, -15 * h, 0), &EaseLinear);
        Fade(spark, 0, 0.7);
    }
    PlayEffectSE(u"ef073", 100, 0);
    PlayEffectSE(u"ef060", 100, 0);
    PlayEffectSE(u"ef061", 100, 0);
    if (s >= 2.5f) {
        PlayEffectSE(u"ef803", 100, 0);
        PlayEffectSE(u"ef078b", 100, 0);
    }
}

bool CDownHitEx::Update(double dt) {
    const float s = scale;
    if (s < 2.5f)
        return false;
    if (time - dt < 0.25)
        for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
            const double life = 0.4 + 0.09999999999999998 * EffectRandom();
            const float L0 = (0.9999999f * R() + 1.6f) * 1.6f;
            const float c = R();
            const float L = (0.3f * c * c + 0.45f) * L0 * 0.7f * s;
            const float width = (0.09f * R() + 0.01f) * L;
            const uint32_t X = Raw();
            const float reach = (3 * R() + 3) * L0;
            const float t = kEffectTwoPi * R();
            const D3DXVECTOR3 raw(std::cos(t), 5 + 5 * R(), std::sin(t));
            D3DXVECTOR3 v;
            D3DXVec3Normalize(&v, &raw);
            const D3DXVECTOR3 Q = position + s * D3DXVECTOR3(std::cos(t), 0, std::sin(t));
            SpawnBallStreak(Q, (160 + X % 80) << 24 | 0xC84146, width, L, v, reach, life);
        }
    return time < 0.5;
}

} // namespace efEffect

efEffect::CDownHitEx* BuildOrangeHitRings(const D3DXVECTOR3* position, float size) {
    const D3DXVECTOR3& P = *position;
    if (size == 0)
        size = 6.0f;
    const float b = 0.7f * size;
    for (int c = 1; c <= 3; ++c) {
        const double delay = 0.15 * c;
        const float phase = c == 2 ? 0.3926991f : 0.0f;
        for (int j = 0; j < 8; ++j) {
            const float theta = (float)j * kEffectPi / 4 + phase;
            const D3DXVECTOR3 Q = P + (float)c * size * D3DXVECTOR3(std::cos(theta), 0, std::sin(theta));
            SpawnOrangeHit(Q, b, 0, delay);
            SpawnHitBurst(Q, 0xDCC85032, b, 2, 1.0f, delay);
        }
    }
    SpawnOrangeHit(P, size, 0, 0);
    SpawnHitBurst(P, 0xDCC85032, size, 2, 1.0f, 0);
    return new efEffect::CDownHitEx(&P, 0.5f * size);
}

void BuildRoseBurstHit(const D3DXVECTOR3* position, float size) {
    const D3DXVECTOR3& P = *position;
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(P, 0, 0, 0xA06464C8);
        CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, 2 * size, 2 * size, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -0.05 * i;
    }
    SpawnSparkBurst(P, 0xC8C86432, size, 0);
    for (int i = 0; i < 3; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_30", P, 0.3, 1.5f * size, 0x64C86496, 5))
            ring->time = -0.05 * i;
    SpawnHitStreaksDelayed(P, 0x64C86496, 2.5f * size, 16, 1.0f, 1.2, 0);
    const EffectRealRange early{-0.2, 0};
    for (int i = 0; i < 32; ++i) {
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        const float r = std::sqrt(R()) * size * 0.8f;
        const float k = 1.0500001f * R() + 0.15f;
        SBillboardParam p = Param(P + 0.5f * r * u, 0.5f * k, 0.5f * k, 0xC8C86496);
        CBillboard* spark = Add(new CBillboard(0.4, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        PositionTo(spark, P + 0.9f * r * u, &EaseLinear);
        SizeTo(spark, k, k, &EaseSqrt);
        Fade(spark, 0.1, 0.7);
        spark->time = EffectRandomReal(early);
        spark->depthTest = 0;
    }
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(P, 0x32C86496, 0.6, 5 * size, 0x64C86496, 0.4f))
            wave->time = -0.1 * i;
    PlayEffectSE(u"ef061", 100, 0);
    PlayEffectSE(u"sb006", 100, 0);
    PlayEffectSE(u"sb023", 100, 0);
}

namespace {

// Rows: the base words (layer, group, time, mode), wave duration, interval, position, radius, the colours,
// the total and the waves the entry has made.
CEffect* WaveImpactOp(CatalogCall& c) {
    for (int i = 0; i < 2; ++i)
        c.Int(0);
    c.Double(0);
    c.Int(0);
    const double duration = c.Double(0.4);
    const double interval = c.Double(0.1);
    const D3DXVECTOR3 position = c.Point();
    const float radius = c.Float(c.Scale());
    const D3DCOLOR top = c.Colour(0x4B6464C8);
    const D3DCOLOR bottom = c.Colour(0x5AC86432);
    const int32_t total = c.Int(3);
    auto* impact = new efEffect::CWaveImpact(&position, radius, c.Int(2));
    impact->waveDuration = duration;
    impact->interval = interval;
    impact->top = top;
    impact->bottom = bottom;
    impact->waveTotal = total;
    return impact;
}

// Rows: position, scale.
CEffect* DownHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CDownHitEx(&position, c.Float(c.Scale()));
}

CEffect* OrangeRingsOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildOrangeHitRings(&position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* RoseBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildRoseBurstHit(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kWaveImpactsRows[] = {
    {CatalogOp::CWaveImpact, &WaveImpactOp},
    {CatalogOp::CDownHitEx, &DownHitOp},
    {CatalogOp::SpawnEffect633, &OrangeRingsOp},
    {CatalogOp::SpawnEffect555, &RoseBurstOp},
};

} // namespace

std::span<const CatalogOpRow> WaveImpactOps() {
    return kWaveImpactsRows;
}
