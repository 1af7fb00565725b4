// The arrow, its streaks, cones and lit spark burst, the charged and hit shots, and the catalog rows that
// reach them.
#include "effects/catalog/Arrow.h"

#include "effects/Beam.h"
#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// A colour of four channels in 0..1 as ARGB (each clamped, rounded).
D3DCOLOR ColourBytes(float r, float g, float b, float a) {
    auto byte = [](float v) { return (uint32_t)(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The turn that takes the model's up axis onto `d`.
D3DXMATRIX TurnUpOnto(const D3DXVECTOR3& d) {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &d);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, angle);
    return m;
}

D3DXVECTOR3 ArrowNormalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

} // namespace

namespace efEffect {

CArrow::CArrow(const D3DXVECTOR3* startIn, const D3DXVECTOR3* middleIn, const D3DXVECTOR3* targetIn,
               float sizeIn, float beamWidthIn, float sparkSizeIn, int32_t modeIn, int32_t hitLevelIn,
               uint8_t blueIn, double flightTimeIn)
    : CEffect(beamWidthIn > 0 || modeIn >= 1 ? 5 : 0, kEffectGroupNormal, 1, 0.0, 1),
      flightTime(flightTimeIn), start(*startIn), middle(*middleIn), target(*targetIn), size(sizeIn),
      beamWidth(beamWidthIn), sparkSize(sparkSizeIn), blue(blueIn), mode(modeIn), hitLevel(hitLevelIn) {
    D3DXMatrixIdentity(&world);
    if (!blue)
        LoadEffectObject(&model, u"arrow01", u"arrow");
    if (mode >= 1) {
        SBillboardParam p = Param(start, 1.5f * size, 1.5f * size, 0xFF6464C8);
        headGlow = new CBillboard(flightTime, &p, 5);
        TextureByName(&headGlow->texture, u"ball_02");
    }
    if (beamWidth > 0) {
        trail = new CEffectBeam(0x96FFFFFF, false, 0.2, beamWidth, -20);
        trail->flags |= EFFECT_KEEP;
        TextureByName(&trail->texture, blue ? u"beam_00" : u"beam_02");
        trail->uLeft = blue ? 0.0f : 0.75f;
        trail->uRight = blue ? 0.25f : 1.0f;
        trail->depthTest = false;
        trail->Unregister();
        for (const WCHAR* name : {u"shine_00", u"ball_02"}) {
            SBillboardParam p = Param(start, 4 * beamWidth, 4 * beamWidth, blue ? 0xFF6464C8 : 0xFF969632);
            auto* glow = new CBillboard(1.5 * flightTime, &p, 5);
            TextureByName(&glow->texture, name);
            Fade(glow, 0.1, 0.8);
            glow->depthTest = 0;
            trail->primitives.push_back(glow);
        }
    }
}

CArrow::~CArrow() {
    delete headGlow;
    headGlow = nullptr;
    delete trail;
    trail = nullptr;
    ReleaseD3DObjectRef(model);
    model = nullptr;
}

D3DXVECTOR3 CArrow::PathPoint(float u) const {
    const D3DXVECTOR3 bend = (target - start) / 4;
    auto bezier = [](const D3DXVECTOR3& a, const D3DXVECTOR3& c, const D3DXVECTOR3& b, float v) {
        const float w = 1 - v;
        return w * w * a + 2 * w * v * c + v * v * b;
    };
    return u < 0.5f ? bezier(start, middle - bend, middle, 2 * u)
                    : bezier(middle, middle + bend, target, 2 * u - 1);
}

D3DXVECTOR3 CArrow::PathDirection(float u) const {
    const D3DXVECTOR3 bend = (target - start) / 4;
    auto bezier = [](const D3DXVECTOR3& a, const D3DXVECTOR3& c, const D3DXVECTOR3& b, float v) {
        const float w = 1 - v;
        return w * w * a + 2 * w * v * c + v * v * b;
    };
    const bool first = u < 0.5f;
    const D3DXVECTOR3& a = first ? start : middle;
    const D3DXVECTOR3 c = first ? middle - bend : middle + bend;
    const D3DXVECTOR3& b = first ? middle : target;
    const float v = first ? 2 * u : 2 * u - 1;
    return ArrowNormalised(bezier(a, c, b, v + 0.1f) - bezier(a, c, b, v));
}

void CArrow::Arrive() {
    const D3DXVECTOR3& T = target;
    const float s = size;
    if (mode == 0 && hitLevel >= 1) {
        SpawnImpactGlow(T, blue ? 0xDC3232C8 : 0xDCC85032, 4 * s, 0);
        SpawnHitStreaksN(T, blue ? 0x8C6464C8 : 0x8CC86432, 0.15f, 4.4f * s, 8, 0.6, 0);
        SpawnHitStreakFan(T, blue ? 0xF03232C8 : 0xF0C85032, 4.8f * s, 12, 0.5f, 0.8, 0);
        SpawnDoubleRing(T, 0x506464C8, 4 * s, 0);
        PlayEffectSE(u"sb023", 100, 0);
        if (hitLevel >= 2) {
            SpawnLitColorSparkBurst(T, blue ? 0xC86464C8 : 0xC8C86432, 4 * s);
            new CExplode(T + D3DXVECTOR3(0, s, 0), 0, false, blue ? 0xDC3232C8 : 0xC8C85032, 1, 1, 0.1,
                         2.5f * s, 0);
            SpawnSpreadPlane(u"circle_04", T, 0.6, 15 * s, 0xC86464C8, 5);
            PlayEffectSE(u"ef060", 100, 0);
        }
        if (hitLevel >= 3) {
            const D3DCOLOR colour = blue ? ColourBytes(135 / 255.0f, 205 / 255.0f, 235 / 255.0f, 200 / 255.0f)
                                         : ColourBytes(1.0f, 100 / 255.0f, 70 / 255.0f, 200 / 255.0f);
            new CRotateHit(&T, colour, 0.3, 7 * s);
            PlayEffectSE(u"ef803", 100, 0);
        }
    }
    if (leaves)
        CallCatalog(CatalogOp::SpawnMapleBurst, {CatalogArg::Point(T), CatalogArg::Float(5 * s)});
}

bool CArrow::Update(double dt) {
    const double t = time, t0 = time - dt, D = flightTime;
    if (t >= 0.01 && t0 < 0.01) {
        if (mode >= 1) {
            PlayEffectSE(u"ef933", 100, 0);
            PlayEffectSE(u"ef037", 100, 0);
            if (mode >= 2) {
                PlayEffectSE(u"ef044", 100, 0);
                PlayEffectSE(u"ef048", 100, 0);
            }
            if (mode >= 3)
                for (const WCHAR* name : {u"ef082", u"ef703", u"ef931"})
                    PlayEffectSE(name, 100, 0);
        } else {
            if (hitLevel != 0)
                PlayEffectSE(u"ef044", 100, 0);
            PlayEffectSE(u"ef037", 100, 0);
        }
    }
    if (!arrived && t >= D) {
        arrived = 1;
        Arrive();
    }
    if (trail) {
        const bool running = !trail->expired || !trail->primitives.empty();
        if (running) {
            trail->time += dt;
            trail->Update(dt);
        }
        if (trail->expired && trail->primitives.empty())
            return false;
    }
    if (t >= D + 0.2)
        return false;
    const auto progress = [D](double at) { return (float)std::min(1.0, at / D); };
    if (trail) {
        const int64_t points = Emissions(t, dt, 0.03);
        for (int64_t i = 0; i < points; ++i) {
            const double at = t0 + 0.03 * (double)i;
            const float u = progress(at);
            const D3DXVECTOR3 point = PathPoint(u);
            trail->AddPoint(&point);
            if (sparkSize > 0 && at + 0.03 < D) {
                const D3DXVECTOR3 d = PathDirection(u);
                const D3DXVECTOR4 colour =
                    blue ? D3DXVECTOR4(50 / 255.0f, 50 / 255.0f, 200 / 255.0f, 200 / 255.0f)
                         : D3DXVECTOR4(200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 200 / 255.0f);
                for (int k = 0; k < 3; ++k)
                    SpawnArrowStreak(point, d, colour, 2 * beamWidth, sparkSize);
                if (mode == 3)
                    SpawnArrowCone(point, d, D3DXVECTOR4(colour.x, colour.y, colour.z, 0), sparkSize);
            }
        }
    }
    const float u = progress(t);
    const D3DXVECTOR3 H = PathPoint(u);
    if (trail)
        trail->SetLastPoint(&H);
    const D3DXVECTOR3 d = PathDirection(u);
    // The model: lifted at the start, spun about its length as it flies, turned onto the path at the head.
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION spin, turn, rotation;
    D3DXQuaternionRotationAxis(&spin, &up, (float)TruncToInt(D * 64) * kEffectPi * u);
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &d);
    D3DXQuaternionRotationAxis(&turn, &axis, angle);
    D3DXQuaternionMultiply(&rotation, &spin, &turn);
    const D3DXVECTOR3 scaling(size, size, size);
    D3DXMATRIX placed, lift;
    D3DXMatrixTransformation(&placed, nullptr, nullptr, &scaling, nullptr, &rotation, &H);
    D3DXMatrixTranslation(&lift, 0, (1 - 0.8f * u) * 3, 0);
    world = lift * placed;
    if (mode >= 1 && Emissions(t, dt, 0.02) > 0) {
        const D3DXVECTOR3 origin(0, 0, 0);
        D3DXVECTOR3 Q;
        D3DXVec3TransformCoord(&Q, &origin, &world);
        const float s = size;
        SBillboardParam p = Param(Q, 1.2f * s, 1.2f * s, 0xC86464C8);
        if (CBillboard* glow = Add(new CBillboard(0.7, &p, 5), u"ball_02")) {
            SizeTo(glow, 0, 0, &EaseLinear);
            glow->depthTest = 0;
        }
        for (int k = 0; k < 2; ++k) {
            const double life = 0.8 + 0.2 * R();
            const float z = (0.3f + 0.3f * R()) * s;
            SBillboardParam sp = Param(Q, z, z, 0xC86464C8);
            CBillboard* spark = Add(new CBillboard(life, &sp, 5), u"cross_00");
            if (spark == nullptr)
                continue;
            const float phi = kEffectTwoPi * R();
            const float r = 8 - 4 * R();
            const float lift2 = (8 * RPrime() - 4) * s;
            Ballistic(spark,
                      D3DXVECTOR3(r * std::cos(phi) * s + 6 * s * d.x, lift2 + 6 * s * d.y,
                                  r * std::sin(phi) * s + 6 * s * d.z),
                      D3DXVECTOR3(0, -30, 0), &EaseLinear);
            spark->alphaTrack.func = &TrackLerpFloat;
            spark->alphaTrack.ease.curve = &EaseFlicker;
            spark->alphaTrack.a = 0.0f;
            spark->depthTest = 0;
        }
    }
    return true;
}

bool CArrow::Draw() {
    if (trail && (!trail->expired || !trail->primitives.empty()))
        trail->Draw();
    DrawFlyingModel(model, world, headGlow);
    return true;
}

} // namespace efEffect

void DrawFlyingModel(D3DObject* model, const D3DXMATRIX& world, CBillboard* glow) {
    if (model) {
        IEffectGraphics& graphics = EffectGraphics();
        graphics.SetMeshObjectWorld(model, &world);
        graphics.UpdateMeshObject(model, 0);
        CRenderStateGuard lighting(D3DRS_LIGHTING, FALSE);
        graphics.RenderMeshObject(model);
    }
    if (glow) {
        const D3DXVECTOR3 origin(0, 0, 0);
        D3DXVec3TransformCoord(&glow->current.position, &origin, &world);
        CRenderStateGuard depth(D3DRS_ZENABLE, FALSE);
        glow->DrawSingle();
    }
}

void SpawnArrowStreak(const D3DXVECTOR3& P, const D3DXVECTOR3& d, const D3DXVECTOR4& colour, float radius,
                      float z) {
    const double life = (0.4 + 0.2 * EffectRandom()) * 0.35;
    const float thickness = (0.02f + 0.04f * R()) * z;
    const float length = (0.8f + 0.8f * RPrime()) * z;
    const float f = 0.7f + 0.2f * R();
    const D3DXMATRIX rot = TurnUpOnto(d);
    const float phi = kEffectTwoPi * R();
    const D3DXVECTOR3 ring(std::cos(phi), 0, std::sin(phi));
    D3DXVECTOR3 p;
    D3DXVec3TransformNormal(&p, &ring, &rot);
    const D3DXVECTOR3 S = P + p * f * radius;
    const D3DCOLOR argb = ColourBytes(colour.x, colour.y, colour.z, 0.6f + 0.4f * R());
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam bp = Param(S, thickness, length, argb);
    auto* streak = Add(new CPrimitive(&bp, 5, false, &up, 0, life), u"effect06");
    if (streak == nullptr)
        return;
    const D3DXVECTOR3 back(1.25f * f * radius * std::cos(phi), -(4 + 2 * R()) * z,
                           1.25f * f * radius * std::sin(phi));
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &back, &rot);
    const D3DXVECTOR3 E = P + turned;
    PositionTo(streak, E, &EaseLinear);
    Fade(streak, 0.2, 0.8);
    streak->facingAxis = ArrowNormalised(E - S);
    streak->axisFlag = 1;
    streak->faceCamera = 1;
}

CEffectModel* SpawnArrowCone(const D3DXVECTOR3& P, const D3DXVECTOR3& d, const D3DXVECTOR4& colour, float z) {
    SModelParam mp;
    mp.position = P;
    mp.scale = D3DXVECTOR3(0, z, 0);
    mp.angle = kEffectTwoPi * R();
    mp.topColor = mp.bottomColor = ColourBytes(colour.x, colour.y, colour.z, colour.w);
    mp.uv = D3DXVECTOR4(0, 0.98f, 3.0f, 0);
    auto* cone = new CEffectModel(0.225, &mp, 5);
    if (!cone->model.CreateCone(20, 1.0f, 0.9f)) {
        delete cone;
        return nullptr;
    }
    TextureByName(&cone->texture, u"effect09");
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseSqrt;
    cone->scaleTrack.a = D3DXVECTOR3(0.5f * z, 3 * z, 0.5f * z);
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.35f;
    cone->alphaTrack.b = 0.4f;
    cone->model.SetColorGradient(1, 1, 1, 0, 30 / 255.0f, 145 / 255.0f, 1.0f, 0, &EaseLinear);
    cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 150);
    cone->bottomColor = cone->initial.bottomColor = WithAlpha(cone->initial.bottomColor, 100);
    cone->tiltToAxis = true;
    cone->rotationAxis = d;
    return cone;
}

void SpawnLitColorSparkBurst(const D3DXVECTOR3& P, D3DCOLOR colour, float z) {
    for (int i = 0; i < 24; ++i) {
        const double life = 0.3 + 0.2 * R();
        const float w = (0.3f + 0.4f * RPrime()) * 0.7f;
        const D3DCOLOR c = (128 + Raw() % 127) << 24 | (colour & 0xFFFFFF);
        SBillboardParam p = Param(P, w, w, c);
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_03");
        if (spark == nullptr)
            continue;
        const float rho = (0.6f + 0.6f * R()) * z;
        const float yaw = kEffectTwoPi * R();
        const float pitch = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, pitch, yaw);
        PositionTo(spark, P + D3DXVECTOR3(u.x * rho * 0.6f, std::fabs(u.y * rho * 3), u.z * rho * 0.6f),
                   &EaseSqrt);
        Fade(spark, 0.2, 0.8);
        spark->current.color = WithAlpha(spark->current.color, 0);
        spark->depthTest = 0;
    }
    const D3DCOLORVALUE light = {(float)((colour >> 16) & 0xFF) / 255.0f,
                                 (float)((colour >> 8) & 0xFF) / 255.0f, (float)(colour & 0xFF) / 255.0f,
                                 (float)(colour >> 24) / 255.0f};
    efEffect::CAutoLight::Create(P, light, 3 * z, 0.05, 0.3, 0.2);
}

namespace {

struct ShotShape {
    int32_t mode;
    float beam, spark; // x the size
    float flash, ring;
};

const ShotShape kCharged[3] = {{1, 0.7f, 0, 4, 10}, {2, 0.7f, 4, 6, 15}, {3, 2.1f, 6, 8, 20}};
const float kHitBeam[3] = {0.2f, 0.3f, 0.4f};

} // namespace

efEffect::CArrow* BuildChargedArrow(int level, const D3DXVECTOR3& P, const D3DXVECTOR3& target, float s,
                                    uint8_t blue, double flightTime) {
    const ShotShape& shape = kCharged[std::clamp(level, 1, 3) - 1];
    const D3DXVECTOR3 middle = (P + target) / 2;
    auto* arrow = new efEffect::CArrow(&P, &middle, &target, s, shape.beam * s, shape.spark * s, shape.mode,
                                       0, blue, flightTime);
    const D3DCOLOR flash = blue ? 0x646464C8 : 0x64C86432;
    for (int i = 0; i < 4; ++i) {
        SBillboardParam p = Param(P, 0, 0, flash, kEffectTwoPi * R());
        if (CBillboard* b = Add(new CBillboard(0.2, &p, 5), u"hit1")) {
            SizeTo(b, shape.flash, shape.flash, &EaseSqrt);
            Fade(b, 0, 0.7);
            b->depthTest = 0;
        }
    }
    const D3DXVECTOR3 d = ArrowNormalised(target - P);
    SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, shape.ring, flash, &d);
    if (CPrimitive* later = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, shape.ring, flash, &d))
        later->time = -0.08;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 2 * shape.ring, 0x64FFFFFF, &d);
    return arrow;
}

efEffect::CArrow* BuildArrowHit(int level, const D3DXVECTOR3& P, const D3DXVECTOR3& target, float arcHeight,
                                float s, double flightTime) {
    level = std::clamp(level, 1, 3);
    const D3DXVECTOR3 middle = (P + target) / 2 + D3DXVECTOR3(0, arcHeight, 0);
    return new efEffect::CArrow(&P, &middle, &target, s, kHitBeam[level - 1] * s, level == 3 ? 3 * s : 0, 0,
                                level, 0, flightTime);
}

namespace {

// Rows: start, target, flight time, size, blue flag.
template <int Level> CEffect* ChargedOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point(), target = c.Point();
    const double D = c.Double(1.0);
    const float s = c.Float(c.Scale());
    BuildChargedArrow(Level, P, target, s, (uint8_t)(c.Int(0) != 0), D);
    return nullptr;
}

// Rows: start, target, flight time, arc height, size (and, for the strongest, a blue flag).
template <int Level> CEffect* HitShotOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point(), target = c.Point();
    const double D = c.Double(1.0);
    const float h = c.Float(0);
    const float s = c.Float(c.Scale());
    efEffect::CArrow* arrow = BuildArrowHit(Level, P, target, h, s, D);
    arrow->blue = (uint8_t)(c.Int(0) != 0);
    return nullptr;
}

// Rows: start, target, flight time, arc height, size, beam width, spark size, hit level, blue flag, leaf
// flag.
CEffect* ArrowOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point(), target = c.Point();
    const double D = c.Double(1.0);
    const float h = c.Float(0);
    const float s = c.Float(c.Scale());
    const float beam = c.Float(0.3f * s);
    const float spark = c.Float(0);
    const int32_t level = c.Int(1);
    const auto blue = (uint8_t)(c.Int(0) != 0);
    const D3DXVECTOR3 middle = (P + target) / 2 + D3DXVECTOR3(0, h, 0);
    auto* arrow = new efEffect::CArrow(&P, &middle, &target, s, beam, spark, 0, level, blue, D);
    arrow->leaves = (uint8_t)(c.Int(0) != 0);
    return nullptr;
}

const CatalogOpRow kArrowRows[] = {
    {CatalogOp::SpawnEffect69, &ChargedOp<1>},
    {CatalogOp::SpawnEffect70, &ChargedOp<2>},
    {CatalogOp::SpawnEffect71, &ChargedOp<3>},
    {CatalogOp::SpawnEffect74, &HitShotOp<1>},
    {CatalogOp::SpawnEffect75, &HitShotOp<2>},
    {CatalogOp::SpawnEffect76, &HitShotOp<3>},
    {CatalogOp::CArrow, &ArrowOp},
};

} // namespace

std::span<const CatalogOpRow> ArrowOps() {
    return kArrowRows;
}
