// The trap marker, the talismans and the capture effect, and the catalog rows that make them.
#include "effects/catalog/TrapMarkers.h"

#include "effects/Billboard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/GroundParts.h"
#include "effects/catalog/IceNeedles.h"

#include <cmath>

using namespace catalogkit;
using groundparts::Recolour;
using groundparts::SpawnFlat;

namespace efEffect {

CTrap::CTrap(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, bool sparklesIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), scale(scaleIn),
      colour(colourIn), sparkles(sparklesIn) {
    PreloadTextures(resources, {u"ball_03"});
}

CTrap::~CTrap() {
    catalog_teardown::ReleaseResources(resources);
}

void CTrap::SetPosition(const D3DXVECTOR3* p) {
    position = *p;
}
void CTrap::SetScale(float s) {
    scale = s;
}
void CTrap::SetColor(D3DCOLOR c) {
    colour = c;
}
void CTrap::SetAlpha(int a) {
    alpha = a;
}

bool CTrap::Update(double dt) {
    if (alpha != 0)
        SpawnTrapParts(*this, time, dt);
    return true;
}

CHokaku::CHokaku(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, float spin, double durationIn,
                 float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      size(sizeIn), colour(colourIn), spinRate(spin) {}

bool CHokaku::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n) {
        const float turn = (float)time * spinRate;
        if (CPrimitive* ring = SpawnFlat(u"s_ring0", position + D3DXVECTOR3(0, 0.3f, 0), size, size, colour,
                                         5, 0.5, 0.1, 0.7, turn))
            RotationTo(ring, turn + 0.2f * spinRate, &EaseLinear);
    }
    return duration > time;
}

} // namespace efEffect

namespace {

// A point on a disc of radius s around the centre: the angle, then the distance.
D3DXVECTOR3 OnDisc(const D3DXVECTOR3& centre, float s) {
    const float theta = kEffectTwoPi * R();
    const float d = R() * s;
    return centre + D3DXVECTOR3(d * std::cos(theta), 0, d * std::sin(theta));
}

void SpawnTrapMote(const efEffect::CTrap& trap, D3DCOLOR colour) {
    const float s = trap.scale;
    const D3DXVECTOR3 start = OnDisc(trap.position, s);
    float w = (R() * 0.2f + 0.2f) * s;
    if (trap.tallMotes)
        w *= 1.5f;
    const float h = trap.tallMotes ? 4 * w : 2 * w;
    const float rise = (R() * 0.5f + 2) * s;
    SBillboardParam p = Param(start, w, h, colour);
    CBillboard* mote = Add(new CBillboard(1.4, &p, trap.layer), u"ball_02");
    if (mote == nullptr)
        return;
    PositionTo(mote, start + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    if (trap.tallMotes) {
        SizeTo(mote, w, w, &EaseSqrt);
        Fade(mote, 0.2, 0.8);
    } else {
        Fade(mote, 0.1, 0.7);
    }
}

void SpawnTrapSparkle(const efEffect::CTrap& trap, int32_t alpha) {
    const float s = trap.scale;
    const double life = (R() * 0.3f + 0.5f) * 2.2f;
    const float size = (R() * 0.3f + 0.3f) * s;
    const float rho = R() * kEffectTwoPi;
    const D3DXVECTOR3 start = OnDisc(trap.position, s);
    const float rise = (R() * 0.5f + 2) * s;
    const float turn = R() * kEffectFourPi - kEffectTwoPi;
    const uint32_t x = Raw();
    SBillboardParam p = Param(start, size, size, 0x00505050, rho);
    CBillboard* cross = Add(new CBillboard(life, &p, trap.layer), u"cross_00");
    if (cross == nullptr)
        return;
    PositionTo(cross, start + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    RotationTo(cross, rho + turn, &EaseLinear);
    cross->alphaTrack.func = &TrackLerpFloat;
    cross->alphaTrack.ease.curve = &EasePulse10;
    cross->alphaTrack.a = (float)(alpha * (int32_t)(128 + x % 127) / 255) / 255.0f;
}

} // namespace

void SpawnTrapParts(const efEffect::CTrap& trap, double time, double dt) {
    const float s = trap.scale;
    const D3DXVECTOR3& P = trap.position;
    const int32_t alpha = trap.alpha * (int32_t)(trap.colour >> 24) / 255;
    for (int64_t n = Emissions(time, dt, 0.2); n > 0; --n)
        SpawnFlat(u"circle_02", P, 1.2f * s, 1.2f * s, 0x78000000, 2, 0.5, 0.1, 0.7);
    const int64_t rings = Emissions(time, dt, 0.1);
    for (int64_t n = rings; n > 0; --n) {
        const float turn = (float)time;
        if (CPrimitive* ring = SpawnFlat(u"s_ring0", P, 0.9f * s, 0.9f * s,
                                         Recolour(trap.colour, (int32_t)(0.6f * (float)alpha)), trap.layer,
                                         0.5, 0.1, 0.7, turn))
            RotationTo(ring, turn + 0.2f, &EaseLinear);
    }
    for (int64_t n = Emissions(time, dt, 0.6); n > 0; --n)
        if (CPrimitive* circle =
                SpawnFlat(u"circle_04", P, 0, 0, Recolour(trap.colour, (int32_t)(0.7f * (float)alpha)),
                          trap.layer, 1.6, 0.1, 0.7))
            SizeTo(circle, 1.4f * s, 1.4f * s, &EaseSqrt);
    for (int64_t n = rings; n > 0; --n)
        SpawnTrapMote(trap, Recolour(trap.colour, (int32_t)(0.6f * (float)alpha)));
    if (trap.sparkles)
        for (int64_t n = Emissions(time, dt, 0.25); n > 0; --n)
            SpawnTrapSparkle(trap, alpha);
}

D3DCOLOR TalismanColour(int32_t kind) {
    static constexpr D3DCOLOR colours[] = {0xFFFA5A32, 0xFF5A5AFF, 0xFF6EDC6E, 0xFFF0F032,
                                           0xFF7832F0, 0xFFFAA032, 0xFF64B4FA};
    return kind >= 1 && kind <= 7 ? colours[kind - 1] : 0xFFFFFFFF;
}

namespace {

CBillboard* TalismanPiece(const D3DXVECTOR3& position, float w, float h, D3DCOLOR colour, float rotation,
                          double life, double start, double p1, double p2) {
    SBillboardParam p = Param(position, w, h, colour, rotation);
    CBillboard* piece = Add(new CBillboard(life, &p, 2), u"fuda");
    if (piece == nullptr)
        return nullptr;
    piece->depthTest = 0;
    piece->time = -start;
    Fade(piece, p1, p2);
    return piece;
}

} // namespace

double SpawnTalisman(const D3DXVECTOR3& position, int32_t kind, float s, bool stuck, double delay) {
    const D3DCOLOR colour = TalismanColour(kind);
    const float slant = -kEffectPi / 4;
    if (CBillboard* flying =
            TalismanPiece(position, 1.5f * s, 3 * s, colour, 8.6393795f, 0.7, delay, 0.1, 1.0)) {
        SizeTo(flying, 0.5f * s, s, &EaseLinear);
        RotationTo(flying, slant, &EaseLinear);
    }
    const double landed = 0.7 + delay;
    if (stuck) {
        TalismanPiece(position, 0.5f * s, s, colour, slant, 0.7, landed, 0, 0.7);
        if (CBillboard* flash =
                TalismanPiece(position, 0.5f * s, s, WithAlpha(colour, 0x80), slant, 0.7, landed, 0, 0.7))
            SizeTo(flash, 0.7f * s, 1.4f * s, &EaseSqrt);
        for (double start : {landed, 0.78 + delay})
            if (CBillboard* cross =
                    SpawnSpreadBillboardSqrt(u"cross_01", position, 0.4, 3 * s, WithAlpha(colour, 0x80), 5))
                cross->time = -start;
    } else if (CBillboard* falling =
                   TalismanPiece(position, 0.5f * s, s, colour, slant, 0.8, landed, 0, 0.7)) {
        RotationTo(falling, -kEffectHalfPi, &EaseLinear);
        PositionTo(falling, position - D3DXVECTOR3(0, 1.5f * s, 0), &EaseSquare);
    }
    return landed;
}

D3DCOLOR CaptureColour(int32_t kind) {
    static constexpr D3DCOLOR colours[] = {0x6EFA5032, 0x823C3CFA, 0x6432C832, 0x64789632,
                                           0x785032A0, 0x6EC88232, 0x6E64A0DC};
    return kind >= 1 && kind <= 7 ? colours[kind - 1] : 0x64787878;
}

void SpawnCaptureBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float s, double delay) {
    const D3DCOLOR c = Recolour(colour, (int32_t)(0.6f * (float)(colour >> 24)));
    for (int i = 0; i < 60; ++i) {
        const double start = delay + 0.01 * i;
        const D3DXVECTOR3 ground = OnDisc(position, s);
        const float h = (R() * 0.5f + 2) * s * 4;
        const float w = (R() * 0.2f + 0.2f) * s;
        SBillboardParam p = Param(ground + D3DXVECTOR3(0, h, 0), w, 2 * w, c);
        if (CBillboard* glow = Add(new CBillboard(0.7, &p, 5), u"ball_02")) {
            PositionTo(glow, ground, &EaseSqrt);
            SizeTo(glow, 3 * w, 6 * w, &EaseLinear);
            Fade(glow, 0.1, 0.9);
            glow->time = -start;
        }
        const float w2 = (R() * 0.2f + 0.2f) * s;
        const float k = R() * 0.1f + 0.9f;
        const float theta = R() * kEffectTwoPi;
        const float lift = (R() * 0.9f + 1.8f) * s;
        const D3DXVECTOR3 out(std::cos(theta), 0, std::sin(theta));
        const D3DXVECTOR3 inner = position + k * s * out;
        const D3DXVECTOR3 outer = position + 1.25f * k * s * out + D3DXVECTOR3(0, lift, 0);
        const D3DXVECTOR3 from = outer + 3.0f * (outer - inner);
        D3DXVECTOR3 axis;
        const D3DXVECTOR3 back = from - inner;
        D3DXVec3Normalize(&axis, &back);
        SBillboardParam q = Param(from, 0.1f * w2, 2 * w2, c);
        CPrimitive* streak = Add(new CPrimitive(&q, 5, true, &axis, 0, 0.7), u"ball_03");
        if (streak == nullptr)
            continue;
        streak->faceCamera = 1;
        PositionTo(streak, inner, &EaseSqrt);
        Fade(streak, 0.2, 0.8);
        streak->time = -start;
    }
}

void BuildCapture(const D3DXVECTOR3& position, int32_t kind, float s) {
    const D3DCOLOR colour = CaptureColour(kind);
    new efEffect::CHokaku(&position, HalfAlpha(colour), -1.0f, 1.0, 1.3f * s);
    new efEffect::CHokaku(&position, colour, 1.0f, 1.0, s);
    SpawnCaptureBurst(position, colour, s, 0);
    SpawnCaptureBurst(position, colour, s, 0.5);
}

namespace {

// Rows: position, scale, colour, the sparkles flag, a word the marker does not read, the tall-motes flag.
CEffect* TrapOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float scale = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xB4F01414);
    const bool sparkles = c.Int(0) != 0;
    c.Int(0);
    auto* trap = new efEffect::CTrap(&position, colour, sparkles, scale);
    trap->tallMotes = c.Int(0) != 0;
    return trap;
}

// Rows: position, kind, scale, stuck flag, delay.
CEffect* TalismanOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t kind = c.Int(0);
    const float s = c.Float(c.Scale());
    const bool stuck = c.Int(0) != 0;
    SpawnTalisman(position, kind, s, stuck, c.Double(0));
    return nullptr;
}

// Rows: position, scale, colour, spin rate, duration.
CEffect* HokakuOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0x64787878);
    const float spin = c.Float(1.0f);
    return new efEffect::CHokaku(&position, colour, spin, c.Double(1.0), size);
}

// Rows: position, scale, kind.
CEffect* CaptureOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    BuildCapture(position, c.Int(0), s);
    return nullptr;
}

const CatalogOpRow kTrapMarkersRows[] = {
    {CatalogOp::CTrap, &TrapOp},
    {CatalogOp::SpawnEffect660, &TalismanOp},
    {CatalogOp::CHokaku, &HokakuOp},
    {CatalogOp::SpawnEffect606, &CaptureOp},
};

} // namespace

std::span<const CatalogOpRow> TrapMarkerOps() {
    return kTrapMarkersRows;
}
