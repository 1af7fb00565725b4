// The rotating attack, the spinning cone, the sword skill, their builders and the catalog rows that reach
// them.
#include "effects/catalog/RotatingAttack.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SkillAndRotateHits.h"

#include <cmath>

using namespace catalogkit;

namespace efEffect {

CRotateAttack::CRotateAttack(const D3DXVECTOR3* positionIn, D3DCOLOR streakColourIn, D3DCOLOR coneColour,
                             D3DCOLOR hitColour, double durationIn, float sizeIn, float hitSize)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), streakColour(streakColourIn) {
    const float z = size;
    const float spin = (float)(2 * kEffectTwoPi * duration);
    SpawnSpinningCone(position, coneColour, z, 1.5f * z, spin, duration);
    SpawnSpinningCone(position, coneColour, 1.5f * z, z, -spin, duration);
    new CRotateHit(&position, hitColour, duration - 0.3, hitSize);
}

bool CRotateAttack::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n)
        SpawnHitStreaks(position, streakColour, size / 50, 1.5f * size, 0.8, 0);
    return time < duration - 0.3;
}

CSwordSkill::CSwordSkill(const D3DXVECTOR3* positionIn, float yawIn, uint8_t arcsIn, float sizeIn,
                         float heightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), size(sizeIn),
      height(heightIn), yaw(yawIn), arcs(arcsIn) {
    for (const WCHAR* cue : {u"ef908", u"ef933", u"ef060"})
        PlayEffectSE(cue, 100, 0);
}

bool CSwordSkill::Update(double dt) {
    const float s = size, S2 = height;
    const D3DXVECTOR3 e(std::sin(yaw), 0, std::cos(yaw));
    const D3DXVECTOR3 Q = position + s * e;
    const D3DXVECTOR3 up(0, 1, 0);
    if (blades < 3)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0 && blades < 3; --n) {
            ++blades;
            SModelParam mp;
            mp.position = Q;
            mp.scale = D3DXVECTOR3(1.0f, 0.1f * s, s - 2);
            mp.angle = yaw;
            mp.topColor = mp.bottomColor = 0x786464C8;
            mp.uv = D3DXVECTOR4(0, 0, 3, 1);
            auto* blade = new CEffectModel(0.4, &mp, 5);
            if (blade->model.CreateCone(12, 1.5f, 1.0f)) {
                TextureByName(&blade->texture, u"effect09");
                blade->topColor = blade->initial.topColor = WithAlpha(blade->initial.topColor, 0);
                blade->scaleTrack.func = &TrackLerpVec3;
                blade->scaleTrack.ease.curve = &EaseSinHalf;
                blade->scaleTrack.a = D3DXVECTOR3(0.1f, S2, s - 2);
                blade->alphaTrack.func = &TrackFadeEnvelope;
                blade->alphaTrack.ease.curve = &EaseLinear;
                blade->alphaTrack.a = 0.2f;
                blade->alphaTrack.b = 0.8f;
                blade->rectTrack.func = &TrackRateRect;
                blade->rectTrack.ease.curve = &EaseLinear;
                blade->rectTrack.a = D3DXVECTOR4(0.5f, 0, 0.5f, 0);
            }
            SBillboardParam gp = Param(Q, 1.5f, 1.5f * (s - 2), 0x786464C8, yaw);
            if (auto* glow = Add(new CPrimitive(&gp, 5, false, &up, 0, 0.4), u"ball_02"))
                Fade(glow, 0.2, 0.8);
            SBillboardParam rp = Param(Q, 0, s - 2, 0x786464C8, yaw);
            if (auto* ring = Add(new CPrimitive(&rp, 5, false, &up, 0, 0.4), u"circle_11")) {
                SizeTo(ring, 1.4f, 1.2f * (s - 2), &EaseSqrt);
                Fade(ring, 0, 0.8);
            }
        }
    if (time >= 0.1)
        for (int64_t n = Emissions(time, dt, 0.02); n > 0; --n) {
            const double life = 0.2 + 0.1 * EffectRandom();
            const float w = (0.02f + 0.04f * R()) * S2 / 2.5f;
            const float h = (0.4f + 0.4f * R()) * S2 / 2.5f;
            const float k = 0.7f + 0.2f * R();
            const float m = 2 * R() - 1;
            const D3DXVECTOR3 start = Q + k * m * s * e;
            SBillboardParam p = Param(start, w, h, 0x646464C8);
            auto* streak = Add(new CPrimitive(&p, 5, false, &up, 0, life), u"effect06");
            if (streak == nullptr)
                continue;
            const D3DXVECTOR3 end = Q + 1.2f * k * m * s * e + D3DXVECTOR3(0, (0.6f + 0.3f * R()) * S2, 0);
            PositionTo(streak, end, &EaseLinear);
            Fade(streak, 0.2, 0.8);
            const D3DXVECTOR3 along = end - start;
            D3DXVec3Normalize(&streak->facingAxis, &along);
            streak->axisFlag = 1;
            streak->faceCamera = 1;
        }
    if (arcs && time >= 0.1 && time - dt < 0.1) {
        const D3DXVECTOR3 A = position + 0.3f * s * e, B = position + 1.7f * s * e;
        for (int j = 1; j <= 3; ++j) {
            const D3DXVECTOR3 via = (A + B) / 2 + D3DXVECTOR3(0, 0.3f * (float)j * S2, 0);
            auto* arc = new ::CLightningVolt(&A, &via, &B, 0.1f * s, 0.4f * s, 0, 0.5);
            TextureByName(&arc->texture, u"thunder_04");
            arc->depthTest = false;
            arc->endCaps = true;
        }
        PlayEffectSE(u"ef153", 100, 0);
        PlayEffectSE(u"ef931", 100, 0);
    }
    return time < 0.6;
}

} // namespace efEffect

CEffectModel* SpawnSpinningCone(const D3DXVECTOR3& P, D3DCOLOR colour, float w, float h, float spin,
                                double duration) {
    SModelParam mp;
    mp.position = P;
    mp.scale = D3DXVECTOR3(w, h, w);
    mp.topColor = mp.bottomColor = colour;
    mp.uv = D3DXVECTOR4(0, 0, 3, 1);
    auto* cone = new CEffectModel(duration, &mp, 5);
    if (!cone->model.CreateCone(12, 1.0f, 0.1f))
        return cone;
    TextureByName(&cone->texture, u"effect09");
    cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseLinear;
    cone->scaleTrack.a = D3DXVECTOR3(w, h, w);
    cone->angleTrack.func = &TrackLerpFloat;
    cone->angleTrack.ease.curve = &EaseLinear;
    cone->angleTrack.a = spin;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.1f;
    cone->alphaTrack.b = 0.9f;
    cone->cullBack = false;
    return cone;
}

void BuildRotateAttack(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 2 * s, 0x64C86432))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF);
    new efEffect::CRotateAttack(&P, 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, s / 3, s);
    for (const WCHAR* cue : {u"ef060", u"ef073", u"ef704", u"ef810"})
        PlayEffectSE(cue, 100, 0);
    PlayEffectSE(u"ef810", 100, 0.3);
}

void BuildRotateAttackDouble(const D3DXVECTOR3& P, float s) {
    BuildRotateAttack(P, s);
    new efEffect::CRotateAttack(&P, 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, 0.7f * s, 1.5f * s);
    PlayEffectSE(u"ef810", 100, 0.6);
    PlayEffectSE(u"ef933", 100, 0);
}

namespace {

// Position, streak, cone and hit colours, duration, size and hit size; the attack is returned.
CEffect* RotateAttackOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR streak = c.Colour(0xC8C83232);
    const D3DCOLOR cone = c.Colour(0xC8C84132);
    const D3DCOLOR hit = c.Colour(0xC8C83232);
    const double duration = c.Double(1.3);
    const float s = c.Float(c.Scale() / 3);
    const float hitSize = c.Float(c.Scale());
    return new efEffect::CRotateAttack(&position, streak, cone, hit, duration, s, hitSize);
}

CEffect* BuildRotateAttackOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildRotateAttack(position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* BuildRotateAttackDoubleOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildRotateAttackDouble(position, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, scale, yaw and the arc flag; the height is one and a half times the size.
CEffect* SwordSkillOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const float yaw = c.Float(0);
    const uint8_t arcs = c.Int(0) != 0;
    new efEffect::CSwordSkill(&position, yaw, arcs, s, 1.5f * s);
    return nullptr;
}

const CatalogOpRow kRotatingAttackRows[] = {
    {CatalogOp::CRotateAttack, &RotateAttackOp},
    {CatalogOp::SpawnEffect182, &BuildRotateAttackOp},
    {CatalogOp::SpawnEffect241, &BuildRotateAttackDoubleOp},
    {CatalogOp::CSwordSkill, &SwordSkillOp},
};

} // namespace

std::span<const CatalogOpRow> RotatingAttackOps() {
    return kRotatingAttackRows;
}
