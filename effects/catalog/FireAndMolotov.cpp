// Fires, molotovs and the moving fire, the rising smoke, the molotov builders, and the catalog rows that
// reach them.
#include "effects/catalog/FireAndMolotov.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireShots.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;
using efEffect::SFireSpot;

namespace {

// U(a, b): one draw of the shared generator over the range.
float FireAndMolotovU(float a, float b) {
    return quillon::fx_random_real({a, b});
}

SFireSpot MakeSpot(const D3DXVECTOR3* position, float emberSize, float emberSpread, int32_t emberCount,
                   D3DCOLOR fireColour, D3DCOLOR emberColour, uint8_t upperLayer, double emberInterval,
                   double emberLife, float smokeSize, float flameSize) {
    SFireSpot s;
    s.position = *position;
    s.smokeSize = smokeSize;
    s.flameSize = flameSize;
    s.emberInterval = emberInterval;
    s.emberLife = emberLife;
    s.emberSize = emberSize;
    s.emberSpread = emberSpread;
    s.emberCount = emberCount;
    s.fireColour = fireColour;
    s.emberColour = emberColour;
    s.upperLayer = upperLayer;
    return s;
}

// One update of a fire spot; `molotov` draws over the scene, makes three flames 0.18 s apart and lives
// 0.8 s, the fire two flames 0.1 s apart and 0.5 s.
bool UpdateFireSpot(SFireSpot& s, double time, double dt, bool molotov) {
    const int layer = s.upperLayer ? 3 : 5;
    for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
        const float size = FireAndMolotovU(0.8f, 1.2f) * s.smokeSize;
        if (molotov)
            SpawnRisingSmokeNoDepth(&s.position, s.fireColour, 0.6, size, 0, 0, 5.0f, layer);
        else
            SpawnRisingSmoke(&s.position, s.fireColour, 0.6, size, 1, 0, 5.0f, layer);
    }
    if (s.embers < s.emberCount && s.emberInterval != 0) {
        for (int64_t n = Emissions(time, dt, s.emberInterval); n > 0 && s.embers < s.emberCount; --n) {
            const double life = EffectRandomBetween(0.9, 1.1) * s.emberLife;
            const float size = FireAndMolotovU(0.75f, 1.25f) * s.emberSize;
            SBillboardParam p = Param(s.position, size, size, s.emberColour);
            if (CBillboard* ember = Add(new CBillboard(life, &p, 5), u"ball_03")) {
                const float theta = R() * kEffectTwoPi;
                const float x = s.emberSpread;
                float r = 0, h = 0;
                if (x != 0) {
                    r = FireAndMolotovU(x, 2 * x);
                    h = FireAndMolotovU(x, 1.5f * x);
                }
                ember->positionTrack.func = &TrackDoubleHop;
                ember->positionTrack.ease.curve = &EaseLinear;
                ember->positionTrack.a = D3DXVECTOR3(r * std::cos(theta), h, r * std::sin(theta));
                Fade(ember, 0.1, 0.9);
            }
            ++s.embers;
        }
    }
    const int32_t limit = molotov ? 3 : 2;
    if (s.flameSize > 0 && s.flames < limit) {
        for (int64_t n = Emissions(time, dt, molotov ? 0.18 : 0.1); n > 0 && s.flames < limit; --n) {
            const float f = s.flameSize;
            const D3DXVECTOR3 q = s.position + D3DXVECTOR3(0, 0.1f, 0);
            SpawnFlatFireRing(q, 0.7, 1.248f * f, 4.16f * f, s.fireColour, layer, molotov ? 0 : 1);
            ConeSheet cone;
            cone.position = q;
            cone.scale = D3DXVECTOR3(0.78f * f, 2 * f, 0.78f * f);
            cone.scaleTo = D3DXVECTOR3(2.6f * f, 0.5f * f, 2.6f * f);
            cone.angle = R() * kEffectTwoPi;
            const long alpha = std::lround(0.625 * (double)(s.fireColour >> 24));
            cone.colour = WithAlpha(s.fireColour, (uint32_t)std::clamp(alpha, 0L, 255L));
            cone.duration = 0.7;
            cone.layer = layer;
            cone.segments = 24;
            cone.topRadius = 1.3f;
            cone.bottomRadius = 1.0f;
            cone.uRepeat = 4;
            cone.fadeCurve = &EaseSquare;
            if (CEffectModel* model = SpawnConeSheet(cone); model && molotov)
                model->depthTest = false;
            ++s.flames;
        }
    }
    return time < (molotov ? 0.8 : 0.5);
}

} // namespace

CBillboard* SpawnRisingSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                             uint8_t depthTest, double startTime, float spread, int layer) {
    const float s0 = (0.4f + 0.2f * R()) * size;
    const float rotation = R() * kEffectTwoPi;
    SBillboardParam p = Param(*position, s0, s0, colour, rotation);
    CBillboard* puff = Add(new CBillboard(duration, &p, layer), u"smoke_00");
    if (puff == nullptr)
        return nullptr;
    const float theta = R() * kEffectTwoPi;
    const float h = R() * spread * size;
    const float d = (float)duration;
    const float k = -1.3f - 0.3f * R();
    const float m = 5 + 3 * R();
    Ballistic(
        puff, D3DXVECTOR3(h * std::cos(theta) / d, size / d, h * std::sin(theta) / d),
        D3DXVECTOR3(k * h * std::cos(theta) / (d * d), m * size / (d * d), k * h * std::sin(theta) / (d * d)),
        &EaseLinear);
    SizeTo(puff, 2.4f * s0, 2.4f * s0, &EaseLinear);
    Fade(puff, 0.2, 0.6);
    puff->depthTest = depthTest;
    puff->time = startTime;
    return puff;
}

CBillboard* SpawnRisingSmokeNoDepth(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                                    uint8_t, double startTime, float spread, int layer) {
    return SpawnRisingSmoke(position, colour, duration, size, 0, startTime, spread, layer);
}

namespace efEffect {

CFire::CFire(const D3DXVECTOR3* position, float emberSize, float emberSpread, int32_t emberCount,
             D3DCOLOR fireColour, D3DCOLOR emberColour, uint8_t upperLayer, double emberInterval,
             double emberLife, float smokeSize, float flameSize)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1),
      spot(MakeSpot(position, emberSize, emberSpread, emberCount, fireColour, emberColour, upperLayer,
                    emberInterval, emberLife, smokeSize, flameSize)) {
    PreloadTextures(resources, {u"smoke_00"});
}

bool CFire::Update(double dt) {
    return UpdateFireSpot(spot, time, dt, false);
}

CMolotov::CMolotov(const D3DXVECTOR3* position, float emberSize, float emberSpread, int32_t emberCount,
                   D3DCOLOR fireColour, D3DCOLOR emberColour, uint8_t, double emberInterval, double emberLife,
                   float smokeSize, float flameSize)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1),
      spot(MakeSpot(position, emberSize, emberSpread, emberCount, fireColour, emberColour, 0, emberInterval,
                    emberLife, smokeSize, flameSize)) {
    PreloadTextures(resources, {u"smoke_00"});
}

bool CMolotov::Update(double dt) {
    return UpdateFireSpot(spot, time, dt, true);
}

CMoveFire::CMoveFire(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, D3DCOLOR colourIn,
                     double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), start(*startIn),
      end(*endIn), size(sizeIn), colour(colourIn) {
    PreloadTextures(resources, {u"smoke_00"});
}

bool CMoveFire::Update(double dt) {
    if (time >= 0.01 && time - dt < 0.01) {
        SBillboardParam p = Param(start, 2.5f * size, 2.5f * size, colour);
        if (auto* head = Add(new CBBAfter(duration, &p, 5), u"smoke")) {
            PositionTo(head, end, &EaseLinear);
            SizeTo(head, 0, 0, &EaseLinear);
            Fade(head, 0.1, 1.0);
            head->afterimageInterval = 0.033;
            head->afterimageDuration = 0.3;
        }
        PlayEffectSE(u"ef044", 100, 0);
        PlayEffectSE(u"ef064", 100, 0);
    }
    const int64_t n = Emissions(time, dt, 0.025);
    for (int64_t i = 0; i < n; ++i) {
        const double u = ((time - dt) + 0.025 * (double)i) / duration;
        const D3DXVECTOR3 at = start + (end - start) * (float)u;
        SpawnTrailSmoke(&at, colour, FireAndMolotovU(0.8f, 1.2f) * size, nullptr, 0.4);
        if (u >= 1)
            return false;
    }
    return true;
}

} // namespace efEffect

namespace {

efEffect::CMolotov* Molotov(const D3DXVECTOR3* position, float s, float flame, int32_t embers,
                            double interval, double life) {
    return new efEffect::CMolotov(position, 0.3f + s / 20, 3 * s, embers, 0xA0C85032, 0xC8F0321F, 0, interval,
                                  life, s, flame);
}

} // namespace

efEffect::CMolotov* BuildMolotovSmall(const D3DXVECTOR3* position, float s) {
    PlayEffectSE(u"ef063", 100, 0);
    PlayEffectSE(u"ef064", 100, 0);
    return Molotov(position, s, 0.9f * s, 12, 0.04, 1.2);
}

efEffect::CMolotov* BuildMolotovMedium(const D3DXVECTOR3* position, float s) {
    PlayEffectSE(u"ef063", 100, 0);
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef704", 100, 0);
    return Molotov(position, s, s, 15, 0.035, 1.4);
}

efEffect::CMolotov* BuildMolotovLarge(const D3DXVECTOR3* position, float s) {
    if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", *position, 0.4, 4.2f * s, 0x64C85032))
        ring->time = -0.1;
    if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", *position, 0.4, 4.2f * s, 0x64C85032))
        ring->time = -0.18;
    if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_04", *position, 0.4, 6 * s, 0x64FFFFFF))
        ring->time = -0.1;
    PlayEffectSE(u"ef063", 100, 0);
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef704", 100, 0);
    PlayEffectSE(u"ef703", 100, 0);
    return Molotov(position, s, s, 18, 0.03, 1.6);
}

namespace {

// Rows: position, scale. Id 215 is the red fire, any other the blue one of id 60 (the entry sounds them).
CEffect* FireOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float s = c.Float(c.Scale());
    const bool red = c.request.id == 215;
    return new efEffect::CFire(&p, 0.075f * s, 1.5f * s, 13, red ? 0xA0C85032 : 0xA06464C8,
                               red ? 0xC8F0321F : 0xC83232C8, 1, 0.035, 1.4, 0.5f * s, 0.5f * s);
}

// Rows: position, scale (unused), kind: 0 small, 1 medium, 2 large (the entry rings and sounds them).
CEffect* MolotovOp(CatalogCall& c) {
    static constexpr struct {
        float smoke, flame, emberSize, spread;
        int32_t embers;
        double interval, life;
    } kKinds[] = {{2.0f, 1.8f, 0.4f, 6.0f, 12, 0.04, 1.2},
                  {3.0f, 3.0f, 0.45f, 9.0f, 15, 0.035, 1.4},
                  {4.0f, 4.0f, 0.5f, 12.0f, 18, 0.03, 1.6}};
    const D3DXVECTOR3 p = c.Point();
    c.Float(0);
    const int32_t kind = std::clamp(c.Int(0), 0, 2);
    const auto& k = kKinds[kind];
    return new efEffect::CMolotov(&p, k.emberSize, k.spread, k.embers, 0x786464C8, 0xC83232C8, 0, k.interval,
                                  k.life, k.smoke, k.flame);
}

// Rows: start, end, size, colour, duration.
CEffect* MoveFireOp(CatalogCall& c) {
    const D3DXVECTOR3 from = c.Point();
    const D3DXVECTOR3 to = c.Point();
    const float size = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xA0C85032);
    const double duration = c.Double(c.request.ValueFloat());
    return new efEffect::CMoveFire(&from, &to, colour, duration, size);
}

// Rows: position, scale.
template <efEffect::CMolotov* (*Build)(const D3DXVECTOR3*, float)> CEffect* MolotovBuilderOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    Build(&p, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kFireAndMolotovRows[] = {
    {CatalogOp::CFire, &FireOp},
    {CatalogOp::CMolotov, &MolotovOp},
    {CatalogOp::CMoveFire, &MoveFireOp},
    {CatalogOp::SpawnEffect333, &MolotovBuilderOp<&BuildMolotovSmall>},
    {CatalogOp::SpawnEffect46, &MolotovBuilderOp<&BuildMolotovMedium>},
    {CatalogOp::SpawnEffect335, &MolotovBuilderOp<&BuildMolotovLarge>},
};

} // namespace

std::span<const CatalogOpRow> FireAndMolotovOps() {
    return kFireAndMolotovRows;
}
