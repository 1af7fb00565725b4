// The black hole, the smoke vortex, the sparkle sphere and halo, and the catalog rows that reach them.
#include "effects/catalog/BlackHoleAndSparkles.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"

#include <cmath>

using namespace catalogkit;

bool TrackVortex(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                 const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    const float s = (*e)(d > 0 ? t / d : 1.0);
    const float angle = a->x + kEffectFourPi * s * s;
    const float radius = a->y * (1 - std::pow(s, 0.25f));
    *out = *initial + D3DXVECTOR3(radius * std::sin(angle), a->z * s * s * s, radius * std::cos(angle));
    return true;
}

float EaseRandomBlink(double) {
    return (float)((Raw() & 1) ^ 1);
}

D3DCOLOR SparkleSphereColour(int32_t kind) {
    static constexpr D3DCOLOR colours[6] = {0xE6C83232, 0xFF3232C8, 0xA064F064,
                                            0xA0969632, 0xF0643296, 0xB4C86432};
    return kind >= 1 && kind <= 6 ? colours[kind - 1] : 0xA0FFFFFF;
}

D3DCOLOR SparkleHaloColour(int32_t kind) {
    if (kind == 7)
        return 0xFF3232C8;
    return kind >= 1 && kind <= 6 ? SparkleSphereColour(kind) : 0xA06464C8;
}

namespace efEffect {

CBlackHole::CBlackHole(const D3DXVECTOR3* positionIn, double startTime, float sizeIn, double durationIn)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1), duration(durationIn), position(*positionIn),
      size(sizeIn) {
    carrier = MakeCarrier(Param(position, 0, 0, 0xFFFFFFFF), duration);
    SizeTo(carrier, size, size, &EaseRoot16);
}

CBlackHole::~CBlackHole() {
    delete carrier;
    carrier = nullptr;
}

bool CBlackHole::Update(double dtIn) {
    if (carrier == nullptr)
        return false;
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    if (time >= 0.01 && time - dt < 0.01) {
        CThunderBall::Create(&position, 1.1f * size, size / 15, true, duration);
        SBillboardParam p = Param(position, 0, 0, 0xB4643296);
        if (CBillboard* ring = Add(new CBillboard(duration, &p, 5), u"circle_19")) {
            SizeTo(ring, 1.4f * size, 1.4f * size, &EaseRoot16);
            Fade(ring, 0, 0.8);
            ring->depthTest = 0;
        }
        for (int i = 0; i < 2; ++i) {
            SBillboardParam q = Param(position, 0, 0, 0xFFFFFFFF);
            if (CBillboard* ring = Add(new CBillboard(duration, &q, 6), u"circle_02")) {
                SizeTo(ring, size, size, &EaseRoot16);
                Fade(ring, 0, 0.8);
                ring->depthTest = 0;
            }
        }
    }
    return RunCarrier(carrier, dt);
}

void CBlackHole::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

void BuildSmokeVortex(const D3DXVECTOR3* position, float k) {
    const D3DXVECTOR3& P = *position;
    for (int i = 0; i < 10; ++i) {
        SModelParam mp;
        mp.position = P;
        mp.scale = D3DXVECTOR3(4 * k, 0, 4 * k);
        mp.topColor = 0x506464C8;
        mp.bottomColor = 0x783232C8;
        mp.uv = D3DXVECTOR4(0, 0, 8, 1);
        auto* wave = new CEffectModel(0.7, &mp, 5);
        wave->time = -0.1 * i;
        if (!wave->model.CreateCone(32, 0.5f, 1.0f))
            continue;
        TextureByName(&wave->texture, u"effect06");
        wave->scaleTrack.func = &TrackLerpVec3;
        wave->scaleTrack.ease.curve = &EaseLinear;
        wave->scaleTrack.a = D3DXVECTOR3(0, 0, 0);
        wave->alphaTrack.func = &TrackFadeEnvelope;
        wave->alphaTrack.ease.curve = &EaseLinear;
        wave->alphaTrack.a = 0.4f;
        wave->alphaTrack.b = 0.9f;
        wave->model.SetColorGradient(100 / 255.0f, 100 / 255.0f, 200 / 255.0f, 80 / 255.0f, 50 / 255.0f,
                                     50 / 255.0f, 200 / 255.0f, 120 / 255.0f, &EaseLinear);
    }
    for (int j = 0; j < 6; ++j) {
        const float a = (float)j * kEffectPi / 3;
        for (int i = 0; i < 50; ++i) {
            const float s = (0.3f + 0.15f * R()) * k;
            SBillboardParam p = Param(P, s, s, 0x78F0F0F0, kEffectTwoPi * R());
            CBillboard* puff = Add(new CBillboard(0.8, &p, 2), u"smoke");
            if (puff == nullptr)
                continue;
            puff->positionTrack.func = &TrackVortex;
            puff->positionTrack.ease.curve = &EaseLinear;
            puff->positionTrack.a = D3DXVECTOR3(a, 6 * k, 5 * k);
            SizeTo(puff, 1.5f * s, 1.5f * s, &EaseSqrt);
            Fade(puff, 0.15, 0.7);
            const float g = (0.7f + 0.3f * R()) * 240 / 255.0f;
            puff->colorTrack.func = &TrackLerpColor;
            puff->colorTrack.ease.curve = &EaseSquare;
            puff->colorTrack.a = D3DXVECTOR4(g, g, g, 120 / 255.0f);
            puff->time = -0.02 * i;
        }
    }
    for (int c = 0; c < 25; ++c) {
        const float f = (float)c / 25;
        const float theta = kEffectTwoPi * RPrime();
        const float q = 0.9f + 0.2f * R();
        const float r = (1 - EaseRoot4(f)) * 6 * k * q;
        const float h = (0.7f + 0.6f * R()) * 5 * k * f;
        const float size = (0.15f + 0.15f * R()) * k;
        SBillboardParam p = Param(P + D3DXVECTOR3(r * std::cos(theta), h, r * std::sin(theta)), size, size,
                                  0xFFFFFFFF, kEffectPi / 4);
        CBillboard* glint = Add(new CBillboard(0.3, &p, 5), u"cross_01");
        if (glint == nullptr)
            continue;
        Fade(glint, 0.4, 0.6);
        glint->depthTest = 0;
        glint->time = -(0.4 + 0.04 * c);
    }
    for (const char16_t* sound : {u"ef048", u"ef075", u"ef098", u"ef112", u"ef077"})
        PlayEffectSE(sound, 100, 0);
}

namespace {

// Three rings at the point that blink fully on or off every frame.
void BlinkingRings(const D3DXVECTOR3& P, D3DCOLOR colour, float k, double duration, bool overAll,
                   double start) {
    for (int i = 0; i < 3; ++i) {
        SBillboardParam p = Param(P, k, k, colour);
        CBillboard* ring = Add(new CBillboard(duration, &p, 5), u"circle_11");
        if (ring == nullptr)
            continue;
        Fade(ring, 0, 1.0, &EaseRandomBlink);
        if (overAll)
            ring->depthTest = 0;
        ring->time = start;
    }
}

} // namespace

void BuildSparkleSphere(const D3DXVECTOR3* position, int32_t kind, float k) {
    const D3DXVECTOR3& P = *position;
    const D3DCOLOR c = SparkleSphereColour(kind);
    for (int i = 0; i < 30; ++i) {
        const float phi = ((float)i / 30) * kEffectPi - kEffectHalfPi;
        const double t = 0.4 * i / 30;
        for (int j = 0; j < 6; ++j) {
            const float theta = (float)j * kEffectPi / 3;
            const D3DXVECTOR3 at = P + k * D3DXVECTOR3(std::cos(theta) * std::cos(phi), std::sin(phi),
                                                       std::sin(theta) * std::cos(phi));
            SBillboardParam p = Param(at, 0.2f * k, 0.2f * k, c);
            CBillboard* point = Add(new CBillboard(1.6 - t, &p, 5), u"ball_02");
            if (point == nullptr)
                continue;
            Fade(point, 0.1, 0.9);
            point->time = -t;
        }
    }
    BlinkingRings(P, c, k, 1.2, true, -0.4);
    PlayEffectSE(u"ef048", 100, 0);
    PlayEffectSE(u"ef075b", 100, 0);
    PlayEffectSE(u"ef228", 100, 0.4);
    PlayEffectSE(u"ef109b", 100, 0.4);
}

void BuildSparkleHalo(const D3DXVECTOR3* position, int32_t kind, float k) {
    const D3DXVECTOR3& P = *position;
    const D3DCOLOR c = SparkleHaloColour(kind);
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    if (const CEffectView* view = CEffectView::Get()) {
        const D3DXVECTOR3 worldUp(0, 1, 0);
        D3DXQUATERNION qy, qp, qr, q;
        D3DXQuaternionRotationAxis(&qy, &worldUp, view->yaw);
        D3DXQuaternionRotationAxis(&qp, &view->right, view->pitch);
        D3DXQuaternionRotationAxis(&qr, &view->direction, view->roll);
        D3DXQuaternionMultiply(&q, &qy, &qp);
        D3DXQuaternionMultiply(&q, &q, &qr);
        D3DXMatrixRotationQuaternion(&turn, &q);
    }
    for (int i = 0; i < 60; ++i) {
        const float theta = kEffectTwoPi * (float)i / 60;
        const D3DXVECTOR3 flat(std::cos(theta), std::sin(theta), 0);
        D3DXVECTOR3 v;
        D3DXVec3TransformNormal(&v, &flat, &turn);
        SBillboardParam p = Param(P + k * v, 0.2f * k, 0.2f * k, c);
        if (CBillboard* point = Add(new CBillboard(0.6, &p, 5), u"ball_02"))
            Fade(point, 0.1, 0.9);
    }
    BlinkingRings(P, c, k, 0.6, false, 0);
}

namespace {

// Rows: the request (position, time value, size, first float word as the duration), or a position, size,
// duration and start time (the entry plays the sounds).
CEffect* BlackHoleOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const float size = c.Float(q.scale.x);
    const float value = q.ValueFloat();
    double duration = c.Double(value);
    if (!std::isfinite(duration))
        duration = 0; // a carrier of no duration: the hole ends at once
    const D3DXVECTOR3 position = c.Point();
    const double start = c.Double(q.startTime);
    return new efEffect::CBlackHole(&position, start, size, duration);
}

// Rows: position, size.
CEffect* SmokeVortexOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildSmokeVortex(&position, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size, colour kind.
template <void (*Build)(const D3DXVECTOR3*, int32_t, float)> CEffect* SparkleOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float k = c.Float(c.Scale());
    Build(&position, c.Int(c.request.variant), k);
    return nullptr;
}

const CatalogOpRow kBlackHoleAndSparklesRows[] = {
    {CatalogOp::CBlackHole, &BlackHoleOp},
    {CatalogOp::SpawnEffect680, &SmokeVortexOp},
    {CatalogOp::SpawnEffect128, &SparkleOp<&BuildSparkleSphere>},
    {CatalogOp::SpawnEffect690, &SparkleOp<&BuildSparkleHalo>},
};

} // namespace

std::span<const CatalogOpRow> BlackHoleAndSparkleOps() {
    return kBlackHoleAndSparklesRows;
}
