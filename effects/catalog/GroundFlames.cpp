// Ground flames and their flames, and the catalog row that reaches them.
#include "effects/catalog/GroundFlames.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/UpwardBlow.h"

#include <cmath>
#include <cstdlib>

using namespace catalogkit;

float EaseSqrtQuarter(double x) {
    return x < 0.25 ? (float)std::sqrt(4 * x) : 1.0f;
}

CBillboard* SpawnFlameSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float k, float u, double duration) {
    const float size = (0.4f + 0.2f * R()) * k;
    SBillboardParam p = Param(*position, size, size, colour);
    CBillboard* puff = Add(new CBillboard(duration, &p, 5), u"smoke_00");
    if (puff == nullptr)
        return nullptr;
    const float theta = RPrime() * kEffectTwoPi;
    const float r = R() * 5;
    const D3DXVECTOR3 v(r * std::cos(theta) * k, 0, r * std::sin(theta) * k);
    const float g = -1.3f - 0.3f * R();
    const float lift = (2 + 0.5f * R()) * k;
    const float yaw = R() * kEffectTwoPi;
    const float pitch = R() * kEffectTwoPi;
    D3DXVECTOR3 w;
    DirectionFromAngles(&w, pitch, yaw);
    const float d = (float)duration;
    Ballistic(puff, D3DXVECTOR3((w.x * k + v.x) / d, 0.8f * u / d, (w.z * k + v.z) / d),
              D3DXVECTOR3(g * v.x, lift, g * v.z) / (d * d), &EaseLinear);
    SizeTo(puff, 2.4f * size, 2.4f * size, &EaseLinear);
    Fade(puff, 0.2, 0.6);
    return puff;
}

namespace efEffect {

CGroundFlame::CGroundFlame(const SEffectRequest& q, D3DCOLOR colourIn, uint8_t strongIn)
    : CEffect(5, kEffectGroupNormal, 1, q.startTime, 0), position(q.position), direction(q.direction.x),
      scale(q.scale.x), colour(colourIn), strong(strongIn) {
    const int32_t n = TruncToInt(q.ValueFloat());
    stepTotal = n < 0 ? (uint32_t)(-(int64_t)n) : (uint32_t)n;
    if (n < 0)
        direction = -direction;
}

CGroundFlame::~CGroundFlame() {
    for (CBillboard*& carrier : carriers) {
        delete carrier;
        carrier = nullptr;
    }
    carriers.clear();
}

bool CGroundFlame::Update(double dtIn) {
    if (stepTotal == 0)
        return false;
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    for (CBillboard*& carrier : carriers) {
        if (carrier == nullptr)
            continue;
        carrier->time += dt;
        if (!carrier->Update(dt)) {
            delete carrier;
            carrier = nullptr;
        }
    }
    const float s = scale;
    for (int64_t n = Emissions(time, dt, stepInterval); n > 0 && steps < stepTotal; --n) {
        const uint32_t k = steps;
        const D3DXVECTOR3 q(position.x + 1.5f * s * direction * (float)k, position.y + 0.3f, position.z);
        const float f = strong ? 1.2f : 1.0f;
        SBillboardParam p = Param(q, s, 0, 0xFFFFFFFF);
        p.anchor = D3DXVECTOR2(0, 1);
        CBillboard* carrier = MakeCarrier(p, flameLife);
        SizeTo(carrier, f * s, 1.5f * f * s, &EaseSqrtQuarter);
        carrier->time = time - (double)k * stepInterval;
        carriers.push_back(carrier);
        new CFlame(q, s, colour);
        PlayEffectSE(u"ef064", 100, 0);
        for (int i = 0; i < 2; ++i) {
            const float g = s * 2.8f * (0.8f + 0.4f * R());
            SpawnWindSwirl(&q, colour, flameLife, 0.4f * g, g, 5);
            SpawnWindSwirl(&q, colour, flameLife, 0.2f * g, 0.7f * g, 5);
        }
        if (strong)
            new CUpper(&q, 1.2f * s, 0xC8C85032, 1.0f, 0, 5);
        if (++steps == stepTotal && strong)
            PlayEffectSE(u"ef063", 100, 0);
    }
    return time < (double)(stepTotal - 1) * stepInterval + flameLife;
}

void CGroundFlame::CollectRects(std::vector<EffectRect>* rects) {
    for (const CBillboard* carrier : carriers)
        AppendCarrierRect(carrier, rects, false);
}

CFlame::CFlame(const D3DXVECTOR3& positionIn, float scale, D3DCOLOR colourIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn),
      smokeScale(1.5f * scale), rise(3 * scale), colour(colourIn) {}

bool CFlame::Update(double dt) {
    for (int64_t n = Emissions(time, dt, smokeInterval); n > 0; --n)
        SpawnFlameSmoke(&position, colour, smokeScale, rise, smokeDuration);
    return time < life;
}

} // namespace efEffect

efEffect::CGroundFlame* CreateGroundFlame(const SEffectRequest& request, D3DCOLOR colour, uint8_t strong) {
    return new efEffect::CGroundFlame(request, colour, strong);
}

namespace {

// Rows: the request. Id 126 is violet, 143 the strong wall, any other the orange one of 97.
CEffect* GroundFlameOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const D3DCOLOR colour = c.Colour(q.id == 126 ? 0xC8643296 : 0xC8C85032);
    return CreateGroundFlame(q, colour, (uint8_t)c.Int(q.id == 143 ? 1 : 0));
}

const CatalogOpRow kGroundFlamesRows[] = {
    {CatalogOp::SpawnEffect97, &GroundFlameOp},
};

} // namespace

std::span<const CatalogOpRow> GroundFlameOps() {
    return kGroundFlamesRows;
}
