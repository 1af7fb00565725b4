// Status marks, the magic square and the skill aura, and the catalog rows that reach them.
#include "effects/catalog/StatusMarks.h"

#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace efEffect {

CBatStatus::CBatStatus(const D3DXVECTOR3& positionIn, D3DCOLOR smokeColourIn, D3DCOLOR bubbleColourIn,
                       int bubbleLayerIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn),
      smokeColour(smokeColourIn), bubbleColour(bubbleColourIn), bubbleLayer(bubbleLayerIn) {
    PreloadTextures(resources, {u"smoke_00"});
    PlayEffectSE(u"ef072", 100, 0);
    PlayEffectSE(u"ef098", 100, 0);
}

bool CBatStatus::Update(double dt) {
    const int64_t n = Emissions(time, dt, 0.04);
    for (int64_t i = 0; i < n; ++i) {
        const D3DXVECTOR3 d = RandomDirection();
        if (time < 0.7) {
            const float k = 3 - 2 * R();
            const D3DXVECTOR3 offset(k * d.x, k * d.y + 5, k * d.z);
            const float size = 1 + R();
            const D3DXVECTOR3 drift(-0.5f * k * d.x, -3 - 2 * R(), -0.5f * k * d.z);
            SpawnSmokeBurst(position + offset, smokeColour, size, &drift, 0, 1.0);
            continue;
        }
        const float k = 6 - 4 * R();
        const D3DXVECTOR3 start = position + D3DXVECTOR3(k * d.x, k * d.y + 2.5f, k * d.z);
        const float s = 0.3f + 0.2f * R();
        SBillboardParam p = Param(start, s, s, bubbleColour);
        auto* bubble = Add(new CBBSprite(1.0, &p, bubbleLayer), u"bubble_00");
        if (bubble == nullptr)
            continue;
        bubble->sheet.mode = 2;
        bubble->sheet.period = 1.0;
        bubble->sheet.cellWidth = bubble->sheet.cellHeight = 0.5f;
        bubble->sheet.columns = bubble->sheet.rows = 2;
        bubble->sheet.frameCount = 4;
        bubble->sheet.firstFrame = 0;
        bubble->sheet.ease = &EaseLinear;
        PositionTo(bubble, start + D3DXVECTOR3(0, 1.5f + R(), 0), &EaseLinear);
        Fade(bubble, 0.1, 0.7);
        bubble->depthTest = 0;
    }
    return time < 1.2;
}

CMagicSquare::CMagicSquare(const D3DXVECTOR3& positionIn, D3DCOLOR colourIn, float spinRateIn, uint32_t,
                           double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(positionIn),
      size(sizeIn), colour(colourIn), spinRate(spinRateIn) {}

bool CMagicSquare::Update(double dt) {
    if (finite && time >= duration)
        return false;
    const int64_t n = Emissions(time, dt, 0.1);
    for (int64_t i = 0; i < n; ++i) {
        const float r0 = (float)time * spinRate;
        SBillboardParam p = Param(position + D3DXVECTOR3(0, 0.3f, 0), size, size, colour, r0);
        const D3DXVECTOR3 up(0, 1, 0);
        CPrimitive* ring = Add(new CPrimitive(&p, 5, false, &up, 0, 0.5), u"s_ring0");
        if (ring == nullptr)
            continue;
        RotationTo(ring, r0 + 0.2f * spinRate, &EaseLinear);
        Fade(ring, 0.1, 0.7);
    }
    return true;
}

CSkill::CSkill(const D3DXVECTOR3& positionIn, D3DCOLOR colourIn, uint32_t, double speedIn, float sizeIn,
               float coneHeightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn), size(sizeIn),
      coneHeight(coneHeightIn), colour(colourIn), speed(speedIn) {}

bool CSkill::Update(double dt) {
    if (stop)
        return false;
    const int64_t streaks = Emissions(time, dt, 0.02 / speed);
    for (int64_t i = 0; i < streaks; ++i) {
        const double life = (0.4 + 0.2 * EffectRandom()) * 0.3 / speed;
        const float w = (0.02f + 0.04f * R()) * size;
        const float h = (0.8f + 0.8f * R()) * size;
        const float k = 0.7f + 0.2f * R();
        const float a = kEffectTwoPi * RPrime();
        const D3DXVECTOR3 around(std::cos(a), 0, std::sin(a));
        const D3DXVECTOR3 p0 = position + k * size * around;
        SBillboardParam p = Param(p0, w, h, WithAlpha(colour, 0x78));
        const D3DXVECTOR3 up(0, 1, 0);
        CPrimitive* streak = Add(new CPrimitive(&p, 5, false, &up, 0, life), u"effect06");
        if (streak == nullptr)
            continue;
        const D3DXVECTOR3 p1 = position + 1.25f * k * size * around + D3DXVECTOR3(0, (2 + R()) * size, 0);
        PositionTo(streak, p1, &EaseLinear);
        Fade(streak, 0.2, 0.8);
        D3DXVECTOR3 along = p1 - p0;
        D3DXVec3Normalize(&along, &along);
        streak->facingAxis = along;
        streak->axisFlag = 1;
        streak->faceCamera = 1;
    }
    if (waves < 4) {
        const int64_t n = Emissions(time, dt, 0.1 / speed);
        const D3DXVECTOR3 raised = position + D3DXVECTOR3(0, 0.3f, 0);
        for (int64_t i = 0; i < n && waves < 4; ++i) {
            SpawnSpreadPlane(u"circle_18", raised, 0.3 / speed, 1.6f * size, WithAlpha(colour, 0x78), 5);
            ConeSheet cone;
            cone.position = raised;
            cone.scale = D3DXVECTOR3(0.7f * size, coneHeight, 0.7f * size);
            cone.scaleTo = D3DXVECTOR3(size, 0, size);
            cone.angle = kEffectTwoPi * R();
            cone.colour = WithAlpha(colour, 0x64);
            cone.transparentTop = false;
            cone.duration = 0.3 / speed;
            cone.fadeCurve = &EaseSquare;
            SpawnConeSheet(cone);
            ++waves;
        }
    }
    return waves < 4;
}

} // namespace efEffect

using efEffect::CBatStatus;

namespace {

// A smoke column over the unit for a mark (none at height 0).
void MarkSmoke(const D3DXVECTOR3& position, D3DCOLOR colour, float height, float size) {
    if (height > 0)
        (new efEffect::CSmoke(position + D3DXVECTOR3(0, height, 0), size, colour, nullptr, 0.012, height, 0))
            ->time = 0.2;
}

void RisingGlows(const D3DXVECTOR3& position, D3DCOLOR colour, float radius, int layer, double delay) {
    CallCatalog(CatalogOp::SpawnRisingGlows,
                {CatalogArg::Point(position), CatalogArg::Colour(colour), CatalogArg::Float(radius),
                 CatalogArg::Int(layer), CatalogArg::Double(delay)});
}

} // namespace

void BuildBatStatus(const D3DXVECTOR3& position, D3DCOLOR smokeColour, float height, float size,
                    D3DCOLOR bubbleColour, int bubbleLayer) {
    MarkSmoke(position, smokeColour, height, size);
    new CBatStatus(position, smokeColour, bubbleColour, bubbleLayer);
}

void BuildStatusMark(const D3DXVECTOR3& position, D3DCOLOR smokeColour, float height, float size,
                     D3DCOLOR bubbleColour, int bubbleLayer) {
    const float radius = 0.6f * (size == 0 ? 3 : size);
    for (double delay : {0.0, 0.3, 0.6})
        RisingGlows(position, bubbleColour, radius, 5, delay);
    BuildBatStatus(position, smokeColour, height, size, bubbleColour, bubbleLayer);
}

void BuildMixedStatusMark(const D3DXVECTOR3& position, float size) {
    const float radius = size == 0 ? 1.8f : 0.6f * size;
    for (double delay : {0.0, 0.3, 0.6}) {
        RisingGlows(position, 0xF0000000, radius, 2, delay);
        RisingGlows(position, 0x5AFFFFFF, radius, 5, delay);
    }
    const float height = size / 3;
    const D3DCOLOR pairs[][2] = {{0xA032C832, 0x7832C832},
                                 {0xA0C86496, 0x78C86496},
                                 {0xA0C86432, 0x78C86432},
                                 {0x78FFFFFF, 0x5AFFFFFF},
                                 {0xA0C83232, 0x78C83232}};
    for (const auto& pair : pairs)
        BuildBatStatus(position, pair[0], height, size, pair[1], 5);
    MarkSmoke(position, 0x78000000, height, size);
}

namespace {

// Rows: position, size (s). Both squares of the magic square.
CEffect* MagicSquareOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    new efEffect::CMagicSquare(position, 0x286464C8, -1.0f, 0, 1.0, 1.3f * size);
    new efEffect::CMagicSquare(position, 0x506464C8, 1.0f, 0, 1.0, size);
    return nullptr;
}

// Rows: position, size, colour, speed, cone height (4 sizes).
CEffect* SkillOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(std::max(3.0f, c.Scale()));
    const D3DCOLOR colour = c.Colour(0xC8FFFFFF);
    const double speed = c.Double(1.2);
    return new efEffect::CSkill(position, colour, 0, speed, size, c.Float(4 * size));
}

// Rows: position, smoke colour, height (s / 3), size (s), bubble colour, bubble layer.
CEffect* StatusMarkOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR smoke = c.Colour(0xA032C832);
    const float height = c.Float(c.Scale() / 3);
    const float size = c.Float(c.Scale());
    const D3DCOLOR bubble = c.Colour(0x7832C832);
    BuildStatusMark(position, smoke, height, size, bubble, c.Int(5));
    return nullptr;
}

template <D3DCOLOR Smoke, D3DCOLOR Bubble, int Layer> CEffect* FixedStatusMarkOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    BuildStatusMark(position, Smoke, size / 3, size, Bubble, Layer);
    return nullptr;
}

CEffect* MixedStatusMarkOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildMixedStatusMark(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kStatusMarksRows[] = {
    {CatalogOp::CMagicSquare, &MagicSquareOp},
    {CatalogOp::CSkill, &SkillOp},
    {CatalogOp::SpawnEffect493, &StatusMarkOp},
    {CatalogOp::SpawnEffect500, &FixedStatusMarkOp<0x78000000, 0xF0000000, 2>},
    {CatalogOp::SpawnEffect501, &FixedStatusMarkOp<0xA0969632, 0x78969632, 5>},
    {CatalogOp::SpawnEffect504, &MixedStatusMarkOp},
};

} // namespace

std::span<const CatalogOpRow> StatusMarkOps() {
    return kStatusMarksRows;
}
