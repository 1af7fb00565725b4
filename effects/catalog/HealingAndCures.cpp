// The directional impact, the healing, the point cure and the catalog rows that reach them.
#include "effects/catalog/HealingAndCures.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceNeedles.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr double kSpiralTime = 7.0 / 15.0;

// A unit direction from a yaw and a pitch each drawn as 2 pi R, the pitch first.
D3DXVECTOR3 HealingAndCuresDrawnDirection() {
    const float pitch = kEffectTwoPi * R();
    const float yaw = kEffectTwoPi * R();
    D3DXVECTOR3 w;
    DirectionFromAngles(&w, pitch, yaw);
    return w;
}

// A model of the impact turned onto the blast direction, or null (deleted) when its mesh cannot be built.
CEffectModel* ImpactModel(double duration, const SModelParam& param, uint32_t segments, float top,
                          float bottom, const WCHAR* texture, const D3DXVECTOR3& direction) {
    auto* model = new CEffectModel(duration, &param, 5);
    if (!model->model.CreateCone(segments, top, bottom)) {
        delete model;
        return nullptr;
    }
    TextureByName(&model->texture, texture);
    model->rotationAxis = direction;
    model->tiltToAxis = true;
    return model;
}

void HealingAndCuresModelFade(CEffectModel* m, float p1, float p2) {
    m->alphaTrack.func = &TrackFadeEnvelope;
    m->alphaTrack.ease.curve = &EaseLinear;
    m->alphaTrack.a = p1;
    m->alphaTrack.b = p2;
}

// Vertex colours from the first ring to the last with both alphas 0; the alpha bytes the alpha track scales.
void HealingAndCuresGradient(CEffectModel* m, const D3DXVECTOR3& first, const D3DXVECTOR3& last,
                             uint32_t firstAlpha, uint32_t lastAlpha) {
    m->model.SetColorGradient(first.x / 255, first.y / 255, first.z / 255, 0, last.x / 255, last.y / 255,
                              last.z / 255, 0, &EaseLinear);
    m->topColor = m->initial.topColor = WithAlpha(m->initial.topColor, firstAlpha);
    m->bottomColor = m->initial.bottomColor = WithAlpha(m->initial.bottomColor, lastAlpha);
}

// The fire colours of the impact's cones.
void FireColours(CEffectModel* m) {
    HealingAndCuresGradient(m, D3DXVECTOR3(255, 230, 180), D3DXVECTOR3(200, 50, 50), 0, 150);
}

void ModelScaleTo(CEffectModel* m, const D3DXVECTOR3& to) {
    m->scaleTrack.func = &TrackLerpVec3;
    m->scaleTrack.ease.curve = &EaseSqrt;
    m->scaleTrack.a = to;
}

} // namespace

namespace efEffect {

CDirImpact::CDirImpact(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      direction(*directionIn), size(sizeIn) {
    const D3DXVECTOR3& d = direction;
    const float c = size;
    SModelParam mp;
    mp.position = position + 0.5f * c * d;
    mp.scale = D3DXVECTOR3(0.3f * c, -0.5f * c, 0.3f * c);
    mp.uv = D3DXVECTOR4(0, 0, 3, 1);
    if (CEffectModel* cone = ImpactModel(0.56, mp, 32, 1.2f, 0, u"effect06", d)) {
        cone->positionTrack.func = &TrackLerpVec3;
        cone->positionTrack.ease.curve = &EaseSqrt;
        cone->positionTrack.a = position + 2 * c * d;
        ModelScaleTo(cone, D3DXVECTOR3(0, -2 * c, 0));
        FireColours(cone);
        HealingAndCuresModelFade(cone, 0.1f, 0.7f);
    }
    PlayEffectSE(u"ef073", 100, 0);
    PlayEffectSE(u"ef044", 100, 0);
}

bool CDirImpact::Update(double dt) {
    const D3DXVECTOR3& d = direction;
    const float c = size;
    if (rings < 4)
        for (int64_t n = Emissions(time, dt, 0.07); n > 0 && rings < 4; --n) {
            ++rings;
            const D3DXVECTOR3 q = position + 0.2f * c * d;
            const float r = 0.5f * c;
            SModelParam mp;
            mp.position = q;
            mp.scale = D3DXVECTOR3(r, 0, r);
            mp.angle = kEffectTwoPi * R();
            mp.uv = D3DXVECTOR4(0, 0.01f, 3, 0.8f);
            CEffectModel* ring = ImpactModel(0.4, mp, 16, 1, 1, u"effect01", d);
            if (ring == nullptr)
                return false;
            ModelScaleTo(ring, D3DXVECTOR3(0, 6 * r, 0));
            ring->rectTrack.func = &TrackLerpRect;
            ring->rectTrack.ease.curve = &EaseSqrt;
            ring->rectTrack.a = D3DXVECTOR4(0, 0, 1, 1);
            HealingAndCuresGradient(ring, D3DXVECTOR3(100, 100, 200), D3DXVECTOR3(100, 100, 200), 30, 60);
            HealingAndCuresModelFade(ring, 0.3f, 0.6f);
            SBillboardParam p = Param(q, 0, 0, 0x646464C8);
            if (auto* flat = Add(new CPrimitive(&p, 5, true, &d, 0, (double)0.4f), u"circle_11")) {
                SizeTo(flat, 1.3f * r, 1.3f * r, &EaseSqrt);
                Fade(flat, 0.2, 0.3);
            }
        }
    for (int64_t n = Emissions(time, dt, 0.04); n > 0; --n) {
        const int32_t k = cones++;
        const D3DXVECTOR3 B = position + (float)(k + 2) * c / 8 * d;
        const float f = (float)(12 - k) / 12;
        SModelParam mp;
        mp.position = B + 0.4f * c * d;
        mp.scale = D3DXVECTOR3(0.2f * c * f, -8 * f, 0.2f * c * f);
        mp.uv = D3DXVECTOR4(0, 0, 3, 1);
        CEffectModel* cone = ImpactModel(0.4, mp, 32, 1.2f, 0.6f, u"effect06", d);
        if (cone == nullptr)
            return false;
        cone->positionTrack.func = &TrackLerpVec3;
        cone->positionTrack.ease.curve = &EaseSqrt;
        cone->positionTrack.a = B;
        ModelScaleTo(cone, D3DXVECTOR3(1.2f * c * f, -2 * f, 1.2f * c * f));
        FireColours(cone);
        HealingAndCuresModelFade(cone, 0.1f, 0.7f);
        if (cones >= 8)
            return false;
    }
    return true;
}

CHealing::CHealing(const D3DXVECTOR3* centreIn, float size, D3DCOLOR colour, uint32_t, int32_t waveCountIn,
                   float twinkleSizeIn, float spreadIn, float heightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), centre(*centreIn), spread(spreadIn),
      height(heightIn), particleSize(size * (1 + std::max(spreadIn - 3, 0.0f) / 6)), rgb(colour & 0x00FFFFFF),
      alpha((int32_t)(colour >> 24)), waveCount(waveCountIn), twinkleSize(twinkleSizeIn) {
    PreloadTextures(resources, {u"cross_00", u"cross_01", u"circle_01"});
    PlayEffectSE(u"ef071", 100, 0);
}

CHealing::~CHealing() {
    catalog_teardown::ReleaseResources(resources);
}

void CHealing::SetPosition(const D3DXVECTOR3* p) {
    centre = *p;
}

void CHealing::SetAlpha(int a) {
    alpha = a;
}

bool CHealing::Update(double dt) {
    if (alpha == 0)
        return false;
    const D3DXVECTOR3& P = centre;
    const float a = spread, b = height, S = particleSize;
    // One cross of the spiral or the burst: its life, size, spin and flickering alpha; null when refused.
    auto cross = [&](const D3DXVECTOR3& at, float* spin) -> CBillboard* {
        const double life = 2 * (0.5 + 0.3 * R());
        const float z = (0.4f + 0.6f * R()) * S;
        *spin = kEffectTwoPi * R();
        SBillboardParam p = Param(at, z, z, rgb, *spin);
        CBillboard* c = Add(new CBillboard(life, &p, 5), u"cross_00");
        if (c)
            c->speed = 1.5;
        return c;
    };
    auto flicker = [&](CBillboard* c) {
        const uint32_t x = Raw();
        c->alphaTrack.func = &TrackLerpFloat;
        c->alphaTrack.ease.curve = &EasePulse10;
        c->alphaTrack.a = (float)((int32_t)(128 + x % 127) * alpha / 255) / 255.0f;
    };
    if (waveTimer == 0) {
        const int64_t n = Emissions(time, dt, 1.0 / 150);
        for (int64_t i = 0; i < n; ++i) {
            const double tau = (time - dt) + (double)i / 150;
            const float u = (float)(std::min(tau, kSpiralTime) / kSpiralTime);
            const float theta = 2 * kEffectTwoPi * u;
            const float rho = a * std::sqrt(std::sqrt(1 - u));
            const D3DXVECTOR3 Q = P + D3DXVECTOR3(0, u * b, 0);
            const D3DXVECTOR3 arm(rho * std::cos(theta), 0, rho * std::sin(theta));
            for (const D3DXVECTOR3& at : {Q - arm, Q + arm}) {
                float spin = 0;
                CBillboard* c = cross(at, &spin);
                if (c == nullptr)
                    continue;
                PositionTo(c, at + D3DXVECTOR3(0, -(1 + R()), 0), &EaseSquare);
                const float turn = kEffectTwoPi - kEffectPi * R();
                const float sense = (Raw() & 1) ? -1.0f : 1.0f;
                RotationTo(c, spin + sense * turn, &EaseLinear);
                flicker(c);
            }
        }
    }
    if (time >= kSpiralTime && time - dt < kSpiralTime) {
        const D3DXVECTOR3 top = P + D3DXVECTOR3(0, b, 0);
        for (int i = 0; i < 32; ++i) {
            float spin = 0;
            CBillboard* c = cross(top, &spin);
            if (c == nullptr)
                continue;
            const float v = R() * a;
            const float phi = kEffectTwoPi * R();
            Ballistic(c, D3DXVECTOR3(v * std::cos(phi), 5 + 3 * R(), v * std::sin(phi)),
                      D3DXVECTOR3(0, -10, 0), &EaseLinear);
            flicker(c);
        }
        if (waveCount == 0)
            return false;
        if (twinkleSize > 0) {
            const D3DXVECTOR3 mid = P + D3DXVECTOR3(0, b / 2, 0);
            SpawnCrossTwinkle(&mid, rgb | 0xFF000000, 0.8333, twinkleSize, kEffectPi / 4, 0);
            PlayEffectSE(u"ef112", 100, 0);
        } else {
            PlayEffectSE(u"ef108", 100, 0);
        }
    }
    if (waveCount > 0 && time >= kSpiralTime) {
        waveTimer += dt;
        for (int64_t n = Emissions(waveTimer, dt, 0.05); n > 0; --n) {
            for (float k : {2.6f, 4.0f}) {
                const double life = (1 + 0.5 * EffectRandom()) / 1.5;
                const D3DXVECTOR3 w = HealingAndCuresDrawnDirection();
                const D3DXVECTOR3 at = P + D3DXVECTOR3(0, b / 2, 0) + (0.7f + 0.8f * R()) * a * w;
                const float z = k * (0.8f + 0.4f * R()) * S;
                SpawnCrossTwinkle(&at, rgb | 0xFF000000, life, z, kEffectPi / 4, 0);
            }
            if (++wavesDone >= waveCount)
                return false;
        }
    }
    return true;
}

CPointCure::CPointCure(const D3DXVECTOR3* positionIn, float scaleIn, D3DCOLOR colourIn, uint8_t fullIn,
                       float crossScaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(scaleIn),
      colour(colourIn), full(fullIn), crossScale(crossScaleIn) {
    PlayEffectSE(u"ef70z", 100, 0);
}

void CPointCure::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}

void CPointCure::SetAlpha(int a) {
    colour = WithAlpha(colour, (uint32_t)a);
}

bool CPointCure::Update(double dt) {
    const D3DXVECTOR3& p = position;
    const float s = scale, k = crossScale;
    if (time < 0.3)
        for (int64_t n = Emissions(time, dt, 0.03); n > 0; --n) {
            const D3DXVECTOR3 up(0, 1, 0);
            SBillboardParam bp = Param(p, 0, 0, colour);
            auto* ring = Add(new CPrimitive(&bp, 5, false, &up, 0, 0.5), u"wind_00");
            if (ring == nullptr)
                continue;
            SizeTo(ring, 1.4f * s, 1.4f * s, &EaseLinear);
            RotationTo(ring, kEffectTwoPi, &EaseLinear);
            Fade(ring, 0.1, 0.8);
            ring->facingAxis = HealingAndCuresDrawnDirection();
            ring->axisFlag = 1;
        }
    if (time >= 0.4 && time - dt < 0.4) {
        for (int i = 0; i < 32; ++i) {
            const double life = 0.6 + 0.1 * R();
            const float z = (0.03f + 0.07f * R()) * s;
            SBillboardParam bp = Param(p, z, z, HalfAlpha(colour));
            CBillboard* spark = Add(new CBillboard(life, &bp, 5), u"ball_03");
            if (spark == nullptr)
                continue;
            const float reach = 0.7f * s + 0.8f * s * R();
            PositionTo(spark, p + reach * HealingAndCuresDrawnDirection(), &EaseSqrt);
            Fade(spark, 0.1, 0.7);
        }
        auto crossAt = [&](float rotation) {
            SBillboardParam bp = Param(p, 0, 0, colour | 0xFF000000, rotation);
            if (CBillboard* c = Add(new CBillboard(0.7, &bp, 5), u"cross_01")) {
                SizeTo(c, 2 * k * s, 2 * k * s, &EaseSinHalf);
                Fade(c, 0.1, 0.6);
                c->depthTest = 0;
            }
        };
        crossAt(kEffectPi / 4);
        if (full) {
            crossAt(0);
            SBillboardParam bp = Param(p, 0, 0, colour);
            if (CBillboard* ring = Add(new CBillboard(0.7, &bp, 5), u"circle_30")) {
                SizeTo(ring, 2.5f * k * s, 2.5f * k * s, &EaseSqrt);
                Fade(ring, 0, 0.7);
                ring->depthTest = 0;
            }
        }
        PlayEffectSE(full ? u"ef014" : u"ef228", 100, 0.1);
        return false;
    }
    return true;
}

} // namespace efEffect

efEffect::CHealing* BuildVioletHealing(const D3DXVECTOR3* position, float s) {
    return new efEffect::CHealing(position, 1.0f, 0xC8643296, 0, 6, 3.6f * s, s, 2 * s);
}

namespace {

// Position, spread, height, particle size, colour, wave count and twinkle size; the effect is returned.
CEffect* HealingAndCuresHealingOp(CatalogCall& c) {
    const D3DXVECTOR3 centre = c.Point();
    const float spread = c.Float(c.Scale());
    const float height = c.Float(0);
    const float size = c.Float(1.0f);
    const D3DCOLOR colour = c.Colour(0xC86464C8);
    const int32_t waves = c.Int(0);
    const float twinkle = c.Float(0);
    return new efEffect::CHealing(&centre, size, colour, 0, waves, twinkle, spread, height);
}

// Position, scale, colour, the full flag and the cross scale; the cure is returned.
CEffect* PointCureOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xC8C86496);
    const uint8_t full = c.Int(0) != 0;
    return new efEffect::CPointCure(&position, s, colour, full, c.Float(1.0f));
}

// Position, the request's scale (the blast keeps its own length) and the yaw of the blast.
CEffect* DirImpactOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    c.Float(0);
    const float yaw = c.Float(0);
    const D3DXVECTOR3 direction(std::sin(yaw), 0, std::cos(yaw));
    new efEffect::CDirImpact(&position, &direction, 15.0f);
    return nullptr;
}

CEffect* VioletHealingOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildVioletHealing(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kHealingAndCuresRows[] = {
    {CatalogOp::CHealing, &HealingAndCuresHealingOp},
    {CatalogOp::CPointCure, &PointCureOp},
    {CatalogOp::CDirImpact, &DirImpactOp},
    {CatalogOp::SpawnEffect523, &VioletHealingOp},
};

} // namespace

std::span<const CatalogOpRow> HealingAndCureOps() {
    return kHealingAndCuresRows;
}
