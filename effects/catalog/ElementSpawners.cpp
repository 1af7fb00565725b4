// Ice crystal clusters and towers, thunder fields, the fire tornado and blast, the smoke screen, and the
// catalog rows that reach them.
#include "effects/catalog/ElementSpawners.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/FireStormAndGodPower.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace catalogkit;

namespace {

void ElementSpawnersDelay(CBillboard* b, double delay) {
    if (b)
        b->time = -delay;
}

// A "ball_02" glow of the crystals: layer 5, fade 0.1/0.9, over everything.
void CrystalGlow(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double life, double delay) {
    SBillboardParam p = Param(at, size, size, colour);
    if (CBillboard* glow = Add(new CBillboard(life, &p, 5), u"ball_02")) {
        Fade(glow, 0.1, 0.9);
        glow->depthTest = 0;
        glow->time = -delay;
    }
}

// Two pairs of white wind swirls at the place, each pair growing to h and 0.7 h with h up to 1.2 x `reach`,
// the second pair `stagger` after the first.
void SwirlPairs(const D3DXVECTOR3& at, float reach, double delay, double stagger) {
    for (int j = 0; j < 2; ++j) {
        const double life = 0.7 + 0.2 * R();
        const float h = (0.8f + 0.4f * R()) * reach;
        ElementSpawnersDelay(SpawnWindSwirl(&at, 0xC8FFFFFF, life, 0.4f * h, h, 2), delay + stagger * j);
        ElementSpawnersDelay(SpawnWindSwirl(&at, 0xC8FFFFFF, life, 0.2f * h, 0.7f * h, 2),
                             delay + stagger * j);
    }
}

} // namespace

double SpawnIceCrystals(const D3DXVECTOR3& centre, float s, float w, float turn, float a, float b, double d) {
    const D3DXVECTOR3 offsets[9] = {{0, 0, 0},          {0, 0, b},           {0, 0, -b},
                                    {b, 0, 0},          {-b, 0, 0},          {b / 2, 0, -b / 2},
                                    {-b / 2, 0, b / 2}, {-b / 2, 0, -b / 2}, {b / 2, 0, b / 2}};
    const float H = 24 * s;
    D3DXMATRIX turning;
    D3DXMatrixRotationY(&turning, turn);
    for (int i = 0; i < 9; ++i) {
        const D3DXVECTOR3 P = centre + offsets[i];
        const double L = 0.8 - 0.01 * i;
        const float q = (0.9f + 0.2f * R()) * 4 * s;
        IceCrystalShape shape;
        shape.place = P;
        shape.duration = L;
        shape.width = q;
        shape.height = H;
        shape.power = TruncToCount(17.0 * s, UINT32_MAX);
        const D3DXVECTOR3 lean = 14 * D3DXVECTOR3(0, 1, 0) + a * offsets[i];
        D3DXVec3Normalize(&shape.axis, &lean);
        if (turn != 0)
            D3DXVec3TransformNormal(&shape.axis, &shape.axis, &turning);
        if (CEffectModel* crystal = MakeIceCrystal(shape)) {
            crystal->initial.scale.y = q; // it starts as a cube of its width and grows to its full height
            crystal->scale.y = q;
            crystal->time = -d;
        }
        if (w > 0)
            SwirlPairs(P, 7 * w, d, 0);
        CrystalGlow(P, 1.2f * q, 0x406464C8, L, d);
        CrystalGlow(P + D3DXVECTOR3(0, R() * H, 0), 0.8f * q, 0xA0643296, L, d);
        CrystalGlow(P + D3DXVECTOR3(0, R() * H, 0), 0.8f * q, 0xA03232C8, L, d);
        const D3DXVECTOR3 star = P + D3DXVECTOR3(0, R() * H, 0);
        const double starLife = 1.5 + 0.7 * R();
        SpawnCrossTwinkle(&star, 0xFF6464C8, starLife, (4 + 4 * R()) * s, 0.7853982f, d);
    }
    PlayEffectSE(u"ef376", 100, d);
    PlayEffectSE(u"ef051", 100, d);
    PlayEffectSE(u"ef095", 100, d + 0.8);
    PlayEffectSE(u"ef376", 100, d + 0.8);
    return 0.8;
}

void SpawnIceTower(const D3DXVECTOR3& centre, float scale, double d) {
    const float c = 0.5f * scale;
    for (int i = 0; i < 5; ++i) {
        const D3DXVECTOR3 P = centre + D3DXVECTOR3(0, 4.0f * i, 0);
        const double di = d + 0.1 * i;
        const double closing =
            SpawnIceCrystals(P, (i == 0 ? 1.5f : 1.0f) * c, 0, 0.7853982f, i == 0 ? 2.5f : 1.0f, 4, di);
        SwirlPairs(P, 23.8f * c, di, 0.1);
        if (i == 0) {
            PlayEffectSE(u"ef806", 100, closing + di);
            PlayEffectSE(u"ef803", 100, closing + di);
        }
    }
}

uint32_t ThunderRingAlpha(int32_t n) {
    static constexpr uint32_t kAlpha[] = {0, 0xB4, 0x80, 0x60, 0x40, 0x30, 0x20};
    if (n <= 0)
        return 0;
    return n < 7 ? kAlpha[n] : kAlpha[6];
}

void SpawnThunderField(const D3DXVECTOR3& centre, int32_t n, float s, uint8_t blue, uint8_t diamond, float f,
                       float g, uint8_t centreOnly, double d) {
    const D3DCOLOR ring = ThunderRingAlpha(n) << 24 | (blue ? 0x6464C8u : 0xC86432u);
    const float area = 5 * s * s;
    for (int j = -(n - 1); j <= n - 1; ++j)
        for (int i = -(n - 1); i <= n - 1; ++i) {
            if (diamond && std::abs(i) + std::abs(j) > n - 1)
                continue;
            const D3DXVECTOR3 P = centre + D3DXVECTOR3(g * i, 0, g * j);
            const D3DXVECTOR3 from = P + D3DXVECTOR3(0, 40, 0), via = P + D3DXVECTOR3(0, 20, 0);
            for (int k = 0; k < (diamond ? 3 : 2); ++k) {
                auto* bolt = new ::CLightningVolt(&from, &via, &P, (k == 0 ? 0.8f : 0.4f) * s, 0, 0, 1.0);
                bolt->endCaps = true;
                bolt->time = -d;
                if (!blue)
                    TextureByName(&bolt->texture, u"thunder_04");
            }
            ElementSpawnersDelay(SpawnSpreadBillboardSqrt(u"circle_11", P, 0.7, area, ring, 5), d);
            if (centreOnly && (i != 0 || j != 0))
                continue;
            if (CThunderBall* ball = CThunderBall::Create(&P, area * f, 0.7f, blue != 0, 1.0))
                ball->time = -d;
        }
}

void SpawnThunderStorm(const D3DXVECTOR3& centre, int32_t n, float s, uint8_t diamond) {
    SpawnThunderField(centre, n, s, 1, diamond, 0.5f, 5.0f, 0, 0);
    PlayEffectSE(u"ef153", 100, 0);
    PlayEffectSE(u"ef931", 100, 0);
    PlayEffectSE(u"ef930b", 95, 0);
}

void SpawnThunderStormLoud(const D3DXVECTOR3& centre, int32_t n, float s, uint8_t diamond) {
    SpawnThunderField(centre, n, s, 1, diamond, 0.5f, 5.0f, 0, 0);
    for (const WCHAR* name : {u"ef153", u"ef931", u"ef930", u"ef803"})
        PlayEffectSE(name, 100, 0);
}

bool TrackSpiralRise(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                     const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    const float c = (*e)(d > 0 ? t / d : 1.0);
    const float rise = c * c;
    const float phi = a->x + 3 * kEffectPi * rise;
    *out = *initial + D3DXVECTOR3(a->y * std::sin(phi), a->z * rise, a->y * std::cos(phi));
    return true;
}

void SpawnFireTornado(const D3DXVECTOR3& centre, float s) {
    for (int i = 0; i < 5; ++i) {
        SModelParam mp;
        mp.position = centre;
        mp.scale = D3DXVECTOR3(3 * s, 0, 3 * s);
        mp.angle = 0;
        mp.topColor = 0x50C85032;
        mp.bottomColor = 0x78C83232;
        mp.uv = D3DXVECTOR4(0, 0, 8, 1);
        auto* ring = new CEffectModel(0.7, &mp, 5);
        ring->time = -0.1 * i;
        if (!ring->model.CreateCone(32, 0.5f, 1.0f))
            continue; // the ring stays without mesh, texture or tracks and runs out its life
        TextureByName(&ring->texture, u"effect06");
        ring->scaleTrack.func = &TrackLerpVec3;
        ring->scaleTrack.ease.curve = &EaseLinear;
        ring->scaleTrack.a = D3DXVECTOR3(0, 0, 0);
        ring->alphaTrack.func = &TrackFadeEnvelope;
        ring->alphaTrack.ease.curve = &EaseLinear;
        ring->alphaTrack.a = 0.4f;
        ring->alphaTrack.b = 0.9f;
        const D3DXVECTOR4 top = ColourChannels(0x78C83232), bottom = ColourChannels(0x50C85032);
        ring->model.SetColorGradient(top.x, top.y, top.z, top.w, bottom.x, bottom.y, bottom.z, bottom.w,
                                     &EaseLinear);
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 20; ++i) {
            const float q = (0.3f + 0.15f * R()) * s;
            SBillboardParam p = Param(centre, q, q, 0x64C85032, kEffectTwoPi * R());
            CBillboard* puff = Add(new CBillboard(0.8, &p, 5), u"smoke_00");
            if (puff == nullptr)
                continue;
            puff->positionTrack.func = &TrackSpiralRise;
            puff->positionTrack.ease.curve = &EaseLinear;
            puff->positionTrack.a = D3DXVECTOR3(kEffectTwoPi * k / 3, 0.9f * s, 5 * s);
            SizeTo(puff, 1.5f * q, 1.5f * q, &EaseSqrt);
            Fade(puff, 0.15, 0.7);
            puff->time = -(0.3 + 0.02 * i);
        }
    PlayEffectSE(u"ef048", 100, 0);
    PlayEffectSE(u"ef075", 100, 0);
    for (const WCHAR* name : {u"ef063", u"ef064", u"ef704"})
        PlayEffectSE(name, 100, 0.6);
    const float fire = 3.5f * s / 8;
    auto* molotov =
        new efEffect::CMolotov(&centre, 0.5f, 10.0f, 15, 0xA0C85032, 0xC8F0321F, 0, 0.03, 1.5, fire, fire);
    molotov->time = -0.6;
    auto* storm = new efEffect::CFireStorm(&centre, 0, 0.2f * s);
    storm->time = -0.6;
}

void SpawnFireStormBlast(const D3DXVECTOR3& centre) {
    for (const WCHAR* name : {u"ef063", u"ef064", u"ef704"})
        PlayEffectSE(name, 100, 0);
    new efEffect::CMolotov(&centre, 0.5f, 10.0f, 15, 0x786464C8, 0xF03232C8, 0, 0.03, 1.5, 3.5f, 3.5f);
    new efEffect::CFireStorm(&centre, 1, 1.6f);
}

void SpawnSmokeScreen(const D3DXVECTOR3& centre) {
    new efEffect::CSmokeBall(centre, 0, 0, 1.0);
    const D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 towardCamera = -(app ? app->viewDirection : D3DXVECTOR3(0, 0, 1));
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &up, &towardCamera);
    const bool behind = D3DXVec3Dot(&up, &towardCamera) < 0;
    float angle;
    if (D3DXVec3Length(&axis) < 1e-6f) {
        axis = D3DXVECTOR3(-1, 0, 0);
        angle = behind ? kEffectPi : 0;
    } else {
        angle = std::asin(std::min(1.0f, D3DXVec3Length(&axis)));
        if (behind)
            angle = kEffectPi - angle;
    }
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &axis, angle);
    for (int G = 0; G < 200; ++G) {
        const float h = G / 200.0f;
        const float radius = 30 * std::sqrt(h);
        for (int k = 0; k < 3; ++k) {
            const float reach = radius * R();
            const float theta = kEffectTwoPi * R();
            const D3DXVECTOR3 disc(reach * std::cos(theta), 10, reach * std::sin(theta));
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &disc, &M);
            const float F = (0.4f + 0.2f * R()) * 5 * (1 + h);
            const float psi = kEffectTwoPi * R();
            const D3DCOLOR colour = (0x8Cu + Raw() % 60) << 24 | (G % 2 ? 0xF0F0F0u : 0xB4B4B4u);
            const double life = (0.8 + 0.4 * R()) / 0.7;
            SBillboardParam bp = Param(centre + p, F, F, colour, psi);
            CBillboard* puff = Add(new CBillboard(life, &bp, 2), u"smoke_00");
            if (puff == nullptr)
                continue;
            const float speed = 0.75f + 0.5f * R();
            const float beta = kEffectTwoPi * R();
            Ballistic(puff, D3DXVECTOR3(5 * speed * std::cos(beta), 0, 5 * speed * std::sin(beta)),
                      D3DXVECTOR3(0, 15 * R(), 0), &EaseLinear);
            SizeTo(puff, 2.4f * F, 2.4f * F, &EaseLinear);
            RotationTo(puff, psi + kEffectPi / 2 * R() - kEffectPi / 4, &EaseLinear);
            Fade(puff, 0.2, 0.7);
            puff->depthTest = 0;
            puff->time = -(0.5 + 0.005 * G);
        }
    }
}

namespace {

// Rows: position, size, wind, turn, tilt, spread, delay.
CEffect* IceCrystalsOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(0.6f);
    const float w = c.Float(0.9f);
    const float turn = c.Float(0);
    const float a = c.Float(1.0f);
    const float b = c.Float(4.0f);
    SpawnIceCrystals(P, s, w, turn, a, b, c.Double(0));
    return nullptr;
}

// Rows: position, size, delay.
CEffect* IceTowerOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(1.0f);
    SpawnIceTower(P, s, c.Double(0));
    return nullptr;
}

// Rows: centre, n, size, blue, diamond, ball factor, spacing, centre only, delay.
CEffect* ThunderFieldOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const int32_t n = c.Int(2);
    const float s = c.Float(c.Scale());
    const uint8_t blue = (uint8_t)(c.Int(1) != 0);
    const uint8_t diamond = (uint8_t)(c.Int(1) != 0);
    const float f = c.Float(0.5f);
    const float g = c.Float(5.0f);
    const uint8_t centreOnly = (uint8_t)(c.Int(0) != 0);
    SpawnThunderField(P, n, s, blue, diamond, f, g, centreOnly, c.Double(0));
    return nullptr;
}

// Rows: centre, n, size, diamond.
template <void (*Storm)(const D3DXVECTOR3&, int32_t, float, uint8_t)>
CEffect* ThunderStormOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const int32_t n = c.Int(3);
    const float s = c.Float(c.Scale());
    Storm(P, n, s, (uint8_t)(c.Int(1) != 0));
    return nullptr;
}

// Rows: centre, size, and 1 for the tornado with its opening burst (6 when the size is 0).
CEffect* FireTornadoOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    float s = c.Float(c.Scale());
    if (c.Int(0) == 0) {
        SpawnFireTornado(P, s);
        return nullptr;
    }
    if (s == 0)
        s = 6.0f;
    for (int i = 0; i < 2; ++i)
        ElementSpawnersDelay(SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 3 * s, 0x64C86432, 5), 0.08 * i);
    SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 6 * s, 0x64FFFFFF, 5);
    CallCatalog(CatalogOp::CYayoiSkill7, {CatalogArg::Point(P), CatalogArg::Int(0), CatalogArg::Double(0),
                                          CatalogArg::Float(1.5f * s)});
    SpawnFireTornado(P, s);
    return nullptr;
}

// Rows: position.
template <void (*Spawn)(const D3DXVECTOR3&)> CEffect* ElementSpawnersPointOp(CatalogCall& c) {
    Spawn(c.Point());
    return nullptr;
}

const CatalogOpRow kElementSpawnersRows[] = {
    {CatalogOp::SpawnEffect48, &IceCrystalsOp},
    {CatalogOp::SpawnEffect50, &IceTowerOp},
    {CatalogOp::SpawnEffect412, &ThunderFieldOp},
    {CatalogOp::SpawnEffect51, &ThunderStormOp<&SpawnThunderStorm>},
    {CatalogOp::SpawnEffect53, &ThunderStormOp<&SpawnThunderStormLoud>},
    {CatalogOp::SpawnEffect601, &FireTornadoOp},
    {CatalogOp::SpawnEffect730, &ElementSpawnersPointOp<&SpawnFireStormBlast>},
    {CatalogOp::SpawnEffect4, &ElementSpawnersPointOp<&SpawnSmokeScreen>},
};

} // namespace

std::span<const CatalogOpRow> ElementSpawnerOps() {
    return kElementSpawnersRows;
}
