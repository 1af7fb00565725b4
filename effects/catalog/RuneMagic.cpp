// The rune circle, the world end, the holy spiral and the pentagram, and their catalog rows.
#include "effects/catalog/RuneMagic.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/CureRevival.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/IceNeedles.h"
#include "effects/catalog/UpwardBlow.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

void RuneMagicSounds(std::initializer_list<const WCHAR*> names, double delay = 0) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, delay);
}

// Whether the clock passed `at` going from `before` to `now`.
bool RuneMagicPassed(double before, double now, double at) {
    return before < at && at <= now;
}

// A random direction: the elevation drawn first, then the azimuth, each over the whole circle.
D3DXVECTOR3 RandomDirectionElevationFirst() {
    const float elevation = R() * kEffectTwoPi;
    const float azimuth = R() * kEffectTwoPi;
    D3DXVECTOR3 dir;
    DirectionFromAngles(&dir, elevation, azimuth);
    return dir;
}

// A billboard of the spells' common form: centred, drawn without depth test.
CBillboard* RuneMagicGlow(const WCHAR* texture, const D3DXVECTOR3& at, float w, float h, D3DCOLOR colour,
                          double life, int layer) {
    SBillboardParam p = Param(at, w, h, colour);
    CBillboard* b = Add(new CBillboard(life, &p, layer), texture);
    if (b)
        b->depthTest = 0;
    return b;
}

// A flat ring lying on the ground, turned about the vertical by its rotation.
CPrimitive* FlatRing(PieceTexture& texture, const D3DXVECTOR3& at, float size, D3DCOLOR colour,
                     float rotation, double life, int layer) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(at, size, size, colour, rotation);
    return Add(new CPrimitive(&p, layer, true, &up, 0, life), texture);
}

// A colour from channel values over 255, each rounded and clamped to a byte.
D3DCOLOR Argb(float a, float r, float g, float b) {
    auto byte = [](float v) { return (uint32_t)std::clamp((int)(v / 255.0f * 255.0f + 0.5f), 0, 255); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

} // namespace

void SpawnMagicCircle(const D3DXVECTOR3* position, float S) {
    const D3DXVECTOR3& P = *position;
    const struct {
        const WCHAR* texture;
        int layer;
        D3DCOLOR colour;
        float turn;
    } circles[] = {{u"magic_01", 5, 0xDCC86432, 4 * kEffectPi},
                   {u"magic_01", 6, 0x78000000, 4 * kEffectPi},
                   {u"magic_02", 5, 0xDCC83232, -4 * kEffectPi},
                   {u"magic_02", 6, 0x78000000, -4 * kEffectPi}};
    for (const auto& c : circles) {
        CBillboard* b = RuneMagicGlow(c.texture, P, S, S, c.colour, 2.0, c.layer);
        if (b == nullptr)
            continue;
        b->sizeTrack.func = &TrackLerpVec2Hold;
        b->sizeTrack.ease.curve = &EaseSqrt;
        b->sizeTrack.a = D3DXVECTOR2(2 * S, 2 * S);
        b->sizeTrack.b = D3DXVECTOR2(0.6f, 0);
        b->rotationTrack.func = &TrackLerpFloatHold;
        b->rotationTrack.ease.curve = &EaseRoot8;
        b->rotationTrack.a = c.turn;
        b->rotationTrack.b = 0.6f;
        Fade(b, 0.2, 0.8);
    }
    if (CBillboard* flash = RuneMagicGlow(u"magic_01", P, 2 * S, 2 * S, 0x50C86432, 0.7, 5)) {
        SizeTo(flash, 2.6f * S, 2.6f * S, &EaseSqrt);
        Fade(flash, 0.1, 0.5);
        flash->time = -1.2;
    }
    RuneMagicSounds({u"ef096b", u"ef098"});
}

namespace efEffect {

CWorldEnd::CWorldEnd(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, D3DCOLOR flashIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), scale(scaleIn),
      colour(colourIn), flashColour(flashIn) {
    RuneMagicSounds({u"ef075", u"ef104"});
}

bool CWorldEnd::Update(double dt) {
    time += dt; // the world end's clock runs at twice the frame time
    const double T = time, T0 = T - 2 * dt;
    const float Sc = scale;
    const D3DXVECTOR3& P = position;
    const D3DCOLOR C1 = colour & 0xFFFFFFu, C2 = flashColour & 0xFFFFFFu;
    if (T0 < duration) {
        for (int64_t n = Emissions(T, 2 * dt, 0.03); n > 0; --n) {
            const double life = EffectRandom() * 0.2 + 0.8;
            const float size = (R() * 1.8f + 1.8f) * Sc;
            const D3DXVECTOR3 dir = RandomDirectionElevationFirst();
            const float reach = (R() * 5 + 10) * Sc;
            CBillboard* spark =
                RuneMagicGlow(u"ball_02", P + dir * reach, size, size, 0xC8000000 | C1, life, 2);
            if (spark == nullptr)
                continue;
            PositionTo(spark, P, &EaseSquare);
            Fade(spark, 0.2, 0.9);
        }
        if (stage == 0 && RuneMagicPassed(T0, T, 0.5))
            for (float size : {5 * Sc, 10 * Sc})
                if (CBillboard* glow = RuneMagicGlow(u"ball_03", P, 0, 0, 0xFF000000 | C1, 4.2, 2)) {
                    SizeTo(glow, size, size, &EaseSqrt);
                    Fade(glow, 0.4, 0.9);
                }
        if (RuneMagicPassed(T0, T, 1.0))
            stage = 1;
        if (stage == 1) {
            const int64_t parts = 2 * Emissions(T, 2 * dt, 0.3);
            for (int64_t j = 0; j < parts; ++j) {
                const double life = EffectRandom() * 0.3 + 1.0;
                const float W = (float)(((T - 1.0) / 6 + Sc) * 2.5);
                const float k = (R() * 0.2f + 0.9f) * W;
                CBillboard* beam = RuneMagicGlow(u"ball_02", P - D3DXVECTOR3(0, 2 * Sc, 0), 0.5f * k, 0,
                                                 0xC8000000 | C1, life, 2);
                if (beam == nullptr)
                    continue;
                beam->initial.anchor = beam->current.anchor = D3DXVECTOR2(0, -1);
                SizeTo(beam, 1.25f * k, 5 * k, &EaseLinear);
                RotationTo(beam, j % 2 ? kEffectPi : -kEffectPi, &EaseSqrt);
                Fade(beam, 0.4, 0.9);
            }
        }
        if (RuneMagicPassed(T0, T, 1.0) || RuneMagicPassed(T0, T, 2.0))
            PlayEffectSE(u"ef104", 100, 0);
        return T < 6.5;
    }
    for (double at : {3.8, 4.0, 4.2}) {
        if (!RuneMagicPassed(T0, T, at))
            continue;
        SModelParam mp;
        mp.position = P;
        mp.scale = D3DXVECTOR3(40 * Sc, 0, 40 * Sc);
        mp.topColor = 0xFF000000 | C1;
        mp.bottomColor = C1;
        mp.uv = D3DXVECTOR4(0, 0, 8, 1);
        auto* ring = new CEffectModel(0.5, &mp, 2);
        if (ring->model.CreateCone(32, 0.3f, 1.0f)) {
            LoadEffectTexture(&ring->texture, u"effect06");
            ring->scaleTrack.func = &TrackLerpVec3;
            ring->scaleTrack.ease.curve = &EaseSquare;
            ring->scaleTrack.a = D3DXVECTOR3(0, 0, 0);
            ring->alphaTrack.func = &TrackFadeEnvelope;
            ring->alphaTrack.ease.curve = &EaseLinear;
            ring->alphaTrack.a = 0.3f;
            ring->alphaTrack.b = 1.0f;
            ring->faceCamera = true;
            ring->depthTest = false;
        }
        PlayEffectSE(u"ef082", 100, 0);
    }
    if (RuneMagicPassed(T0, T, 4.5)) {
        const D3DCOLOR full = 0xFF000000 | C1;
        for (float h : {Sc, 4 * Sc})
            if (CBillboard* bar = RuneMagicGlow(u"ball_02", P, 120 * Sc, h, full, 1.0, 2)) {
                SizeTo(bar, 120 * Sc, 0, &EaseLinear);
                bar->time = -1.0;
            }
        if (CBillboard* glow = RuneMagicGlow(u"ball_03", P, 15 * Sc, 15 * Sc, full, 1.0, 2)) {
            Fade(glow, 0, 0.2);
            glow->time = -1.0;
        }
        if (CBillboard* glow = RuneMagicGlow(u"ball_03", P, 30 * Sc, 30 * Sc, full, 1.0, 2)) {
            SizeTo(glow, 36 * Sc, 0, &EaseLinear);
            glow->time = -1.0;
        }
        if (CBillboard* glow = RuneMagicGlow(u"ball_03", P, 0, 0, full, 1.0, 2)) {
            SizeTo(glow, 30 * Sc, 30 * Sc, &EaseLinear);
            glow->time = -0.1;
        }
        SpawnSpreadBillboard(u"circle_17", P, 0.6, 60 * Sc, 0xC8000000 | C1, 2);
        SpawnSpreadBillboard(u"ring00", P, 2.0, 50 * Sc, 0x64000000 | C2, 2);
        PlayEffectSE(u"ef933", 100, 0.1);
    }
    if (RuneMagicPassed(T0, T, 5.5))
        CScreenFade::Create(0xFF000000 | C2, 1.5, 0.333f, 0.666f);
    return T < 6.5;
}

} // namespace efEffect

void SpawnHolySpiral(const D3DXVECTOR3* position, float S) {
    const D3DXVECTOR3& P = *position;
    PieceTexture wind(u"wind_00"), cross(u"cross_00");
    for (int j = 0; j < 100; ++j) {
        const float w = (R() * 2 + 4) * S;
        for (int i = 0; i < 2; ++i) {
            const float rotation = R() * kEffectTwoPi;
            const float spin = R() * 0.5f + 0.5f;
            const float sense = (Raw() & 1) ? 1.0f : -1.0f;
            CPrimitive* ring =
                FlatRing(wind, P + D3DXVECTOR3(0, 12.0f * j / 100, 0), w, 0x3CFFFFFF, rotation, 0.5, 2);
            if (ring == nullptr)
                continue;
            SizeTo(ring, 4 * w, 4 * w, &EaseSqrt);
            ring->rotationTrack.func = &TrackRateFloat;
            ring->rotationTrack.ease.curve = &EaseLinear;
            ring->rotationTrack.a = sense * spin;
            Fade(ring, 0.2, 0.6);
            ring->time = -(j / 100.0 + 0.3 * i);
        }
    }
    for (int k = 0; k < 30; ++k) {
        const double b = 0.05 * k;
        const float theta0 = R() * kEffectTwoPi;
        const float radius = (R() * 0.4f + 0.8f) * 11;
        for (int m = 0; m < 50; ++m) {
            const double d = b + 0.007 * m;
            const float phi = theta0 + 3 * kEffectPi * 0.003f * m / 1.7f;
            D3DXVECTOR3 o(radius * std::cos(phi), (float)(12 * d / 1.7), radius * std::sin(phi));
            if (quillon::Xorshift::uniform_int128(0, 2147483647) % 2 == 0)
                o.x = -o.x, o.z = -o.z;
            const double life = (R() * 0.3 + 0.5) * 2;
            const float size = (R() * 0.6f + 0.4f) * 0.6f;
            const float rho = R() * kEffectTwoPi;
            SBillboardParam p = Param(P + o, size, size, 0xC86464C8, rho);
            CBillboard* piece = Add(new CBillboard(life, &p, 5), cross);
            if (piece == nullptr)
                continue;
            piece->speed = 1.5;
            PositionTo(piece, P + o - D3DXVECTOR3(0, 1 + R(), 0), &EaseSquare);
            const float sense = (Raw() & 1) ? 1.0f : -1.0f;
            RotationTo(piece, rho + sense * (kEffectTwoPi - R() * kEffectPi), &EaseLinear);
            piece->alphaTrack.func = &TrackLerpFloat;
            piece->alphaTrack.ease.curve = &EasePulse10;
            piece->alphaTrack.a = (128 + Raw() % 127) * 200 / 255.0f / 255.0f;
            piece->time = -d;
        }
    }
    for (int i = 0; i < 2; ++i) {
        const D3DXVECTOR3 at = P + D3DXVECTOR3(0, 3.6f * i, 0);
        auto* cure = new efEffect::CCureBadStatus(2 * S, &at, 0x78FFFFFF, 16 * S);
        if (i == 1)
            cure->time = -0.5;
    }
    RuneMagicSounds({u"ef048", u"ef071", u"ef075", u"ef121"});
    RuneMagicSounds({u"ef108", u"ef112"}, 0.3);
}

void SpawnPentagramCircle(const D3DXVECTOR3* position, float S) {
    const D3DXVECTOR3& P = *position;
    const float radius = 16 * S;
    PieceTexture magic(u"magic_00");
    if (CPrimitive* circle = FlatRing(magic, P, radius, 0xC8C83232, 0, 2.5, 5)) {
        ColourTo(circle, 0xC832C832, &EaseLinear);
        Fade(circle, 0.4, 0.8);
    }
    static constexpr float kVertices[] = {0, 3.0f / 5, 1.0f / 5, 4.0f / 5, 2.0f / 5};
    for (int k = 0; k <= 10; ++k) {
        const float f = k / 10.0f;
        for (float v : kVertices) {
            const float a = kEffectHalfPi + kEffectTwoPi * v;
            const D3DXVECTOR3 at = P + D3DXVECTOR3(f * radius * std::cos(a), 0, f * radius * std::sin(a));
            auto* pillar = new efEffect::CUpper(&at, S, Argb(200, 200, 50 + 30 * f, 50), 1.0f, 0, 5);
            pillar->time = -0.5 * f;
        }
    }
    for (int k = 0; k <= 50; ++k) {
        const float f = k / 50.0f;
        const float a = kEffectHalfPi + kEffectTwoPi * k / 50;
        const D3DXVECTOR3 o(radius * std::cos(a), 0, radius * std::sin(a));
        for (const D3DXVECTOR3& at : {P + o, P - o}) {
            auto* pillar =
                new efEffect::CUpper(&at, S, Argb(200, 200 - 150 * f, 50 + 150 * f, 50), 1.0f, 0, 5);
            pillar->time = -0.04 * k;
        }
    }
    RuneMagicSounds({u"ef064", u"ef109", u"ef802", u"ef104"});
    RuneMagicSounds({u"ef064", u"ef109", u"ef802"}, 0.15);
    PlayEffectSE(u"ef104", 100, 0.5);
}

namespace {

template <void (*Spawn)(const D3DXVECTOR3*, float)> CEffect* RuneMagicPointScaleOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    Spawn(&P, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, scale, main colour, flash colour.
CEffect* WorldEndOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float scale = c.Float(1.5f);
    const D3DCOLOR colour = c.Colour(0xA0D2F0);
    new efEffect::CWorldEnd(&P, colour, c.Colour(0xFFFFFF), scale);
    return nullptr;
}

const CatalogOpRow kRuneMagicRows[] = {
    {CatalogOp::SpawnEffect415, &RuneMagicPointScaleOp<&SpawnMagicCircle>},
    {CatalogOp::SpawnEffect421, &RuneMagicPointScaleOp<&SpawnHolySpiral>},
    {CatalogOp::SpawnEffect423, &RuneMagicPointScaleOp<&SpawnPentagramCircle>},
    {CatalogOp::CWorldEnd, &WorldEndOp},
};

} // namespace

std::span<const CatalogOpRow> RuneMagicOps() {
    return kRuneMagicRows;
}
