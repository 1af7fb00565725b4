// The crush, the critical hit, their bursts and the catalog rows that reach them.
#include "effects/catalog/CrushAndCriticalHit.h"

#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr float kCrushAndCriticalHitDegree = kEffectPi / 180;

// Whether the frame that ended at `time` after `dt` carried the clock onto or past `mark`.
bool CrushAndCriticalHitCrossed(double time, double dt, double mark) {
    return time >= mark && time - dt < mark;
}

// A rising flame cone of the crush; nothing when its mesh cannot be built.
void SpawnCrushCone(const D3DXVECTOR3& at, float w, int i) {
    const float k = w * (float)(5 - i) / 5;
    SModelParam p;
    p.position = at;
    p.scale = D3DXVECTOR3(0, k, 0);
    p.angle = kEffectTwoPi * R();
    p.topColor = p.bottomColor = 0x64C85032;
    p.uv = D3DXVECTOR4(0, 0, 4, 1);
    auto* cone = new CEffectModel(1.5, &p, 5);
    if (!cone->model.CreateCone(12, 1.3f + (float)i / 15, 1.0f)) {
        delete cone;
        return;
    }
    LoadEffectTexture(&cone->texture, u"effect09");
    cone->cullBack = false;
    cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseRoot4;
    cone->scaleTrack.a = D3DXVECTOR3(w / 3, k / 2, w / 3);
    cone->angleTrack.func = &TrackLerpFloat;
    cone->angleTrack.ease.curve = &EaseLinear;
    cone->angleTrack.a = p.angle + kEffectPi / 20;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseSquare;
    cone->alphaTrack.a = 0.2f;
    cone->alphaTrack.b = 0.6f;
}

// A quad of the critical hit facing along `axis`, growing to (T, T).
void SpawnFacingQuad(const WCHAR* texture, const D3DXVECTOR3& at, const D3DXVECTOR3& axis, D3DCOLOR colour,
                     const D3DXVECTOR4& uv, float T) {
    SBillboardParam p = Param(at, 0, 0, colour, 0, uv);
    CPrimitive* quad = Add(new CPrimitive(&p, 5, true, &axis, 0, 0.5), texture);
    if (quad == nullptr)
        return;
    SizeTo(quad, T, T, &EaseRoot4);
    Fade(quad, 0, 0.7);
    quad->depthTest = 0;
}

} // namespace

namespace efEffect {

CCrush::CCrush(const D3DXVECTOR3* p, const D3DXVECTOR3* s)
    : CEffect(0, kEffectGroupNormal, 1, 0.0, 1), position(*p), size(*s), spin(kEffectTwoPi * R()),
      sinkDepth(-2 * s->y) {
    const float S = size.x;
    const D3DXVECTOR3 ground = position + D3DXVECTOR3(0, 1, 0);
    SpawnSpreadPlane(u"circle_18", ground, 1.5, 5 * S, 0xF0C86432, 5);
    for (int i = 0; i < 3; ++i)
        SpawnCrushCone(ground, 9 * S, i);
}

CCrush::~CCrush() {
    catalog_teardown::ReleaseMesh(model);
}

bool CCrush::Update(double dt) {
    if (soundFlag && CrushAndCriticalHitCrossed(time, dt, 0.01)) {
        PlayEffectSE(u"ef073", 100, 0);
        PlayEffectSE(u"ef060", 100, 0);
    }
    if (model && secondBurst)
        modelTimer += dt;
    return model != nullptr;
}

void CCrush::SparkShower(int count, bool offset, float lift) const {
    const float s = size.x;
    const D3DXVECTOR3 Q = position + D3DXVECTOR3(0, 1, 0);
    for (int n = 0; n < count; ++n) {
        const float rho = R() * s;
        const float psi = kEffectTwoPi * R();
        D3DXVECTOR3 start = Q + rho * D3DXVECTOR3(std::cos(psi), 0, std::sin(psi));
        if (offset) {
            const float omega = kEffectTwoPi * R();
            start += 1.6f * s * D3DXVECTOR3(std::cos(omega), 0, std::sin(omega));
        }
        const double life = 0.8 + 0.4 * EffectRandom();
        const float z = (0.15f + 0.35f * R()) * s;
        const uint32_t x = Raw();
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 d;
        DirectionFromAngles(&d, pitch, yaw);
        const float m = 1.8f - 1.4f * R();
        const float q = 1 + R();
        const float up = lift + lift * R();
        SBillboardParam p = Param(start, z, z, (140 + x % 115) << 24 | 0x00C86432);
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        Ballistic(spark, s * D3DXVECTOR3(m * d.x * q, up + m * d.y, m * d.z * q), D3DXVECTOR3(0, -30, 0),
                  &EaseLinear);
        Fade(spark, 0, 0.7);
    }
}

bool CCrush::Draw() {
    // A second pass over layer 0 after the model was let go finds the slot empty.
    if (model == nullptr)
        return false;
    const double t = time, r = riseTime;
    if (t >= r + 1.5 + 0.8) {
        catalog_teardown::ReleaseMesh(model);
        return false;
    }
    IEffectGraphics& graphics = EffectGraphics();
    const float a = (float)std::clamp(t / r, 0.0, 1.0);
    const D3DXVECTOR3 at(position.x, position.y + (1 - a * a) * sinkDepth - 0.6f * size.y, position.z);
    graphics.PlaceMeshObject(model, at, 1.2f * size, spin);
    if (!firstBurst && t >= r) {
        firstBurst = 1;
        SparkShower(24, true, 6);
    }
    if (!secondBurst && t >= r + 0.8) {
        secondBurst = 1;
        SpawnSpreadPlane(u"circle_11", position + D3DXVECTOR3(0, 1, 0), 0.7, 8 * size.x, 0xC8C86432, 5);
        SparkShower(12, false, 8);
        if (soundFlag) {
            PlayEffectSE(u"ef060", 100, 0);
            PlayEffectSE(u"ef061", 100, 0);
        }
    }
    if (!animationChosen) {
        animationChosen = 1;
        graphics.SetMeshObjectAnimation(model, 0, 0);
    }
    // The animation runs from the second burst on: each draw passes what the timer grew since the last.
    graphics.UpdateMeshObject(model, secondBurst ? modelTimer - drawnTimer : 0.0);
    drawnTimer = modelTimer;
    if (t >= r + 1 + 0.8) {
        const double f = std::clamp(1 - 2 * (t - (r + 1 + 0.8)), 0.0, 1.0);
        graphics.SetMeshObjectAlpha(model, (int)(f * 255));
        CRenderStateGuard blend(D3DRS_ALPHABLENDENABLE, TRUE);
        CRenderStateGuard test(D3DRS_ALPHATESTENABLE, FALSE);
        CRenderStateGuard source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        CRenderStateGuard destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        CRenderStateGuard depthWrite(D3DRS_ZWRITEENABLE, FALSE);
        graphics.RenderMeshObject(model);
    } else {
        graphics.SetMeshObjectAlpha(model, 255);
        graphics.RenderMeshObject(model);
    }
    return true;
}

CCriticalHit::CCriticalHit(const D3DXVECTOR3* p, D3DCOLOR star, D3DCOLOR glow, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*p), size(s), starColour(star),
      glowColour(glow) {
    PreloadTextures(resources, {u"recite_0"});
    new CConcentrate(position, 0x786464C8, 0, 5, (double)0.15f, 0.005, 40 * size, 0.2f);
}

CCriticalHit::~CCriticalHit() {
    catalog_teardown::ReleaseResources(resources);
}

bool CCriticalHit::Update(double dt) {
    // One burst per call: a call that carries the clock over both marks makes the first.
    if (CrushAndCriticalHitCrossed(time, dt, 0.01))
        Burst();
    else if (CrushAndCriticalHitCrossed(time, dt, 0.15))
        Burst();
    return bursts < 2 && time < 0.15;
}

void CCriticalHit::Burst() {
    const bool first = bursts == 0;
    CEffectView* view = CEffectView::Get();
    const D3DXVECTOR3 up(0, 1, 0), forward(0, 0, 1);
    const float beta = (first ? -25.0f : -15.0f) * kCrushAndCriticalHitDegree;
    D3DXQUATERNION yaw, pitch, q, roll, turn;
    D3DXQuaternionRotationAxis(&yaw, &up, view->yaw);
    D3DXQuaternionRotationAxis(&pitch, &view->right,
                               view->pitch + beta + 5 * kCrushAndCriticalHitDegree * (R() - 1));
    D3DXQuaternionMultiply(&q, &yaw, &pitch);
    const float roll0 = first ? ((Raw() & 1) ? 45.0f : -45.0f) * kCrushAndCriticalHitDegree : 0.0f;
    D3DXQuaternionRotationAxis(&roll, &forward, roll0 + 15 * kCrushAndCriticalHitDegree * (R() - 1));
    D3DXQuaternionMultiply(&turn, &roll, &q);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &turn);
    D3DXVECTOR3 axis;
    D3DXVec3TransformNormal(&axis, &up, &m);

    const float T = 45 * (0.9f + 0.2f * R()) * size * (first ? 1.0f : 1.2f);
    SpawnFacingQuad(u"recite_0", position, axis, starColour, D3DXVECTOR4(0.6f, 0.1f, 0.9f, 0.4f), T);
    SpawnFacingQuad(u"circle_01", position, axis, starColour, D3DXVECTOR4(0, 0, 1, 1), 0.87f * T);
    SpawnCriticalFlash(*this);
    SpawnColorSparkBurst(position, 0xC86432, 8 * size);
    ++bursts;
}

} // namespace efEffect

void SpawnCriticalFlash(const efEffect::CCriticalHit& hit) {
    struct Glow {
        double life;
        int layer;
        bool own;
        D3DXVECTOR4 uv;
        float size;
    };
    const Glow glows[3] = {{0.4, 5, true, D3DXVECTOR4(0.5f, 0.5f, 1, 1), 7.5f},
                           {(double)0.28f, 5, true, D3DXVECTOR4(0, 0.5f, 0.5f, 1), 12},
                           {0.4, 6, false, D3DXVECTOR4(0.5f, 0.5f, 1, 1), 12}};
    for (const Glow& g : glows) {
        SBillboardParam p = Param(hit.position, 0, 0, g.own ? hit.glowColour : 0x3CFFFFFF, 0, g.uv);
        CBillboard* glow = Add(new CBillboard(g.life, &p, g.layer), u"recite_0");
        if (glow == nullptr)
            continue;
        SizeTo(glow, g.size * hit.size, g.size * hit.size, &EaseSqrt);
        Fade(glow, 0, 0.7);
        glow->depthTest = 0;
    }
}

void SpawnColorSparkBurst(const D3DXVECTOR3& position, D3DCOLOR rgb, float radius) {
    for (int n = 0; n < 24; ++n) {
        const double life = 0.3 + 0.2 * R();
        const float z = (0.3f + 0.4f * R()) * 0.7f;
        const uint32_t x = Raw();
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 w;
        DirectionFromAngles(&w, pitch, yaw);
        const float reach = 1.5f * (0.6f + 0.6f * R()) * radius;
        SBillboardParam p = Param(position, z, z, (128 + x % 127) << 24 | (rgb & 0x00FFFFFF));
        CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_03");
        if (spark == nullptr)
            continue;
        PositionTo(spark, position + reach * w, &EaseSqrt);
        Fade(spark, 0.2, 0.8);
        spark->depthTest = 0;
    }
}

namespace {

// Position and size (x, y, z); the crush takes its model from the shared "crush_break".
CEffect* CrushOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DXVECTOR3 size = c.Point();
    auto* crush = new efEffect::CCrush(&position, &size);
    LoadEffectObject(&crush->model, u"crush_break", u"crush_break");
    return crush;
}

// Rows: position, scale and a variant word; the critical hit's colours and size are its own.
CEffect* CriticalHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    c.Float(c.Scale());
    c.Int(0);
    return new efEffect::CCriticalHit(&position, 0x7864B4DC, 0xA06464C8, 1.0f);
}

const CatalogOpRow kCrushAndCriticalHitRows[] = {
    {CatalogOp::CCrush, &CrushOp},
    {CatalogOp::CCriticalHit, &CriticalHitOp},
};

} // namespace

std::span<const CatalogOpRow> CrushAndCriticalHitOps() {
    return kCrushAndCriticalHitRows;
}
