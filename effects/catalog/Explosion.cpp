// The fireball explosion, the ember and dust bursts, the explosion, impact and storm field builders, and the
// catalog rows that reach them.
#include "effects/catalog/Explosion.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/WindEffects.h"

#include <cmath>
#include <cstdlib>

using namespace catalogkit;

namespace efEffect {

ExplosionColours ExplosionPalette(int32_t palette) {
    switch (palette) {
    case 1:
        return {0x64C89664, 0xC8C86432, 0xFAC85032, 0x64643296, 0x7DC83232};
    case 4:
        return {0x64502814, 0xC8FFD700, 0xFAC86432, 0x64969632, 0x7D3C3C14};
    case 5:
        return {0x64502814, 0xC8C86496, 0xFAFFE6B4, 0x64643296, 0x7D28143C};
    case 7:
        return {0x6428143C, 0xC887CDEB, 0xFA5FBEFF, 0x646464C8, 0x7D3232C8};
    default:
        return {0x64145014, 0xC864FA14, 0xFA32C832, 0x6464F064, 0x7D3C3C14};
    }
}

CExplosion::CExplosion(float sizeIn, const D3DXVECTOR3* positionIn, bool soundIn, float flashIn,
                       int32_t paletteIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      sound(soundIn), flash(flashIn), palette(paletteIn) {}

namespace {

// One swelling sphere band of the explosion.
void SpawnSphere(const D3DXVECTOR3& at, float size, D3DCOLOR colour, int layer, float scroll) {
    SModelParam p;
    p.position = at;
    p.scale = D3DXVECTOR3(0, 0, 0);
    p.topColor = colour;
    p.bottomColor = WithAlpha(colour, 0);
    p.uv = D3DXVECTOR4(0, 0, 1, 3);
    auto* sphere = new CEffectModel(1.5, &p, layer);
    if (!sphere->model.CreateSphere(16, 16, 0, 0.6f * kEffectPi))
        return;
    LoadEffectTexture(&sphere->texture, u"effect06");
    sphere->scaleTrack.func = &TrackLerpVec3;
    sphere->scaleTrack.ease.curve = &EaseSqrt;
    sphere->scaleTrack.a = D3DXVECTOR3(size, size, size);
    sphere->alphaTrack.func = &TrackFadeEnvelope;
    sphere->alphaTrack.ease.curve = &EaseLinear;
    sphere->alphaTrack.a = 0.0f;
    sphere->alphaTrack.b = 0.6f;
    sphere->rectTrack.func = &TrackRateRect;
    sphere->rectTrack.ease.curve = &EaseLinear;
    sphere->rectTrack.a = D3DXVECTOR4(0.1f, scroll, 0.1f, scroll);
}

// One rising cone of the explosion (i = 0, 1, 2).
void SpawnCone(const D3DXVECTOR3& at, float size, D3DCOLOR colour, int i) {
    const float h = (5 - i) / 5.0f * size;
    const float theta = kEffectTwoPi * R();
    SModelParam p;
    p.position = at;
    p.scale = D3DXVECTOR3(0, h, 0);
    p.angle = theta;
    p.topColor = WithAlpha(colour, 0);
    p.bottomColor = WithAlpha(colour, 0x78);
    p.uv = D3DXVECTOR4(0, 0, 4, 1);
    auto* cone = new CEffectModel(1.5, &p, 5);
    if (!cone->model.CreateCone(12, 1.3f + i / 15.0f, 1.0f))
        return;
    LoadEffectTexture(&cone->texture, u"effect09");
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseSqrt;
    cone->scaleTrack.a = D3DXVECTOR3(size, h / 2, size);
    cone->angleTrack.func = &TrackLerpFloat;
    cone->angleTrack.ease.curve = &EaseLinear;
    cone->angleTrack.a = theta + (i - 1) * 0.1f * kEffectPi;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.2f;
    cone->alphaTrack.b = 0.6f;
}

} // namespace

bool CExplosion::Update(double dt) {
    const ExplosionColours c = ExplosionPalette(palette);
    if (!started) {
        started = true;
        const struct {
            D3DCOLOR colour;
            int layer;
            float scroll;
        } spheres[] = {{0x7D000000, 2, -0.4f}, {0x64000000, 2, -0.8f}, {c.third, 5, 1.0f},
                       {c.core, 5, 1.2f},      {c.cone, 5, 1.4f},      {c.sixth, 5, 1.6f}};
        for (const auto& s : spheres)
            SpawnSphere(position, size, s.colour, s.layer, s.scroll);
        SBillboardParam rp = Param(position, 0, 0, c.core);
        const D3DXVECTOR3 up(0, 1, 0);
        if (CPrimitive* ring = Add(new CPrimitive(&rp, 5, false, &up, 0, 1.5), u"circle_18")) {
            SizeTo(ring, 1.6f * size, 1.6f * size, &EaseSqrt);
            Fade(ring, 0, 0.7);
        }
        for (int i = 0; i < 3; ++i)
            SpawnCone(position, size, c.cone, i);
        if (flash > 0) {
            const uint32_t a = (uint32_t)TruncToInt(flash * 255);
            SpawnSpreadBillboardSqrt(u"circle_11", position, 1.05, 1.65f * size, WithAlpha(c.core, a), 5);
            SpawnCylinderWaveNoDepth(position, WithAlpha(c.core, a), 0.9, 3.3f * size,
                                     WithAlpha(0x6464C8, (uint32_t)TruncToInt(flash * 60)), 1.0f);
        }
        if (sound)
            for (const WCHAR* name : {u"ef929b", u"ef078b", u"ef079"})
                PlayEffectSE(name, 100, 0);
    }
    const int64_t steps = Emissions(time, dt, 0.1);
    for (int64_t k = 0; k < steps; ++k) {
        const double life = 1.4 + 0.4 * EffectRandom();
        const float w = (0.9f + 0.3f * R()) * 1.5f * size;
        SpawnWindSwirl(&position, WithAlpha(c.cone, 0x64), life, 0.2f * w, w, 5);
        SpawnWindSwirl(&position, c.swirl, life, 0.2f * w, 1.2f * w, 2);
    }
    return time < 0.75;
}

} // namespace efEffect

void SpawnEmberBurst(const D3DXVECTOR3& point, float size) {
    const float reach = 1.4f * size;
    for (int i = 0; i < 20; ++i) {
        const float k = i < 10 ? 1.0f : 0.5f;
        const float z = (1.4f + 0.7f * R()) * 0.2f * k;
        SBillboardParam p = Param(point, z, z, 0xA0C85032);
        CBillboard* ember = Add(new CBillboard(0.49, &p, 5), u"ball_02");
        if (ember == nullptr)
            continue;
        ember->depthTest = 0;
        const D3DXVECTOR3 u = RandomDirection();
        PositionTo(ember, point + u * (1.2f + 0.6f * R()) * reach, &EaseSqrt);
        Fade(ember, 0, 0.9);
        ember->time = -0.07 * EffectRandom();
    }
}

void SpawnDustBurst(const D3DXVECTOR3& point, float size, double duration, double start) {
    for (int i = 0; i < 20; ++i) {
        const float k = 0.8f + 0.4f * R();
        SpawnRisingSmoke(&point, 0xA0C85032, duration, k * size, 1, start - 0.4, 5.0f, 5);
    }
}

void CreateExplosionBurst(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float S = q.scale.x;
    SpawnSpreadPlane(u"circle_11", P, 0.7, 2 * S, 0xC8C85032, 5);
    const D3DXVECTOR3 up(0, 1, 0);
    for (int k = 0; k < 2; ++k) {
        SBillboardParam p = Param(P, 0.28f * S, 0.28f * S, 0xFFC86432);
        if (CPrimitive* plate = Add(new CPrimitive(&p, 5, false, &up, 0, 0.66), u"ball_03"))
            Fade(plate, 0.1, 0.8);
    }
    new efEffect::CExplosion(S, &P, true, 1.0f, 1);
}

namespace {

void ImpactExplosion(const D3DXVECTOR3& P, float S, bool fan) {
    SpawnImpactGlow(P, 0xDCC83232, S, 0);
    SpawnHitStreaksN(P, 0x8CC85032, 0.15f, 1.1f * S, 8, 0.6, 0);
    if (fan)
        SpawnHitStreakFan(P, 0xF0C83232, 1.2f * S, 12, 0.5f, 0.8, 0);
    for (int k = 0; k < 2; ++k)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 1.2f * S, 0x64C85032, 5))
            ring->time = -0.05 * k;
    SpawnEmberBurst(P, 0.6f * S);
    new efEffect::CExplode(P, 0.8f * S, true, 0x00C85032, -1, 1, 0.4, 0.3f * S, 0.3f * S);
    for (const WCHAR* name : {u"sb002", u"sb005", u"ef061"})
        PlayEffectSE(name, 100, 0);
    if (fan)
        PlayEffectSE(u"ef060", 100, 0);
}

} // namespace

void CreateImpactExplosion(const D3DXVECTOR3& point, float size) {
    ImpactExplosion(point, size, false);
}

void CreateImpactExplosionFan(const D3DXVECTOR3& point, float size) {
    ImpactExplosion(point, size, true);
}

void CreateStormField(const D3DXVECTOR3& P) {
    CallCatalog(CatalogOp::CFireStorm, {CatalogArg::Point(P), CatalogArg::Float(2.0f), CatalogArg::Int(0)});
    new efEffect::CGlaciation(&P, 0.6, 0, 1.0f);
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i) {
            const int d = std::abs(i) + std::abs(j);
            const D3DXVECTOR3 Q = P + D3DXVECTOR3(5.0f * i, 0, 5.0f * j);
            if (d == 2) {
                const D3DXVECTOR3 from = Q + D3DXVECTOR3(0, 40, 0);
                const D3DXVECTOR3 via = (from + Q) * 0.5f;
                for (int k = 0; k < 3; ++k) {
                    auto* volt = new ::CLightningVolt(&from, &via, &Q, k == 0 ? 0.8f : 0.4f, 0, 0, 1.0);
                    volt->endCaps = true;
                    volt->time = -0.3;
                }
                if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", Q, 0.7, 6.5f, 0x806464C8, 5))
                    ring->time = -0.3;
                if (CThunderBall* ball = CThunderBall::Create(&Q, 2.5f, 0.7f, true, 1.0))
                    ball->time = -0.3;
            } else if (d == 0 || d == 3) {
                const float k = d == 0 ? 1.2f : 0.8f;
                // Only the rock's own later work waits: the ring and cones its constructor made start now.
                if (CEffect* crush =
                        CallCatalog(CatalogOp::CCrush, {CatalogArg::Point(Q - D3DXVECTOR3(0, k, 0)),
                                                        CatalogArg::Point(D3DXVECTOR3(2 * k, 4 * k, 2 * k))}))
                    crush->time = -0.3;
            }
        }
    for (int i = 0; i < 8; ++i)
        if (CBillboard* spin = SpawnWindSpinBillboard(&P, 30, 0, 0x64FFFFFF, 2, 1.6 + 0.4 * R()))
            spin->time = -0.2 * i;
    for (const WCHAR* name : {u"ef153", u"ef931", u"ef930", u"ef803", u"ef073", u"ef810", u"ef806"})
        PlayEffectSE(name, 100, 0.3);
    PlayEffectSE(u"ef077", 100, 0);
    PlayEffectSE(u"ef121", 100, 0);
}

namespace {

// Rows: the request.
CEffect* ExplosionBurstOp(CatalogCall& c) {
    CreateExplosionBurst(c.Request());
    return nullptr;
}

// Rows: position, size.
CEffect* ImpactExplosionOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    CreateImpactExplosion(P, c.Float(c.Scale()));
    return nullptr;
}

CEffect* ImpactExplosionFanOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    CreateImpactExplosionFan(P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position.
CEffect* StormFieldOp(CatalogCall& c) {
    CreateStormField(c.Point());
    return nullptr;
}

// Rows: position, size: the dust of an impact, a little below it.
CEffect* ImpactDustOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    SpawnDustBurst(P - D3DXVECTOR3(0, 0.15f * S, 0), 0.3f * S, 0.5, 0.3);
    return nullptr;
}

// Rows: position, size: the embers of an impact.
CEffect* ImpactEmbersOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnEmberBurst(P, 0.6f * c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kExplosionRows[] = {
    {CatalogOp::SpawnEffect264, &ExplosionBurstOp},     {CatalogOp::SpawnEffect288, &ImpactExplosionOp},
    {CatalogOp::SpawnEffect289, &ImpactExplosionFanOp}, {CatalogOp::SpawnEffect88, &StormFieldOp},
    {CatalogOp::SpawnEffect285b, &ImpactDustOp},        {CatalogOp::SpawnEffect285c, &ImpactEmbersOp},
};

} // namespace

std::span<const CatalogOpRow> ExplosionOps() {
    return kExplosionRows;
}
