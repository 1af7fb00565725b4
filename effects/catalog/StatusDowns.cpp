// The failed item, blindness and lowered-state effects, and the catalog rows that make them.
#include "effects/catalog/StatusDowns.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/StatusClouds.h"

#include <cmath>

using namespace catalogkit;

namespace efEffect {

CBatFailItem::CBatFailItem(float sizeIn, float heightIn, const D3DXVECTOR3* positionIn, D3DCOLOR smoke,
                           D3DCOLOR second)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      height(heightIn), smokeColor(smoke), secondColor(second) {}

bool CBatFailItem::Update(double dt) {
    if (time - dt < 0.01 && time >= 0.01) {
        PlayEffectSE(u"ef072", 100, 0);
        PlayEffectSE(u"ef103", 100, 0);
        PlayEffectSE(u"ef098", 100, 0);
    }
    for (int64_t n = Emissions(time, dt, 0.02); n > 0; --n)
        SpawnStatusSmokeBurst(position, size, height, smokeColor);
    return time < 1.2;
}

CBatBlind::CBatBlind(const D3DXVECTOR3* positionIn, float sizeIn, D3DCOLOR colorIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn),
      color(colorIn) {}

bool CBatBlind::Update(double dt) {
    if (bursts == 0 || Emissions(time, dt, 0.1) != 0) {
        SpawnBubbleCloud(position, color, size, 0);
        ++bursts;
    }
    return bursts < 10;
}

CDowner::CDowner(float heightIn, float radiusIn, const D3DXVECTOR3* positionIn, D3DCOLOR colorIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), height(heightIn),
      radius(radiusIn), color(colorIn) {
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef098", 100, 0);
}

void CDowner::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}

bool CDowner::Update(double dt) {
    const float H = height, Rr = radius;
    for (int64_t n = Emissions(time, dt, 0.015); n > 0; --n) {
        const float w = (0.4f + 0.4f * R()) * Rr;
        const float f = 0.3f + 0.7f * R();
        const float theta = kEffectTwoPi * R();
        const float top = (3 + 0.5f * R()) * H;
        const float bottom = (1 + 0.5f * R()) * H;
        const D3DXVECTOR3 out(std::cos(theta) * f * Rr, 0, std::sin(theta) * f * Rr);
        const D3DXVECTOR3 start = position + out + D3DXVECTOR3(0, top, 0);
        const D3DXVECTOR3 end = position + 0.75f * out - D3DXVECTOR3(0, bottom, 0);
        D3DXVECTOR3 axis;
        const D3DXVECTOR3 path = end - start;
        D3DXVec3Normalize(&axis, &path);
        SBillboardParam p = Param(start, 0.4f * w, 2 * w, color);
        if (CPrimitive* streak = Add(new CPrimitive(&p, 2, true, &axis, 0, 0.8), u"ball_02")) {
            streak->faceCamera = 1;
            PositionTo(streak, end, &EaseLinear);
            Fade(streak, 0.2, 0.8);
        }
        if (++streaks > 59)
            return false;
    }
    return true;
}

} // namespace efEffect

efEffect::CDowner* CreateDowner(const D3DXVECTOR3& point, float size, D3DCOLOR colour) {
    return new efEffect::CDowner(3.0f, size + 1, &point, colour);
}

efEffect::CDowner* CreateDownerTwinkle(const D3DXVECTOR3& point, float size) {
    for (int i = 0; i < 40; ++i) {
        const float f = (float)i / 40;
        const float theta = kEffectTwoPi * R();
        const float rho = std::sqrt(R()) * 1.3f * size;
        const float k = 3.2f + 0.8f * R();
        const float lift = ((1 - 0.7f * f) + 0.4f * R() - 0.2f) * k * size;
        const float d = (0.15f + 0.15f * R()) * size;
        SBillboardParam p = Param(point + D3DXVECTOR3(rho * std::cos(theta), lift, rho * std::sin(theta)), d,
                                  d, 0xB46464C8, kEffectPi / 4);
        if (CBillboard* cross = Add(new CBillboard(0.3, &p, 5), u"cross_01")) {
            Fade(cross, 0.4, 0.6);
            cross->depthTest = 0;
            cross->time = -0.02 * i;
        }
    }
    return CreateDowner(point, size, 0xC86464C8);
}

namespace {

// Rows: size, height, position, smoke colour, second colour.
CEffect* FailItemOp(CatalogCall& c) {
    const float size = c.Float(c.Scale() / 3);
    const float height = c.Float(0.8f);
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR smoke = c.Colour(0xA0B4B4B4);
    return new efEffect::CBatFailItem(size, height, &position, smoke, c.Colour(WithAlpha(smoke, 0x78)));
}

// Rows: the base words (layer, group, start time, mode), position, size, colour, bursts made.
CEffect* BlindOp(CatalogCall& c) {
    c.Int(0), c.Int(0), c.Double(0), c.Int(0);
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    auto* blind = new efEffect::CBatBlind(&position, size, c.Colour(0xA0C86432));
    blind->bursts = c.Int(0);
    return blind;
}

// Rows: position, height, radius, colour.
CEffect* DownerOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float height = c.Float(3.0f);
    const float radius = c.Float(c.Scale() + 1);
    return new efEffect::CDowner(height, radius, &position, c.Colour(0xC8969632));
}

// Rows: position, size.
template <D3DCOLOR Colour> CEffect* CreateDownerOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return CreateDowner(position, c.Float(c.Scale()), Colour);
}

CEffect* DownerTwinkleOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return CreateDownerTwinkle(position, c.Float(c.Scale()));
}

const CatalogOpRow kStatusDownsRows[] = {
    {CatalogOp::CBatFailItem, &FailItemOp},
    {CatalogOp::CBatBlind, &BlindOp},
    {CatalogOp::CDowner, &DownerOp},
    {CatalogOp::SpawnEffect39, &CreateDownerOp<0xC8C83232>},
    {CatalogOp::SpawnEffect40, &CreateDownerOp<0xC8C86432>},
    {CatalogOp::SpawnEffect391, &DownerTwinkleOp},
};

} // namespace

std::span<const CatalogOpRow> StatusDownOps() {
    return kStatusDownsRows;
}
