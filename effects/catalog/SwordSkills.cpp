// The sword techniques and the catalog rows that make them.
#include "effects/catalog/SwordSkills.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/LightningVoltAndRailgun.h"

#include <cmath>

using namespace catalogkit;

namespace {

using SwordSkillsA = CatalogArg;

void RotateAttack(const D3DXVECTOR3& P, float s, D3DCOLOR a, D3DCOLOR b, D3DCOLOR c) {
    CallCatalog(CatalogOp::CRotateAttack,
                {SwordSkillsA::Point(P), SwordSkillsA::Colour(a), SwordSkillsA::Colour(b),
                 SwordSkillsA::Colour(c), SwordSkillsA::Double(1.3), SwordSkillsA::Float(s / 3),
                 SwordSkillsA::Float(s)});
}

void FlatRings(const D3DXVECTOR3& P, float s, D3DCOLOR ringColour) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 2 * s, ringColour))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF);
}

void SwingSounds() {
    for (const char16_t* cue : {u"ef060", u"ef073", u"ef704", u"ef810"})
        PlayEffectSE(cue, 100, 0);
    PlayEffectSE(u"ef810", 100, 0.3);
    PlayEffectSE(u"ef810", 100, 0.6);
}

} // namespace

namespace efEffect {

CSwordSkill04::CSwordSkill04(const D3DXVECTOR3* positionIn, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(s) {
    const D3DXVECTOR3& P = position;
    SBillboardParam p = Param(P, 0, 40, 0xA0FFFFFF, 0, D3DXVECTOR4(0.25f, 0, 0.5f, 20 / s));
    p.anchor = D3DXVECTOR2(0, 1);
    const D3DXVECTOR3 up(0, 1, 0);
    if (CPrimitive* pillar = Add(new CPrimitive(&p, 5, false, &up, 0, 1.0), u"beam_02")) {
        pillar->faceCamera = 1;
        SizeTo(pillar, s / 4, 40, &EaseRiseHoldFall);
        pillar->rectTrack.func = &TrackRateRect;
        pillar->rectTrack.ease.curve = &EaseLinear;
        pillar->rectTrack.a = D3DXVECTOR4(0, -5, 0, -5);
    }
    for (float d : {s, 1.2f * s, 1.44f * s}) {
        SBillboardParam q = Param(P, 0, 0, 0xA0C85032);
        if (CPrimitive* ball = Add(new CPrimitive(&q, 5, false, &up, 0, 1.0), u"ball_02"))
            SizeTo(ball, d, d, &EaseRiseHoldFall);
    }
    for (const char16_t* cue :
         {u"ef909", u"ef077", u"ef933", u"ef931", u"ef803", u"ef063", u"ef064", u"ef072"})
        PlayEffectSE(cue, 100, 0);
}

bool CSwordSkill04::Update(double dt) {
    const float s = scale;
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n) {
        SModelParam mp;
        mp.position = position;
        mp.scale = D3DXVECTOR3(0.3f * s, 1.2f * s, 0.3f * s);
        mp.angle = kEffectTwoPi * R();
        mp.topColor = mp.bottomColor = 0x78C85032;
        mp.uv = D3DXVECTOR4(0, 0, 2, 1);
        auto* funnel = new CEffectModel(0.4, &mp, 5);
        funnel->initial.topColor = WithAlpha(funnel->initial.topColor, 0);
        // A funnel whose mesh cannot be built shows nothing but still counts.
        if (funnel->model.CreateCone(12, 1.5f, 1.0f)) {
            TextureByName(&funnel->texture, u"effect09");
            funnel->scaleTrack.func = &TrackLerpVec3;
            funnel->scaleTrack.ease.curve = &EaseLinear;
            funnel->scaleTrack.a = D3DXVECTOR3(s, 0.3f * s, s);
            funnel->angleTrack.func = &TrackLerpFloat;
            funnel->angleTrack.ease.curve = &EaseLinear;
            funnel->angleTrack.a = mp.angle + kEffectPi / 10;
            funnel->alphaTrack.func = &TrackFadeEnvelope;
            funnel->alphaTrack.ease.curve = &EaseLinear;
            funnel->alphaTrack.a = 0.2f;
            funnel->alphaTrack.b = 0.8f;
        }
        if (++funnelsMade >= 6)
            return false;
    }
    for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
        const float u = (0.4f + 0.1f * R()) * 0.8f * s;
        const float D = u / 2 + R() * (u - u / 2);
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 point = position + D * D3DXVECTOR3(std::cos(phi), 0, std::sin(phi));
        CallCatalog(CatalogOp::SpawnSmokeLift,
                    {SwordSkillsA::Point(point), SwordSkillsA::Colour(0x64C83232), SwordSkillsA::Double(0.4),
                     SwordSkillsA::Float(u / 3), SwordSkillsA::Float(4 * s), SwordSkillsA::Float(10)});
    }
    return true;
}

CSwordSkill05::CSwordSkill05(const D3DXVECTOR3* positionIn, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), scale(s),
      sparkSize(0.2f * s) {}

bool CSwordSkill05::Update(double dt) {
    const double step = 0.01 / turns;
    const float s = scale;
    for (int64_t n = Emissions(time, dt, step); n > 0; --n) {
        const float f = (float)(sparksMade * step / life);
        const float R0 = (0.5f * f + 0.5f) * s;
        const float a = turns * kEffectTwoPi * f;
        const D3DXVECTOR3 d(R0 * std::sin(a), 0, R0 * std::cos(a));
        for (const D3DXVECTOR3& at : {position + d, position - d})
            SpawnRisingSmoke(&at, 0xC8C85032, 0.5, sparkSize, 0, 0, 5.0f, 5);
        ++sparksMade;
    }
    return time < life;
}

} // namespace efEffect

efEffect::CSwordSkill04* CreateSwordSkill04(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 2; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * s, 0x64C85032, 5))
            ring->time = -0.08 * i;
    SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF, 5);
    return new efEffect::CSwordSkill04(&P, s);
}

efEffect::CSwordSkill05* CreateSwordSkill05(const D3DXVECTOR3& P, float s) {
    FlatRings(P, s, 0x64C86432);
    RotateAttack(P, s, 0xC8C83232, 0xC8C84132, 0xC8C83232);
    auto* spiral = new efEffect::CSwordSkill05(&P, s);
    for (int i = 0; i < 6; ++i)
        if (CEffectModel* wave = SpawnCylinderWave(P, 0x64969632, 0.5, 4 * s, 0x64C83232, 1.0f))
            wave->time = -0.2 * i;
    SwingSounds();
    for (const char16_t* cue : {u"ef933", u"ef063", u"ef064", u"ef072"})
        PlayEffectSE(cue, 100, 0);
    return spiral;
}

void CreateLightningSword(const D3DXVECTOR3& P, float s) {
    FlatRings(P, s, 0x646464C8);
    RotateAttack(P, s, 0xC83232C8, 0xC83241C8, 0xC83232C8);
    CThunderBall::Create(&P, 0.9f * s, 0.7f, true, 1.5);
    for (int i = 0; i < 30; ++i) {
        const D3DXVECTOR3 to = P + RandomDirection() * (2 * s);
        const D3DXVECTOR3 bend = RandomDirection();
        const D3DXVECTOR3 via = (P + to) * 0.5f + bend * (s / 3 - R() * s / 12);
        const float factor = (0.03f + 0.03f * R()) * s;
        const float width = (0.1f + 0.1f * R()) * s;
        const double life = 0.2 + 0.15 * R();
        const double delay = 0.8 * EffectRandom();
        if (CLightningRun* bolt = CreateRunStrip(u"thunder_00", &P, &via, &to, factor, width, 20, 0.4f, life))
            bolt->time = -delay;
    }
    SwingSounds();
    for (const char16_t* cue : {u"ef933", u"ef153", u"ef930b"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

CEffect* SwordSkill04Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    CreateSwordSkill04(position, c.Float(c.Scale()));
    return nullptr;
}
CEffect* SwordSkill05Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    CreateSwordSkill05(position, c.Float(c.Scale()));
    return nullptr;
}
CEffect* LightningSwordOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    CreateLightningSword(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kSwordSkillsRows[] = {
    {CatalogOp::CSwordSkill04, &SwordSkill04Op},
    {CatalogOp::SpawnEffect198, &SwordSkill05Op},
    {CatalogOp::SpawnEffect202, &LightningSwordOp},
};

} // namespace

std::span<const CatalogOpRow> SwordSkillOps() {
    return kSwordSkillsRows;
}
