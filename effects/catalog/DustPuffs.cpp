// Dust puffs, dust smoke and the shikigami summon, and the catalog rows that reach them.
#include "effects/catalog/DustPuffs.h"

#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/ComboBurst.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

void SpawnDustPuffs(const D3DXVECTOR3& position, float size) {
    SpawnSmokePuffPair(position, 0xA0F0F0F0, size, nullptr, 0);
}

void BuildDustSmoke(const D3DXVECTOR3& position, float size) {
    BuildSmokeColumn(position, 0xA0F0F0F0, size, nullptr, 0.4);
}

float EaseOvershootRise(double x) {
    const double u = std::min(1.0, x * 5 / 3);
    if (u < 0.5)
        return (float)(3 * std::sqrt(2 * u));
    const double v = 2 * u - 1;
    return (float)(3 - 2 * v * v);
}

void BuildShikigami(const D3DXVECTOR3& position, float size) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(position, 0, 0, 0xFFFFFFFF);
    if (CPrimitive* figure = Add(new CPrimitive(&p, 2, false, &up, 0, 1.0), u"shikigami")) {
        const D3DXVECTOR3 target = position + D3DXVECTOR3(0, size, 0);
        PositionTo(figure, target, &EaseOvershootRise);
        figure->sizeTrack.func = &TrackPopSize;
        figure->sizeTrack.ease.curve = &EaseLinear;
        figure->sizeTrack.a = D3DXVECTOR2(size / 2, size / 2);
        Fade(figure, 0, 0.9);
        D3DXVECTOR3 along = target - position;
        D3DXVec3Normalize(&along, &along);
        figure->facingAxis = along;
        figure->axisFlag = 1;
        figure->faceCamera = 1;
    }
    (new efEffect::CCombo(position, 0x643232C8, 0x783232C8, 0, 5, size))->time = -0.7;
    (new efEffect::CCombo(position, 0x32FFFFFF, 0x3CFFFFFF, 1, 2, size))->time = -0.7;
    CallCatalog(CatalogOp::SpawnRisingGlows,
                {CatalogArg::Point(position), CatalogArg::Colour(0xC83232C8), CatalogArg::Float(size),
                 CatalogArg::Int(5), CatalogArg::Double(0.7)});
    PlayEffectSE(u"ef082", 100, 0.7);
    PlayEffectSE(u"ef109", 100, 0.7);
}

namespace {

// Rows: position, size (s).
template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* DustPuffsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kDustPuffsRows[] = {
    {CatalogOp::SpawnDustPuffs, &DustPuffsPointOp<SpawnDustPuffs>},
    {CatalogOp::SpawnEffect3, &DustPuffsPointOp<BuildDustSmoke>},
    {CatalogOp::BuildDustSmoke, &DustPuffsPointOp<BuildDustSmoke>},
    {CatalogOp::SpawnEffect720, &DustPuffsPointOp<BuildShikigami>},
};

} // namespace

std::span<const CatalogOpRow> DustPuffOps() {
    return kDustPuffsRows;
}
