// Skill hit 10, its spawner, the flying spark, the ring and row builders and the catalog rows that reach
// them.
#include "effects/catalog/SkillHit10.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// A cone along the axis; its mesh may fail (the caller decides what then).
CEffectModel* AxisModel(double duration, const SModelParam& param, const D3DXVECTOR3& axis) {
    auto* model = new CEffectModel(duration, &param, 5);
    model->rotationAxis = axis;
    model->tiltToAxis = true;
    return model;
}

void SkillHit10ScaleTo(CEffectModel* m, const D3DXVECTOR3& to) {
    m->scaleTrack.func = &TrackLerpVec3;
    m->scaleTrack.ease.curve = &EaseSqrt;
    m->scaleTrack.a = to;
}

void SkillHit10ModelFade(CEffectModel* m, float p1, float p2) {
    m->alphaTrack.func = &TrackFadeEnvelope;
    m->alphaTrack.ease.curve = &EaseLinear;
    m->alphaTrack.a = p1;
    m->alphaTrack.b = p2;
}

// Vertex colours (over 255) from top to bottom with both alphas 0, and the alpha bytes of the two colours.
void SkillHit10Gradient(CEffectModel* m, const D3DXVECTOR3& top, const D3DXVECTOR3& bottom, uint32_t topAlpha,
                        uint32_t bottomAlpha) {
    m->model.SetColorGradient(top.x / 255, top.y / 255, top.z / 255, 0, bottom.x / 255, bottom.y / 255,
                              bottom.z / 255, 0, &EaseLinear);
    m->topColor = m->initial.topColor = WithAlpha(m->initial.topColor, topAlpha);
    m->bottomColor = m->initial.bottomColor = WithAlpha(m->initial.bottomColor, bottomAlpha);
}

const D3DXVECTOR3 kWhite(255, 255, 255);

// Two "circle_11" rings 0.08 s apart and a "circle_04" ring twice as wide, flat on the ground.
void GroundRings(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 2 * s, 0x64C86432))
            ring->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF);
}

} // namespace

namespace efEffect {

CSkillHit10::CSkillHit10(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* axisIn, uint8_t soundIn,
                         float unitIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), axis(*axisIn),
      reach(12 * unitIn), unit(unitIn), sound(soundIn) {}

bool CSkillHit10::Update(double dt) {
    const D3DXVECTOR3& P = position;
    const D3DXVECTOR3& A = axis;
    const float W = reach, u = unit;
    const double prev = time - dt;
    if (time >= 0.01 && prev < 0.01) {
        for (int j = 0; j < 2; ++j) {
            SModelParam mp;
            mp.position = P + 0.8f * A;
            mp.scale = D3DXVECTOR3(0, -2, 0);
            mp.topColor = mp.bottomColor = 0x64C83232;
            mp.uv = D3DXVECTOR4(0, 0, 4, 1);
            CEffectModel* cone = AxisModel(0.42, mp, A);
            if (!cone->model.CreateCone(16, 1.4f, 0.1f))
                continue; // a bare cone runs out its time
            TextureByName(&cone->texture, u"effect06");
            SkillHit10ScaleTo(cone, D3DXVECTOR3(W, -2, W));
            cone->angleTrack.func = &TrackLerpFloat;
            cone->angleTrack.ease.curve = &EaseLinear;
            cone->angleTrack.a = (j == 0 ? 1.0f : -1.0f) * kEffectPi / 4 * R();
            SkillHit10ModelFade(cone, 0.3f, 0.4f);
            SkillHit10Gradient(cone, D3DXVECTOR3(200, 50, 50), kWhite, 100, 50);
        }
        if (sound)
            for (const WCHAR* cue : {u"se910", u"se911", u"ef060", u"ef073", u"ef704"})
                PlayEffectSE(cue, 100, 0);
    }
    const int64_t marches = Emissions(time, dt, 0.08);
    for (int64_t k = 0; k < marches; ++k) {
        const float e = (float)(std::min(0.35, prev + 0.08 * (double)k) / 0.35);
        const float f = 1 - e, d = 0.9f * W * e;
        const D3DXVECTOR3 Q = P + d * A;
        SModelParam mp;
        mp.position = Q;
        mp.scale = D3DXVECTOR3(0, -1, 0);
        mp.angle = kEffectTwoPi * R();
        mp.topColor = mp.bottomColor = 0x641E91FF;
        mp.uv = D3DXVECTOR4(0, 0, 6, 1);
        CEffectModel* cone = AxisModel(0.37, mp, A);
        if (!cone->model.CreateCone(16, 1.0f, 0.4f)) {
            delete cone;
            return false;
        }
        TextureByName(&cone->texture, u"effect06");
        const float w = std::sqrt(std::max(0.0f, f)) * W;
        SkillHit10ScaleTo(cone, D3DXVECTOR3(w, -1, w));
        SkillHit10ModelFade(cone, 0.35f, 0.4f);
        SkillHit10Gradient(cone, D3DXVECTOR3(30, 145, 255), kWhite, 100, 150);
        SBillboardParam p = Param(Q - 0.2f * u * A, 0, 0, 0xC83232C8);
        if (auto* ring = Add(new CPrimitive(&p, 5, true, &A, 0, 0.37), u"circle_11")) {
            const float r = 7.2f * std::sqrt(std::max(0.0f, f)) * u;
            SizeTo(ring, r, r, &EaseSqrt);
            Fade(ring, 0.35, 0.4);
        }
    }
    const int64_t swirls = Emissions(time, dt, 0.015);
    for (int64_t k = 0; k < swirls; ++k) {
        const float angle = kEffectTwoPi * R();
        const float e = (float)(std::min(0.35, prev + 0.01 * (double)k) / 0.35);
        const float f = 1 - e;
        const double life = (0.3 + 0.7 * EffectRandom()) * std::sqrt(std::max(0.0f, f));
        const uint32_t alpha = 100 + Raw() % 50;
        SBillboardParam p = Param(P + 0.9f * W * e * A, 0, 0, alpha << 24 | 0xC83232, angle);
        if (auto* swirl = Add(new CPrimitive(&p, 5, true, &A, 0, life), u"wind_00")) {
            SizeTo(swirl, 0.75f * W, 0.75f * W, &EaseSqrt);
            Fade(swirl, 0.2, 0.45);
        }
    }
    if (time < 0.3)
        for (int64_t n = Emissions(time, dt, 0.08); n > 0; --n) {
            SModelParam mp;
            mp.position = P;
            mp.scale = D3DXVECTOR3(0.35f * W, 0, 0.35f * W);
            mp.angle = kEffectTwoPi * R();
            mp.topColor = mp.bottomColor = 0x3287CDEB;
            mp.uv = D3DXVECTOR4(0, 0, 3, 0.8f);
            CEffectModel* column = AxisModel(0.29, mp, A);
            if (!column->model.CreateCone(16, 1.0f, 1.0f)) {
                delete column;
                return false;
            }
            TextureByName(&column->texture, u"effect01");
            SkillHit10ScaleTo(column, D3DXVECTOR3(0, 2 * W, 0));
            column->rectTrack.func = &TrackLerpRect;
            column->rectTrack.ease.curve = &EaseSqrt;
            column->rectTrack.a = D3DXVECTOR4(0, 0, 1, 1);
            SkillHit10ModelFade(column, 0.3f, 0.6f);
            SkillHit10Gradient(column, D3DXVECTOR3(135, 205, 235), D3DXVECTOR3(200, 80, 50), 50, 100);
            SBillboardParam p = Param(P, 0, 0, 0x64C89664);
            // Requested as the catalog spells it; the file layer finds the picture whatever its case.
            if (auto* ring = Add(new CPrimitive(&p, 5, true, &A, 0, 0.29), u"Circle_11")) {
                SizeTo(ring, 0.4f * W, 0.4f * W, &EaseSqrt);
                Fade(ring, 0.2, 0.3);
            }
        }
    const int64_t bursts = Emissions(time, dt, 0.045);
    for (int64_t k = 0; k < bursts; ++k) {
        const float e = (float)(std::min(0.35, prev + 0.08 * (double)k) / 0.35);
        for (int i = 0; i < 8; ++i) {
            const double duration = 0.2 + 0.15 * EffectRandom();
            const float z = 0.25f + 0.1f * R();
            SpawnFlyingSpark(P + 0.9f * W * e * A, 0xFFC86432, duration, 0.5f * W, z, 1);
        }
    }
    return time < 0.35;
}

} // namespace efEffect

efEffect::CSkillHit10* SpawnSkillHit10(const D3DXVECTOR3& P, float s, double delay) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* ring = SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 2 * s, 0x64FFFFFF))
            ring->time = -(delay + 0.08 * i);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* hit = new efEffect::CSkillHit10(&P, &up, 1, 0.1f * s);
    hit->time = -delay;
    return hit;
}

CBillboard* SpawnFlyingSpark(const D3DXVECTOR3& P, D3DCOLOR colour, double duration, float D, float z,
                             uint8_t depthTest) {
    const uint32_t alpha = 128 + Raw() % 127;
    const WCHAR* texture = (Raw() & 1) ? u"ball_05" : u"ball_03";
    SBillboardParam p = Param(P, z, z, alpha << 24 | (colour & 0x00FFFFFF));
    CBillboard* spark = Add(new CBillboard(duration, &p, 5), texture);
    if (spark == nullptr)
        return nullptr;
    const float d = (0.8f + 0.4f * R()) * D;
    const float pitch = kEffectTwoPi * R();
    const float yaw = kEffectTwoPi * R();
    D3DXVECTOR3 w;
    DirectionFromAngles(&w, pitch, yaw);
    PositionTo(spark, P + d * w, &EaseSqrt);
    spark->depthTest = depthTest;
    Fade(spark, 0.4, 0.65);
    spark->current.color = WithAlpha(spark->current.color, 0);
    return spark;
}

void BuildSkillHit10Ring(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 6; ++i) {
        const float theta = (float)i * kEffectPi / 3;
        SpawnSkillHit10(P + s * D3DXVECTOR3(std::cos(theta), 0, std::sin(theta)), 0.7f * s, 0.3);
    }
    SpawnSkillHit10(P, s, 0);
    PlayEffectSE(u"ef933", 100, 0);
    for (const WCHAR* cue : {u"ef933", u"ef073", u"ef704"})
        PlayEffectSE(cue, 100, 0.3);
    GroundRings(P, s);
}

void BuildSkillHit10Row(const D3DXVECTOR3& P, float s) {
    SpawnSkillHit10(P, s, 0);
    static constexpr float kShrink[3] = {0.8f, 0.7f, 0.6f};
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 1; i <= 3; ++i)
        for (float side : {1.0f, -1.0f}) {
            const D3DXVECTOR3 at = P + side * D3DXVECTOR3(5.0f * (float)i, 0, 0);
            auto* hit = new efEffect::CSkillHit10(&at, &up, i == 1, 0.1f * s * kShrink[i - 1]);
            hit->time = -0.15 * i;
        }
    PlayEffectSE(u"ef933", 100, 0);
}

namespace {

// Position, size and start delay (also passed as a whole number); the hit is returned.
CEffect* SpawnSkillHit10Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const double delay = c.Double((double)c.Int(0));
    return SpawnSkillHit10(position, s, delay);
}

CEffect* SpawnSkillHit10Rows(CatalogCall& c) {
    SpawnSkillHit10Op(c);
    return nullptr;
}

CEffect* SkillHit10RingOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildSkillHit10Ring(position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* RowOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildSkillHit10Row(position, c.Float(c.Scale()));
    return nullptr;
}

// A hit of the surrounding six of its row: the base part's words (layer, mode, time, draw mask) as the row
// writes them, the point and its index; the unit follows the request's scale, the axis is up, it sounds.
CEffect* CSkillHit10Op(CatalogCall& c) {
    c.Int(0);
    c.Int(0);
    const double time = c.Double(0);
    c.Int(0);
    const D3DXVECTOR3 position = c.Point();
    c.Int(0);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* hit = new efEffect::CSkillHit10(&position, &up, 1, 0.06f * c.Scale());
    hit->time = time;
    return hit;
}

const CatalogOpRow kSkillHit10Rows[] = {
    {CatalogOp::SpawnSkillHit10, &SpawnSkillHit10Op}, {CatalogOp::SpawnEffect181, &SpawnSkillHit10Rows},
    {CatalogOp::SpawnEffect224, &SkillHit10RingOp},   {CatalogOp::SpawnEffect433, &RowOp},
    {CatalogOp::CSkillHit10, &CSkillHit10Op},
};

} // namespace

std::span<const CatalogOpRow> SkillHit10Ops() {
    return kSkillHit10Rows;
}
