// The small strikes and bursts, and their catalog rows.
#include "effects/catalog/SmallStrikes.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/catalog/Catastrophe.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/HitCombos.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// Whether the frame that moved the clock to `time` by `dt` passed `at`.
bool Crosses(double time, double dt, double at) {
    return time - dt < at && at <= time;
}

void SmallStrikesSounds(std::initializer_list<const WCHAR*> names, double delay = 0) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, delay);
}

// The burst where the pan lands: sparks, hit rings and a fan of streaks, all of the burst factor c.
void PanImpact(const D3DXVECTOR3& P, float c) {
    SpawnSparkBurstScaled(P, 0xC8C86432, c);
    SpawnHitBurst(P, 0xF0C83232, c, 2, 1.4f, 0);
    SpawnHitStreakFan(P, 0xF0C83232, 1.2f * c, 12, 1.0f, 0.8, 0);
}

constexpr float kFunnelSpin = 0.9424778f; // 0.3 pi a second

} // namespace

namespace efEffect {

CMorningShot::CMorningShot(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn) {
    SBillboardParam p = Param(position + D3DXVECTOR3(0, 40, 0), size, size, 0xFFFFFFFF);
    if (CBillboard* pan = Add(new CBillboard(drop, &p, 0), u"frypan"))
        PositionTo(pan, position, &EaseLinear);
}

bool CMorningShot::Update(double dt) {
    const float c = 5 * size;
    if (Crosses(time, dt, drop)) {
        for (int i = 0; i < 3; ++i)
            if (CBillboard* ring =
                    SpawnSpreadBillboardSqrt(u"circle_11", position, 0.4, 2.2f * c, 0x50644BC8, 5))
                ring->time = -0.05 * i;
        for (int i = 0; i < 2; ++i)
            if (CBillboard* ring =
                    SpawnSpreadBillboardSqrt(u"circle_04", position, 0.4, 2.6f * c, 0x50FFFFFF, 5))
                ring->time = -0.08 * i;
        PanImpact(position, c);
        SmallStrikesSounds({u"sb005", u"sb001", u"sb000", u"sb006", u"ef909", u"ef044", u"ef703"});
    }
    if (Crosses(time, dt, drop + 0.12)) {
        PanImpact(position, c);
        return false;
    }
    return true;
}

} // namespace efEffect

void SpawnHeartPop(const D3DXVECTOR3* position, float s) {
    const float h = quillon::fx_random_real({0.4f, 0.6f}) * s;
    const float r = quillon::fx_random_real({-0.2f, 0.2f});
    SBillboardParam p = Param(*position, h, h, 0xC8C86496, r);
    if (CBillboard* heart = Add(new CBillboard(0.4, &p, 5), u"heart_01")) {
        SizeTo(heart, 3 * h, 3 * h, &EaseLinear);
        Fade(heart, 0.1, 0.8);
        heart->depthTest = 0;
    }
    SpawnShineFlash(*position, 0xC86496, 1.5f * s, 0xC86496, 0.5, 0);
}

void SpawnRedHitWithSound(const D3DXVECTOR3* position, float s) {
    SpawnRedHit(*position, 0.5f * s, R() * kEffectTwoPi);
    PlayEffectSE(u"ef014", 100, 0);
}

void SpawnRotateHitWithSound(const D3DXVECTOR3* position, float s) {
    new efEffect::CRotateHit(position, 0xC86464C8, 0.3, s);
    SmallStrikesSounds({u"ef810", u"ef061"});
}

void SpawnChargeCircle(const D3DXVECTOR3* position, float h, float s) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 Q = p + D3DXVECTOR3(0, h, 0);
    for (D3DCOLOR colour : {0x78FFFFFFu, 0x78C86432u})
        new efEffect::CConcentrate(Q, colour, 0, 5, (double)0.15f, 0.005, 6 * s, 0.2f);
    for (int i = 0; i < 3; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", Q, 0.4, 3.75f * s, 0x64C86432))
            ring->time = -0.08 * i;
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_04", Q, 0.4, 7.5f * s, 0x64FFFFFF))
            ring->time = -0.08 * i;
    for (int i = 0; i < 3; ++i)
        if (CEffectModel* wave =
                SpawnCylinderWave(Q + D3DXVECTOR3(0, 0.1f, 0), 0x64DC4B4B, 0.5, 8 * s / 3, 0x64964B64, 0.3f))
            wave->time = -0.05 * i;
    for (int k = 0; k < 2; ++k) {
        SModelParam mp;
        mp.position = p;
        mp.scale = D3DXVECTOR3(0, 0.15f * s, 0);
        mp.angle = 0;
        mp.topColor = mp.bottomColor = 0xC8C83232;
        mp.uv = D3DXVECTOR4(0, 0.01f, 6, 1);
        auto* funnel = new CEffectModel(0.6, &mp, 5);
        funnel->initial.topColor = WithAlpha(funnel->initial.topColor, 0xFF);
        funnel->initial.bottomColor = WithAlpha(funnel->initial.bottomColor, 0x32);
        if (!funnel->model.CreateCone(32, 1.2f, 0.65f))
            continue;
        LoadEffectTexture(&funnel->texture, u"effect01");
        funnel->scaleTrack.func = &TrackLerpVec3;
        funnel->scaleTrack.ease.curve = &EaseLinear;
        funnel->scaleTrack.a = D3DXVECTOR3(1.2f * s, 0.15f * s, 1.2f * s);
        funnel->alphaTrack.func = &TrackFadeEnvelope;
        funnel->alphaTrack.ease.curve = &EaseLinear;
        funnel->alphaTrack.a = 0;
        funnel->alphaTrack.b = 0.35f;
        funnel->angleTrack.func = &TrackRateFloat;
        funnel->angleTrack.ease.curve = &EaseLinear;
        funnel->angleTrack.a = k == 0 ? kFunnelSpin : -kFunnelSpin;
    }
    const D3DXVECTOR3 up(0, 1, 0);
    for (int j = 0; j < 10; ++j) {
        const uint32_t alpha = 100 + Raw() % 50;
        const double life = 0.35 + 0.15 * EffectRandom();
        const float target = (0.8f + 0.9f * R()) * s;
        const float rotation = R() * kEffectTwoPi;
        if (CPrimitive* ring = SpawnWindRing(rotation, (alpha << 24) + 0xFFFFFF, &up, life, p, 1.0f, target))
            ring->time = -0.025 * j;
    }
    SmallStrikesSounds({u"ef044", u"ef061", u"ef703", u"ef908", u"ef933"});
}

void SpawnFlameSpiralRings(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& p = *position;
    SpawnFlameSpiral(position, s, 2.0f);
    for (int k = 1; k <= 3; ++k)
        for (int m = 0; m < 8; ++m) {
            const float a = m * kEffectPi / 4 + (k == 2 ? kEffectPi / 8 : 0.0f);
            const float radius = 6.0f * k * s;
            const D3DXVECTOR3 at = p + D3DXVECTOR3(radius * std::cos(a), 0, radius * std::sin(a));
            auto* fire =
                new efEffect::CFire(&at, 0, 0, 24, 0xA0C85032, 0xC8F0321F, 0, 0.04, 0.8, 2.4f * s, 3 * s);
            fire->time = -(1.2 + 0.15 * k);
        }
    SmallStrikesSounds({u"ef078b", u"ef079"}, 1.0);
}

namespace {

// Rows: position, and a size the pan ignores (it is always 3 units).
CEffect* MorningShotOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    new efEffect::CMorningShot(&P, 3.0f);
    return nullptr;
}

template <void (*Spawn)(const D3DXVECTOR3*, float)> CEffect* SmallStrikesPointScaleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(&P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size (s), and in the row of five hits the hit's place k (0 to 4): 0.25 s above the
// position, k-th of the z offsets 0, 5, -5, 10, -10, at half the size.
CEffect* RedHitOp(CatalogCall& c) {
    D3DXVECTOR3 P = c.Point();
    float s = c.Float(c.Scale());
    if (!c.AllRead()) {
        static constexpr float z[] = {0, 5, -5, 10, -10};
        P += D3DXVECTOR3(0, 0.25f * s, z[std::clamp(c.Int(0), 0, 4)]);
        s *= 0.5f;
    }
    SpawnRedHitWithSound(&P, s);
    return nullptr;
}

// Rows: position, height (a float), size (s).
CEffect* ChargeCircleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float h = c.Float(0);
    SpawnChargeCircle(&P, std::isfinite(h) ? h : 0.0f, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kSmallStrikesRows[] = {
    {CatalogOp::CMorningShot, &MorningShotOp},
    {CatalogOp::SpawnEffect80, &SmallStrikesPointScaleOp<&SpawnHeartPop>},
    {CatalogOp::SpawnEffect430, &RedHitOp},
    {CatalogOp::SpawnEffect430b, &SmallStrikesPointScaleOp<&SpawnRotateHitWithSound>},
    {CatalogOp::SpawnEffect444, &ChargeCircleOp},
    {CatalogOp::SpawnEffect682, &SmallStrikesPointScaleOp<&SpawnFlameSpiralRings>},
};

} // namespace

std::span<const CatalogOpRow> SmallStrikeOps() {
    return kSmallStrikesRows;
}
