// The flame pillar, its layouts and the rock spike fields, and the catalog rows that reach them.
#include "effects/catalog/FlamePillars.h"

#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "qlib/Xorshift.h"

#include <cmath>
#include <cstdlib>

using namespace catalogkit;

namespace {

// (cos e cos a, sin e, cos e sin a) for an azimuth a and an elevation e each drawn as 2 pi r, a first.
D3DXVECTOR3 FlamePillarsRandomAzimuthElevation() {
    const float a = kEffectTwoPi * R();
    const float e = kEffectTwoPi * R();
    return D3DXVECTOR3(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
}

void Start(CBillboard* b, double startTime, uint8_t depthTest) {
    if (b) {
        b->time = startTime;
        b->depthTest = depthTest;
    }
}

// The cell of a layout: half a scale unit (5 c) per step.
D3DXVECTOR3 Cell(const D3DXVECTOR3& centre, float c, int i, int j) {
    return centre + D3DXVECTOR3(5 * c * i, 0, 5 * c * j);
}

// A rock spike of size k rooted k below the point; the spike itself belongs to the rock class.
void SpawnSpike(const D3DXVECTOR3& point, float k, double delay) {
    CEffect* crush = CallCatalog(CatalogOp::CCrush, {CatalogArg::Point(point - D3DXVECTOR3(0, k, 0)),
                                                     CatalogArg::Point(D3DXVECTOR3(2 * k, 4 * k, 2 * k))});
    if (crush && delay > 0)
        crush->time = -delay;
}

void FlamePillarsSounds(std::initializer_list<const WCHAR*> names) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, 0);
}

} // namespace

bool SpawnFlamePillar(const D3DXVECTOR3& P, uint8_t depthTest, float w, float h, uint8_t red, double life,
                      double startTime) {
    SBillboardParam cp = Param(P, 2 * w, 0, red ? 0x64C83232 : 0x64C86432);
    cp.anchor = D3DXVECTOR2(0, 1);
    if (CBillboard* column = Add(new CBillboard(life, &cp, 5), u"ball_05")) {
        SizeTo(column, 0, h, &EaseRoot4);
        Fade(column, 0, 0.7);
        Start(column, startTime, depthTest);
    }
    Start(SpawnSpreadPlane(u"circle_02", P, 1.2 * life, 1.7f * w, red ? 0xFFC85032 : 0xFFC89664, 5),
          startTime, depthTest);
    for (int k = 0; k < 8; ++k) {
        const float q = (0.1f + 0.4f * R()) * w;
        const uint32_t alpha = 140 + quillon::Xorshift::global_rand() % 115;
        SBillboardParam sp = Param(P, q, q, alpha << 24 | (red ? 0xC83232u : 0xC86432u));
        CBillboard* spark = Add(new CBillboard(0.8 + 0.4 * EffectRandom(), &sp, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        const D3DXVECTOR3 u = FlamePillarsRandomAzimuthElevation();
        const float speed = 5 - 4 * R();
        const float m = (1 + R()) * h / 18;
        const float rise = (20 + 20 * R()) * h / 18;
        Ballistic(spark, D3DXVECTOR3(speed * u.x * m, rise + speed * u.y, speed * u.z * m),
                  D3DXVECTOR3(0, -10, 0), &EaseLinear);
        Fade(spark, 0, 0.7);
        Start(spark, startTime, depthTest);
    }
    Start(SpawnSpreadPlane(u"circle_04", P, 1.1 * life, 1.2f * w, red ? 0x64C85032 : 0x64C89664, 5),
          startTime, depthTest);
    return true;
}

void SpawnPillarDiamond(const D3DXVECTOR3& centre, int32_t n, float s, double b) {
    const float c = s / 10;
    for (int j = -(n - 1); j <= n - 1; ++j)
        for (int i = -(n - 1); i <= n - 1; ++i)
            if (std::abs(i) + std::abs(j) <= n - 1)
                SpawnFlamePillar(Cell(centre, c, i, j), 0, 4 * c, 8 * c, 0, 0.3, -0.02 * j - b);
}

void SpawnPillarSquare(const D3DXVECTOR3& centre, float s, double b) {
    const float c = s / 10;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            SpawnFlamePillar(Cell(centre, c, i, j), 0, 4 * c, 8 * c, 0, 0.3, -0.02 * j - b);
}

void SpawnPillarHit(const D3DXVECTOR3& centre, float s) {
    SpawnPillarDiamond(centre, 3, s, 0);
    new efEffect::CRotateHit(&centre, 0xC8C85032, 0.3, 1.2f * s);
    FlamePillarsSounds({u"ef060", u"ef061", u"ef073", u"ef810"});
}

void SpawnCrushCross(const D3DXVECTOR3& centre, float s, double b) {
    const float c = s / 10;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int d = std::abs(i) + std::abs(j);
            if (d > 1)
                continue;
            const D3DXVECTOR3 at = Cell(centre, c, i, j);
            SpawnFlamePillar(at, 1, 4 * c, 8 * c, 0, 0.3, -0.02 * j - b);
            SpawnSpike(at, s / 12 * (1.5f - 0.5f * d), b);
        }
}

void SpawnCrushDiamond(const D3DXVECTOR3& centre, float s) {
    const float c = s / 10;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i)
            if (const int d = std::abs(i) + std::abs(j); d <= 2)
                SpawnSpike(Cell(centre, c, i, j), c * (1.5f - 0.5f * d), 0);
    FlamePillarsSounds({u"ef073", u"ef810", u"ef803", u"ef806"});
}

void SpawnCrushField(const D3DXVECTOR3& centre, float s) {
    const float c = s / 12;
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i)
            if (const int d = std::abs(i) + std::abs(j); d <= 3)
                SpawnSpike(Cell(centre, c, i, j), c * (2 - 0.5f * d), 0);
    PlayEffectSE(u"ef077", 90, 0);
    FlamePillarsSounds({u"ef073", u"ef810", u"ef803", u"ef806"});
}

namespace {

// Rows: point, depth test, width, height, red flag, life, start time.
CEffect* FlamePillarOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const uint8_t depthTest = (uint8_t)(c.Int(0) != 0);
    const float w = c.Float(c.Scale());
    const float h = c.Float(2 * w);
    const uint8_t red = (uint8_t)(c.Int(0) != 0);
    const float life = c.Float(0.3f);
    SpawnFlamePillar(P, depthTest, w, h, red, life, c.Double(0));
    return nullptr;
}

// Rows: position, size.
template <void (*Spawn)(const D3DXVECTOR3&, float)> CEffect* FlamePillarsPointScaleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: centre, n, size, start offset.
CEffect* PillarDiamondOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const int32_t n = c.Int(3);
    const float s = c.Float(c.Scale());
    SpawnPillarDiamond(P, n, s, c.Double(0));
    return nullptr;
}

// Rows: centre, size, start offset.
CEffect* PillarSquareOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(c.Scale());
    SpawnPillarSquare(P, s, c.Double(0));
    return nullptr;
}

void CrushCrossNow(const D3DXVECTOR3& centre, float s) {
    SpawnCrushCross(centre, s, 0);
}

const CatalogOpRow kFlamePillarsRows[] = {
    {CatalogOp::SpawnEffect409, &FlamePillarOp},
    {CatalogOp::SpawnEffect55, &FlamePillarsPointScaleOp<&SpawnPillarHit>},
    {CatalogOp::SpawnEffect56, &FlamePillarsPointScaleOp<&SpawnCrushField>},
    {CatalogOp::SpawnEffect410, &FlamePillarsPointScaleOp<&CrushCrossNow>},
    {CatalogOp::SpawnEffect411, &FlamePillarsPointScaleOp<&SpawnCrushDiamond>},
    {CatalogOp::SpawnEffect456, &PillarDiamondOp},
    {CatalogOp::SpawnEffect723, &PillarSquareOp},
};

} // namespace

std::span<const CatalogOpRow> FlamePillarOps() {
    return kFlamePillarsRows;
}
