// The galaxy ball, the energy ball, the magma pool, and the catalog rows that reach them.
#include "effects/catalog/EnergySpheres.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

float EnergySpheresU(float lo, float hi) {
    return quillon::fx_random_real({lo, hi});
}

struct GalaxyScheme {
    D3DCOLOR mote, core, coreHalf, coreTwoThirds, ringTop, ringBottom;
    D3DCOLOR layers[4];
};

const GalaxyScheme kBlue = {0xB46450DC,
                            0xF06464C8,
                            0x786464C8,
                            0xA06464C8,
                            0xC84B4BDC,
                            0xC8644B96,
                            {0xC8000000, 0xB46464C8, 0xB4643296, 0xB43232C8}};
const GalaxyScheme kGold = {0xB4C8B450,
                            0xA0969632,
                            0x50969632,
                            0x6A969632,
                            0xC8DC644B,
                            0xC8964B4B,
                            {0xC8000000, 0xB4FFD700, 0xA0C86432, 0x8C969632}};

// A crackling bolt from `from` through `via` to `to`, with a random strip width and segment count;
// the gold scheme's bolts take their own picture.
void GalaxyVolt(const D3DXVECTOR3& from, const D3DXVECTOR3& via, const D3DXVECTOR3& to, float factor,
                float widthBase, double life, bool blue, double delay) {
    const float width = EnergySpheresU(1.8f, 2.2f) * widthBase;
    const int segments = 4 + quillon::Xorshift::uniform_int128(0, 2147483647) % 4;
    auto* volt = new ::CLightningVolt(&from, &via, &to, factor, width, segments, life);
    volt->endCaps = true;
    volt->time = -delay;
    if (!blue)
        TextureByName(&volt->texture, u"thunder_04");
}

// The whole ticks of the interval in (from, to].
int64_t TicksBetween(double from, double to, double interval) {
    return (int64_t)(std::trunc(to / interval) - std::trunc(from / interval));
}

template <class E> E* EnergySpheresDelayed(E* e, double delay) {
    if (e)
        e->time = -delay;
    return e;
}

} // namespace

std::array<CBillboard*, 4> SpawnLayeredGlow(const D3DXVECTOR3& centre, double life, float S, float h,
                                            double a, const D3DCOLOR colours[4]) {
    static constexpr float k[4] = {1.0f, 0.8f, 1.0f, 1.2f};
    static constexpr float w[4] = {0, 1.0f, -0.8f, 0.6f};
    std::array<CBillboard*, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const float turn = i * kEffectPi / 4;
        SBillboardParam p = Param(centre, 0, 0, colours[i], turn);
        CBillboard* layer =
            Add(new CBillboard(life, &p, i == 0 ? 2 : 5), i == 0 ? u"circle_02" : u"galaxy01");
        if (layer == nullptr)
            continue;
        SizeToAndHold(layer, S * k[i], S * k[i], h, &EaseLinear);
        if (i >= 1)
            RotationTo(layer, turn + kEffectFourPi * w[i], &EaseLinear);
        Fade(layer, 0, a);
        out[i] = layer;
    }
    return out;
}

EnergyBallColours EnergyBallKindColours(int32_t kind) {
    switch (kind) {
    case 1:
        return {0xC6C85032, {0xC8000000, 0xB4C85032, 0xA0C83232, 0x8CC86432}};
    case 4:
        return {0xB4C86432, {0xC8000000, 0xB4FFD700, 0xA03C3C14, 0x8CC86432}};
    case 5:
        return {0xC6C86496, {0xC8000000, 0xB4C86496, 0xA028143C, 0x8C643296}};
    case 7:
        return {0xB46464C8, {0xC8000000, 0xB487CDEB, 0xA03232C8, 0x8C6464C8}};
    default:
        return {0xB432C832, {0xC8000000, 0xB464FA14, 0xA0145014, 0x8C32C832}};
    }
}

namespace efEffect {

CGalaxyBall::CGalaxyBall(double durationIn, const D3DXVECTOR3* centreIn, float sizeIn, uint8_t blueIn,
                         double startTime)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, startTime, 1), duration(durationIn),
      centre(*centreIn), size(sizeIn), blue(blueIn) {}

bool CGalaxyBall::Update(double dt) {
    const double t = time, D = duration;
    const GalaxyScheme& scheme = blue ? kBlue : kGold;
    if (t - dt < 0.01 && 0.01 <= t)
        for (CBillboard* layer : SpawnLayeredGlow(centre, D, size, grow_end, fade_start, scheme.layers))
            if (layer) {
                layer->depthTest = 0;
                layer->time = t; // in step with the ball
            }
    if (t < fade_start * D - 0.2) {
        const float f = (float)std::min(1.0, t / (grow_end * D));
        const float z = (0.05f + 0.3f * f) * size;
        const double I = 0.3 - 0.15 * f;
        for (int64_t n = EffectTickCount(t, dt, I); n > 0; --n)
            for (int m = 0; m < 3; ++m) {
                const D3DXVECTOR3 u = RandomDirection();
                const D3DXVECTOR3 from = centre + 0.5f * z * u, to = centre + 2.2f * z * u;
                GalaxyVolt(from, (from + to) * 0.5f, to, m == 0 ? z : 0.5f * z, z, 0.4, blue != 0, 0);
            }
    }
    return t < D;
}

CEnergyBall::CEnergyBall(const D3DXVECTOR3* positionIn, float scaleIn, int32_t kindIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), scale(scaleIn), kind(kindIn) {}

void CEnergyBall::SetPosition(const D3DXVECTOR3* p) {
    if (p)
        position = *p;
}

bool CEnergyBall::Update(double) {
    const D3DXVECTOR3 P = position;
    const float s = scale;
    const EnergyBallColours colours = EnergyBallKindColours(kind);
    const double from = counted;
    counted = time;
    for (int64_t n = TicksBetween(from, time, 0.02); n > 0; --n) {
        const D3DXVECTOR3 u = RandomDirection();
        const float l = (4 + 2 * R()) * 0.3f * s;
        const float q = (0.3f + 0.3f * R()) * 0.3f * s;
        SBillboardParam mp = Param(P + l * u, q, q, colours.mote);
        CBillboard* mote = Add(new CBillboard(0.4, &mp, 5), u"ball_05");
        if (mote == nullptr)
            continue;
        PositionTo(mote, P, &EaseSquare);
        Fade(mote, 0.2, 0.98);
    }
    for (int64_t n = TicksBetween(from, time, 0.25); n > 0; --n)
        SpawnLayeredGlow(P, 0.5, s, 0.45f, 0.55, colours.layers);
    return true;
}

CMagma::CMagma(const D3DXVECTOR3* positionIn, float scaleIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), scale(scaleIn) {}

void CMagma::SetPosition(const D3DXVECTOR3* p) {
    if (p)
        position = *p;
}

bool CMagma::Update(double) {
    const D3DXVECTOR3 P = position;
    const float s = scale;
    const double from = counted;
    counted = time;
    for (int64_t n = TicksBetween(from, time, 0.1); n > 0; --n) {
        SpawnSpreadPlane(u"circle_02", P, 0.5, 0.7f * 1.7f * s, 0xFFC89664, 5);
        SpawnSpreadPlane(u"circle_02", P, 0.5, 0.7f * 1.7f * s, 0xC8000000, 2);
        for (int i = 0; i < 8; ++i) {
            const float b = (0.1f + 0.4f * R()) * 0.7f * s;
            const uint32_t alpha = 140 + Raw() % 115;
            const double life = 0.8 + 0.4 * EffectRandom();
            const D3DXVECTOR3 u = RandomDirection();
            const float N = 5 - 4 * R();
            const float S = (2 + R()) * s / 9;
            const float up = (20 + 20 * R()) * s / 9;
            SBillboardParam bp = Param(P, b, b, alpha << 24 | 0xC86432u);
            CBillboard* blob = Add(new CBillboard(life, &bp, 5), u"ball_02");
            if (blob == nullptr)
                continue;
            Ballistic(blob, D3DXVECTOR3(N * S * u.x, up + N * u.y, N * S * u.z), D3DXVECTOR3(0, -30, 0),
                      &EaseLinear);
            Fade(blob, 0, 0.7);
        }
    }
    return true;
}

} // namespace efEffect

void SpawnGalaxyBall(const D3DXVECTOR3* position, float s, uint8_t blue, double D) {
    const D3DXVECTOR3& p = *position;
    const GalaxyScheme& scheme = blue ? kBlue : kGold;
    const D3DXVECTOR3 G = p + D3DXVECTOR3(0, 12, 0);
    const double D3 = 0.7 * D / 3; // the motes' flight
    const double step = D / 150;
    for (int i = 0; i < 100; ++i) {
        const D3DXVECTOR3 u = RandomDirection();
        const float l = (5 + 2.5f * R()) * s;
        const float q = (0.3f + 0.3f * R()) * s;
        SBillboardParam mp = Param(G + l * u, q, q, scheme.mote);
        CBillboard* mote = Add(new CBillboard(D3, &mp, 5), u"ball_05");
        if (mote == nullptr)
            continue;
        PositionTo(mote, G, &EaseSquare);
        Fade(mote, 0.2, 0.98);
        mote->depthTest = 0;
        mote->time = -i * step;
    }
    SBillboardParam gp = Param(p, 0, 0, scheme.core);
    const D3DXVECTOR3 up(0, 1, 0);
    if (auto* ground = Add(new CPrimitive(&gp, 5, false, &up, 0, D), u"ball_05")) {
        SizeToAndHold(ground, 7.5f * s, 7.5f * s, 0.6f, &EaseLinear);
        Fade(ground, 0.6, 0.98);
        ground->depthTest = 1;
        ground->time = -D3;
    }
    new efEffect::CGalaxyBall(D, &G, 5 * s, blue, -D3);
    // The discharge, as the last motes arrive.
    const double T1 = 100 * step + D3;
    for (int i = 0; i < 3; ++i)
        EnergySpheresDelayed(
            SpawnCylinderWaveNoDepth(G, scheme.ringTop, 0.5, 32 * s, scheme.ringBottom, 0.3f), T1 + 0.05 * i);
    for (D3DCOLOR c : {(D3DCOLOR)0x78FFFFFF, scheme.coreHalf})
        EnergySpheresDelayed(new efEffect::CConcentrate(G, c, 0, 5, (double)0.15f, 0.005, 24 * s, 0.2f), T1);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 2; ++j) {
            const double delta = T1 + 0.2 * EffectRandom();
            const float phi = (i + 0.5f * j) * kEffectPi / 4; // the outer ring turned by pi/8
            const float R = j == 0 ? 10.0f : 20.0f;
            const D3DXVECTOR3 B = p + D3DXVECTOR3(R * std::cos(phi), 0, R * std::sin(phi));
            const D3DXVECTOR3 M = B + D3DXVECTOR3(0, 8.4f, 0);
            for (int m = 0; m < 3; ++m)
                GalaxyVolt(G, M, B, (m == 0 ? 1.5f : 0.75f) * s, 1.5f * s, 0.7, blue != 0, delta);
            EnergySpheresDelayed(
                SpawnSpreadBillboardSqrt(u"circle_11", B, 0.7, 9 * s, scheme.coreTwoThirds, 5), delta);
            EnergySpheresDelayed(CThunderBall::Create(&B, 9 * s, 1.2f * s, blue != 0, 1.1), delta);
        }
    PlayEffectSE(u"ef075", 100, 0);
    PlayEffectSE(u"ef104", 100, 0);
    PlayEffectSE(u"ef077", 100, 0);
    PlayEffectSE(u"ef940", 100, D3 + 0.1);
    for (const WCHAR* name : {u"ef146b", u"ef930", u"ef931", u"ef933"})
        PlayEffectSE(name, 100, T1);
}

namespace {

// Rows: position, scale, duration in seconds, blue.
CEffect* GalaxyBallOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float s = c.Float(c.Scale());
    const double D = c.Int(3);
    SpawnGalaxyBall(&p, s, (uint8_t)(c.Int(1) != 0), D);
    return nullptr;
}

// The base words an entry passes before the fields (layer, group, start time, mode): the classes keep their
// own.
void EnergySpheresSkipBaseWords(CatalogCall& c) {
    (void)c.Int(5);
    (void)c.Int(kEffectGroupNormal);
    (void)c.Double(0);
    (void)c.Int(0);
}

// Rows: the base words, then position, scale and, for the ball, kind.
CEffect* EnergyBallOp(CatalogCall& c) {
    EnergySpheresSkipBaseWords(c);
    const D3DXVECTOR3 p = c.Point();
    const float s = c.Float(c.Scale());
    return new efEffect::CEnergyBall(&p, s, c.Int(c.request.variant));
}

CEffect* MagmaOp(CatalogCall& c) {
    EnergySpheresSkipBaseWords(c);
    const D3DXVECTOR3 p = c.Point();
    return new efEffect::CMagma(&p, c.Float(c.Scale()));
}

const CatalogOpRow kEnergySpheresRows[] = {
    {CatalogOp::SpawnEffect424, &GalaxyBallOp},
    {CatalogOp::CEnergyBall, &EnergyBallOp},
    {CatalogOp::CMagma, &MagmaOp},
};

} // namespace

std::span<const CatalogOpRow> EnergySphereOps() {
    return kEnergySpheresRows;
}
