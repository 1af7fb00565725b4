// Concentrate streaks, smoke columns, smoke balls and explosions, their builders, and the catalog rows that
// reach them.
#include "effects/catalog/SmokeAndExplosions.h"

#include "effects/EffectModel.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace efEffect {

CConcentrate::CConcentrate(const D3DXVECTOR3& positionIn, D3DCOLOR colourIn, uint32_t, int layerIn,
                           double durationIn, double intervalIn, float lengthIn, float widthIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), interval(intervalIn),
      position(positionIn), length(lengthIn), width(widthIn), colour(colourIn), layer(layerIn) {
    PreloadTextures(resources, {u"ball_03", u"ball_05"});
}

bool CConcentrate::Update(double dt) {
    const int64_t n = Emissions(time, dt, interval);
    for (int64_t i = 0; i < n; ++i) {
        const double d = 0.5 + 0.4 * R();
        const float a = kEffectTwoPi * R();
        const uint32_t alpha = (colour >> 24) * (200 + Raw() % 55) / 255;
        const float anchorY = 1.1f + 0.7f * R();
        const float s = (0.5f + 0.5f * R()) * width;
        SBillboardParam p = Param(position, R() * s, 0, WithAlpha(colour, alpha), a);
        p.anchor = D3DXVECTOR2(0, anchorY);
        auto* streak = new CBillboard(d, &p, layer);
        const WCHAR* texture = (Raw() & 1) ? u"ball_05" : u"ball_03";
        if (AddPiece(streak, texture) == nullptr)
            continue;
        SizeTo(streak, s, (0.5f + 0.5f * R()) * length, &EaseSqrt);
        Fade(streak, 0, 0.6);
        streak->depthTest = 0;
    }
    return time < duration;
}

CSmoke::CSmoke(const D3DXVECTOR3& positionIn, float sizeIn, D3DCOLOR colourIn, const D3DXVECTOR3* driftIn,
               double intervalIn, float puffScaleIn, float startRadiusIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn), puffScale(puffScaleIn),
      interval(intervalIn), startRadius(startRadiusIn), size(sizeIn), colour(colourIn),
      alpha((int32_t)(colourIn >> 24)), drifting(driftIn != nullptr) {
    if (driftIn)
        drift = *driftIn;
    PreloadTextures(resources, {u"smoke"});
}

bool CSmoke::Update(double dt) {
    const int64_t n = Emissions(time, dt, interval);
    if (n > 0) {
        const float h = (float)(std::min(0.6, time) / 0.6);
        const float q = startRadius + (size - startRadius) * h;
        const float r = (0.3f + 0.7f * std::sqrt(1 - h * h)) * size;
        const float brake = 0.25f * size * std::pow(h, 1.5f);
        const float lift = 0.25f * size * std::pow(h, 4.0f);
        for (int64_t i = 0; i < n; ++i) {
            const float a = kEffectTwoPi * R();
            float s = (1.2f * size + 0.25f * q) * (0.6f + 0.4f * R()) * puffScale;
            s = (0.2f + 0.1f * R()) * s;
            const uint32_t puffAlpha = (uint32_t)std::min(255.0f, (float)alpha * (0.8f + 0.4f * R()));
            const double life = 0.7 + 0.2 * R();
            const D3DXVECTOR3 out(std::cos(a), 0, std::sin(a));
            SBillboardParam p = Param(position + q * out, s, s, WithAlpha(colour, puffAlpha));
            CBillboard* puff = Add(new CBillboard(life, &p, 2), u"smoke");
            if (puff == nullptr)
                continue;
            Ballistic(puff, r * out + drift, D3DXVECTOR3(-brake * out.x, lift, -brake * out.z), &EaseLinear);
            SizeTo(puff, 2 * s, 2 * s, &EaseLinear);
            Fade(puff, 0.15, 0.7);
            const float k = 0.5f + 0.3f * R();
            const D3DXVECTOR4 c = ColourChannels(colour);
            puff->colorTrack.func = &TrackLerpColor;
            puff->colorTrack.ease.curve = &EaseSquare;
            puff->colorTrack.a = D3DXVECTOR4(c.x * k, c.y * k, c.z * k, (float)alpha / 255.0f);
        }
    }
    return time < 0.6;
}

CSmokeBall::CSmokeBall(const D3DXVECTOR3& positionIn, uint32_t, uint32_t, double speedIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn), speed(speedIn) {
    PreloadTextures(resources, {u"smoke_00"});
    PlayEffectSE(u"ef072", 100, 0);
}

bool CSmokeBall::Update(double dt) {
    const int64_t n = Emissions(time, dt, 0.02 / speed);
    for (int64_t i = 0; i < n; ++i) {
        const D3DXVECTOR3 direction = RandomDirection();
        const float k = 4 - 3 * R();
        const D3DXVECTOR3 o = k * direction;
        const float size = 1.5f + 1.5f * R();
        const uint32_t alpha = 70 + Raw() % 70;
        const D3DXVECTOR3 drift(-0.5f * o.x, 3 + 2 * R(), -0.5f * o.z);
        const D3DCOLOR colour = WithAlpha(toggle ? lightGrey : midGrey, alpha);
        SpawnSmokeBurst(position + o, colour, size, &drift, 0, speed);
        toggle = !toggle;
    }
    return time < 1 / speed;
}

CExplode::CExplode(const D3DXVECTOR3& positionIn, float endRadiusIn, bool shellIn, D3DCOLOR colourIn,
                   int32_t groupIn, uint8_t depthTestIn, double durationIn, float fireballSizeIn,
                   float startRadiusIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(positionIn),
      fireballSize(fireballSizeIn), startRadius(startRadiusIn), endRadius(endRadiusIn), shell(shellIn),
      colour(colourIn), group(groupIn), interval(shellIn ? 0.05 : 0.1), depthTest(depthTestIn) {
    PreloadTextures(resources, {u"explo_00"});
}

bool CExplode::Update(double dt) {
    if (duration == 0)
        return false;
    const int64_t n = Emissions(time, dt, interval);
    auto direction = [this] {
        if (shell)
            return RandomDirection();
        const float a = kEffectTwoPi * RPrime();
        return D3DXVECTOR3(std::cos(a), 0, std::sin(a));
    };
    if (endRadius == kDisc) {
        for (int64_t i = 0; i < 4 * n; ++i) {
            const float factor = std::sqrt(R());
            SpawnFireball(position + factor * startRadius * direction());
        }
    } else {
        for (int64_t k = 0; k < n; ++k) {
            const float r = startRadius + (endRadius - startRadius) *
                                              (float)((time - dt + (double)k * interval) / duration);
            for (int i = 0; i < 4; ++i) {
                const D3DXVECTOR3 u = direction();
                SpawnFireball(position + (1.2f - 0.4f * R()) * r * u);
            }
        }
    }
    return fireballs == 0 || time < duration;
}

void CExplode::SpawnFireball(const D3DXVECTOR3& point) {
    ++fireballs;
    const uint32_t alpha = (colour >> 24) * (100 + Raw() % 100) / 255;
    const float rotation = kEffectTwoPi * R();
    const double life = 0.6 + 0.3 * R();
    SBillboardParam p = Param(point, 0, 0, WithAlpha(colour, alpha), rotation);
    CBillboard* fireball = Add(new CBillboard(life, &p, 5), u"explo_00");
    if (fireball == nullptr)
        return;
    fireball->current.color = WithAlpha(fireball->current.color, 0);
    Drift(fireball, D3DXVECTOR3(0, 0.4f * fireballSize * R(), 0), &EaseLinear);
    const float s = (0.7f + 0.7f * R()) * fireballSize;
    SizeTo(fireball, s, s, &EaseRoot4);
    Fade(fireball, 0, 0.6);
    fireball->timeGroup = effectInterfaceFlag ? kEffectGroupInterface : group;
    fireball->drawMask = group;
    fireball->depthTest = depthTest;
}

} // namespace efEffect

using efEffect::CExplode;
using efEffect::CSmoke;

bool BuildSmokeColumn(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                      double startTime) {
    const D3DXVECTOR3 above(position.x, position.y + 0.25f * size, position.z);
    auto* smoke = new CSmoke(above, size, colour, drift, 0.015, 1.0f, 0);
    smoke->time = startTime;
    return true;
}

CSmoke* SpawnSmokeShort(const D3DXVECTOR3& position, D3DCOLOR colour, float size) {
    auto* smoke = new CSmoke(position, size, colour, nullptr, 0.012, 1.0f, 0);
    smoke->time = 0.2;
    return smoke;
}

void BuildExplosion(const D3DXVECTOR3& position, D3DCOLOR colour, float size) {
    for (int i = 0; i < 2; ++i)
        if (CEffect* wave = SpawnCylinderWave(position, 0x506464C8, 0.6, 2.4f * size, 0x64C85032, 1.0f))
            wave->time = -0.07 * i;
    const D3DXVECTOR3 low(position.x, position.y + 0.125f * size, position.z);
    for (int i = 0; i < 2; ++i)
        (new CSmoke(low, 1.2f * size, 0x78F0F0F0, nullptr, 0.012, 1.0f, 0))->time = 0.2;
    new CExplode(position, size, false, colour, -1, 0, std::min(0.8, 0.1 * size),
                 std::max(3.8f, std::min(6.5f, 0.7f * size)), 0);
    PlayEffectSE(u"ef060", 100, 0);
    PlayEffectSE(u"ef061", 100, 0);
}

namespace {

// Rows: position, length (s), colour, layer, duration, interval, width.
CEffect* ConcentrateOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float length = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0x78FFFFFF);
    const int32_t layer = c.Int(5);
    const double duration = c.Double((double)0.15f);
    const double interval = c.Double(0.005);
    return new efEffect::CConcentrate(position, colour, 0, layer, duration, interval, length, c.Float(0.2f));
}

// Rows: position, end radius (s; FLT_MAX a disc), shell flag, colour, group, depth test, D, fireball size,
// start radius.
CEffect* ExplodeOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float endRadius = c.Float(c.Scale());
    const bool shell = c.Int(1) != 0;
    const D3DCOLOR colour = c.Colour(0x8CC85032);
    const int32_t group = c.Int(1);
    const uint8_t depth = (uint8_t)c.Int(0);
    const double duration = c.Double(0.5);
    const float fireball = c.Float(std::max(1.3f, 0.3f * c.Scale()));
    return new CExplode(position, endRadius, shell, colour, group, depth, duration, fireball, c.Float(0));
}

// Rows: position, speed.
CEffect* SmokeBallOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CSmokeBall(position, 0, 0, c.Double(1.5));
}

// Rows: position, colour, size (s), drift (a point, optional), start time.
CEffect* SmokeAndExplosionsSmokeColumnOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xA0F0F0F0);
    const float size = c.Float(c.Scale());
    const std::optional<D3DXVECTOR3> drift = c.OptionalPoint();
    BuildSmokeColumn(position, colour, size, drift ? &*drift : nullptr, c.Double(0));
    return nullptr;
}

// Rows: position, colour, size.
CEffect* ExplosionOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    BuildExplosion(position, colour, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, colour, size (s).
CEffect* SmokeShortOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const D3DCOLOR colour = c.Colour(0xA0C8C8C8);
    SpawnSmokeShort(position, colour, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kSmokeAndExplosionsRows[] = {
    {CatalogOp::CConcentrate, &ConcentrateOp}, {CatalogOp::CExplode, &ExplodeOp},
    {CatalogOp::CSmokeBall, &SmokeBallOp},     {CatalogOp::SpawnEffect140, &SmokeAndExplosionsSmokeColumnOp},
    {CatalogOp::SpawnEffect481, &ExplosionOp}, {CatalogOp::SpawnEffect580, &SmokeShortOp},
};

} // namespace

std::span<const CatalogOpRow> SmokeAndExplosionOps() {
    return kSmokeAndExplosionsRows;
}
