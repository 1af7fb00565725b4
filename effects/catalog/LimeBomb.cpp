// The lime bomb, its flames and meteors, the flame puff and the ramps, and the catalog rows of the bomb.
#include "effects/catalog/LimeBomb.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CureRevival.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/RainOfFire.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr float kLimeBombRingTurn = 0.21991149f;

// Whether the frame from t0 to t reaches `at` (for the first time).
bool LimeBombReaches(double t, double t0, double at) {
    return t >= at && t0 < at;
}

// A flat piece lying on the ground.
CPrimitive* LimeBombFlat(const WCHAR* texture, const D3DXVECTOR3& at, float size, D3DCOLOR colour,
                         double life) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(at, size, size, colour);
    return Add(new CPrimitive(&p, 5, false, &up, 0, life), texture);
}

} // namespace

float EaseRamp20To50(double x) {
    return x < 0.2 ? 0.0f : (float)std::min(1.0, (x - 0.2) / 0.3);
}

float EaseRampSqrt20(double x) {
    return (float)std::sqrt(std::min(1.0, x / 0.2));
}

CBillboard* SpawnBombFlame(const D3DXVECTOR3* point, D3DCOLOR colour, double life, float s,
                           double startTime) {
    const float q = (0.4f + 0.2f * R()) * s;
    const float rotation = kEffectTwoPi * R();
    SBillboardParam p = Param(*point, q, q, colour, rotation);
    CBillboard* puff = Add(new CBillboard(life, &p, 5), u"ball_02");
    if (puff == nullptr)
        return nullptr;
    const float a = kEffectTwoPi * R();
    const float u = 5 * R() * s;
    const float k = -1.3f - 0.3f * R();
    const float rise = (5 + 3 * R()) * s;
    const float L = (float)life;
    Ballistic(puff, D3DXVECTOR3(u * std::cos(a), s, u * std::sin(a)) / L,
              D3DXVECTOR3(k * u * std::cos(a), rise, k * u * std::sin(a)) / (L * L), &EaseLinear);
    SizeTo(puff, 2.4f * q, 2.4f * q, &EaseLinear);
    Fade(puff, 0.2, 0.6);
    puff->depthTest = 0;
    puff->time = startTime;
    return puff;
}

namespace efEffect {

CLimeBomb::CLimeBomb(const D3DXVECTOR3* positionIn, float sizeIn, double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn) {
    const float S = size;
    if (CPrimitive* ring =
            LimeBombFlat(u"s_ring0", position + D3DXVECTOR3(0, 0.1f, 0), 6 * S, 0xB4286408, duration)) {
        RotationTo(ring, kLimeBombRingTurn, &EaseLinear);
        Fade(ring, 0.2, 0.9);
        ColourTo(ring, 0xFFC86432, &EaseRamp20To50);
        SizeTo(ring, S, S, &EaseRampSqrt20);
    }
}

bool CLimeBomb::Update(double dt) {
    const double t = time, t0 = time - dt, D = duration;
    const float S = size;
    if (LimeBombReaches(t, t0, 0.2 * D))
        if (CPrimitive* flash =
                LimeBombFlat(u"s_ring0", position + D3DXVECTOR3(0, 0.1f, 0), S, 0x50286408, 0.7)) {
            RotationTo(flash, kLimeBombRingTurn, &EaseLinear);
            Fade(flash, 0, 0.5);
            SizeTo(flash, 1.8f * S, 1.8f * S, &EaseSqrt);
        }
    if (!LimeBombReaches(t, t0, 0.3 * D))
        return true;
    for (int i = 0; i < 16; ++i) {
        const float a = i * 0.3926991f;
        const D3DXVECTOR3 outer = position + D3DXVECTOR3(S * std::cos(a), 0, S * std::sin(a));
        new CLimeBombFire(&outer, 0.1f * S, 0, 1, (0.3 + 0.4 * EffectRandom()) * D, 1.0);
        const D3DXVECTOR3 inner = position + D3DXVECTOR3(0.5f * S * std::cos(a), 0, 0.5f * S * std::sin(a));
        new CLimeBombFire(&inner, 0.1f * S, 0, 0, (0.3 + 0.4 * EffectRandom()) * D, 1.0);
    }
    new CLimeBombFire(&position, 0.3f * S, 1, 1, 0.8 * D, 1.0);
    for (const WCHAR* name : {u"ef063", u"ef064", u"ef077"})
        PlayEffectSE(name, 100, 0);
    return false;
}

CLimeBombFire::CLimeBombFire(const D3DXVECTOR3* positionIn, float sizeIn, uint8_t centralIn, uint8_t loudIn,
                             double durationIn, double rateIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), rate(rateIn),
      position(*positionIn), size(sizeIn), central(centralIn), loud(loudIn) {}

bool CLimeBombFire::Update(double dt) {
    const double t = time, t0 = time - dt, D = duration;
    const float s = size;
    if (t0 < D && !central)
        for (int64_t n = Emissions(t, dt, 0.05); n > 0; --n)
            SpawnBombFlame(&position, 0xC8C85032, 0.7, s, 0);
    if (LimeBombReaches(t, t0, D - 0.5))
        if (CPrimitive* glow =
                LimeBombFlat(u"ball_03", position + D3DXVECTOR3(0, 0.1f, 0), 1.4f * s, 0xFFC86432, 1.0))
            Fade(glow, 0.5, 0.5);
    if (t < D)
        return true;
    SpawnDebris(u"ball_05", &position, s, 15 * s, 0.3f * s, 0xC8C85032, 5, 4, 1, 0);
    new CLimeBombMeteo(&position, 30.0f, central, loud, 1.0, 0.7f * s);
    return false;
}

CLimeBombMeteo::CLimeBombMeteo(const D3DXVECTOR3* positionIn, float heightIn, uint8_t centralIn,
                               uint8_t loudIn, double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), height(heightIn), central(centralIn), loud(loudIn) {
    const float s = size;
    auto* trail = new CEffectBeam(0xFFB47832, true, linger, s, 1.0f);
    TextureByName(&trail->texture, u"beam_00");
    trail->uLeft = 0.5f;
    trail->uRight = 0.75f;
    trail->depthTest = false;
    const D3DXVECTOR3 first = central ? position + D3DXVECTOR3(0, height, 0) : position;
    trail->AddPoint(&first);
    SBillboardParam p = Param(position, 2 * s, 2 * s, 0xDCFF3C28);
    auto* head = new CBillboard(duration + linger, &p, 5);
    TextureByName(&head->texture, u"ball_03");
    Fade(head, 0, duration / (duration + linger));
    trail->primitives.push_back(head);
    beam = trail;
    if (loud)
        PlayEffectSE(u"ef933", 100, 0);
}

bool CLimeBombMeteo::Update(double dt) {
    const double t = time, t0 = time - dt, D = duration;
    const float s = size;
    if (LimeBombReaches(t, t0, D)) {
        const D3DXVECTOR3 at = position + D3DXVECTOR3(0, 0.1f, 0);
        SpawnSpreadPlane(u"circle_11", at, 0.7, 10 * s, 0xC8C85032, 5);
        if (central) {
            for (int k = 0; k < 2; ++k)
                if (CPrimitive* glow = LimeBombFlat(u"ball_03", at, 1.4f * s, 0xFFC86432, 1.1 * linger))
                    Fade(glow, 0.1, 0.8);
            new CExplosion(5 * s, &at, loud != 0, 1.0f, 1);
        } else {
            new CExplode(at, 3 * s, false, 0x8CC85032, 1, 0, 0.5, 3 * s, 0);
            SpawnDebris(u"stone_01", &at, 3 * s, 12 * s, s, 0xFFFFDCC8, 2, 2, 1, 0);
            if (loud) {
                PlayEffectSE(u"ef060", 100, 0);
                PlayEffectSE(u"ef061", 100, 0);
            }
        }
    }
    const float p = D > 0 ? (float)std::min(1.0, t / D) : 1.0f;
    const D3DXVECTOR3 head = position + D3DXVECTOR3(0, EaseAbsSin(p) * height, 0);
    if (CEffectBeam* trail = beam.get(); trail && !(central && p < 0.5f) && Emissions(t, dt, 1.0 / 60) > 0)
        trail->AddPoint(&head);
    if (t >= 0.5 * D && t < D)
        for (int64_t n = Emissions(t, dt, 0.01); n > 0; --n)
            SpawnMeteorStreak(head, 0.5, 1.8f * s);
    return t < D + linger;
}

} // namespace efEffect

namespace {

// Rows: position, size, duration.
CEffect* LimeBombOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(17.0f);
    return new efEffect::CLimeBomb(&P, size, c.Double(3.0));
}

const CatalogOpRow kLimeBombRows[] = {
    {CatalogOp::CLimeBomb, &LimeBombOp},
};

} // namespace

std::span<const CatalogOpRow> LimeBombOps() {
    return kLimeBombRows;
}
