// The upward blow, its builders, and the catalog rows that reach them.
#include "effects/catalog/UpwardBlow.h"

#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"

#include <cmath>

using namespace catalogkit;

namespace {

constexpr uint32_t kUpwardBlowRainbow[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832,
                                            0x5FBEFF, 0x3232C8, 0x643296};
int g_coneRainbow = 0;
int g_sparkRainbow = 0;

// The colour a part takes: on the world layer a colour without RGB takes the next rainbow entry.
D3DCOLOR PartColour(D3DCOLOR colour, int layer, int* index) {
    if (layer != 5 || (colour & 0x00FFFFFFu) != 0)
        return colour;
    const uint32_t rgb = kUpwardBlowRainbow[*index];
    *index = (*index + 1) % 7;
    return (colour & 0xFF000000u) | rgb;
}

} // namespace

int UpperRainbowConeIndex() {
    return g_coneRainbow;
}

int UpperRainbowSparkIndex() {
    return g_sparkRainbow;
}

namespace efEffect {

CUpper::CUpper(const D3DXVECTOR3* positionIn, float sizeIn, D3DCOLOR colourIn, float heightScaleIn,
               uint8_t sound, int layerIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      colour(colourIn), heightScale(heightScaleIn == 0 ? 1.0f : heightScaleIn), layer(layerIn) {
    if (sound) {
        PlayEffectSE(u"ef064", 100, 0);
        PlayEffectSE(u"ef109", 100, 0);
        PlayEffectSE(u"ef802", 100, 0);
    }
}

bool CUpper::Update(double dt) {
    const float m = size;
    for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
        const float theta = kEffectTwoPi * R();
        D3DCOLOR c = PartColour(colour, layer, &g_coneRainbow);
        c = WithAlpha(c, (uint32_t)((float)(c >> 24) * 0.8f));
        ConeSheet cone;
        cone.position = position;
        cone.scale = D3DXVECTOR3(0.7f * m, 4 * m * heightScale, 0.7f * m);
        cone.scaleTo = D3DXVECTOR3(m, 0, m);
        cone.angle = theta;
        cone.colour = c;
        cone.layer = layer;
        SpawnConeSheet(cone);
    }
    const D3DXVECTOR3 up(0, 1, 0);
    for (int64_t n = Emissions(time, dt, 0.005); n > 0; --n) {
        const float q = (R() * 0.4f + 0.4f) * m;
        const float u = R() * 0.7f + 0.3f;
        const float theta = kEffectTwoPi * R();
        const D3DXVECTOR3 around(std::cos(theta), 0, std::sin(theta));
        const D3DXVECTOR3 start = position + u * m * around;
        const D3DCOLOR c = PartColour(colour, layer, &g_sparkRainbow);
        SBillboardParam p = Param(start, 0.6f * q, 2 * q, c);
        if (CPrimitive* spark = Add(new CPrimitive(&p, layer, false, &up, 0, 0.3), u"ball_02")) {
            const D3DXVECTOR3 mid = position + 1.25f * u * m * around;
            const float y = position.y + (R() * 0.5f + 1) * m * heightScale;
            const D3DXVECTOR3 end(3 * mid.x - 2 * start.x, 3 * y - 2 * start.y, 3 * mid.z - 2 * start.z);
            PositionTo(spark, end, &EaseLinear);
            Fade(spark, 0.2, 0.8);
            D3DXVECTOR3 along = end - start;
            D3DXVec3Normalize(&along, &along);
            spark->facingAxis = along;
            spark->axisFlag = 1;
            spark->faceCamera = 1;
        }
        if (++sparks >= 60)
            return false;
    }
    return true;
}

} // namespace efEffect

namespace {

void DarkTriple(const D3DXVECTOR3& position, float size, float height, D3DCOLOR coloured) {
    for (int i = 0; i < 3; ++i)
        for (D3DCOLOR colour : {(D3DCOLOR)0xC8000000, coloured})
            (new efEffect::CUpper(&position, size, colour, height, 0, 2))->time = -0.3 * i;
    PlayEffectSE(u"ef026", 100, 0);
    PlayEffectSE(u"ef098", 100, 0);
}

} // namespace

void BuildUpperDarkTriple(const D3DXVECTOR3& position, float size) {
    DarkTriple(position, size, 1.0f, 0xC8C85032);
}

void BuildUpperDarkTripleLow(const D3DXVECTOR3& position, float size) {
    DarkTriple(position, size, 0.3f, 0xC8C83232);
    PlayEffectSE(u"sb022", 100, 0);
    PlayEffectSE(u"sb023", 100, 0);
}

namespace {

// Rows: position, colour, size (s), height scale, sound switch, layer.
CEffect* UpperOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    const float size = c.Float(c.Scale());
    const float height = c.Float(1.0f);
    const uint8_t sound = (uint8_t)(c.Int(1) != 0);
    return new efEffect::CUpper(&position, size, colour, height, sound, c.Int(5));
}

// Rows of the coloured blows: position, size (s).
template <D3DCOLOR Colour> CEffect* ColouredUpperOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    new efEffect::CUpper(&position, c.Float(c.Scale()), Colour, 1.0f, 1, 5);
    return nullptr;
}

template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* UpwardBlowPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kUpwardBlowRows[] = {
    {CatalogOp::CUpper, &UpperOp},
    {CatalogOp::SpawnEffect41, &ColouredUpperOp<0xC8C85032>},
    {CatalogOp::SpawnEffect42, &ColouredUpperOp<0xC8C83232>},
    {CatalogOp::SpawnEffect45, &ColouredUpperOp<0xC8FFFFFF>},
    {CatalogOp::SpawnEffect460, &UpwardBlowPointOp<BuildUpperDarkTriple>},
    {CatalogOp::SpawnEffect727, &UpwardBlowPointOp<BuildUpperDarkTripleLow>},
};

} // namespace

std::span<const CatalogOpRow> UpwardBlowOps() {
    return kUpwardBlowRows;
}
