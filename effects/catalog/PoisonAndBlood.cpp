// The poison bubbles, the swirl pillar, the blood splash and splat, and the catalog rows that reach them.
#include "effects/catalog/PoisonAndBlood.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A 0.7 s sheet sprite on layer 2 holding its last frame, or null when refused.
CBBSprite* Sprite(const WCHAR* texture, const D3DXVECTOR3& at, float size, D3DCOLOR colour, float cell,
                  uint32_t columns, int32_t frames) {
    SBillboardParam p = Param(at, size, size, colour);
    auto* sprite = Add(new CBBSprite(0.7, &p, 2), texture);
    if (sprite == nullptr)
        return nullptr;
    sprite->sheet.mode = 2;
    sprite->sheet.period = 0.7;
    sprite->sheet.cellWidth = sprite->sheet.cellHeight = cell;
    sprite->sheet.columns = sprite->sheet.rows = columns;
    sprite->sheet.frameCount = frames;
    sprite->sheet.firstFrame = 0;
    sprite->sheet.ease = &EaseLinear;
    return sprite;
}

} // namespace

namespace efEffect {

CBubblePoison::CBubblePoison(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* axisIn, D3DCOLOR colourIn,
                             float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), axis(*axisIn),
      scale(scaleIn), colour(colourIn) {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 turn;
    float angle = 0;
    MatrixRotationAxisBetween(&turn, &angle, &up, &axis);
    D3DXMatrixRotationAxis(&orientation, &turn, angle);
    PlayEffectSE(u"ef807z", 100, 0);
    PlayEffectSE(u"ef703", 100, 0);
    PlayEffectSE(u"ef061", 100, 0);
}

bool CBubblePoison::Update(double dt) {
    const int64_t n = Emissions(time, dt, 0.1);
    for (int64_t i = 0; i < 10 * n; ++i) {
        const float b = 0.6f + 0.39999998f * R();
        CBBSprite* bubble = Sprite(u"bubble_00", position, b, colour, 0.5f, 2, 4);
        if (bubble == nullptr)
            continue;
        const float g = kEffectTwoPi * R();
        const D3DXVECTOR3 ring(std::cos(g), 0, std::sin(g));
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &ring, &orientation);
        const D3DXVECTOR3 w = axis + 0.6f * R() * t;
        const float k = (0.40000004f * R() + 0.8f) * scale;
        PositionTo(bubble, position + k * w, &EaseSqrt);
        Fade(bubble, 0.1, 0.7);
        bubble->depthTest = 0;
    }
    return time < 1.0;
}

} // namespace efEffect

void BuildSwirlPillarHit(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    const D3DXVECTOR3 Q = P - D3DXVECTOR3(0, s, 0);
    for (int i = 0; i < 20; ++i) {
        const float z = (s + 0.05f * (float)i) * (0.9f + 0.2f * R());
        const double duration = 0.4 + 0.09999999999999998 * EffectRandom();
        SBillboardParam p = Param(Q, 0.5f * z, 0, 0xC86464C8);
        p.anchor = D3DXVECTOR2(0, -1);
        CBillboard* streak = Add(new CBillboard(duration, &p, 5), u"ball_02");
        if (streak == nullptr)
            continue;
        SizeTo(streak, 1.25f * z, 5 * z, &EaseLinear);
        RotationTo(streak, i % 2 == 1 ? kEffectPi : -kEffectPi, &EaseSqrt);
        Fade(streak, 0.4, 0.9);
        streak->depthTest = 0;
        streak->time = -0.05 * i;
    }
    for (float k : {2.5f * s, 5 * s}) {
        SBillboardParam p = Param(P, 0, 0, 0xFF6464C8);
        CBillboard* glow = Add(new CBillboard(1.5, &p, 5), u"ball_03");
        if (glow == nullptr)
            continue;
        SizeTo(glow, k, 2 * k, &EaseSqrt);
        Fade(glow, 0.1, 0.8);
        glow->depthTest = 0;
    }
    PlayEffectSE(u"ef104", 100, 0);
}

void BuildBloodSplash(const D3DXVECTOR3* position, float a) {
    const D3DXVECTOR3& P = *position;
    const float b = a / 3;
    for (int i = 0; i < 24; ++i) {
        const float elevation = kEffectTwoPi * R();
        const float azimuth = kEffectTwoPi * R();
        D3DXVECTOR3 u;
        DirectionFromAngles(&u, elevation, azimuth);
        const float r = std::sqrt(R()) * 3.8f * b;
        const float k = (0.5f * R() + 0.5f) * b;
        CBBSprite* drop = Sprite(u"blood_00", P + r * u, k, 0xFFFFFFFF, 0.25f, 4, 4);
        if (drop == nullptr)
            continue;
        SizeTo(drop, 2 * k, 2 * k, &EaseLinear);
        Fade(drop, 0.1, 0.8);
        drop->depthTest = 0;
        drop->time = -0.28 - 0.02 * i;
    }
    if (CBBSprite* splash = Sprite(u"blood_00", P, 2.8f * b, 0xFFFFFFFF, 0.25f, 4, 4)) {
        SizeTo(splash, 5.6f * b, 5.6f * b, &EaseLinear);
        Fade(splash, 0.1, 0.8);
        splash->depthTest = 0;
    }
    PlayEffectSE(u"ef098", 100, 0);
    PlayEffectSE(u"sb022", 100, 0);
    PlayEffectSE(u"sb023", 100, 0);
}

void BuildBloodSplat(const D3DXVECTOR3* position, float a) {
    const float k = 2.8f * a / 3;
    if (CBBSprite* splat = Sprite(u"blood_01", *position, k, 0xFFFFFFFF, 0.25f, 4, 4)) {
        SizeTo(splat, 2 * k, 2 * k, &EaseLinear);
        Fade(splat, 0.1, 0.8);
        splat->depthTest = 0;
    }
    PlayEffectSE(u"se089", 100, 0);
}

namespace {

// Rows: position, axis, colour, scale.
CEffect* BubblePoisonOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float a = c.request.direction.x;
    const D3DXVECTOR3 axis = c.OptionalPoint().value_or(D3DXVECTOR3(std::sin(a), 0, std::cos(a)));
    const D3DCOLOR colour = c.Colour(0xC832C832);
    return new efEffect::CBubblePoison(&position, &axis, colour, c.Float(c.Scale()));
}

// Rows: the request.
CEffect* SwirlPillarOp(CatalogCall& c) {
    BuildSwirlPillarHit(c.Request());
    return nullptr;
}

// Rows: position, size.
CEffect* BloodSplashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildBloodSplash(&position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* BloodSplatOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildBloodSplat(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kPoisonAndBloodRows[] = {
    {CatalogOp::CBubblePoison, &BubblePoisonOp},
    {CatalogOp::SpawnEffect141, &SwirlPillarOp},
    {CatalogOp::SpawnEffect26, &BloodSplashOp},
    {CatalogOp::SpawnEffect467, &BloodSplatOp},
};

} // namespace

std::span<const CatalogOpRow> PoisonAndBloodOps() {
    return kPoisonAndBloodRows;
}
