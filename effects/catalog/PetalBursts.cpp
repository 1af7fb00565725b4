// The petal storm, the knife rain, the maple showers and burst, and the catalog rows that reach them.
#include "effects/catalog/PetalBursts.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FallingLeaves.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A shower drifting out and sinking to the ground.
void Shower(const WCHAR* texture, const D3DXVECTOR3& origin, D3DCOLOR colour, float spread, int32_t count,
            float ground, int32_t layer, double life, double delay, float leafSize) {
    new efEffect::CSakura(texture, origin, colour, spread, count, ground, layer, false, life, delay,
                          leafSize);
}

} // namespace

void SpawnPetalStorm(const D3DXVECTOR3* point) {
    const D3DXVECTOR3& P = *point;
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 22.5f, 0x64C86496))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 45.0f, 0x64FFFFFF);
    CallCatalog(CatalogOp::CRotateBlow, {CatalogArg::Point(P), CatalogArg::Int(0), CatalogArg::Double(0.9),
                                         CatalogArg::Float(2.0f), CatalogArg::Float(6.0f)});
    for (int i = 0; i < 8; ++i)
        Shower(u"sakura", P + D3DXVECTOR3(0, 0.9f * i, 0), 0xF0C86496, 14.4f, 40, P.y + 0.9f * i - 6, 5, 1.5,
               0.07 * i, 0.3996f);
    for (const WCHAR* name : {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"})
        PlayEffectSE(name, 100, 0);
    PlayEffectSE(u"ef810", 100, 0.3);
}

void SpawnKnifeRain(const D3DXVECTOR3* point) {
    const D3DXVECTOR3& P = *point;
    static constexpr D3DCOLOR A[4] = {0xF0C86496, 0xF0643296, 0xF0C83232, 0xF0FFFFFF};
    static constexpr D3DCOLOR B[4] = {0x96C86496, 0x96643296, 0x96C83232, 0x96FFFFFF};
    for (int i = 0; i < 24; ++i) {
        const double t = 0.03 * i;
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 Q = P + D3DXVECTOR3(11.2f * std::cos(phi), 5.6f, 11.2f * std::sin(phi));
        for (int j = 0; j < 2; ++j) {
            SBillboardParam p = Param(Q, 0, 0, A[i % 4]);
            CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
            if (flash == nullptr)
                continue;
            SizeTo(flash, 16, 16, &EaseSqrt);
            Fade(flash, 0, 0.7);
            flash->time = -(t + 0.05 * j);
        }
        SpawnHitStreaks(Q, 0xC8C86432, 0.1f, 8.0f, 1.0, t);
        SpawnHitStreakFan(Q, B[i % 4], 6.4f, 16, 0.7f, 0.8, t);
        CallCatalog(CatalogOp::CKnifeSkill,
                    {CatalogArg::Point(Q), CatalogArg::Float(60.0f), CatalogArg::Colour(B[i % 4]),
                     CatalogArg::Float(kEffectTwoPi * R()), CatalogArg::Float(0.7f), CatalogArg::Int(0),
                     CatalogArg::Double(t)});
        Shower(u"sakura", Q + D3DXVECTOR3(0, 1.6f, 0), A[i % 4], 16.0f, 20, Q.y - 8, 5, 2.0, t, 0.4f);
        PlayEffectSE(u"ef908", 100, t);
    }
}

void SpawnMapleShower(const D3DXVECTOR3* point, float s, double delay) {
    const struct {
        D3DCOLOR colour;
        int32_t layer;
    } showers[] = {{0xC8FFFFFF, 3}, {0xC8FFFFFF, 5}, {0xFFC83232, 3}, {0xFFC83232, 5}};
    for (const auto& m : showers)
        Shower(u"maple", *point, m.colour, 2.4f * s, 30, point->y - s, m.layer, 1.5, delay, 0.08f * s);
}

void SpawnMapleBurst(const D3DXVECTOR3* point, float s) {
    const D3DXVECTOR3& P = *point;
    const float c = 0.7f * s;
    SpawnHitStreaks(P, 0xC8C83232, 0.15f, 1.4f * c, 0.6, 0);
    for (float size : {1.5f * c, 2 * c})
        SpawnShineFlash(P, 0xC83232, size, 0xC86432, 0.2, 0);
    SpawnHitBurst(P, 0xF0C85032, c, 1, 1.0f, 0);
    SpawnMapleShower(point, s, 0);
}

namespace {

// Rows: position.
template <void (*Spawn)(const D3DXVECTOR3*)> CEffect* PointOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(&P);
    return nullptr;
}

// Rows: position, size.
CEffect* MapleBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnMapleBurst(&P, c.Float(5.0f));
    return nullptr;
}

// Rows: position (the request's size is not read): the maple burst of size 5.
CEffect* MapleBurstFiveOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    SpawnMapleBurst(&P, 5.0f);
    return nullptr;
}

// Rows: position, the request's size (not read), the shower's index k: a shower 0.8 k higher, 0.1 k late.
CEffect* MapleTowerOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    const int32_t k = c.Int(0);
    const D3DXVECTOR3 at = P + D3DXVECTOR3(0, 0.8f * k, 0);
    SpawnMapleShower(&at, 4.0f, 0.1 * k);
    return nullptr;
}

const CatalogOpRow kRows[] = {
    {CatalogOp::SpawnEffect588, &PointOp<&SpawnPetalStorm>},
    {CatalogOp::SpawnEffect589, &PointOp<&SpawnKnifeRain>},
    {CatalogOp::SpawnMapleBurst, &MapleBurstOp},
    {CatalogOp::SpawnEffect592, &MapleBurstFiveOp},
    {CatalogOp::SpawnEffect594, &MapleTowerOp},
};

} // namespace

std::span<const CatalogOpRow> PetalBurstOps() {
    return kRows;
}
