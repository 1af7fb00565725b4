// The piercing thrust and the catalog rows that make it.
#include "effects/catalog/PiercingThrust.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"

#include <cmath>

using namespace catalogkit;

CEffectModel* SpawnThrustCone(double life, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                              const D3DXVECTOR3& direction, float topRadius, float bottomRadius) {
    SModelParam p;
    p.position = position;
    p.scale = scale;
    p.topColor = p.bottomColor = 0xFFFF6446;
    p.uv = D3DXVECTOR4(0, 0, 3, 1);
    auto* cone = new CEffectModel(life, &p, 5);
    if (!cone->model.CreateCone(32, topRadius, bottomRadius)) {
        delete cone;
        return nullptr;
    }
    TextureByName(&cone->texture, u"effect06");
    cone->model.SetColorGradient(1.0f, 230 / 255.0f, 180 / 255.0f, 0, 200 / 255.0f, 50 / 255.0f, 50 / 255.0f,
                                 150 / 255.0f, &EaseLinear);
    cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->bottomColor = cone->initial.bottomColor = WithAlpha(cone->initial.bottomColor, 150);
    cone->rotationAxis = direction;
    cone->tiltToAxis = true;
    cone->depthTest = false;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.1f;
    cone->alphaTrack.b = 0.7f;
    return cone;
}

namespace {

void MoveAndScale(CEffectModel* m, const D3DXVECTOR3& to, const D3DXVECTOR3& scaleTo) {
    m->positionTrack.func = &TrackLerpVec3;
    m->positionTrack.ease.curve = &EaseSqrt;
    m->positionTrack.a = to;
    m->scaleTrack.func = &TrackLerpVec3;
    m->scaleTrack.ease.curve = &EaseSqrt;
    m->scaleTrack.a = scaleTo;
}

} // namespace

namespace efEffect {

CAzusaSkill7::CAzusaSkill7(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, float lengthIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      direction(*directionIn), length(lengthIn) {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    float between = 0;
    MatrixRotationAxisBetween(&axis, &between, &up, &direction);
    D3DXMatrixRotationAxis(&turn, &axis, between);
    const float L = length;
    const D3DXVECTOR3& V = direction;
    // The lance: a failed mesh leaves nothing of it, the rest goes on.
    if (CEffectModel* lance = SpawnThrustCone(0.56, position + V * (L / 2),
                                              D3DXVECTOR3(0.3f * L, -0.5f * L, 0.3f * L), V, 1.2f, 0))
        MoveAndScale(lance, position + 2 * L * V, D3DXVECTOR3(0, -2 * L, 0));
    for (const char16_t* cue : {u"ef073", u"ef044", u"ef082", u"ef703", u"ef810", u"ef933"})
        PlayEffectSE(cue, 100, 0);
}

bool CAzusaSkill7::Update(double dt) {
    const float L = length;
    const D3DXVECTOR3& V = direction;
    for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
        const float k = 0.3f * L;
        const double life = (0.4 + 0.2 * EffectRandom()) * 0.3;
        const float out = (1 + 0.2f * R()) * k;
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 ring(std::cos(phi), 0, std::sin(phi));
        D3DXVECTOR3 across;
        D3DXVec3TransformNormal(&across, &ring, &turn);
        const D3DXVECTOR3 start = position + out * across;
        const float w = (0.02f + 0.04f * R()) * k;
        const float h = (0.8f + 0.8f * R()) * k;
        const D3DXVECTOR3 target = start + (2 + R()) * k * V;
        D3DXVECTOR3 axis;
        const D3DXVECTOR3 path = target - start;
        D3DXVec3Normalize(&axis, &path);
        SBillboardParam p = Param(start, w, h, 0x78C86432);
        CPrimitive* streak = Add(new CPrimitive(&p, 5, true, &axis, 0, life), u"effect06");
        if (streak == nullptr)
            continue;
        streak->faceCamera = 1;
        PositionTo(streak, target, &EaseLinear);
        Fade(streak, 0.2, 0.8);
    }
    for (int64_t n = Emissions(time, dt, 0.02); n > 0; --n) {
        const D3DXVECTOR3 Q = position + V * ((float)(pairsMade + 2) * L / 10);
        for (float D : {0.7f, 0.35f}) {
            const float E = 0.2f * L * D;
            CEffectModel* cone =
                SpawnThrustCone(0.4, Q + 0.4f * L * V, D3DXVECTOR3(E, -8 * D, E), V, 1.2f, 0.6f);
            if (cone == nullptr)
                return false; // a pair that cannot be built ends the thrust
            MoveAndScale(cone, Q, D3DXVECTOR3(1.2f * L * D, -2 * D, 1.2f * L * D));
        }
        if (++pairsMade >= 10)
            return false;
    }
    return true;
}

} // namespace efEffect

efEffect::CAzusaSkill7* CreateAzusaSkill7(const D3DXVECTOR3& P, float angle, float s, bool smoke) {
    if (s == 0)
        s = 6.0f;
    const D3DXVECTOR3 V(std::sin(angle), 0, std::cos(angle));
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 3 * s, 0x64FF6446, &V))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 6 * s, 0x64FFFFFF, &V);
    const float L = 5 * s;
    for (int i = 0; i < 256; ++i) {
        const float f = (float)i / 256;
        const D3DXVECTOR3 Pi = P + f * L * V;
        const D3DXVECTOR3 U = RandomDirection();
        const D3DXVECTOR3 O = U * (std::sqrt(R()) * 1.7f * s);
        const float e = 0.5f + 1.5f * R();
        const float phi = kEffectTwoPi * R();
        const float up = (0.6f + 1.8f * R()) * e;
        const float m = 2 * R();
        const double start = EffectRandomBetween(0, -0.1) - 0.2 * f;
        SBillboardParam p = Param(Pi + O, e / 2, e / 2, 0xC8C83232);
        if (CBillboard* mote = Add(new CBillboard(0.3, &p, 5), u"ball_02")) {
            PositionTo(mote, Pi + O + D3DXVECTOR3(m * std::cos(phi), up, m * std::sin(phi)), &EaseLinear);
            SizeTo(mote, e, e, &EaseSqrt);
            Fade(mote, 0.1, 0.7);
            mote->depthTest = 0;
            mote->time = start;
        }
        if (smoke && i % 8 == 0) {
            const D3DXVECTOR3 at = Pi + O;
            SpawnRisingSmoke(&at, 0xC8C85032, 0.4, s, 0, -0.2 * f, 5.0f, 5);
        }
    }
    return new efEffect::CAzusaSkill7(&P, &V, L);
}

namespace {

// Rows: position, angle, size, the smoke flag.
CEffect* AzusaSkill7Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float angle = c.Float(0);
    const float s = c.Float(c.Scale());
    CreateAzusaSkill7(position, angle, s, c.Int(0) != 0);
    return nullptr;
}

const CatalogOpRow kPiercingThrustRows[] = {
    {CatalogOp::SpawnEffect556, &AzusaSkill7Op},
};

} // namespace

std::span<const CatalogOpRow> PiercingThrustOps() {
    return kPiercingThrustRows;
}
