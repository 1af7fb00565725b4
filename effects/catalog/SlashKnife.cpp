// The camera-plane slashes, the spiral slash and the knife throw, and the catalog rows that make them.
#include "effects/catalog/SlashKnife.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"

#include <cmath>

using namespace catalogkit;

bool TrackAnchorArc(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR2* a, const D3DXVECTOR2*) {
    const float c = e ? (*e)(t / d) : (float)(t / d);
    const float theta = initial->x + (initial->y - initial->x) * c;
    const float rho = a->x + (a->y - a->x) * c;
    *out = D3DXVECTOR2(rho * std::sin(theta), -rho * std::cos(theta));
    return true;
}

namespace {

// The turn of +z onto the view's horizontal direction: about the vertical only, so the slash stays upright
// even when the camera looks along -z (a view straight down counts as looking along +z).
D3DXMATRIX CameraPlaneTurn() {
    CEffectView* view = CEffectView::Get();
    view->CaptureCamera();
    const float x = view->direction.x, z = view->direction.z;
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, x * x + z * z > 0 ? std::atan2(x, z) : 0.0f);
    return turn;
}

} // namespace

double SpawnSlashFlashes(const D3DXVECTOR3& position, D3DCOLOR colourA, D3DCOLOR colourB, float size,
                         float angle) {
    const D3DXMATRIX turn = CameraPlaneTurn();
    const float b = angle - 0.4f * kEffectPi;
    const D3DXVECTOR3 local(std::sin(b), std::cos(b), 0);
    D3DXVECTOR3 D;
    D3DXVec3TransformNormal(&D, &local, &turn);
    const float K = 0.6f * size;
    SpawnImpactFlash(position - K * D, colourA, 1.1f * size, angle, colourB, 1.0f, true, 0);
    SpawnImpactFlash(position, colourA, 0.8f * size, angle, colourB, 1.0f, true, 0.025);
    SpawnImpactFlash(position + K * D, colourA, 0.6f * size, angle, colourB, 1.0f, true, 0.05);
    return 0.025;
}

void SpawnSlashHitSet(const D3DXVECTOR3& position, float s, float angle, D3DCOLOR colourA, D3DCOLOR colourB,
                      D3DCOLOR streakColour, int count, float length, D3DCOLOR delayedColour) {
    const double d = SpawnSlashFlashes(position, colourA, colourB, s, angle);
    SpawnHitStreaksN(position, streakColour, 0.15f, length * s, count, 0.6, d);
    if (delayedColour != 0)
        SpawnHitStreaksDelayed(position, delayedColour, 1.2f * s, 12, 0.5f, 0.8, d);
}

void SpawnSpiralSlash(const D3DXVECTOR3& position, float s, float angle) {
    const float sense = std::cos(angle) < 0 ? 1.0f : -1.0f;
    // The camera's orientation: its yaw about the vertical, then its pitch about its right vector.
    CEffectView* view = CEffectView::Get();
    view->CaptureCamera();
    D3DXVECTOR3 right = view->right;
    if (D3DXVec3LengthSq(&right) > 0)
        D3DXVec3Normalize(&right, &right);
    else
        right = D3DXVECTOR3(1, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION yaw, pitch, both;
    D3DXQuaternionRotationAxis(&yaw, &up, view->yaw);
    D3DXQuaternionRotationAxis(&pitch, &right, view->pitch);
    D3DXQuaternionMultiply(&both, &yaw, &pitch);
    D3DXMATRIX M;
    D3DXMatrixRotationQuaternion(&M, &both);
    for (int i = 0; i < 40; ++i) {
        const float f = (float)i / 40;
        const float rho = 2 * s * f;
        const double delay = 0.5 * f + 0.1;
        const float base = sense * kEffectPi * f;
        for (int j = 0; j < 4; ++j) {
            const float b = base + (float)j * kEffectHalfPi;
            const D3DXVECTOR3 local(std::sin(b), std::cos(b), 0);
            D3DXVECTOR3 arm;
            D3DXVec3TransformNormal(&arm, &local, &M);
            const D3DXVECTOR3 point = position + rho * arm;
            SpawnRisingSmoke(&point, 0xC8C85032, 0.3, 0.3f * s, 0, -delay, 5.0f, 5);
        }
    }
    SpawnSlashHitSet(position, s, angle, 0x8CC85032, 0xC8C85032, 0x8CC86432, 8, 1.1f, 0xF0C83232);
    for (const char16_t* cue : {u"sb020", u"sb023", u"ef063", u"ef064"})
        PlayEffectSE(cue, 100, 0);
}

namespace efEffect {

CKnifeSkill04::CKnifeSkill04(const D3DXVECTOR3* positionIn, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, -0.15, 1), position(*positionIn), scale(s) {}

bool CKnifeSkill04::Update(double) {
    const D3DXVECTOR3& Q = position;
    const float s = scale;
    for (int i = 0; i < 3; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", Q, 0.4, 2.2f * s, 0x50644BC8, 5))
            ring->time = -0.05 * i;
    for (int i = 0; i < 2; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_04", Q, 0.4, 2.6f * s, 0x50FFFFFF, 5))
            ring->time = -0.08 * i;
    for (const char16_t* cue : {u"ef909", u"ef933", u"ef044", u"ef703"})
        PlayEffectSE(cue, 100, 0);
    SpawnSparkBurst(Q, 0xC8C86432, s, 0);
    for (int i = 0; i < 3; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_30", Q, 0.3, 1.6f * s, 0x64C86496, 5))
            ring->time = -0.05 * i;
    SpawnHitStreakFan(Q, 0x646464C8, 1.4f * s, 24, 1.0f, 1.2, 0);
    const EffectRealRange early{-0.2, 0};
    for (int i = 0; i < 32; ++i) {
        const D3DXVECTOR3 U = RandomDirection();
        const float d = std::sqrt(R()) * 0.8f * s;
        const float e = 0.15f + 1.05f * R();
        SBillboardParam p = Param(Q + 0.5f * d * U, e / 2, e / 2, 0xC86464C8);
        CBillboard* chip = Add(new CBillboard(0.4, &p, 5), u"ball_02");
        if (chip == nullptr)
            continue;
        PositionTo(chip, Q + 0.9f * d * U, &EaseLinear);
        SizeTo(chip, e, e, &EaseSqrt);
        Fade(chip, 0.1, 0.7);
        chip->depthTest = 0;
        chip->time = EffectRandomReal(early);
    }
    return false;
}

} // namespace efEffect

efEffect::CKnifeSkill04* CreateKnifeSkill04(const D3DXVECTOR3& position, float s, float angle) {
    SBillboardParam p = Param(position, 0.3f * s, 0.3f * s, 0xC86464C8, angle + kEffectHalfPi);
    p.anchor = D3DXVECTOR2(kEffectHalfPi, 5 * kEffectHalfPi);
    const D3DXVECTOR3 up(0, 1, 0);
    if (CPrimitive* blade = Add(new CPrimitive(&p, 5, false, &up, 0, 0.3), u"wind_00")) {
        blade->depthTest = 0;
        SizeTo(blade, s, s, &EaseLinear);
        RotationTo(blade, angle + kEffectHalfPi - kEffectTwoPi, &EaseLinear);
        blade->anchorTrack.func = &TrackAnchorArc;
        blade->anchorTrack.ease.curve = &EaseLinear;
        blade->anchorTrack.a = D3DXVECTOR2(0.5f, 0.5f);
        Fade(blade, 0.1, 0.7);
    }
    const D3DXVECTOR3 ahead = position + 0.8f * s * D3DXVECTOR3(std::sin(angle), 0, std::cos(angle));
    auto* burst = new efEffect::CKnifeSkill04(&ahead, s);
    PlayEffectSE(u"ef907", 100, 0);
    return burst;
}

namespace {

// Two "hit1" flashes 0.05 s apart growing to (size, size), after the delay.
void KnifeFlashes(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double delay) {
    for (double start : {delay, delay + 0.05}) {
        SBillboardParam p = Param(at, 0, 0, colour);
        CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, size, size, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -start;
    }
}

// The knife slash of the catalog's knife skill, built with its fields.
void KnifeSlash(const D3DXVECTOR3& at, float size, D3DCOLOR colour, float angle, double delay) {
    CallCatalog(CatalogOp::CKnifeSkill,
                {CatalogArg::Point(at), CatalogArg::Float(size), CatalogArg::Colour(colour),
                 CatalogArg::Float(angle), CatalogArg::Float(0.7f), CatalogArg::Int(0),
                 CatalogArg::Double(delay)});
}

} // namespace

void SpawnKnifeFlurry(const D3DXVECTOR3& P, int32_t count, float s, double interval) {
    if (count <= 0)
        count = 2;
    if (!(interval > 0))
        interval = 0.2;
    for (int32_t i = 0; i < count; ++i) {
        const double t = i * interval;
        KnifeFlashes(P, 2 * s, 0xA06464C8, t);
        SpawnHitStreaks(P, 0xC8C86432, 0.1f, s, 1.0, t);
        KnifeSlash(P, 7.5f * s, 0x786464C8, kEffectPi / 4 + (float)i * kEffectHalfPi, t);
        PlayEffectSE(u"ef908", 100, t);
    }
}

void SpawnKnifeScatter(const D3DXVECTOR3& P, int32_t count, float S, bool fan, D3DCOLOR colour,
                       double interval) {
    const D3DCOLOR faint = WithAlpha(colour, 3 * (colour >> 24) / 4);
    for (int32_t i = 0; i < count; ++i) {
        const double t = i * interval;
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 Q = P + D3DXVECTOR3(1.4f * S * std::cos(phi), 0.7f * S, 1.4f * S * std::sin(phi));
        KnifeFlashes(Q, 2 * S, colour, t);
        SpawnHitStreaks(Q, 0xC8C86432, 0.1f, S, 1.0, t);
        if (fan)
            SpawnHitStreakFan(Q, faint, 0.8f * S, 16, 0.7f, 0.8, t);
        KnifeSlash(Q, 7.5f * S, faint, kEffectTwoPi * R(), t);
        PlayEffectSE(u"ef908", 100, t);
    }
}

namespace {

// A time word that is not finite reads 0.
double SlashKnifeTimeWord(double t) {
    return std::isfinite(t) ? t : 0.0;
}

// Rows: position, count, size, interval; the count within the bound of counts from request words.
CEffect* KnifeFlurryOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t count = CappedCount(c.request.id, c.Int(2));
    const float s = c.Float(c.Scale());
    SpawnKnifeFlurry(position, count, s, SlashKnifeTimeWord(c.Double(0.2)));
    return nullptr;
}

// Rows: position, count, size, interval (a count or interval of 0 or less takes the id's default).
template <int32_t DefaultCount, int DefaultIntervalMs> CEffect* KnifeScatterOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    int32_t count = CappedCount(c.request.id, c.Int(0));
    const float s = c.Float(c.Scale());
    double interval = SlashKnifeTimeWord(c.Double(0));
    if (count <= 0)
        count = DefaultCount;
    if (!(interval > 0))
        interval = DefaultIntervalMs / 1000.0;
    SpawnKnifeScatter(position, count, s, false, 0xA06464C8, interval);
    return nullptr;
}

// Rows: position, count, size, the fan flag, colour, interval (the size does not follow the request).
CEffect* FixedScatterOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t count = c.Int(16);
    const float size = (float)c.Int(8);
    const bool fan = c.Int(0) != 0;
    const D3DCOLOR colour = c.Colour(0xA06464C8);
    SpawnKnifeScatter(position, count, size, fan, colour, c.Double(0.03));
    return nullptr;
}

// Rows: position, size.
CEffect* ScatterOf207Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    SpawnKnifeScatter(position, 16, c.Float(c.Scale()), false, 0xA06464C8, 0.03);
    return nullptr;
}

// Rows: position, size, angle, the two flash colours, the streak colour, the delayed streaks' colour (0:
// none), the streak count and length factor.
CEffect* SlashKnifeSlashHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const float angle = c.Float(0);
    const D3DCOLOR a = c.Colour(0x8CDC4669);
    const D3DCOLOR b = c.Colour(0xC8DC4669);
    const D3DCOLOR streak = c.Colour(0x8CC86432);
    const D3DCOLOR delayed = c.Colour(0);
    const int32_t count = c.Int(4);
    SpawnSlashHitSet(position, s, angle, a, b, streak, count, c.Float(0.8f), delayed);
    return nullptr;
}

// Rows: position, size, angle.
CEffect* SpiralSlashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    SpawnSpiralSlash(position, s, c.Float(0));
    return nullptr;
}

CEffect* KnifeSkill04Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    CreateKnifeSkill04(position, s, c.Float(0));
    return nullptr;
}

const CatalogOpRow kSlashKnifeRows[] = {
    {CatalogOp::SpawnEffect175, &SlashKnifeSlashHitOp},  {CatalogOp::SpawnEffect624, &SpiralSlashOp},
    {CatalogOp::SpawnEffect206, &KnifeSkill04Op},        {CatalogOp::SpawnEffect228, &KnifeFlurryOp},
    {CatalogOp::SpawnEffect229, &KnifeScatterOp<6, 60>}, {CatalogOp::SpawnEffect230, &KnifeScatterOp<16, 30>},
    {CatalogOp::SpawnEffect66, &FixedScatterOp},         {CatalogOp::SpawnEffect207, &ScatterOf207Op},
};

} // namespace

std::span<const CatalogOpRow> SlashKnifeOps() {
    return kSlashKnifeRows;
}
