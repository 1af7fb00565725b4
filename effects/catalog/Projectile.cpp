// The projectile's flight, trail, burst and draw, and the catalog rows that make it.
#include "effects/catalog/Projectile.h"

#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/Arrow.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// One quadratic arc: B(s) = P0 + 2(Q - P0)s + (P2 - 2Q + P0)s^2 (s may run past 1: the arc goes on).
D3DXVECTOR3 Arc(const D3DXVECTOR3& p0, const D3DXVECTOR3& q, const D3DXVECTOR3& p2, float s) {
    return p0 + 2 * s * (q - p0) + s * s * (p2 - 2 * q + p0);
}

} // namespace

namespace efEffect {

CProjectile::CProjectile(uint32_t kindIn, const D3DXVECTOR3* startIn, const D3DXVECTOR3* apexIn,
                         const D3DXVECTOR3* endIn, float scaleIn, double durationIn)
    : CEffect(kindIn == 1 ? 5 : 0, kEffectGroupNormal, 1, 0.0, 1), kind(kindIn),
      duration(std::isfinite(durationIn) ? durationIn : 0), start(*startIn), apex(*apexIn), end(*endIn),
      scale(scaleIn) {
    D3DXMatrixIdentity(&world);
    LoadEffectObject(&model, u"arrow01", u"arrow01");
    if (kind == 1) {
        SBillboardParam p = Param(start, 1.5f * scale, 1.5f * scale, 0xFF6464C8);
        glow = new CBillboard(duration, &p, 5);
        TextureByName(&glow->texture, u"ball_02");
    }
}

CProjectile::~CProjectile() {
    delete glow;
    glow = nullptr;
    ReleaseD3DObjectRef(model);
    model = nullptr;
}

D3DXVECTOR3 CProjectile::PathPoint(float p) const {
    const D3DXVECTOR3 bend = (end - start) * 0.25f;
    return p < 0.5f ? Arc(start, apex - bend, apex, 2 * p) : Arc(apex, apex + bend, end, 2 * p - 1);
}

D3DXVECTOR3 CProjectile::Heading(float p) const {
    const D3DXVECTOR3 bend = (end - start) * 0.25f;
    const bool first = p < 0.5f;
    const D3DXVECTOR3& p0 = first ? start : apex;
    const D3DXVECTOR3 q = first ? apex - bend : apex + bend;
    const D3DXVECTOR3& p2 = first ? apex : end;
    const float s = first ? 2 * p : 2 * p - 1;
    const D3DXVECTOR3 step = Arc(p0, q, p2, s + 0.1f) - Arc(p0, q, p2, s);
    const float length = D3DXVec3Length(&step);
    return length > 0 ? step / length : D3DXVECTOR3(0, 0, 0);
}

bool CProjectile::Update(double dt) {
    const double t = time, t0 = time - dt, T = duration;
    if (t >= 0.01 && t0 < 0.01 && kind != 0) {
        PlayEffectSE(kind == 1 ? u"ef933" : u"ef044", 100, 0);
        PlayEffectSE(u"ef037", 100, 0);
    }
    if (t >= T) {
        if (kind == 2) {
            Burst();
            return false;
        }
        if (t >= T + 0.2)
            return false;
    }
    // A flight of no length is over at once: the arrow rests at its end.
    const float p = T > 0 ? (float)std::min(1.0, t / T) : 1.0f;
    const D3DXVECTOR3 at = PathPoint(p);
    const D3DXVECTOR3 h = Heading(p);
    // The model: its up axis turned onto the heading after a spin about it of whole half turns per flight.
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION spin, turn, rotation;
    D3DXQuaternionRotationAxis(&spin, &up, (float)TruncToInt(T * 64) * kEffectPi * p);
    D3DXQuaternionIdentity(&turn);
    if (D3DXVec3LengthSq(&h) > 0) {
        D3DXVECTOR3 axis;
        float angle = 0;
        MatrixRotationAxisBetween(&axis, &angle, &up, &h);
        D3DXQuaternionRotationAxis(&turn, &axis, angle);
    }
    D3DXQuaternionMultiply(&rotation, &spin, &turn);
    const D3DXVECTOR3 scaling(scale, scale, scale);
    D3DXMATRIX placed, raised;
    D3DXMatrixTransformation(&placed, nullptr, nullptr, &scaling, nullptr, &rotation, &at);
    D3DXMatrixTranslation(&raised, 0, (1 - 0.8f * p) * lift, 0);
    world = raised * placed;
    if (kind == 1 && Emissions(t, dt, 0.02) > 0) {
        const D3DXVECTOR3 origin(0, 0, 0);
        D3DXVECTOR3 Q;
        D3DXVec3TransformCoord(&Q, &origin, &world);
        const float s = scale;
        SBillboardParam gp = Param(Q, 1.2f * s, 1.2f * s, 0xC86464C8);
        if (CBillboard* trail = Add(new CBillboard(0.7, &gp, 5), u"ball_02")) {
            SizeTo(trail, 0, 0, &EaseLinear);
            trail->depthTest = 0;
        }
        for (int k = 0; k < 2; ++k) {
            const double life = 0.8 + 0.2 * R();
            const float z = (0.3f + 0.3f * R()) * s;
            const float theta = kEffectTwoPi * R();
            const float a = 8 - 4 * R();
            const float v = 8 * R() - 4;
            SBillboardParam sp = Param(Q, z, z, 0xC86464C8);
            CBillboard* spark = Add(new CBillboard(life, &sp, 5), u"cross_00");
            if (spark == nullptr)
                continue;
            Ballistic(spark, s * (6 * h + D3DXVECTOR3(a * std::cos(theta), v, a * std::sin(theta))),
                      D3DXVECTOR3(0, -30, 0), &EaseLinear);
            spark->alphaTrack.func = &TrackLerpFloat;
            spark->alphaTrack.ease.curve = &EaseFlicker;
            spark->alphaTrack.a = 0.0f;
            spark->depthTest = 0;
        }
    }
    return true;
}

void CProjectile::Burst() {
    const float S = scale;
    SpawnLitColorSparkBurst(end, 0xC8C86432, 4 * S);
    new CExplode(end + D3DXVECTOR3(0, S, 0), 0, false, 0xC8C85032, 1, 1, 0.1, 2.5f * S, 0);
    SpawnSpreadPlane(u"circle_04", end, 0.6, 15 * S, 0xC86464C8, 5);
    PlayEffectSE(u"ef803", 100, 0);
}

bool CProjectile::Draw() {
    DrawFlyingModel(model, world, glow);
    return true;
}

} // namespace efEffect

void CreateGlowingArrow(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float scale, double duration) {
    const D3DXVECTOR3 apex = (*start + *end) * 0.5f;
    new efEffect::CProjectile(1, start, &apex, end, 1.5f * scale, duration);
}

namespace {

// Rows: kind, start, apex, end, scale, flight time.
CEffect* ProjectileOp(CatalogCall& c) {
    const uint32_t kind = (uint32_t)c.Int(0);
    const D3DXVECTOR3 start = c.Point();
    const D3DXVECTOR3 apex = c.Point();
    const D3DXVECTOR3 end = c.Point();
    const float scale = c.Float(c.Scale());
    return new efEffect::CProjectile(kind, &start, &apex, &end, scale, c.Double(0));
}

// Rows: start, end, size, flight time.
CEffect* GlowingArrowOp(CatalogCall& c) {
    const D3DXVECTOR3 start = c.Point();
    const D3DXVECTOR3 end = c.Point();
    const float scale = c.Float(c.Scale());
    CreateGlowingArrow(&start, &end, scale, c.Double(0));
    return nullptr;
}

const CatalogOpRow kProjectileRows[] = {
    {CatalogOp::CProjectile, &ProjectileOp},
    {CatalogOp::SpawnEffect68, &GlowingArrowOp},
};

} // namespace

std::span<const CatalogOpRow> ProjectileOps() {
    return kProjectileRows;
}
