// The held effects, their emitters and the catalog rows that reach them.
#include "effects/catalog/HeldEffects.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/IceNeedles.h"

#include <cmath>

using namespace catalogkit;

namespace {

// The colour's alpha byte times the alpha, over 255.
int32_t AlphaOf(D3DCOLOR colour, int32_t alpha) {
    return (int32_t)(colour >> 24) * alpha / 255;
}

// A primitive lying flat on the ground, or null when refused.
CPrimitive* HeldEffectsFlat(const WCHAR* texture, const D3DXVECTOR3& at, double duration, int layer,
                            float size, D3DCOLOR colour, float rotation = 0) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(at, size, size, colour, rotation);
    return Add(new CPrimitive(&p, layer, false, &up, 0, duration), texture);
}

} // namespace

namespace efEffect {

CHeldEffect::CHeldEffect(const D3DXVECTOR3* p, float s, D3DCOLOR colourIn, int32_t alphaIn,
                         std::initializer_list<const char16_t*> textures)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 0), position(*p), scale(s), colour(colourIn),
      alpha(alphaIn) {
    if (textures.size() != 0)
        PreloadTextures(resources, textures);
}

CHeldEffect::~CHeldEffect() {
    catalog_teardown::ReleaseResources(resources);
}

CCircleTrap::CCircleTrap(const D3DXVECTOR3* p, float s) : CHeldEffect(p, s, 0x64FFFFFF, 255, {u"ball_03"}) {
    time = 1.0;
    SpawnTrapCircle(position, colour, scale, alpha, 1.0, 1.0);
}

bool CCircleTrap::Update(double dt) {
    if (alpha != 0)
        SpawnTrapCircle(position, colour, scale, alpha, time, HeldDt(*this, dt));
    return true;
}

CTwinkle::CTwinkle(const D3DXVECTOR3* p, float s) : CHeldEffect(p, s, 0xFFFFFFFF, 255, {u"cross_00"}) {}

bool CTwinkle::Update(double dt) {
    if (alpha == 0)
        return true;
    const float S = scale;
    for (int64_t n = Emissions(time, HeldDt(*this, dt), 0.2); n > 0; --n) {
        const double life = (0.5 + 0.3 * R()) * 2.2;
        const float z = (0.3f + 0.3f * R()) * S;
        const float spin = kEffectTwoPi * R();
        const float rho = R() * S;
        const float psi = kEffectTwoPi * R();
        const D3DXVECTOR3 at = position + rho * D3DXVECTOR3(std::cos(psi), 0, std::sin(psi));
        SBillboardParam p = Param(at, z, z, 0x00505050, spin);
        CBillboard* cross = Add(new CBillboard(life, &p, 5), u"cross_00");
        if (cross == nullptr)
            continue;
        PositionTo(cross, at + D3DXVECTOR3(0, 0.5f * R() * S, 0), &EaseLinear);
        RotationTo(cross, spin - kEffectTwoPi + 2 * kEffectTwoPi * R(), &EaseLinear);
        const uint32_t x = Raw();
        cross->alphaTrack.func = &TrackLerpFloat;
        cross->alphaTrack.ease.curve = &EasePulse10;
        cross->alphaTrack.a = (float)((int32_t)(180 + x % 75) * AlphaOf(colour, alpha) / 255) / 255.0f;
    }
    return true;
}

CSmokeTest::CSmokeTest(const D3DXVECTOR3* p, float s) : CHeldEffect(p, s, 0x80808080, 255, {u"smoke_00"}) {}

bool CSmokeTest::Update(double dt) {
    if (alpha == 0)
        return true;
    const float S = scale;
    for (int64_t n = Emissions(time, HeldDt(*this, dt), 0.06 / rate); n > 0; --n) {
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 d;
        DirectionFromAngles(&d, pitch, yaw);
        const float rho = 3 * S + R() * (1 - 3 * S);
        const D3DCOLOR c = WithAlpha(colour, (uint32_t)AlphaOf(colour, alpha));
        const float size = (1 + R()) * S;
        const D3DXVECTOR3 drift(-0.5f * rho * d.x, 3 + 2 * R(), -0.5f * rho * d.z);
        SpawnSmokeBurst(position + rho * d, c, size, &drift, 0, rate);
    }
    return true;
}

CEncount::CEncount(const D3DXVECTOR3* p, float s, int32_t alphaIn) : CHeldEffect(p, s, 0, alphaIn) {}

bool CEncount::Update(double dt) {
    const float S = scale, k = 0.35f * S;
    const double step = HeldDt(*this, dt);
    struct Emitter {
        double interval;
        float height, radius;
    };
    static constexpr Emitter kEmitters[4] = {
        {0.05, 0, 1}, {0.1, 0.8f, 0.8f}, {0.15, 0.65f, 0.65f}, {0.2, 0.55f, 0.55f}};
    for (const Emitter& e : kEmitters)
        for (int64_t n = Emissions(time, step, e.interval); n > 0; --n) {
            const D3DXVECTOR3 centre = position + D3DXVECTOR3(0, e.height * S, 0);
            SpawnSparkleRing(&centre, e.radius * S, k);
        }
    return true;
}

CMagicBarrier::CMagicBarrier(const D3DXVECTOR3* p, float s, D3DCOLOR colourIn, int32_t alphaIn)
    : CHeldEffect(p, s, colourIn, alphaIn) {}

bool CMagicBarrier::Update(double dt) {
    if (alpha != 0)
        for (int64_t n = Emissions(time, HeldDt(*this, dt), 0.3); n > 0; --n)
            SpawnBarrierRing(*this, 0);
    return true;
}

} // namespace efEffect

double HeldDt(const CEffect& effect, double dt) {
    return (effect.timeGroup & effectUpdateMask) != 0 ? dt : 0.0;
}

void SpawnTrapCircle(const D3DXVECTOR3& P, D3DCOLOR colour, float S, int32_t alpha, double t, double dt) {
    const int32_t a = AlphaOf(colour, alpha);
    const D3DCOLOR ringColour = WithAlpha(colour, (uint32_t)(int32_t)(0.6 * a));
    const int64_t shadows = Emissions(t, dt, 0.2);
    for (int64_t i = 0; i < shadows; ++i)
        if (CPrimitive* shadow = HeldEffectsFlat(u"circle_02", P, 0.5, 2, 1.2f * S, 0x78000000)) {
            Fade(shadow, 0.1, 0.7);
            shadow->time = dt - 0.2 * (double)i;
        }
    const int64_t turns = Emissions(t, dt, 0.1);
    for (int64_t i = 0; i < turns; ++i)
        if (CPrimitive* ring = HeldEffectsFlat(u"s_ring0", P, 0.5, 5, 0.9f * S, ringColour, (float)t)) {
            RotationTo(ring, (float)t + 0.2f, &EaseLinear);
            Fade(ring, 0.1, 0.7);
            ring->time = dt - 0.1 * (double)i;
        }
    const int64_t spreads = Emissions(t, dt, 0.6);
    for (int64_t i = 0; i < spreads; ++i)
        if (CPrimitive* ring = HeldEffectsFlat(u"circle_04", P, 1.6, 5, 0,
                                               WithAlpha(colour, (uint32_t)(int32_t)(0.7 * a)))) {
            SizeTo(ring, 1.4f * S, 1.4f * S, &EaseSqrt);
            Fade(ring, 0.1, 0.7);
            ring->time = dt - 0.6 * (double)i;
        }
    for (int64_t i = 0; i < shadows; ++i) {
        const float rho = R() * S;
        const float psi = kEffectTwoPi * R();
        const D3DXVECTOR3 at = P + rho * D3DXVECTOR3(std::cos(psi), 0, std::sin(psi));
        const float s = (0.2f + 0.2f * R()) * S;
        SBillboardParam p = Param(at, s, 2 * s, ringColour);
        CBillboard* glow = Add(new CBillboard(1.4, &p, 5), u"ball_02");
        if (glow == nullptr)
            continue;
        PositionTo(glow, at + D3DXVECTOR3(0, 0.5f * R() * S, 0), &EaseLinear);
        Fade(glow, 0.1, 0.7);
        glow->time = dt - 0.1 * (double)i;
    }
}

void SpawnBarrierRing(const efEffect::CMagicBarrier& barrier, double startTime) {
    const float S = barrier.scale;
    SBillboardParam p = Param(barrier.position + D3DXVECTOR3(0, S, 0), S, S, barrier.colour);
    CBillboard* ring = Add(new CBillboard(1.6, &p, 5), u"mag_deff");
    if (ring == nullptr)
        return;
    SizeTo(ring, 1.7f * S, 1.7f * S, &EaseSqrt);
    Fade(ring, 0.2, 0.7);
    ring->time = startTime;
}

efEffect::CTwinkle* BuildTwinkle(const D3DXVECTOR3* position, float scale) {
    return new efEffect::CTwinkle(position, scale);
}

efEffect::CSmokeTest* BuildSmokeTest(const D3DXVECTOR3* position, float scale) {
    return new efEffect::CSmokeTest(position, scale);
}

namespace {

// The base part's words (layer, mode, time, draw mask) some rows write before the fields.
void HeldEffectsSkipBaseWords(CatalogCall& c) {
    c.Int(0);
    c.Int(0);
    c.Double(0);
    c.Int(0);
}

CEffect* TwinkleOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return BuildTwinkle(&position, c.Float(c.Scale()));
}

CEffect* CircleTrapOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CCircleTrap(&position, c.Float(c.Scale()));
}

// The base words, position, scale, colour, alpha and the row's kind of ring (unused).
CEffect* MagicBarrierOp(CatalogCall& c) {
    HeldEffectsSkipBaseWords(c);
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    const int32_t alpha = c.Int(255);
    c.Int(0);
    return new efEffect::CMagicBarrier(&position, s, colour, alpha);
}

// The barrier and the ring's start time.
CEffect* BarrierRingOp(CatalogCall& c) {
    auto* barrier = dynamic_cast<efEffect::CMagicBarrier*>(c.Effect());
    const double start = c.Double(0);
    if (barrier)
        SpawnBarrierRing(*barrier, start);
    return nullptr;
}

// The base words, position, scale and alpha.
CEffect* EncountOp(CatalogCall& c) {
    HeldEffectsSkipBaseWords(c);
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    return new efEffect::CEncount(&position, s, c.Int(255));
}

const CatalogOpRow kHeldEffectsRows[] = {
    {CatalogOp::SpawnEffect711, &TwinkleOp},     {CatalogOp::CCircleTrap, &CircleTrapOp},
    {CatalogOp::CMagicBarrier, &MagicBarrierOp}, {CatalogOp::SpawnEffect713, &BarrierRingOp},
    {CatalogOp::CEncount, &EncountOp},
};

} // namespace

std::span<const CatalogOpRow> HeldEffectOps() {
    return kHeldEffectsRows;
}
