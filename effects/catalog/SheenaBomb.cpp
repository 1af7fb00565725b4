// The sheena bomb, its flames and crushing ice crystals, and the catalog rows of the bomb.
#include "effects/catalog/SheenaBomb.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/LimeBomb.h"

#include <cfloat>
#include <iterator>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr float kSheenaBombRingTurn = 0.21991149f;

bool SheenaBombReaches(double t, double t0, double at) {
    return t >= at && t0 < at;
}

CPrimitive* SheenaBombFlat(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double life) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(at, size, size, colour);
    return Add(new CPrimitive(&p, 5, false, &up, 0, life), u"s_ring0");
}

// A glow of the crystal: screen-facing, fading in and out over its life, drawn over everything.
void Glitter(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double life) {
    SBillboardParam p = Param(at, size, size, colour);
    if (CBillboard* glow = Add(new CBillboard(life, &p, 5), u"ball_02")) {
        Fade(glow, 0.1, 0.9);
        glow->depthTest = 0;
    }
}

// The crystals of a bomb: when they show up (a fraction of the bomb's duration), where they lean from and
// how large they are.
struct CrystalRow {
    double start;
    float angle; // FLT_MAX: upright in the centre
    float factor;
};
constexpr float kSheenaBombPi = 3.14159265f;
constexpr CrystalRow kCrystals[] = {
    {0.30, kSheenaBombPi / 3, 0.4f},
    {0.36, kSheenaBombPi, 0.4f},
    {0.42, -kSheenaBombPi / 3, 0.4f},
    {0.48, 2 * kSheenaBombPi / 3, 0.4f},
    {0.54, 0, 0.4f},
    {0.62, -2 * kSheenaBombPi / 3, 0.4f},
    {0.82, FLT_MAX, 0.6f},
};

} // namespace

namespace efEffect {

CSheenaBomb::CSheenaBomb(const D3DXVECTOR3* positionIn, float sizeIn, double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn) {
    const float S = size;
    for (float theta : {kSheenaBombPi / 3, -kSheenaBombPi / 3, kSheenaBombPi}) {
        const D3DXVECTOR3 from =
            position + D3DXVECTOR3(6 * S * std::cos(theta), 0.1f, 6 * S * std::sin(theta));
        if (CPrimitive* ring = SheenaBombFlat(from, S, 0x8C141450, duration)) {
            RotationTo(ring, kSheenaBombRingTurn, &EaseLinear);
            Fade(ring, 0.2, 0.9);
            ColourTo(ring, 0xFF5032C8, &EaseRamp20To50);
            PositionTo(ring, position + D3DXVECTOR3(0, 0.1f, 0), &EaseRampSqrt20);
        }
    }
}

bool CSheenaBomb::Update(double dt) {
    const double t = time, t0 = time - dt, D = duration;
    const float S = size;
    if (SheenaBombReaches(t, t0, 0.2 * D))
        if (CPrimitive* flash = SheenaBombFlat(position + D3DXVECTOR3(0, 0.1f, 0), S, 0x64141450, 0.7)) {
            RotationTo(flash, kSheenaBombRingTurn, &EaseLinear);
            Fade(flash, 0, 0.5);
            SizeTo(flash, 1.8f * S, 1.8f * S, &EaseSqrt);
        }
    if (!SheenaBombReaches(t, t0, 0.3 * D))
        return true;
    for (int i = 0; i < 16; ++i) {
        const float a = i * 0.3926991f;
        const D3DCOLOR colour = i % 2 ? 0xC83232C8 : 0xC85032C8;
        for (float radius : {S, 0.5f * S}) {
            const D3DXVECTOR3 at = position + D3DXVECTOR3(radius * std::cos(a), 0, radius * std::sin(a));
            new CSheenaBombFire(&at, 0.1f * S, colour, (0.3 + 0.4 * EffectRandom()) * D);
        }
    }
    // Each crystal shows up its fraction of the duration after the bomb started and ends with the bomb's
    // whole duration.
    for (size_t i = 0; i < std::size(kCrystals); ++i) {
        const CrystalRow& c = kCrystals[i];
        const D3DXVECTOR3 u =
            c.angle == FLT_MAX ? D3DXVECTOR3(0, 0, 0) : D3DXVECTOR3(std::cos(c.angle), 0, std::sin(c.angle));
        D3DXVECTOR3 axis(-u.x, 2 - u.y, -u.z);
        D3DXVec3Normalize(&axis, &axis);
        const D3DXVECTOR3 root = position - 0.5f * S * u;
        auto* crystal =
            new CCrushIce(&root, &axis, c.factor * S, i + 1 == std::size(kCrystals), D * (1 - c.start));
        crystal->time = -(D * c.start - t);
    }
    for (const WCHAR* name : {u"ef063", u"ef064", u"ef077"})
        PlayEffectSE(name, 100, 0);
    return false;
}

CSheenaBombFire::CSheenaBombFire(const D3DXVECTOR3* positionIn, float sizeIn, D3DCOLOR colourIn,
                                 double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), colour(colourIn) {}

bool CSheenaBombFire::Update(double dt) {
    if (time - dt < duration)
        for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n)
            SpawnBombFlame(&position, colour, 0.7, size, 0);
    return time < duration;
}

CCrushIce::CCrushIce(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* axisIn, float sizeIn, uint8_t lastIn,
                     double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      axis(*axisIn), size(sizeIn), last(lastIn) {
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, kSheenaBombPi / 2);
    D3DXVec3TransformCoord(&side, &axis, &turn);
    PreloadTextures(resources, {u"ice_00", u"cross_00", u"wind_00"});
}

bool CCrushIce::Update(double dt) {
    const double t = time, t0 = time - dt, D = duration;
    const float s = size;
    if (SheenaBombReaches(t, t0, 0.01)) {
        PlayEffectSE(u"ef376", 100, 0);
        PlayEffectSE(u"ef051", 100, 0);
    }
    if (state == 0 && Emissions(t, dt, 0.01) > 0) {
        state = 1;
        const double life = D - t;
        IceCrystalShape shape;
        shape.place = position;
        shape.duration = life;
        shape.width = s;
        shape.height = 3 * s;
        shape.power = TruncToCount(5.0 * s, UINT32_MAX);
        shape.axis = axis;
        if (CEffectModel* crystal = MakeIceCrystal(shape)) {
            crystal->initial.scale.y = s; // it grows from a cube of its size to three times its height
            crystal->scale.y = s;
        }
        SpawnCrystalSwirls(position, 0x78FFFFFF, 3.5f * s);
        for (int k = 0; k < 2; ++k) {
            Glitter(position, 0.6f * s, 0x406464C8, life);
            Glitter(position + 3 * s * R() * axis, 0.4f * s, 0xA0643296, life);
            Glitter(position + 3 * s * R() * axis, 0.4f * s, 0xA03232C8, life);
            const D3DXVECTOR3 star = position + 3 * s * R() * axis;
            const double starLife = 1.5 + 0.7 * EffectRandom();
            SpawnCrossTwinkle(&star, 0xFF6464C8, starLife, (2 + 2 * R()) * s, 0.7853982f, 0);
        }
    }
    if (state == 1 && t >= D) {
        if (last) {
            PlayEffectSE(u"ef095", 100, 0);
            PlayEffectSE(u"ef376", 100, 0);
            if (s >= 0.6f)
                PlayEffectSE(u"ef806", 100, 0);
            if (s >= 0.8f)
                PlayEffectSE(u"ef803", 100, 0);
        }
        return false;
    }
    return true;
}

} // namespace efEffect

namespace {

// Rows: position, size, duration.
CEffect* SheenaBombOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float size = c.Float(17.0f);
    return new efEffect::CSheenaBomb(&P, size, c.Double(3.0));
}

const CatalogOpRow kSheenaBombRows[] = {
    {CatalogOp::CSheenaBomb, &SheenaBombOp},
};

} // namespace

std::span<const CatalogOpRow> SheenaBombOps() {
    return kSheenaBombRows;
}
