// The webs, the poison spiral and the ring stacks, and the catalog rows that make them.
#include "effects/catalog/WebsSpirals.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/StatusClouds.h"

#include <cmath>

using namespace catalogkit;

float EaseHoldFall(double x) {
    if (x < 0.2)
        return 1.0f;
    if (x >= 0.6)
        return 0.0f;
    return (float)(1 - (x - 0.2) / 0.4);
}

float EaseLateRise65(double x) {
    return x < 0.65 ? 0.0f : (float)((x - 0.65) / 0.35);
}

float EaseLateRise30(double x) {
    return x < 0.3 ? 0.0f : (float)((x - 0.3) / 0.7);
}

float EasePulseHold(double x) {
    constexpr double pi = 3.141592653589793;
    if (x < 0.2)
        return 0.0f;
    if (x < 0.6)
        return (float)std::sin(pi * (x - 0.2) / 0.4);
    if (x < 0.8)
        return (float)std::sin(pi / 2 * (x - 0.6) / 0.2);
    return 1.0f;
}

bool TrackSpiralIn(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    const float f = e ? (*e)(t / d) : (float)(t / d);
    const float g = a->y + f * a->z;
    *out = *initial + D3DXVECTOR3(f * a->x * std::sin(g), 0, f * a->x * std::cos(g));
    return true;
}

void SpawnWebFlash(const D3DXVECTOR3* point, float size) {
    for (int i = 0; i < 5; ++i) {
        const float spin = kEffectTwoPi * R() - kEffectPi;
        const float to = (0.8f + 0.4f * R()) * 1.5f * size;
        SBillboardParam p = Param(*point, 0, 0, 0x64FFFFFF, spin);
        if (CBillboard* web = Add(new CBillboard(0.7, &p, 5), u"s_spiderweb")) {
            web->depthTest = 0;
            SizeTo(web, to, to, &EaseSqrt);
            Fade(web, 0, 0.8);
            web->time = -0.07 * i;
        }
        if (i % 2 == 0)
            PlayEffectSE(u"ef044", 100, 0.07 * i);
    }
    PlayEffectSE(u"ef048", 100, 0);
}

CBillboard* SpawnSmokeKick(const D3DXVECTOR3* point, float size, float spread, D3DCOLOR colour, int layer,
                           double life, double start) {
    const float b = (0.4f + 0.2f * R()) * size;
    const float spin = kEffectTwoPi * R();
    SBillboardParam p = Param(*point, b, b, colour, spin);
    CBillboard* puff = Add(new CBillboard(life, &p, layer), u"smoke_00");
    if (puff == nullptr)
        return nullptr;
    puff->depthTest = 0;
    puff->time = start;
    const float theta = kEffectTwoPi * R();
    const float w = R() * spread;
    const D3DXVECTOR3 D(w * std::cos(theta) * size, 0, w * std::sin(theta) * size);
    const float A = -1.3f - 0.3f * R();
    const float c = (float)life;
    Ballistic(puff, D3DXVECTOR3(D.x / c, size / c, D.z / c),
              D3DXVECTOR3(A * D.x / (c * c), (3 * R() + 5) * size / (c * c), A * D.z / (c * c)), &EaseLinear);
    SizeTo(puff, 2.4f * b, 2.4f * b, &EaseLinear);
    Fade(puff, 0.2, 0.6);
    return puff;
}

void SpawnPoisonSpiral(const D3DXVECTOR3* point, float size, float radius, float angle, double duration) {
    // The turn of +y onto the camera's view direction, so the spiral faces the camera.
    D3DXMATRIX M;
    D3DXMatrixIdentity(&M);
    if (D3DApplication* app = D3DApplication::Get()) {
        D3DXVECTOR3 view = app->lookAt - app->eye;
        if (D3DXVec3LengthSq(&view) > 0) {
            D3DXVec3Normalize(&view, &view);
            const D3DXVECTOR3 up(0, 1, 0);
            D3DXVECTOR3 axis;
            float between = 0;
            MatrixRotationAxisBetween(&axis, &between, &up, &view);
            D3DXMatrixRotationAxis(&M, &axis, between);
        }
    }
    for (int i = 0; i < 200; ++i) {
        const float h = (float)i / 200;
        const float m = h * angle;
        const float rho = radius * (1 - h);
        const D3DXVECTOR3 local(rho * std::sin(m), 0, rho * std::cos(m));
        D3DXVECTOR3 o;
        D3DXVec3TransformNormal(&o, &local, &M);
        const float k = quillon::fx_random_real({0.8f, 1.2f}) * size / 3;
        const double delay = h * duration;
        const D3DXVECTOR3 a = *point + o, b = *point - o;
        const struct {
            const D3DXVECTOR3* at;
            D3DCOLOR colour;
            int layer;
            float size;
        } puffs[] = {{&a, 0xC8000000, 2, k},
                     {&b, 0xC8000000, 2, k},
                     {&a, 0x78643296, 5, 1.2f * k},
                     {&b, 0x78643296, 5, 1.2f * k}};
        for (const auto& puff : puffs)
            if (CBillboard* made = SpawnSmokeKick(puff.at, puff.size, 5.0f, puff.colour, puff.layer, 0.6, 0))
                made->time = -delay;
    }
    auto* dark = new efEffect::CBatPoison(size / 3, 0.6f, point, 0xA0000000, 0x78000000, 2);
    auto* violet = new efEffect::CBatPoison(size / 3, 0.6f, point, 0xA0643296, 0x78643296, 5);
    dark->time = violet->time = -duration;
}

void SpawnPoisonPair(const D3DXVECTOR3* point, float size) {
    new efEffect::CBatPoison(size / 3, 0.6f, point, 0xA0000000, 0x78000000, 2);
    new efEffect::CBatPoison(size / 3, 0.6f, point, 0xA0C83232, 0x78C83232, 5);
    for (const char16_t* cue : {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103", u"sb022", u"sb023"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

CPrimitive* LevelRing(const WCHAR* texture, const D3DXVECTOR3& at, float size, D3DCOLOR colour, double life,
                      double p2) {
    SBillboardParam p = Param(at, size, size, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* ring = Add(new CPrimitive(&p, 5, false, &up, 0, life), texture);
    if (ring != nullptr)
        Fade(ring, 0.2, p2);
    return ring;
}

} // namespace

void SpawnSpiralRings(const D3DXVECTOR3* point, float size) {
    const float q = size / 4;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 at = *point + D3DXVECTOR3(0, (float)i * q, 0);
        CPrimitive* ring = LevelRing(u"circle_17", at, size, 0xFF643296, 2.0, 1.0);
        if (ring == nullptr)
            continue;
        ring->positionTrack.func = &TrackSpiralIn;
        ring->positionTrack.ease.curve = &EaseHoldFall;
        ring->positionTrack.a = D3DXVECTOR3(2 * size, (float)i * kEffectTwoPi / 3, kEffectTwoPi);
        SizeTo(ring, 0, 0, &EaseLateRise65);
    }
    PlayEffectSE(u"ef075", 100, 0);
    PlayEffectSE(u"ef075b", 100, 0.15);
    PlayEffectSE(u"ef075b", 100, 0.3);
    PlayEffectSE(u"ef098", 100, 1.3);
    PlayEffectSE(u"ef103", 100, 1.3);
}

void SpawnShrinkingRings(const D3DXVECTOR3* point, float size) {
    const float q = size / 4;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 at = *point + D3DXVECTOR3(0, (float)i * q, 0);
        if (CPrimitive* ring = LevelRing(u"circle_17", at, size, 0xFFC86432, 1.4, 1.0))
            SizeTo(ring, 0, 0, &EaseLateRise30);
        if (CPrimitive* ring = LevelRing(u"circle_11", at, size, 0xFFC83232, 1.4, 1.0))
            SizeTo(ring, 0, 0, &EaseLateRise30);
    }
    PlayEffectSE(u"ef098", 100, 0);
    PlayEffectSE(u"ef103", 100, 0.42);
}

void SpawnPulsingRings(const D3DXVECTOR3* point, float size) {
    const float q = size / 4;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 at = *point + D3DXVECTOR3(0, (float)i * q, 0);
        if (CPrimitive* ring = LevelRing(u"circle_17", at, size, 0xFFC86496, 1.4, 0.9))
            SizeTo(ring, size / 2, size / 2, &EasePulseHold);
        if (CPrimitive* ring = LevelRing(u"circle_11", at, size, 0xFF50283C, 1.4, 0.9))
            SizeTo(ring, size / 2, size / 2, &EasePulseHold);
    }
    PlayEffectSE(u"ef098", 100, 0);
    PlayEffectSE(u"se027", 100, 0.28);
    PlayEffectSE(u"se027", 100, 0.84);
}

namespace {

// Rows: position, size, and 1 for the web of id 396 with its rings and streaks.
CEffect* WebOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    if (c.Int(0) != 0) {
        for (int i = 0; i < 2; ++i)
            if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * S, 0x6487CDEB, 5))
                ring->time = -0.08 * i;
        SpawnSpreadBillboardSqrt(u"s_spiderweb", P, 0.6, 8 * S, 0x28FFFFFF, 5);
        new efEffect::CConcentrate(P, 0x786464C8, 0, 5, (double)0.15f, 0.005, 8 * S, 0.2f);
    }
    SpawnWebFlash(&P, S);
    return nullptr;
}

// Rows: position, size, and 1 for the wide spiral of id 397 with its flash rings.
CEffect* PoisonSpiralOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    if (c.Int(0) == 0) {
        SpawnPoisonSpiral(&P, S, 4 * S, kEffectTwoPi, 0.9);
        return nullptr;
    }
    SpawnPoisonSpiral(&P, S, 6 * S, kEffectFourPi, 1.3);
    if (CBillboard* flash = SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 4 * S, 0xA0F0F0F0, 6))
        flash->time = -1.3;
    for (int i = 0; i < 6; ++i)
        for (const auto& [colour, layer] : {std::pair<D3DCOLOR, int>{0xA0C8C8C8, 6}, {0xA0643296, 2}})
            if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.6, 3 * S, colour, layer))
                ring->time = -(1.3 + 0.1 * i);
    return nullptr;
}

template <void (*Build)(const D3DXVECTOR3*, float)> CEffect* WebsSpiralsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Build(&P, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kWebsSpiralsRows[] = {
    {CatalogOp::SpawnEffect93, &WebOp},
    {CatalogOp::SpawnEffect94, &PoisonSpiralOp},
    {CatalogOp::SpawnEffect726, &WebsSpiralsPointOp<SpawnPoisonPair>},
    {CatalogOp::SpawnEffect388, &WebsSpiralsPointOp<SpawnSpiralRings>},
    {CatalogOp::SpawnEffect653, &WebsSpiralsPointOp<SpawnShrinkingRings>},
    {CatalogOp::SpawnEffect663, &WebsSpiralsPointOp<SpawnPulsingRings>},
};

} // namespace

std::span<const CatalogOpRow> WebsSpiralOps() {
    return kWebsSpiralsRows;
}
