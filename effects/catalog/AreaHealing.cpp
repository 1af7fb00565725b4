// The area healing, the healing rain and the catalog rows of the healing ids.
#include "effects/catalog/AreaHealing.h"

#include "effects/Billboard.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/FallingLeaves.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceNeedles.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace efEffect {

namespace {

constexpr double kFlashTime = 0.4666666666666666; // 7/15 s

} // namespace

CAreaHealing::CAreaHealing(const D3DXVECTOR3* positionIn, float densityBase, float flashSizeIn,
                           float radiusIn, float heightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), radius(radiusIn),
      height(heightIn), density((std::max(0.0f, radiusIn - 3) / 6 + 1) * densityBase),
      flashSize(flashSizeIn) {
    PreloadTextures(resources, {u"cross_00", u"cross_01", u"circle_01"});
    if (sound)
        PlayEffectSE(u"ef071", 100, 0);
}

CAreaHealing::~CAreaHealing() {
    catalog_teardown::ReleaseResources(resources);
}

void CAreaHealing::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}

void CAreaHealing::SetAlpha(int a) {
    alpha = a;
}

bool CAreaHealing::Update(double dt) {
    const double t = time;
    if (t - dt < kFlashTime) {
        const int64_t n = 2 * ((int64_t)std::floor(t * 150) - (int64_t)std::floor((t - dt) * 150));
        for (int64_t k = 0; k < n; ++k) {
            const double life = (0.5 + 0.3 * R()) * 2;
            const float d = (0.4f + 0.6f * R()) * density;
            const float spin = kEffectTwoPi * R();
            const float rho = std::sqrt(R()) * radius;
            const float phi = kEffectTwoPi * R();
            const float y0 = R() * height / 2;
            const float rise = (0.5f + 0.5f * R()) * height;
            const float turn = kEffectTwoPi - kEffectPi * R();
            const float sense = (Raw() & 1) ? -1.0f : 1.0f;
            const uint32_t g = Raw();
            const D3DXVECTOR3 start = position + D3DXVECTOR3(rho * std::cos(phi), y0, rho * std::sin(phi));
            SBillboardParam p = Param(start, d, d, colour & 0x00FFFFFF, spin);
            CBillboard* cross = Add(new CBillboard(life, &p, 5), u"cross_00");
            if (cross == nullptr)
                continue;
            cross->speed = 1.5;
            PositionTo(cross, start + D3DXVECTOR3(0, rise, 0), &EaseSquare);
            RotationTo(cross, spin + sense * turn, &EaseLinear);
            cross->alphaTrack.func = &TrackLerpFloat;
            cross->alphaTrack.ease.curve = &EasePulse10;
            cross->alphaTrack.a = (float)((int32_t)(g % 127 + 128) * alpha / 255) / 255.0f;
        }
    }
    if (t - dt < kFlashTime && kFlashTime <= t) {
        if (repeatCount == 0)
            return false;
        if (flashSize > 0) {
            const D3DXVECTOR3 mid = position + D3DXVECTOR3(0, height / 2, 0);
            SpawnCrossTwinkle(&mid, 0xFF6464C8, 0.8333333333333334, flashSize, kEffectPi / 4, 0);
            if (sound)
                PlayEffectSE(u"ef112", 100, 0);
        } else if (sound) {
            PlayEffectSE(u"ef108", 100, 0);
        }
    }
    if (t >= kFlashTime) {
        // The twinkle clock starts with the flash frame's whole dt, as the rising crosses' clock did.
        const double before = twinkleClock;
        twinkleClock += dt;
        for (int64_t n = Emissions(twinkleClock, twinkleClock - before, 0.05); n > 0; --n) {
            for (float k : {2.6f, 4.0f}) {
                const float rho = (0.6f + 0.7f * R()) * radius;
                const float phi = kEffectTwoPi * R();
                const D3DXVECTOR3 at =
                    position + D3DXVECTOR3(rho * std::cos(phi), height / 2, rho * std::sin(phi));
                const double life = (1 + 0.5 * R()) / 1.5;
                const float size = (0.8f + 0.4f * R()) * k * density;
                SpawnCrossTwinkle(&at, 0xFF6464C8, life, size, kEffectPi / 4, 0);
            }
            if (++repeatsDone >= repeatCount)
                return false;
        }
    }
    return true;
}

} // namespace efEffect

void SpawnHealingRain(const D3DXVECTOR3& P, float s, float h) {
    auto ground = [&]() {
        const float phi = kEffectTwoPi * R();
        const float rho = std::sqrt(R()) * 1.3f * s;
        return P + D3DXVECTOR3(rho * std::cos(phi), 0, rho * std::sin(phi));
    };
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 40; ++i) {
        const D3DXVECTOR3 G = ground();
        const float top = (1.4f + 0.35f * R()) * h;
        const float d = (0.02f + 0.02f * R()) * s * 3;
        SBillboardParam p = Param(G + D3DXVECTOR3(0, top, 0), d, d, 0xC8FFFFFF);
        CPrimitive* streak = Add(new CPrimitive(&p, 5, true, &up, 0, 1.6), u"ball_02");
        if (streak == nullptr)
            continue;
        streak->faceCamera = 1;
        PositionTo(streak, G, &EaseLinear);
        Fade(streak, 0.1, 0.9);
        streak->time = -0.02 * i;
    }
    for (int i = 0; i < 40; ++i) {
        const D3DXVECTOR3 G = ground();
        const float y = ((1 - 0.6f * (float)i / 40) + (0.4f * R() - 0.2f)) * (1.4f + 0.35f * R()) * h;
        const float d = (0.15f + 0.15f * R()) * s;
        SBillboardParam p = Param(G + D3DXVECTOR3(0, y, 0), d, d, 0xFFFFFFFF, kEffectPi / 4);
        CBillboard* cross = Add(new CBillboard(0.3, &p, 5), u"cross_01");
        if (cross == nullptr)
            continue;
        Fade(cross, 0.4, 0.6);
        cross->depthTest = 0;
        cross->time = -0.02 * i;
    }
}

namespace {

using AreaHealingA = CatalogArg;

// The catalog's healing column in a colour, without repeats or flash.
CEffect* AreaHealingHealing(const D3DXVECTOR3& P, float s, float h, D3DCOLOR colour) {
    return CallCatalog(CatalogOp::CHealing,
                       {AreaHealingA::Point(P), AreaHealingA::Float(s), AreaHealingA::Float(h),
                        AreaHealingA::Float(0.9f), AreaHealingA::Colour(colour), AreaHealingA::Int(0)});
}

// Rows: position, size, height.
template <D3DCOLOR Colour> CEffect* AreaHealingHealingOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    AreaHealingHealing(position, s, c.Float(0), Colour);
    return nullptr;
}

CEffect* HealingRainOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const float h = c.Float(0);
    SpawnHealingRain(position, s, h);
    if (CEffect* late = AreaHealingHealing(position, s, h, 0xC8A050F0))
        late->time = -0.3;
    return nullptr;
}

CEffect* AreaHealingOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    new efEffect::CAreaHealing(&position, 1.0f, 1.2f * s, s, c.Float(0));
    return nullptr;
}

// The area healing and three leaf showers 0.2 s apart.
CEffect* AreaHealingLeavesOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const float h = c.Float(0);
    new efEffect::CAreaHealing(&position, 1.0f, 1.2f * s, s, h);
    const float k = 0.9f * s;
    for (int i = 0; i < 3; ++i)
        new efEffect::CSakura(u"leaf00", position + D3DXVECTOR3(0, 0.7f * h, 0), 0xD2FFFFFF, 1.4f * k,
                              TruncToInt(10 * k), position.y, 2, true, 3.0, 0.2 * i, 0.5f);
    return nullptr;
}

const CatalogOpRow kAreaHealingRows[] = {
    {CatalogOp::SpawnEffect20, &AreaHealingHealingOp<0xC86464C8>},
    {CatalogOp::SpawnEffect24, &AreaHealingHealingOp<0xC8A050F0>},
    {CatalogOp::SpawnEffect390, &HealingRainOp},
    {CatalogOp::SpawnEffect23, &AreaHealingOp},
    {CatalogOp::SpawnEffect393, &AreaHealingLeavesOp},
};

} // namespace

std::span<const CatalogOpRow> AreaHealingOps() {
    return kAreaHealingRows;
}
