// The cross impacts, the sprays, the whirlwind pillar, and the catalog rows that reach them.
#include "effects/catalog/CrossImpacts.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/StatusClouds.h"
#include "qlib/Xorshift.h"

#include <cmath>

using namespace catalogkit;

bool TrackBezierVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                     const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float u = (*e)(t / d);
    const D3DXVECTOR3& P0 = *initial;
    *out = P0 + 2 * u * (*a - P0) + u * u * (*b - 2 * *a + P0);
    return true;
}

namespace {

float CrossImpactsU(float lo, float hi) {
    return quillon::fx_random_real({lo, hi});
}

} // namespace

void SpawnCrossImpacts(const D3DXVECTOR3* position, float s) {
    const struct {
        int k;
        float dx, dz;
    } points[] = {{0, 1, 0}, {0, -1, 0},  {0, 0, 1}, {0, 0, -1}, {1, 1, -1}, {1, -1, 1},
                  {1, 1, 1}, {1, -1, -1}, {2, 2, 0}, {2, -2, 0}, {2, 0, 2},  {2, 0, -2}};
    for (const auto& pt : points) {
        const D3DXVECTOR3 P = *position + D3DXVECTOR3(5 * pt.dx, 0, 5 * pt.dz);
        const double d = 0.1 * pt.k;
        SpawnImpactFlash(P, 0xA0C85032, s, 3.927f, 0xDCC85032, 1.2f, true, d);
        SpawnHitStreaksN(P, 0x8CC86432, 0.15f, 1.1f * s, 8, 0.6, d);
        SpawnHitBurst(P, 0xDCC85032, s, 1, 1.0f, d);
    }
    for (const WCHAR* name : {u"ef044", u"sb001", u"sb022", u"ef703"})
        PlayEffectSE(name, 100, 0);
}

void SpawnArcingPieces(const D3DXVECTOR3* position, float z, float radius, float H, double L, double d) {
    const D3DXVECTOR3& p = *position;
    for (int i = 0; i < 30; ++i) {
        const double life = (0.8 + 0.4 * EffectRandom()) * L;
        const float q = CrossImpactsU(0.8f, 1.2f) * z;
        const float rho = R() * kEffectTwoPi;
        const int cell = quillon::Xorshift::uniform_int128(0, 2147483647) % 4;
        const float g = R() * kEffectTwoPi;
        const float A = (0.9f + 0.2f * R()) * 0.5f * radius;
        const D3DXVECTOR3 P0 = p + D3DXVECTOR3(A * std::cos(g), (1.4f + 0.2f * R()) * H, A * std::sin(g));
        const D3DXVECTOR4 uv(0.25f * cell, 0.25f, 0.25f * (cell + 1), 0.5f);
        SBillboardParam bp = Param(P0, q, q, 0xFFFFFFFF, rho, uv);
        CBillboard* piece = Add(new CBillboard(life, &bp, 2), u"kyper0");
        if (piece == nullptr)
            continue;
        const float L1 = CrossImpactsU(0.8f, 1.2f) * radius;
        const float L2 = CrossImpactsU(1.3f, 1.7f) * radius;
        piece->positionTrack.func = &TrackBezierVec3;
        piece->positionTrack.ease.curve = &EaseLinear;
        piece->positionTrack.a = p + D3DXVECTOR3(L1 * std::cos(g), 0, L1 * std::sin(g));
        piece->positionTrack.b = p + D3DXVECTOR3(L2 * std::cos(g), (0.4f + 0.2f * R()) * H, L2 * std::sin(g));
        RotationTo(piece, rho + (2 * R() - 1) * kEffectPi / 3, &EaseLinear);
        Fade(piece, 0.2, 0.8);
        piece->time = -(d + 0.6 * (1 - EffectRandom()));
    }
}

void SpawnRisingStreaks(const D3DXVECTOR3* position, float k, float radius, double d) {
    const D3DXVECTOR3& p = *position;
    for (int i = 0; i < 30; ++i) {
        const float l = CrossImpactsU(0.7f, 1.4f) * k;
        const float r = CrossImpactsU(0.9f, 1.0f) * radius;
        const float a = R() * kEffectTwoPi;
        const D3DXVECTOR3 P0 = p + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
        const D3DXVECTOR3 P1 =
            p + D3DXVECTOR3(1.25f * r * std::cos(a), (3.2f + 0.8f * R()) * radius, 1.25f * r * std::sin(a));
        D3DXVECTOR3 along;
        const D3DXVECTOR3 rise = P1 - P0;
        D3DXVec3Normalize(&along, &rise);
        SBillboardParam sp = Param(P0, 0.3f * l, 4 * l, 0x7864FA14);
        auto* streak = Add(new CPrimitive(&sp, 5, true, &along, 0, 0.5), u"ball_03");
        if (streak == nullptr)
            continue;
        streak->faceCamera = 1;
        PositionTo(streak, P1, &EaseLinear);
        Fade(streak, 0.2, 0.8);
        streak->time = -(d + 0.6 * (1 - EffectRandom()));
    }
}

CPrimitive* SpawnTurningWindRing(const D3DXVECTOR3& at, float w, D3DCOLOR colour, int layer, double delay) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam rp = Param(at, w, w, colour, R() * kEffectTwoPi);
    auto* ring = Add(new CPrimitive(&rp, layer, false, &up, 0, 0.5), u"wind_00");
    if (ring == nullptr)
        return nullptr;
    ring->depthTest = 1;
    SizeTo(ring, 4 * w, 4 * w, &EaseSqrt);
    const float sense = (Raw() & 1) ? 1.0f : -1.0f;
    ring->rotationTrack.func = &TrackRateFloat;
    ring->rotationTrack.ease.curve = &EaseLinear;
    ring->rotationTrack.a = sense * (0.5f + 0.5f * R());
    Fade(ring, 0.2, 0.6);
    ring->time = -delay;
    return ring;
}

void SpawnWhirlwindPillar(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& p = *position;
    for (int i = 0; i < 3; ++i) {
        const float e = s + 0.1f * i;
        const D3DXVECTOR3 at = p + D3DXVECTOR3(0, 0.4f * s * i, 0);
        SpawnArcingPieces(&at, 0.6f, 1.3f * e, e, 0.6, 0.3 * i);
    }
    // The rings climb the pillar over one second, each level twice, 0.3 s apart.
    const float H = 1.1f * s + 3.3f;
    for (int c = 0; c < 20; ++c) {
        const float f = c / 20.0f;
        const float w = CrossImpactsU(0.6f, 0.9f) * s;
        for (int j = 0; j < 2; ++j)
            SpawnTurningWindRing(D3DXVECTOR3(p.x, p.y + f * H, p.z), w, 0x3CFFFFFF, 5, (double)f + 0.3 * j);
    }
    SpawnWindTwister(p, s, H, 0.2);
    for (const WCHAR* name : {u"ef073", u"ef810", u"ef098", u"ef703"})
        PlayEffectSE(name, 100, 0.2);
}

namespace {

// Rows: position, scale.
template <void (*Spawn)(const D3DXVECTOR3*, float)> CEffect* PositionScaleOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    Spawn(&p, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, piece size, radius, height, life factor, delay.
CEffect* ArcingPiecesOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float z = c.Float(0.6f);
    const float radius = c.Float(c.Scale());
    const float H = c.Float(c.Scale());
    const double L = c.Double(1.0);
    SpawnArcingPieces(&p, z, radius, H, L, c.Double(0));
    return nullptr;
}

// Rows: position, length factor, radius, delay.
CEffect* RisingStreaksOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float k = c.Float(0.4f);
    const float radius = c.Float(c.Scale());
    SpawnRisingStreaks(&p, k, radius, c.Double(0));
    return nullptr;
}

const CatalogOpRow kCrossImpactsRows[] = {
    {CatalogOp::SpawnEffect401, &PositionScaleOp<&SpawnCrossImpacts>},
    {CatalogOp::SpawnEffect404, &ArcingPiecesOp},
    {CatalogOp::SpawnEffect405, &RisingStreaksOp},
    {CatalogOp::SpawnEffect466, &PositionScaleOp<&SpawnWhirlwindPillar>},
};

} // namespace

std::span<const CatalogOpRow> CrossImpactOps() {
    return kCrossImpactsRows;
}
