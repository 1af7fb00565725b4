// Yayoi's skill 7, Houmeizan, their shared pillar and the catalog rows that reach them.
#include "effects/catalog/LightPillarSkills.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/IceNeedles.h"

#include <cmath>

using namespace catalogkit;

namespace {

// What the two pillars differ in.
struct PillarLook {
    double duration;
    const WCHAR* beamTexture;
    float beamWidth, vRepeat;
    D3DCOLOR glowColour;
    float glowFactor;
    float stripOffset, stripBase;
    bool thunderTexture; // "thunder_04" instead of the strip's own
    double delay;
    bool depthTest;
};

// The beam, three glows and four strips of a pillar over P.
void SpawnPillar(const D3DXVECTOR3& P, float s, const PillarLook& look) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam bp = Param(P, 0, 40, 0xA0FFFFFF, 0, D3DXVECTOR4(0.25f, 0, 0.5f, look.vRepeat));
    bp.anchor = D3DXVECTOR2(0, 1);
    if (CPrimitive* beam = Add(new CPrimitive(&bp, 5, false, &up, 0, look.duration), look.beamTexture)) {
        SizeTo(beam, look.beamWidth, 40, &EaseFlashHoldEarlyFall);
        beam->rectTrack.func = &TrackRateRect;
        beam->rectTrack.ease.curve = &EaseLinear;
        beam->rectTrack.a = D3DXVECTOR4(0, -5, 0, -5);
        beam->faceCamera = 1;
        beam->time = -look.delay;
        if (!look.depthTest)
            beam->depthTest = 0;
    }
    float g = s;
    for (int i = 0; i < 3; ++i, g *= look.glowFactor) {
        SBillboardParam gp = Param(P, 0, 0, look.glowColour);
        CPrimitive* glow = Add(new CPrimitive(&gp, 5, false, &up, 0, look.duration), u"ball_02");
        if (glow == nullptr)
            continue;
        SizeTo(glow, g, g, &EaseFlashHoldEarlyFall);
        glow->time = -look.delay;
        if (!look.depthTest)
            glow->depthTest = 0;
    }
    const float q = look.stripOffset;
    const D3DXVECTOR3 offsets[4] = {{q, 0, 0}, {-q, 0, 0}, {0, 0, q}, {0, 0, -q}};
    for (const D3DXVECTOR3& o : offsets) {
        const D3DXVECTOR3 top = P + o + D3DXVECTOR3(0, 40, 0), foot = P + o;
        const D3DXVECTOR3 via = (top + foot) / 2;
        auto* strip = new ::CLightningVolt(&top, &via, &foot, 0.35f * look.stripBase, 0, 0, look.duration);
        if (look.thunderTexture)
            TextureByName(&strip->texture, u"thunder_04");
        strip->endCaps = true;
        strip->time = -look.delay;
        if (!look.depthTest)
            strip->depthTest = false;
    }
}

// A cone at the foot that squats and spreads; without texture or tracks when its mesh cannot be built.
CEffectModel* SpawnFootCone(const D3DXVECTOR3& P, float W, D3DCOLOR colour) {
    SModelParam p;
    p.position = P;
    p.scale = D3DXVECTOR3(0.3f * W, 1.2f * W, 0.3f * W);
    p.angle = kEffectTwoPi * R();
    p.topColor = p.bottomColor = colour;
    p.uv = D3DXVECTOR4(0, 0, 2, 1);
    auto* cone = new CEffectModel(0.4, &p, 5);
    cone->cullBack = false;
    if (!cone->model.CreateCone(12, 1.5f, 1.0f))
        return cone;
    LoadEffectTexture(&cone->texture, u"effect09");
    cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseLinear;
    cone->scaleTrack.a = D3DXVECTOR3(W, 0.3f * W, W);
    cone->angleTrack.func = &TrackLerpFloat;
    cone->angleTrack.ease.curve = &EaseLinear;
    cone->angleTrack.a = p.angle + kEffectPi / 10;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.2f;
    cone->alphaTrack.b = 0.8f;
    return cone;
}

// Two "circle_11" rings 0.08 s (or `gap`) apart and one "circle_04" ring of twice the size.
void SpawnFootRings(const D3DXVECTOR3& P, float size, D3DCOLOR colour, double gap) {
    SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, size, colour, 5);
    if (CBillboard* second = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, size, colour, 5))
        second->time = -gap;
    SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 2 * size, 0x64FFFFFF, 5);
}

bool LightPillarSkillsCrossed(double time, double dt, double mark) {
    return time >= mark && time - dt < mark;
}

} // namespace

float EaseFlashHoldEarlyFall(double x) {
    if (x < 0.05)
        return (float)(x / 0.05);
    if (x > 0.7)
        return (float)((1 - x) / 0.3);
    return 1.0f;
}

namespace efEffect {

CYayoiSkill7::CYayoiSkill7(const D3DXVECTOR3* p, uint8_t blueIn, double d, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*p), size(s), blue(blueIn) {
    PillarLook look{duration,
                    blue ? u"beam_00" : u"beam_02",
                    0.25f * s,
                    20 / s,
                    blue ? 0xA06464C8u : 0xA0C86432u,
                    1.2f,
                    0.25f * s,
                    0.25f * s,
                    !blue,
                    d,
                    false};
    SpawnPillar(position, s, look);
    if (d > 0) {
        const double T = d + 1.0;
        const D3DXVECTOR3 up(0, 1, 0);
        SBillboardParam gp = Param(position, s, s, blue ? 0xFF6464C8 : 0xFFC86432);
        if (CPrimitive* glow = Add(new CPrimitive(&gp, 5, false, &up, 0, T), u"ball_02")) {
            Fade(glow, d / T, (T - 0.5) / T);
            glow->depthTest = 0;
        }
    }
    for (const WCHAR* cue : {u"ef909", u"ef153", u"ef933", u"ef931", u"ef930b", u"ef803"})
        PlayEffectSE(cue, 100, d);
}

bool CYayoiSkill7::Update(double dt) {
    if (LightPillarSkillsCrossed(time, dt, 0.01))
        SpawnFootRings(position, 2 * size, blue ? 0x646464C8 : 0x64C86432, 0.08);
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n) {
        CEffectModel* cone = SpawnFootCone(position, size, blue ? 0x786464C8 : 0x78C86432);
        cone->depthTest = false;
        if (++cones >= 9)
            return false;
    }
    return true;
}

CHoumeizan::CHoumeizan(const D3DXVECTOR3* p, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*p), size(s) {
    PillarLook look{duration, u"beam_00", 0.5f * s, 10 / s, 0xA06464C8, 1.4f,
                    0.4f * s, 0.5f * s,   false,    0,      true};
    SpawnPillar(position, s, look);
    SpawnFootRings(position, 30, 0x646464C8, 0.05);
    for (const WCHAR* cue : {u"ef077", u"ef078b", u"ef153", u"ef933", u"ef931", u"ef930", u"ef803"})
        PlayEffectSE(cue, 100, 0);
}

bool CHoumeizan::Update(double dt) {
    const float s = size, W = 1.5f * s;
    const D3DXVECTOR3 up(0, 1, 0);
    for (int64_t n = Emissions(time, dt, 0.08); n > 0; --n) {
        SpawnFootCone(position, W, 0x786464C8);
        SBillboardParam rp = Param(position, 0.411f * W, 0.411f * W, 0x646464C8);
        if (CPrimitive* ring = Add(new CPrimitive(&rp, 5, false, &up, 0, 0.4), u"circle_19"))
            SizeTo(ring, 1.37f * W, 1.37f * W, &EaseLinear);
    }
    const int64_t emissions = Emissions(time, dt, 0.02);
    if (emissions <= 0)
        return true;
    // The turn of the ground plane onto the screen plane, once per call.
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &CEffectView::Get()->direction);
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &axis, angle);
    for (int64_t n = 0; n < emissions; ++n) {
        const float r = 40 + 20 * R();
        const float theta = kEffectTwoPi * R();
        const D3DXVECTOR3 flat(std::cos(theta), 0, std::sin(theta));
        const D3DXVECTOR3 v = r * flat;
        D3DXVECTOR3 w;
        D3DXVec3TransformNormal(&w, &v, &M);
        const D3DXVECTOR3 via = position + w / 2, end = position + w;
        for (int j = 0; j < 2; ++j) {
            auto* bolt = new ::CLightningVolt(&position, &via, &end,
                                              (0.1f + 0.05f * R()) * s * (j == 0 ? 1.0f : 3.0f), 0, 0, 0.7);
            bolt->endCaps = true;
            bolt->depthTest = false;
        }
        for (int i = 0; i < 6; ++i) {
            const float z = (0.8f + 0.8f * R()) * s * (i % 2 == 1 ? 1.0f : 0.5f);
            const float q = (0.6f + 0.3f * R()) * r;
            const D3DXVECTOR3 to = position + q * flat;
            if (CBillboard* spark =
                    SpawnFlickerSpark(&position, &to, i < 2 ? 0xFF643296 : 0xFF6464C8, z, 0.7))
                spark->depthTest = 0;
        }
        if (++sparks >= 20)
            return false;
    }
    return true;
}

} // namespace efEffect

namespace {

// Position, colour flag (1 blue), delay, size and, when given, the skill's own start time.
CEffect* YayoiSkill7Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const uint8_t blue = (uint8_t)c.Int(1);
    const double delay = c.Double(0);
    auto* skill = new efEffect::CYayoiSkill7(&position, blue, delay, c.Float(c.Scale()));
    skill->time = c.Double(skill->time);
    return skill;
}

CEffect* HoumeizanOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CHoumeizan(&position, c.Float(c.Scale()));
}

const CatalogOpRow kLightPillarSkillsRows[] = {
    {CatalogOp::CYayoiSkill7, &YayoiSkill7Op},
    {CatalogOp::CHoumeizan, &HoumeizanOp},
};

} // namespace

std::span<const CatalogOpRow> LightPillarSkillOps() {
    return kLightPillarSkillsRows;
}
