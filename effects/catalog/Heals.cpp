// The heal, the simple heal, the shared position setter, and the catalog rows that reach them.
#include "effects/catalog/Heals.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceNeedles.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

void SetPositionCopy(D3DXVECTOR3* field, const D3DXVECTOR3* position) {
    if (position)
        *field = *position;
}

namespace {

// An alpha pulsing ten times up to a random part of the colour's alpha.
void PulseAlpha(CBillboard* b, int32_t alpha) {
    b->alphaTrack.func = &TrackLerpFloat;
    b->alphaTrack.ease.curve = &EasePulse10;
    b->alphaTrack.a = (float)((int32_t)(128 + Raw() % 127) * alpha / 255) / 255.0f;
}

} // namespace

void SpawnHealTwinkles(const D3DXVECTOR3& position, float f, D3DCOLOR rgb, float scale) {
    for (int i = 0; i < 2; ++i) {
        const double c = 1 + 0.5 * R();
        const D3DXVECTOR3 centre = position + D3DXVECTOR3(0, 2.5f * f, 0);
        const float elevation = kEffectTwoPi * R();
        const float azimuth = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, elevation, azimuth);
        const float distance = 3 * f * (0.7f + 0.8f * R());
        const D3DXVECTOR3 at = centre + distance * v;
        SpawnCrossTwinkle(&at, WithAlpha(rgb, 0xFF), c, (0.8f + 0.4f * R()) * (i == 0 ? 2.0f : 4.0f) * scale,
                          kEffectPi / 4, 0);
    }
}

namespace efEffect {

CHeal::CHeal(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, uint32_t, int32_t roundsIn,
             uint8_t crossStyleIn, float heightFactorIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      heightFactor(heightFactorIn), scale(scaleIn), colour(colourIn), clearColour(WithAlpha(colourIn, 0)),
      alpha((int32_t)(colourIn >> 24)), rounds(roundsIn), crossStyle(crossStyleIn) {
    PreloadTextures(resources, {u"cross_00", u"cross_01", u"circle_01"});
    PlayEffectSE(u"ef071", 100, 0);
}

void CHeal::SetPosition(const D3DXVECTOR3* p) {
    SetPositionCopy(&position, p);
}

void CHeal::SetAlpha(int a) {
    stop = a == 0 ? 1 : 0;
}

bool CHeal::Update(double dt) {
    if (stop)
        return false;
    const float f = heightFactor;
    if (phase == 0) {
        const WCHAR* texture = crossStyle ? u"cross_00" : u"ball_05";
        const D3DCOLOR c = crossStyle ? clearColour : colour;
        const int64_t n = Emissions(time, dt, 0.02);
        for (int64_t k = 0; k < n; ++k) {
            const double t = (time - dt) + 0.02 * (double)k;
            const float u = (float)(std::min(0.7, t) / 0.7);
            const float theta = kEffectFourPi * u;
            const float rho = 3 * f * std::pow(1 - u, 0.25f);
            const float Y = position.y + 5 * f * u;
            for (float side : {-1.0f, 1.0f}) {
                const D3DXVECTOR3 at(position.x + side * rho * std::cos(theta), Y,
                                     position.z + side * rho * std::sin(theta));
                const double life = (0.5 + 0.3 * R()) * (crossStyle ? 2.2 : 1.0);
                const float size = (0.4f + 0.6f * R()) * scale;
                const float rotation = kEffectTwoPi * R();
                SBillboardParam p = Param(at, size, size, c, rotation);
                CBillboard* b = Add(new CBillboard(life, &p, 5), texture);
                if (b == nullptr)
                    continue;
                b->positionTrack.func = &TrackRateVec3;
                b->positionTrack.ease.curve = &EaseSquare;
                b->positionTrack.a = D3DXVECTOR3(0, -(0.5f + 0.5f * R()), 0);
                b->depthTest = 1;
                if (crossStyle) {
                    const float sense = (Raw() & 1) ? -1.0f : 1.0f;
                    RotationTo(b, rotation + sense * (kEffectTwoPi - kEffectPi * R()), &EaseLinear);
                    PulseAlpha(b, alpha);
                } else {
                    Fade(b, 0.1, 0.7);
                }
            }
        }
        if (time >= 0.7) {
            if (!crossStyle)
                return false;
            const D3DXVECTOR3 Q = position + D3DXVECTOR3(0, 5 * f, 0);
            for (int i = 0; i < 32; ++i) {
                const double life = (0.5 + 0.3 * R()) * 2.2;
                const float size = (0.4f + 0.6f * R()) * scale;
                const float rotation = kEffectTwoPi * R();
                SBillboardParam p = Param(Q, size, size, c, rotation);
                CBillboard* b = Add(new CBillboard(life, &p, 5), u"cross_00");
                if (b == nullptr)
                    continue;
                const float phi = kEffectTwoPi * R();
                const float spread = 3 * R();
                Ballistic(b, D3DXVECTOR3(spread * std::cos(phi), 5 + 3 * R(), spread * std::sin(phi)),
                          D3DXVECTOR3(0, -10, 0), &EaseLinear);
                PulseAlpha(b, alpha);
                b->depthTest = 1;
            }
            if (rounds == 0)
                return false;
            // A negative count begins the rounds as any other and ends at the next update: none is due.
            phase = 1;
            time = 0;
            PlayEffectSE(u"ef108", 100, 0);
        }
        return true;
    }
    if (roundsDone >= rounds)
        return false;
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        SpawnHealTwinkles(position, f, colour, scale);
        if (++roundsDone >= rounds)
            return false;
    }
    return true;
}

CSimpleHeal::CSimpleHeal(const D3DXVECTOR3* positionIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), scale(scaleIn) {}

void CSimpleHeal::SetPosition(const D3DXVECTOR3* p) {
    SetPositionCopy(&position, p);
}

void CSimpleHeal::SetAlpha(int a) {
    stop = a == 0 ? 1 : 0;
}

bool CSimpleHeal::Update(double dt) {
    if (stop)
        return false;
    for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
        const float elevation = kEffectTwoPi * R();
        const float azimuth = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, elevation, azimuth);
        const float d = 3 * (0.5f + 0.7f * R());
        const D3DXVECTOR3 S = position + D3DXVECTOR3(v.x * d, 4.5f + v.y * d, v.z * d);
        const double life = (0.5 + 0.3 * R()) * 2.2;
        const float size = (0.4f + 0.6f * R()) * scale;
        const float rotation = kEffectTwoPi * R();
        SBillboardParam p = Param(S, size, size, clearColour, rotation);
        CBillboard* b = Add(new CBillboard(life, &p, 5), u"cross_00");
        if (b == nullptr)
            continue;
        PositionTo(b, S - D3DXVECTOR3(0, 3 + 2 * R(), 0), &EaseSquare);
        PulseAlpha(b, alpha);
        b->depthTest = 1;
    }
    if (roundsDone < rounds)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0 && roundsDone < rounds; --n) {
            SpawnHealTwinkles(position, 1.0f, clearColour, scale);
            ++roundsDone;
        }
    return time < 0.4;
}

} // namespace efEffect

namespace {

// Rows: position, height factor, scale, colour, rounds, cross style.
CEffect* HealOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float f = c.Float(1.0f);
    const float scale = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xC85050F0);
    const int32_t rounds = c.Int(0);
    const auto cross = (uint8_t)c.Int(0);
    return new efEffect::CHeal(&position, colour, 0, rounds, cross, f, scale);
}

// Rows: the base words (layer, group, time, mode), position, scale, and the fixed colour, alpha and rounds.
CEffect* SimpleHealOp(CatalogCall& c) {
    for (int i = 0; i < 2; ++i)
        c.Int(0);
    c.Double(0);
    c.Int(0);
    const D3DXVECTOR3 position = c.Point();
    const float scale = c.Float(c.Scale());
    c.Colour(0);
    for (int i = 0; i < 4; ++i)
        c.Int(0);
    return new efEffect::CSimpleHeal(&position, scale);
}

const CatalogOpRow kHealsRows[] = {
    {CatalogOp::CHeal, &HealOp},
    {CatalogOp::CSimpleHeal, &SimpleHealOp},
};

} // namespace

std::span<const CatalogOpRow> HealOps() {
    return kHealsRows;
}
