// The curse rain and its drops, and the catalog row that builds the rain.
#include "effects/catalog/CurseRain.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CrossImpacts.h"
#include "effects/catalog/LaserAndLastCurse.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr int32_t kDrops = 700;
constexpr double kDropInterval = 0.002857142857142857; // 350 a second

float CurseRainU(float lo, float hi) {
    return quillon::fx_random_real({lo, hi});
}

} // namespace

namespace efEffect {

CCurseRain::CCurseRain(const D3DXVECTOR3* positionIn, float scaleIn, uint8_t mirrorIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), scale(scaleIn),
      mirror(mirrorIn) {}

bool CCurseRain::Update(double dt) {
    const float slant = (mirror ? 1.5f + 0.1f : 1.5f - 0.1f) * kEffectPi;
    for (int64_t n = Emissions(time, dt, kDropInterval); n > 0; --n) {
        const float a = R() * kEffectTwoPi;
        const float r = std::sqrt(R()) * 22;
        const D3DXVECTOR3 landing = position + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
        SpawnCurseRainDrop(&landing, 30.0f, 10 * scale, slant, 0.75, 0);
        if (++count >= kDrops)
            return false;
    }
    return true;
}

} // namespace efEffect

void SpawnCurseRainDrop(const D3DXVECTOR3* landing, float c, float z, float theta, double T, double d) {
    const D3DXVECTOR3& P = *landing;
    const float e = CurseRainU(0.04f, 0.06f) * z;
    const float S = CurseRainU(0.8f, 1.2f) * z;
    const D3DXVECTOR3 D(std::cos(theta), std::sin(theta), 0);
    const D3DXVECTOR3 along = -D;
    SBillboardParam dp = Param(P - c * D, e, 0, 0xC8000000);
    if (auto* drop = Add(new CPrimitive(&dp, 2, true, &along, 0, T), u"hit2")) {
        drop->faceCamera = 1;
        drop->depthTest = 0;
        SizeTo(drop, e / 3, S, &EaseLinear);
        PositionTo(drop, P, &EaseLinear);
        Fade(drop, 0, 0.8);
        drop->time = -d;
    }
    const double landed = T + d;
    for (int i = 0; i < 6; ++i)
        SpawnTurningWindRing(P, CurseRainU(0.1f, 0.15f) * z, 0x32000000, 2, landed);
    const float w0 = 0.12f * z, A = 0.8f * z;
    const float B = CurseRainU(0.02f, 0.03f) * z;
    for (int i = 0; i < 4; ++i) {
        const float alpha = R() * kEffectTwoPi;
        const float beta = R() * kEffectTwoPi;
        const D3DXVECTOR3 v(std::cos(alpha) * std::cos(beta), std::sin(beta),
                            std::sin(alpha) * std::cos(beta));
        const float F = w0 * (1 - 0.8f * R());
        const float J = 0.3f * B + 0.6f * B * R();
        const uint32_t opacity = std::min<uint32_t>(255, (uint32_t)(100 * CurseRainU(0.7f, 1.3f)));
        const double life = 0.4 + 0.2 * EffectRandom();
        SBillboardParam bp = Param(P + F * v, J, J, opacity << 24);
        CBillboard* droplet = Add(new CBillboard(life, &bp, 2), u"ball_03");
        if (droplet == nullptr)
            continue;
        droplet->depthTest = 1;
        const float N = 1 + R();
        const float lift = (1 + R()) * A + F * v.y;
        Ballistic(droplet, D3DXVECTOR3(N * F * v.x, lift, N * F * v.z), D3DXVECTOR3(0, -2 * A, 0),
                  &EaseLinear);
        Fade(droplet, 0, 0.7);
        droplet->time = -landed;
    }
    const struct {
        D3DCOLOR colour;
        float width, height;
    } ripples[] = {{0x32000000, 0.8f * z, 1.0f},
                   {0x32000000, 0.32f * z, 2.0f},
                   {0x06000000, 0.8f * z, 1.0f},
                   {0x06000000, 0.32f * z, 2.0f}};
    for (const auto& r : ripples)
        SpawnPulseCone(P, r.colour, r.width, r.height, 0.04f * z, 2, 0.4, landed);
}

namespace {

// Rows: the fields built in place after the base words (layer, group, start time, mode): position, scale,
// drops made, mirror.
CEffect* CurseRainOp(CatalogCall& c) {
    c.Int(kEffectLogicLayer);
    c.Int(kEffectGroupNormal);
    c.Double(0);
    c.Int(5);
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(c.Scale());
    const int32_t made = c.Int(0);
    auto* rain = new efEffect::CCurseRain(&P, s, (uint8_t)(c.Int(0) != 0));
    rain->count = std::clamp(made, 0, kDrops);
    return rain;
}

const CatalogOpRow kCurseRainRows[] = {
    {CatalogOp::CCurseRain, &CurseRainOp},
};

} // namespace

std::span<const CatalogOpRow> CurseRainOps() {
    return kCurseRainRows;
}
