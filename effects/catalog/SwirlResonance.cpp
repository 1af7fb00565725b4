// The wind swirls, the circle flicker, the resonance and the impact blow, and their catalog rows.
#include "effects/catalog/SwirlResonance.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/SlashHits.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

const D3DCOLOR kResonanceColours[7] = {0xC8C83232, 0xC8C86432, 0xC8969632, 0xC832C832,
                                       0xC86464C8, 0xC83232C8, 0xC8643296};

namespace {

constexpr double kSwirlLife = 0.6;
constexpr double kCopyDelay = 0.12; // when a swirl has reached its full size and turn
constexpr double kPulseInterval = 0.09;

// The colour with its alpha scaled by `factor`, taken to 0..1 and back with rounding.
D3DCOLOR SwirlResonanceScaledAlpha(D3DCOLOR c, float factor) {
    const float a = static_cast<float>(c >> 24) / 255.0f * factor;
    const int byte = std::clamp(static_cast<int>(a * 255.0f + 0.5f), 0, 255);
    return WithAlpha(c, static_cast<uint32_t>(byte));
}

// A swirl piece: an upright billboard, or a plane lying on the ground.
CBillboard* SwirlPiece(bool flat, const D3DXVECTOR3& P, float size, float rotation, D3DCOLOR colour) {
    SBillboardParam p = Param(P, size, size, colour, rotation);
    if (!flat) {
        CBillboard* b = Add(new CBillboard(kSwirlLife, &p, 5), u"wind_00");
        if (b)
            b->depthTest = 0;
        return b;
    }
    const D3DXVECTOR3 up(0, 1, 0);
    CBillboard* plane = Add(new CPrimitive(&p, 5, false, &up, 0, kSwirlLife), u"wind_00");
    if (plane)
        plane->depthTest = 0;
    return plane;
}

void SwirlFlashes(bool flat, const D3DXVECTOR3& P, D3DCOLOR c, D3DCOLOR wide, float b, int32_t n, float k) {
    for (int32_t i = 0; i < n; ++i) {
        const double delta = 0.05 * i;
        if (CBillboard* swirl = SwirlPiece(flat, P, b, -0.4f * kEffectPi, c)) {
            swirl->sizeTrack.func = &TrackLerpVec2TwoStage;
            swirl->sizeTrack.ease.curve = &EaseLinear;
            swirl->sizeTrack.a = D3DXVECTOR2(2 * b, 2 * b);
            swirl->sizeTrack.b = D3DXVECTOR2(0.2f, 2 * b);
            swirl->rotationTrack.func = &TrackLerpFloatUntil;
            swirl->rotationTrack.ease.curve = &EaseLinear;
            swirl->rotationTrack.a = -1.3f * kEffectPi;
            swirl->rotationTrack.b = 0.2f;
            Fade(swirl, 0.1, 0.7);
            swirl->time = -delta;
        }
        if (CBillboard* copy = SwirlPiece(flat, P, 2 * b, -1.3f * kEffectPi, wide)) {
            SizeTo(copy, 3.2f * b, 3.2f * b, &EaseLinear);
            Fade(copy, 0, 0.5);
            copy->time = -(delta + kCopyDelay);
        }
        if (k <= 0)
            continue;
        if (CBillboard* outer = SwirlPiece(flat, P, 2 * b, -1.3f * kEffectPi, 0x50FFFFFF)) {
            SizeTo(outer, 2 * b * k, 2 * b * k, &EaseSqrt);
            Fade(outer, 0, 0.5);
            outer->time = -(delta + kCopyDelay);
        }
    }
}

} // namespace

void SpawnWindSwirlBurst(const D3DXVECTOR3* position, D3DCOLOR c, float b, int32_t n, float k) {
    if (n <= 0)
        return;
    const uint32_t alpha = static_cast<uint32_t>((c >> 24) * 0.4);
    SwirlFlashes(false, *position, c, WithAlpha(c, alpha), b, n, k);
}

void SpawnWindSwirlPlanes(const D3DXVECTOR3* position, float b, float k) {
    SwirlFlashes(true, *position, 0xC8C85032, 0x50C85032, b, 3, k);
}

void SpawnCircleFlicker(const D3DXVECTOR3* position, float S) {
    const struct {
        const WCHAR* texture;
        D3DCOLOR colour;
        double start;
    } kinds[] = {{u"circle_02", 0xFFFFFFFF, 0}, {u"circle_11", 0xA0FFFFFF, 0.104}};
    for (int i = 0; i < 3; ++i)
        for (const auto& kind : kinds) {
            SBillboardParam p = Param(*position, S, S, kind.colour);
            CBillboard* b = Add(new CBillboard(0.13, &p, 5), kind.texture);
            if (b == nullptr)
                continue;
            Fade(b, 0.2, 0.9);
            b->depthTest = 0;
            b->time = -(kind.start + 0.13 * i / 3);
        }
}

void SpawnImpactBurst(const D3DXVECTOR3* position, float S, double d) {
    const D3DXVECTOR3& P = *position;
    const double D = d + 0.1;
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(P, 0x506464C8, 0.4, 2 * S, 0x64969632, 1.0f))
            wave->time = -(D + 0.07 * i);
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(P, 0, 0, 0xC8A0A032);
        CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, 1.4f * S, 1.4f * S, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -(D + 0.05 * i);
    }
    SpawnHitStreaks(P, 0xC8FFD700, 0.1f, 0.7f * S, 1.0, D);
    SpawnLightningBurst(P, 0.6f * S, D, 0.1);
    PlayEffectSE(u"ef044", 100, D);
    PlayEffectSE(u"ef048", 100, D);
}

namespace efEffect {

CResonance::CResonance(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn) {}

bool CResonance::Update(double dt) {
    const int64_t steps = Emissions(time, dt, kPulseInterval);
    const float S = size;
    for (int64_t n = 0; n < steps && colourIndex < 7; ++n) {
        const D3DCOLOR c = kResonanceColours[colourIndex];
        const D3DCOLOR c2 = kResonanceColours[(colourIndex + 1) % 7];
        CPrimitive* ring = SpawnGroundRing(position, 0.4, 0.64f * S, 3.2f * S, c, 5);
        const float theta = R() * kEffectTwoPi;
        const D3DCOLOR faint = SwirlResonanceScaledAlpha(c, 0.625f);
        SModelParam mp;
        mp.position = position;
        mp.scale = D3DXVECTOR3(0.4f * S, 0.3f * S, 0.4f * S);
        mp.angle = theta;
        mp.topColor = mp.bottomColor = faint;
        mp.uv = D3DXVECTOR4(0, 0, 4, 1);
        auto* cone = new CEffectModel(0.4, &mp, 5);
        const bool built = cone->model.CreateCone(24, 1.3f, 1.0f);
        if (built) {
            LoadEffectTexture(&cone->texture, u"effect01");
            cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
            cone->scaleTrack.func = &TrackLerpVec3;
            cone->scaleTrack.ease.curve = &EaseLinear;
            cone->scaleTrack.a = D3DXVECTOR3(2 * S, 0.1f * S, 2 * S);
            cone->angleTrack.func = &TrackLerpFloat;
            cone->angleTrack.ease.curve = &EaseLinear;
            cone->angleTrack.a = theta + 0.05f * kEffectPi;
            cone->alphaTrack.func = &TrackFadeEnvelope;
            cone->alphaTrack.ease.curve = &EaseSquare;
            cone->alphaTrack.a = 0.2f;
            cone->alphaTrack.b = 0.6f;
            cone->cullBack = false;
        }
        if (ring)
            ColourTo(ring, built ? SwirlResonanceScaledAlpha(c2, 0.625f) : c2, &EaseLinear);
        ++colourIndex;
    }
    return colourIndex < 7;
}

} // namespace efEffect

namespace {

// Rows: position, size (s), colour, count, outer factor.
CEffect* WindSwirlBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float b = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    const int32_t count = c.Int(3);
    SpawnWindSwirlBurst(&P, colour, b, count, c.Float(3.2f));
    return nullptr;
}

// Rows: position, size (s), outer factor.
CEffect* WindSwirlPlanesOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float b = c.Float(c.Scale());
    SpawnWindSwirlPlanes(&P, b, c.Float(3.2f));
    return nullptr;
}

// Rows: position, size (s).
CEffect* CircleFlickerOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnCircleFlicker(&P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size (s): the two blows 0.15 s apart.
CEffect* ImpactBurstsOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    SpawnImpactBurst(&P, S, 0);
    SpawnImpactBurst(&P, S, 0.15);
    return nullptr;
}

// Rows: the base words (layer, group, start time, mode), then position, size (s), colour index.
CEffect* ResonanceOp(CatalogCall& c) {
    c.Int(kEffectLogicLayer);
    c.Int(kEffectGroupNormal);
    c.Double(0);
    c.Int(5);
    const D3DXVECTOR3 P = c.Point();
    auto* resonance = new efEffect::CResonance(&P, c.Float(c.Scale()));
    resonance->colourIndex = std::clamp(c.Int(0), 0, 7);
    return nullptr;
}

const CatalogOpRow kSwirlResonanceRows[] = {
    {CatalogOp::SpawnEffect441, &WindSwirlBurstOp}, {CatalogOp::SpawnEffect443, &WindSwirlPlanesOp},
    {CatalogOp::SpawnEffect581, &CircleFlickerOp},  {CatalogOp::SpawnEffect586, &ImpactBurstsOp},
    {CatalogOp::CResonance, &ResonanceOp},
};

} // namespace

std::span<const CatalogOpRow> SwirlResonanceOps() {
    return kSwirlResonanceRows;
}
