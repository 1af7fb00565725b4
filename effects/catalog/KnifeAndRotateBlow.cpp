// The knife streak, the knife builders, the rotating blow and the catalog rows that reach them.
#include "effects/catalog/KnifeAndRotateBlow.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace {

// The colour with its alpha byte a multiple of the fifths of it.
D3DCOLOR FifthsAlpha(D3DCOLOR c, uint32_t fifths) {
    return WithAlpha(c, fifths * ((c >> 24) / 5));
}

void KnifeAndRotateBlowSounds(std::initializer_list<const WCHAR*> cues) {
    for (const WCHAR* cue : cues)
        PlayEffectSE(cue, 100, 0);
}

// `count` rings of the texture growing to `size`, each `step` later than the one before.
void Rings(const WCHAR* texture, const D3DXVECTOR3& P, double duration, float size, D3DCOLOR colour,
           int layer, int count, double step, double delay = 0) {
    for (int i = 0; i < count; ++i)
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(texture, P, duration, size, colour, layer))
            ring->time = -step * i - delay;
}

// The six ring pairs and four wide rings of the double slashes.
void DoubleSlashRings(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 6; ++i) {
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2.2f * s, 0x50644BC8, 5))
            ring->time = -0.05 * i;
        if (CBillboard* ring = SpawnSpreadBillboardSqrt(u"circle_02", P, 0.4, 2.2f * s, 0x80808080, 6))
            ring->time = -0.05 * i;
    }
    Rings(u"circle_04", P, 0.4, 2.6f * s, 0x50FFFFFF, 5, 4, 0.08);
}

// The burst's 32 flying sparks, each starting 0 to 0.2 s late after the delay.
void FlyingSparks(const D3DXVECTOR3& P, D3DCOLOR colour, float s, double delay) {
    for (int i = 0; i < 32; ++i) {
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 d;
        DirectionFromAngles(&d, pitch, yaw);
        const float r = std::sqrt(R()) * s * 0.8f;
        const float q = R() * 1.05f + 0.15f;
        SBillboardParam p = Param(P + d * r * 0.5f, q / 2, q / 2, colour);
        CBillboard* spark = Add(new CBillboard(0.4, &p, 5), u"ball_02");
        if (spark == nullptr)
            continue;
        PositionTo(spark, P + d * r * 0.9f, &EaseLinear);
        SizeTo(spark, q, q, &EaseSqrt);
        Fade(spark, 0.1, 0.7);
        spark->time = EffectRandomBetween(0, -0.2) - delay;
        spark->depthTest = 0;
    }
}

} // namespace

namespace efEffect {

CKnifeSkill::CKnifeSkill(const D3DXVECTOR3* positionIn, float lengthIn, D3DCOLOR colourIn, float rotationIn,
                         float thicknessIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn), length(lengthIn),
      colour(colourIn), rotation(rotationIn), thickness(thicknessIn) {}

bool CKnifeSkill::Update(double dt) {
    for (int64_t n = Emissions(time, dt, 0.04); n > 0; --n) {
        SBillboardParam p = Param(position, 0, length / 20 * thickness, colour, rotation);
        if (CBillboard* streak = Add(new CBillboard(0.2, &p, 5), u"ball_03")) {
            SizeTo(streak, length, 0, &EaseLinear);
            Fade(streak, 0.1, 0.7);
            streak->depthTest = 0;
        }
        if (++streaks >= 3)
            return false;
    }
    return true;
}

CRotateBlow::CRotateBlow(const D3DXVECTOR3* positionIn, uint8_t blueIn, double durationIn, float burstSizeIn,
                         float blowSizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn),
      burstSize(burstSizeIn), blowSize(blowSizeIn), coneColour(blueIn ? 0xC83232C8 : 0xC8C83232),
      blue(blueIn) {
    const float b = blowSize;
    for (int i = 0; i < 2; ++i) {
        SModelParam mp;
        mp.position = position;
        mp.scale = D3DXVECTOR3(0, 0.15f * b, 0);
        mp.topColor = mp.bottomColor = coneColour;
        mp.uv = D3DXVECTOR4(0, 0.01f, 6, 1);
        auto* cone = new CEffectModel(0.6, &mp, 5);
        if (!cone->model.CreateCone(32, 1.2f, 0.65f))
            continue; // a bare cone runs out its time
        TextureByName(&cone->texture, u"effect01");
        cone->scaleTrack.func = &TrackLerpVec3;
        cone->scaleTrack.ease.curve = &EaseLinear;
        cone->scaleTrack.a = D3DXVECTOR3(1.2f * b, 0.15f * b, 1.2f * b);
        cone->alphaTrack.func = &TrackFadeEnvelope;
        cone->alphaTrack.ease.curve = &EaseLinear;
        cone->alphaTrack.a = 0;
        cone->alphaTrack.b = 0.35f;
        cone->angleTrack.func = &TrackRateFloat;
        cone->angleTrack.ease.curve = &EaseLinear;
        cone->angleTrack.a = (i == 0 ? 1.0f : -1.0f) * 0.942477882f;
        cone->topColor = cone->initial.topColor = WithAlpha(cone->initial.topColor, 255);
        cone->bottomColor = cone->initial.bottomColor = WithAlpha(cone->initial.bottomColor, 50);
    }
    const D3DXVECTOR3 raised = position + D3DXVECTOR3(0, 0.1f, 0);
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnCylinderWave(raised, blue ? 0x644B4BDC : 0x64DC4B4B, 0.5, 8 * burstSize,
                                                   blue ? 0x64644B96 : 0x64964B64, 0.3f))
            wave->time = -0.05 * i;
    auto* smoke = new CSmoke(position + D3DXVECTOR3(0, 0.8f * burstSize, 0), 4 * burstSize, 0x50DCDCDC,
                             nullptr, 0.012, 1.0f, 0.0f);
    smoke->time = 0.2;
}

bool CRotateBlow::Update(double dt) {
    const float b = blowSize, z = burstSize;
    if (time != 0) {
        const int64_t n = Emissions(time, dt, 0.025);
        const D3DXVECTOR3 up(0, 1, 0);
        for (int64_t i = 0; i < n; ++i) {
            const float f = (float)std::clamp(((double)i * 0.025 + time - dt) / duration, 0.0, 1.0);
            const uint32_t x = Raw();
            const double life = EffectRandom() * 0.15 + 0.35;
            const float end = (R() * 0.9f + 0.8f) * b;
            const float rotation = kEffectTwoPi * R();
            const D3DXVECTOR3 at = position + D3DXVECTOR3(0, 1 + 2 * b * f, 0);
            SpawnWindRing(rotation, (x % 50 + 100) << 24 | 0xFFFFFF, &up, life, at, 1.0f, end);
        }
    }
    if (time - dt < duration * 0.5)
        for (int64_t n = Emissions(time, dt, 0.01); n > 0; --n) {
            const double life = EffectRandom() * 0.05 + 0.3;
            const float u = (R() * 0.9999999f + 1.6f) * 1.6f;
            const float r = R();
            const float w = r * r;
            const float L = (1 - 0.4f * w) * u * 0.7f * z;
            const float width = (R() * 0.018f + 0.002f) * L;
            const D3DCOLOR colour = (Raw() % 80 + 160) << 24 | (blue ? 0x4641C8u : 0xC84146u);
            const float rotation = ((Raw() & 1) ? -1.0f : 1.0f) * 0.628318548f * w;
            const float anchorY = R() * 0.5f + 2.7f;
            SpawnSparkBall(position, colour, life, width, L, rotation, anchorY);
        }
    return time < duration - 0.3;
}

} // namespace efEffect

efEffect::CKnifeSkill* SpawnKnifeSlashBurst(const D3DXVECTOR3& P, D3DCOLOR colour, float s, float length,
                                            float rotation) {
    SpawnSparkBurst(P, 0xC8C86432, s, 0);
    Rings(u"circle_30", P, 0.3, 1.6f * s, 0x64C86496, 5, 3, 0.05);
    SpawnHitStreakFan(P, HalfAlpha(colour), 1.4f * s, 24, 1.0f, 1.2, 0);
    FlyingSparks(P, colour, s, 0);
    return new efEffect::CKnifeSkill(&P, length, FifthsAlpha(colour, 3), rotation, 1.0f);
}

void SpawnKnifeSlashBurstDelayed(const D3DXVECTOR3& P, float s, double delay) {
    SpawnSparkBurst(P, 0xC8C86432, s, delay);
    Rings(u"circle_30", P, 0.3, 1.6f * s, 0x64C86496, 5, 3, 0.05, delay);
    SpawnHitStreakFan(P, 0x646464C8, 1.4f * s, 24, 1.0f, 1.2, delay);
    FlyingSparks(P, 0xC86464C8, s, delay);
}

void BuildKnifeHit(const D3DXVECTOR3& P, D3DCOLOR c, float s) {
    const float k = 0.8f * s;
    Rings(u"circle_11", P, 0.4, 2 * k, HalfAlpha(c), 5, 2, 0.05);
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(P, 0, 0, FifthsAlpha(c, 4));
        CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, 2 * k, 2 * k, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -0.05 * i;
    }
    SpawnHitStreaks(P, 0xC8C86432, 0.1f, k, 1.0, 0);
    new efEffect::CKnifeSkill(&P, 7.5f * k, FifthsAlpha(c, 3), -0.1f, 1.0f);
    KnifeAndRotateBlowSounds({u"ef908", u"sb020"});
}

void BuildKnifeSlash(const D3DXVECTOR3& P, D3DCOLOR colour, float s, float rotation) {
    Rings(u"circle_11", P, 0.4, 2.2f * s, 0x50644BC8, 5, 3, 0.05);
    Rings(u"circle_04", P, 0.4, 2.6f * s, 0x50FFFFFF, 5, 2, 0.08);
    KnifeAndRotateBlowSounds({u"ef909", u"ef933", u"ef044", u"ef703"});
    SpawnKnifeSlashBurst(P, colour, s, 7.5f * s, rotation);
}

void BuildKnifeSlashAngled(const D3DXVECTOR3& P, float s, float angle, float sense, D3DCOLOR colour) {
    BuildKnifeSlash(P, colour, s, HitAngleRadians(angle, sense));
}

void BuildDoubleKnifeSlash(const D3DXVECTOR3& P, float s) {
    DoubleSlashRings(P, s);
    for (int i = 0; i < 2; ++i)
        SpawnKnifeSlashBurst(P, 0xC8643296, s, 7.5f * s, -1.6707964f);
    KnifeAndRotateBlowSounds({u"sb006", u"ef908", u"ef909", u"ef933", u"ef044", u"ef703"});
}

void BuildDoubleStreakBurst(const D3DXVECTOR3& P, float s) {
    DoubleSlashRings(P, s);
    for (int i = 0; i < 2; ++i) {
        SpawnSparkBurstScaled(P, 0xC8C86432, 0.6f * s);
        SpawnHitBurst(P, 0xF0C83232, 0.6f * s, 2, 1.4f, 0);
        SpawnHitStreakFan(P, 0xF0C83232, 0.72f * s, 12, 1.0f, 0.8, 0);
    }
    KnifeAndRotateBlowSounds({u"sb005", u"sb001", u"sb006", u"ef933", u"ef044", u"ef703"});
}

void BuildRotateBlow(const D3DXVECTOR3& P, float s) {
    for (int i = 0; i < 2; ++i)
        if (CPrimitive* plate = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.4, 3.75f * s, 0x646464C8))
            plate->time = -0.08 * i;
    SpawnSpreadPlaneSqrt(u"circle_04", P, 0.4, 7.5f * s, 0x64FFFFFF);
    new efEffect::CRotateBlow(&P, 1, 0.9, s / 3, s);
    KnifeAndRotateBlowSounds({u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"});
    PlayEffectSE(u"ef810", 100, 0.3);
}

namespace {

// Position, length, colour, rotation, thickness, the streaks already made and a start delay; returned.
CEffect* KnifeSkillOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float length = c.Float(7.5f * c.Scale());
    const D3DCOLOR colour = c.Colour(0x786464C8);
    const float rotation = c.Float(0);
    const float thickness = c.Float(1.0f);
    auto* knife = new efEffect::CKnifeSkill(&position, length, colour, rotation, thickness);
    knife->streaks = c.Int(0);
    knife->time = -c.Double(0);
    return knife;
}

// Position, the blue flag, duration, burst size and blow size; returned.
CEffect* RotateBlowOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const uint8_t blue = c.Int(0) != 0;
    const double duration = c.Double(0.9);
    const float burst = c.Float(c.Scale() / 3);
    const float blow = c.Float(c.Scale());
    return new efEffect::CRotateBlow(&position, blue, duration, burst, blow);
}

// Position, colour and scale.
CEffect* KnifeHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8643296);
    BuildKnifeHit(position, colour, c.Float(c.Scale()));
    return nullptr;
}

CEffect* KnifeHitBlueOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildKnifeHit(position, 0xC86464C8, c.Float(c.Scale()));
    return nullptr;
}

// Position and scale: the blue slash of size 7 lying flat, whatever the scale; or position, colour, scale
// and rotation.
CEffect* KnifeSlashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0);
    if (colour == 0) {
        c.Float(0);
        BuildKnifeSlash(position, 0xC86464C8, 7, 0);
        return nullptr;
    }
    const float s = c.Float(c.Scale());
    BuildKnifeSlash(position, colour, s, c.Float(0));
    return nullptr;
}

// Rows: position, scale, the angle in degrees and the sense.
template <D3DCOLOR Colour> CEffect* KnifeSlashAngledOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    const float angle = c.Float(0);
    BuildKnifeSlashAngled(position, s, angle, c.Float(0), Colour);
    return nullptr;
}

CEffect* DoubleKnifeSlashOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildDoubleKnifeSlash(position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* DoubleStreakBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildDoubleStreakBurst(position, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, scale and the start time (a negative value delays the burst).
CEffect* KnifeSlashBurstDelayedOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    SpawnKnifeSlashBurstDelayed(position, s, -c.Double(0));
    return nullptr;
}

// Rows: position, scale and the pass's index.
CEffect* KnifeSlashBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    c.Int(0);
    SpawnKnifeSlashBurst(position, 0xC8643296, s, 7.5f * s, -kEffectPi / 2);
    return nullptr;
}

CEffect* RotateBlowBuilderOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildRotateBlow(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kKnifeAndRotateBlowRows[] = {
    {CatalogOp::CKnifeSkill, &KnifeSkillOp},
    {CatalogOp::CRotateBlow, &RotateBlowOp},
    {CatalogOp::SpawnEffect157, &KnifeHitOp},
    {CatalogOp::SpawnEffect203, &KnifeHitBlueOp},
    {CatalogOp::SpawnEffect65, &KnifeSlashOp},
    {CatalogOp::SpawnEffect204, &KnifeSlashAngledOp<0xC86464C8>},
    {CatalogOp::SpawnEffect722, &KnifeSlashAngledOp<0xDCC85032>},
    {CatalogOp::SpawnEffect159, &DoubleKnifeSlashOp},
    {CatalogOp::SpawnEffect725, &DoubleStreakBurstOp},
    {CatalogOp::SpawnEffect656, &KnifeSlashBurstDelayedOp},
    {CatalogOp::SpawnEffect435, &KnifeSlashBurstOp},
    {CatalogOp::SpawnEffect205, &RotateBlowBuilderOp},
};

} // namespace

std::span<const CatalogOpRow> KnifeAndRotateBlowOps() {
    return kKnifeAndRotateBlowRows;
}
