// The thrust hit, the flare, the thrust sparks and the ice thrust, and the catalog rows that reach them.
#include "effects/catalog/ThrustHits.h"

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

// A cone model along the thrust, or null (and deleted) when its mesh cannot be built.
CEffectModel* ThrustModel(double duration, const SModelParam& param, uint32_t segments, float top,
                          float bottom, const D3DXVECTOR3& direction, const WCHAR* texture) {
    auto* model = new CEffectModel(duration, &param, 5);
    if (!model->model.CreateCone(segments, top, bottom)) {
        delete model;
        return nullptr;
    }
    TextureByName(&model->texture, texture);
    model->rotationAxis = direction;
    model->tiltToAxis = true;
    return model;
}

void ThrustHitsScaleTo(CEffectModel* m, const D3DXVECTOR3& to) {
    m->scaleTrack.func = &TrackLerpVec3;
    m->scaleTrack.ease.curve = &EaseSqrt;
    m->scaleTrack.a = to;
}

void ThrustHitsFadeModel(CEffectModel* m, float p1, float p2) {
    m->alphaTrack.func = &TrackFadeEnvelope;
    m->alphaTrack.ease.curve = &EaseLinear;
    m->alphaTrack.a = p1;
    m->alphaTrack.b = p2;
}

void ThrustHitsSetAlphas(CEffectModel* m, uint32_t first, uint32_t second) {
    m->topColor = m->initial.topColor = WithAlpha(m->initial.topColor, first);
    m->bottomColor = m->initial.bottomColor = WithAlpha(m->initial.bottomColor, second);
}

} // namespace

void SpawnSparkShower(const D3DXVECTOR3& position, D3DCOLOR colour, float size) {
    const D3DCOLOR rgb = colour == 0 ? 0xFFFFFF : colour & 0x00FFFFFF;
    for (int i = 0; i < 24; ++i) {
        const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
        const float L = (0.9999999f * R() + 1.6f) * 1.5f * 0.35f * size;
        const float rotation = kEffectTwoPi * R();
        const float width = (0.002f + 0.018f * R()) * L;
        const D3DCOLOR argb = (160 + Raw() % 80) << 24 | rgb;
        const float anchorY = 2.7f + 0.5f * R();
        if (CBillboard* spark = SpawnSparkBall(position, argb, duration, width, L, rotation, anchorY))
            spark->time = -0.2 * EffectRandom();
    }
}

void SpawnThrustSparks(const SEffectRequest& q) {
    SpawnSparkShower(q.position, 0, 1);
    PlayEffectSE(u"ef061", 100, 0);
    PlayEffectSE(u"sb006", 100, 0);
}

efEffect::CHitThrust2* BuildIceThrustHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    for (int i = 0; i < 12; ++i) {
        const float z = (0.1f * R() + 0.1f) * s;
        const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
        const float rotation = kEffectTwoPi * R();
        SBillboardParam p = Param(P, z, z, 0xC86464C8, rotation);
        CBillboard* chip = Add(new CBillboard(duration, &p, 5), u"ice_01");
        if (chip == nullptr)
            continue;
        const float phi = kEffectTwoPi * R();
        const float k = 0.40000004f * R() + 0.8f;
        PositionTo(chip, P + D3DXVECTOR3(k * s * std::sin(phi), k * s * std::cos(phi), 0), &EaseSqrt);
        Fade(chip, 0.1, 0.7);
        chip->depthTest = 0;
        chip->time = -0.2 * EffectRandom();
    }
    PlayEffectSE(u"ef703", 100, 0);
    PlayEffectSE(u"ef095", 100, 0);
    SpawnThrustSparks(q);
    const D3DXVECTOR3 direction(q.direction.x, 0, 0);
    return new efEffect::CHitThrust2(&P, &direction, 1, 0.5f * s);
}

namespace efEffect {

CHitThrust2::CHitThrust2(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* directionIn, uint8_t blueIn,
                         float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      direction(*directionIn), scale(scaleIn), blue(blueIn) {
    PreloadTextures(resources, {u"ball_02", u"explo_00", u"circle_11", u"effect06", u"effect09"});
    PlayEffectSE(u"ef704", 100, 0);
    PlayEffectSE(u"ef933", 100, 0);
}

} // namespace efEffect

bool UpdateThrustHitPieces(double time, double dt, const D3DXVECTOR3& position, const D3DXVECTOR3& d, float s,
                           uint8_t blue, const D3DXVECTOR3& ringEnd, int32_t* spikes) {
    const D3DCOLOR K = blue ? 0xFF87CDEB : 0xFFFF6446;
    if (time >= 0.005 && time - dt < 0.005)
        for (int k = 0; k < 2; ++k) {
            SModelParam mp;
            mp.position = position - 2.25f * d;
            mp.scale = D3DXVECTOR3(0, 3, 0);
            mp.topColor = mp.bottomColor = K;
            mp.uv = D3DXVECTOR4(0, 0.01f, 2, 1);
            CEffectModel* cone = ThrustModel(0.3, mp, 16, 0.1f, 1.4f, d, u"effect06");
            if (cone == nullptr)
                return false;
            ThrustHitsScaleTo(cone, D3DXVECTOR3(2 * s, 3, 2 * s));
            cone->angleTrack.func = &TrackLerpFloat;
            cone->angleTrack.ease.curve = &EaseLinear;
            cone->angleTrack.a = (k == 0 ? 1.0f : -1.0f) * R() * 0.7853982f;
            ThrustHitsFadeModel(cone, 0.3f, 0.4f);
            const float r = blue ? 50 / 255.0f : 200 / 255.0f, b = blue ? 200 / 255.0f : 50 / 255.0f;
            cone->model.SetColorGradient(1, 1, 1, 0, r, 50 / 255.0f, b, 0, &EaseLinear);
            ThrustHitsSetAlphas(cone, 100, 100);
        }
    for (int64_t n = Emissions(time, dt, 0.045); n > 0; --n) {
        const float f = (float)std::min(1.0, time / 0.35);
        SModelParam mp;
        mp.position = position + 3 * s * f * d;
        mp.scale = D3DXVECTOR3(0, 2, 0);
        mp.angle = kEffectTwoPi * R();
        mp.topColor = mp.bottomColor = blue ? 0x006464C8 : 0x00C86432;
        mp.uv = D3DXVECTOR4(0, 0.01f, 6, 1);
        CEffectModel* ring = ThrustModel(0.225, mp, 20, 0.4f, 1.0f, d, u"effect06");
        if (ring == nullptr)
            return false;
        const float w = 2 * s * std::sqrt(std::max(0.0f, 1 - f));
        ThrustHitsScaleTo(ring, D3DXVECTOR3(w, 2, w));
        ThrustHitsFadeModel(ring, 0.35f, 0.4f);
        ring->model.SetColorGradient(1, 1, 1, 0, ringEnd.x, ringEnd.y, ringEnd.z, 0, &EaseLinear);
        ThrustHitsSetAlphas(ring, 150, 100);
    }
    if (*spikes < 4)
        for (int64_t n = Emissions(time, dt, 0.035); n > 0; --n) {
            ++*spikes;
            SModelParam mp;
            mp.position = position;
            mp.scale = D3DXVECTOR3(s, 0, s);
            mp.angle = kEffectTwoPi * R();
            mp.topColor = mp.bottomColor = K;
            mp.uv = D3DXVECTOR4(0, 0.01f, 3, 0.8f);
            CEffectModel* spike = ThrustModel(0.2, mp, 16, 1.0f, 1.0f, d, u"effect01");
            if (spike == nullptr)
                return false;
            ThrustHitsScaleTo(spike, D3DXVECTOR3(0, 6 * s, 0));
            spike->rectTrack.func = &TrackLerpRect;
            spike->rectTrack.ease.curve = &EaseSqrt;
            spike->rectTrack.a = D3DXVECTOR4(0, 0, 1, 1);
            ThrustHitsFadeModel(spike, 0.3f, 0.6f);
            if (blue)
                spike->model.SetColorGradient(135 / 255.0f, 205 / 255.0f, 235 / 255.0f, 0, 135 / 255.0f,
                                              205 / 255.0f, 235 / 255.0f, 0, &EaseLinear);
            else
                spike->model.SetColorGradient(200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 0, 200 / 255.0f,
                                              80 / 255.0f, 50 / 255.0f, 0, &EaseLinear);
            ThrustHitsSetAlphas(spike, 50, 100);
            SBillboardParam rp = Param(position, 0, 0, blue ? 0x646464C8 : 0x64C89664);
            auto* ring = Add(new CPrimitive(&rp, 5, true, &d, 0, (double)0.4f), u"circle_11");
            if (ring) {
                SizeTo(ring, 1.3f * s, 1.3f * s, &EaseSqrt);
                Fade(ring, 0.2, 0.3);
            }
        }
    return time < 0.35;
}

namespace efEffect {

bool CHitThrust2::Update(double dt) {
    return UpdateThrustHitPieces(time, dt, position, direction, scale, blue,
                                 D3DXVECTOR3(0.11764707f, 0.5686275f, 1.0f), &spikes);
}

CFlareBurst::CFlareBurst(const D3DXVECTOR3* position, double duration, double startTime,
                         float directionFactor, float scale)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, startTime, 0) {
    SBillboardParam p = Param(*position, 1.4f * scale, 1.2f * scale, 0xFFFFFFFF);
    p.anchor = D3DXVECTOR2(-0.6f * directionFactor, 0);
    carrier = MakeCarrier(p, duration);
}

CFlareBurst::~CFlareBurst() {
    delete carrier;
    carrier = nullptr;
}

bool CFlareBurst::Update(double dt) {
    return RunCarrier(carrier, dt);
}

void CFlareBurst::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

namespace {

// Rows: the request.
CEffect* ThrustSparksOp(CatalogCall& c) {
    SpawnThrustSparks(c.Request());
    return nullptr;
}

CEffect* IceThrustOp(CatalogCall& c) {
    return BuildIceThrustHit(c.Request());
}

// Rows: position, direction, blue flag, scale.
CEffect* HitThrustOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DXVECTOR3 direction = c.OptionalPoint().value_or(D3DXVECTOR3(c.request.direction.x, 0, 0));
    const auto blue = (uint8_t)c.Int(0);
    return new efEffect::CHitThrust2(&position, &direction, blue, c.Float(c.Scale()));
}

// Rows: position, duration, start time, direction factor, scale.
CEffect* FlareBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const double duration = c.Double(0.6);
    const double start = c.Double(c.request.startTime);
    const float factor = c.Float(c.request.direction.x);
    return new efEffect::CFlareBurst(&position, duration, start, factor, c.Float(c.Scale()));
}

const CatalogOpRow kThrustHitsRows[] = {
    {CatalogOp::SpawnEffect137, &ThrustSparksOp},
    {CatalogOp::SpawnEffect138, &IceThrustOp},
    {CatalogOp::CHitThrust2, &HitThrustOp},
    {CatalogOp::CFlareBurst, &FlareBurstOp},
};

} // namespace

std::span<const CatalogOpRow> ThrustHitOps() {
    return kThrustHitsRows;
}
