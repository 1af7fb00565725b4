// The lightning volt, the railgun, their builders and the catalog rows that reach them.
#include "effects/catalog/LightningVoltAndRailgun.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

float EaseRiseHoldFall(double x) {
    if (x < 0.5)
        return (float)(2 * x);
    if (x > 0.85)
        return (float)((1 - x) / 0.15);
    return 1.0f;
}

float EaseFlashHoldFall(double x) {
    if (x < 0.05)
        return (float)(x / 0.05);
    if (x > 0.9)
        return (float)((1 - x) / 0.1);
    return 1.0f;
}

namespace {

// A running bolt from P out to `end` bending through the middle; drawn over everything, starting `start`.
void SprayBolt(const WCHAR* texture, const D3DXVECTOR3& P, const D3DXVECTOR3& end, float s, double start) {
    const D3DXVECTOR3 via = P + (end - P) * 0.5f;
    CLightningRun* bolt =
        CreateRunStrip(texture, &P, &via, &end, 0.2f * s, 0.8f * s, TruncToInt(3.0 * s), 0.7f * s, 0.3);
    if (bolt == nullptr)
        return;
    bolt->endCaps = true;
    bolt->depthTest = false;
    bolt->time = start;
}

} // namespace

namespace efEffect {

CLightningVolt::CLightningVolt(const D3DXVECTOR3* position, float s, uint8_t registerIt, double startTime,
                               float yaw, float length)
    : CEffect(5, kEffectGroupNormal, 1, startTime, registerIt ? 5 : 0), registered(registerIt) {
    const D3DXVECTOR3& P = *position;
    const float L = length;
    const D3DXVECTOR3 E = P + D3DXVECTOR3(std::sin(yaw) * L, 0, std::cos(yaw) * L);
    const D3DXVECTOR3 M = (P + E) * 0.5f;
    const double life = (double)L * 0.02;
    SBillboardParam cp = Param(P, 0, s / 2, 0xFFFFFFFF);
    cp.anchor = D3DXVECTOR2(-yaw, 0);
    carrier = MakeCarrier(cp, life);
    PositionTo(carrier, E, &EaseLinear);
    SizeTo(carrier, L / 2, s / 2, &EaseRiseHoldFall);
    AnchorTo(carrier, yaw, 0, &EaseLinear);
    const int segments = TruncToInt(L) / 2;
    for (int k = 0; k < 3; ++k)
        if (CLightningRun* bolt = CreateRunStrip(u"thunder_04", &P, &M, &E, (k == 0 ? 0.35f : 0.15f) * s,
                                                 s * 0.9f, segments, L * 0.1f, life))
            bolt->endCaps = true;
    PlayEffectSE(u"ef153", 100, 0);
    PlayEffectSE(u"ef931", 100, 0);
}

CLightningVolt::~CLightningVolt() {
    delete carrier;
    carrier = nullptr;
}

bool CLightningVolt::Update(double dt) {
    return RunCarrier(carrier, dt);
}

void CLightningVolt::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRectStretched(carrier, rects, false);
}

CRailgun::CRailgun(const D3DXVECTOR3* positionIn, float widthIn, uint8_t blueIn, double durationIn,
                   float facingIn, float lengthIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      facing(facingIn), length(lengthIn), width(widthIn), blue(blueIn) {
    const float L = length, w = width;
    const bool left = facing < 0;
    SBillboardParam cp = Param(position, L, 0, 0xFFFFFFFF);
    cp.anchor = D3DXVECTOR2(left ? 1.0f : -1.0f, 0);
    carrier = MakeCarrier(cp, duration);
    SizeTo(carrier, L, 0.35f * w, &EaseFlashHoldFall);
    const float rotation = (left ? 90.0f : -90.0f) * 0.017453292f;
    SBillboardParam bp =
        Param(position, 0, L, 0xFFFFFFFF, rotation, D3DXVECTOR4(0.75f, 0, 1.0f, L / w * 0.25f));
    bp.anchor = D3DXVECTOR2(0, -1);
    if (CBillboard* beam = Add(new CBillboard(duration, &bp, 5), blue ? u"beam_00" : u"beam_02")) {
        SizeTo(beam, w / 2, L, &EaseFlashHoldFall);
        beam->rectTrack.func = &TrackRateRect;
        beam->rectTrack.ease.curve = &EaseLinear;
        beam->rectTrack.a = D3DXVECTOR4(0, -5, 0, -5);
        beam->depthTest = 0;
    }
}

CRailgun::~CRailgun() {
    delete carrier;
    carrier = nullptr;
}

bool CRailgun::Update(double dt) {
    if (!RunCarrier(carrier, dt))
        return false;
    const double t0 = time - dt;
    const double last = 0.9 * duration;
    if (t0 >= last)
        return true;
    const float w = 0.8f * width;
    const int64_t n = Emissions(time, dt, 0.05);
    for (int64_t i = 0; i < n && t0 + 0.05 * (double)i <= last; ++i) {
        const D3DXVECTOR3 up(0, 1, 0);
        SBillboardParam rp = Param(position, 0, 0, blue ? 0x78643296 : 0x78C86432);
        if (auto* ring = Add(new CPrimitive(&rp, 5, false, &up, 0, 0.3), u"circle_02")) {
            SizeTo(ring, 1.1f * w, 1.1f * w, &EaseRoot4);
            Fade(ring, 0, 0.7);
            ring->facingAxis.x = facing;
            ring->axisFlag = 1;
            ring->depthTest = 0;
        }
        SModelParam mp;
        mp.position = position;
        mp.scale = D3DXVECTOR3(0.7f * w, 4 * w, 0.7f * w);
        mp.angle = R() * kEffectTwoPi;
        mp.topColor = mp.bottomColor = blue ? 0x64643296 : 0x64C86432;
        mp.uv = D3DXVECTOR4(0, 0, 3, 1);
        auto* cone = new CEffectModel(0.3, &mp, 5);
        if (!cone->model.CreateCone(12, 1.5f, 1.0f))
            continue;
        TextureByName(&cone->texture, u"effect09");
        cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
        cone->scaleTrack.func = &TrackLerpVec3;
        cone->scaleTrack.ease.curve = &EaseLinear;
        cone->scaleTrack.a = D3DXVECTOR3(w, 0, w);
        cone->angleTrack.func = &TrackLerpFloat;
        cone->angleTrack.ease.curve = &EaseLinear;
        cone->angleTrack.a = mp.angle + 0.15707964f;
        cone->alphaTrack.func = &TrackFadeEnvelope;
        cone->alphaTrack.ease.curve = &EaseSquare;
        cone->alphaTrack.a = 0.2f;
        cone->alphaTrack.b = 0.6f;
        cone->rotationAxis.x = facing;
        cone->tiltToAxis = true;
        cone->cullBack = false;
        cone->depthTest = false;
    }
    return true;
}

void CRailgun::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRectStretched(carrier, rects, false);
}

} // namespace efEffect

efEffect::CLightningVolt* BuildLightningVolt(const SEffectRequest& q, uint8_t registerIt) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x, a = q.direction.x;
    SpawnShineFlash(P, 0xC86432, s * 3, 0xC83232, 0.5, 0);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, a + kEffectPi);
    for (int i = 0; i < 4; ++i)
        for (float side : {-1.0f, 1.0f}) {
            const float theta = (float)(i + 1) * kEffectPi / 8;
            const D3DXVECTOR3 raw(side * std::sin(theta), 0, 1.7f * std::cos(theta));
            D3DXVECTOR3 v;
            D3DXVec3TransformNormal(&v, &raw, &turn);
            const float l = -(4 + 2 * R());
            const D3DXVECTOR3 end = P + l * v, via = P + l * v * 0.5f;
            CLightningRun* bolt = CreateRunStrip(u"thunder_04", &P, &via, &end, 0.2f * s, 0.8f * s,
                                                 TruncToInt(3.0 * s), 0.7f * s, 0.3);
            if (bolt == nullptr)
                continue;
            bolt->endCaps = true;
            bolt->depthTest = false;
            bolt->time = -0.02 * i;
        }
    float length = q.ValueFloat();
    if (!std::isfinite(length))
        length = 0;
    return new efEffect::CLightningVolt(&P, s, registerIt, q.startTime, a, length);
}

efEffect::CRailgun* BuildRailgun(const SEffectRequest& q) {
    double D = q.ValueFloat();
    if (!std::isfinite(D))
        D = 0;
    const float third = q.Value2Float();
    const bool blue = !(third == 0); // a word that is no number counts as blue
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x, a = q.direction.x;
    for (const char16_t* sound : {blue ? u"ef925c" : u"ef925b", blue ? u"ef077d" : u"ef077c", u"ef048",
                                  u"ef082", u"ef153", u"ef810", u"ef931"})
        PlayEffectSE(sound, 100, 0);
    const D3DCOLOR c1 = blue ? 0x3232C8 : 0xC83232, c2 = blue ? 0x643296 : 0xC86432;
    for (int i = 0; i < 2; ++i)
        SpawnShineFlash(P, c2, 3 * s, c1, 1.5 * D, 0);
    const int32_t rounds = CappedCount(q.id, std::max(1.0, (double)TruncToInt(D * 0.9 / 0.2)));
    const WCHAR* texture = blue ? u"thunder_00" : u"thunder_04";
    for (int32_t j = 0; j < rounds; ++j)
        for (int i = 0; i < 4; ++i)
            for (float side : {-1.0f, 1.0f}) {
                const float theta = (float)(i + 1) * kEffectPi / 8;
                const float l = s * (4 + 2 * R());
                const D3DXVECTOR3 end =
                    P + l * D3DXVECTOR3(a * (std::cos(theta) + 0.7f), side * std::sin(theta), 0);
                SprayBolt(texture, P, end, s, -(0.2 * j + 0.02 * i));
            }
    const D3DXVECTOR3 muzzle(P.x, P.y, P.z - 1.0f);
    return new efEffect::CRailgun(&muzzle, s, blue ? 1 : 0, D, a, 150.0f);
}

namespace {

// Rows: the request, the register switch.
CEffect* LightningVoltOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    return BuildLightningVolt(q, (uint8_t)c.Int(0));
}

// Rows: the request.
CEffect* RailgunOp(CatalogCall& c) {
    return BuildRailgun(c.Request());
}

const CatalogOpRow kLightningVoltAndRailgunRows[] = {
    {CatalogOp::SpawnEffect103, &LightningVoltOp},
    {CatalogOp::SpawnEffect104, &RailgunOp},
};

} // namespace

std::span<const CatalogOpRow> LightningVoltOps() {
    return kLightningVoltAndRailgunRows;
}
