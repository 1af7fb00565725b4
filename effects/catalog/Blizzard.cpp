// The blizzard and the catalog rows that build it.
#include "effects/catalog/Blizzard.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <cmath>
#include <optional>

using namespace catalogkit;

namespace {

constexpr float kWindAngle = -1.91986f; // -110 degrees: the wind blows down and to the left

// White with an alpha of 160 to 239.
D3DCOLOR SnowColour() {
    return (Raw() % 80 + 160) << 24 | 0x00FFFFFFu;
}

} // namespace

namespace efEffect {

CBlizzard::CBlizzard(const D3DXVECTOR3* positionIn, uint8_t logic, uint8_t noRing, double durationIn,
                     double startTime, float ringSizeIn, float spreadIn)
    : CEffect(logic ? kEffectLogicLayer : 5, kEffectGroupNormal, 1, startTime, logic ? 5 : 0),
      duration(durationIn), position(*positionIn), ringSize(ringSizeIn), spread(spreadIn) {
    if (!logic) {
        carrier = MakeCarrier(Param(position, 0, 0, 0xFFFFFFFF), duration);
        SizeTo(carrier, ringSize, ringSize, &EaseRoot16);
    }
    if (!noRing) {
        SBillboardParam p = Param(position, 0, 0, 0x786464C8);
        if (CBillboard* ring = Add(new CBillboard(duration, &p, 5), u"circle_11")) {
            SizeTo(ring, ringSize, ringSize, &EaseRoot16);
            Fade(ring, 0, 0.8);
            ring->depthTest = 0;
        }
    }
}

CBlizzard::~CBlizzard() {
    delete carrier;
    carrier = nullptr;
}

bool CBlizzard::Update(double dt) {
    if (carrier && !StepCarrier(*this, carrier, dt))
        return false;
    const float S2 = spread;
    const int64_t n = Emissions(time, dt, 0.01);
    for (int64_t i = 0; i < 4 * n; ++i) {
        const double d = 0.3 + 0.1 * EffectRandom();
        const float w = (0.2f + 0.2f * R()) * S2;
        const float h = (0.002f + 0.018f * R()) * w;
        const D3DCOLOR colour = SnowColour();
        const float u = 2 * R() - 1;
        const float f = carrier ? 1.0f : 2 - std::fabs(u);
        D3DXVECTOR3 at;
        float rotation;
        if (i % 2 == 1) {
            at = D3DXVECTOR3(position.x + R() * S2 * f, position.y + S2 * (u + 0.3f), position.z);
            rotation = kWindAngle;
        } else {
            at = D3DXVECTOR3(position.x - R() * S2 * f, position.y + S2 * (u - 0.3f), position.z);
            rotation = kEffectPi + kWindAngle;
        }
        SpawnSparkBall(at, colour, d, f * w, h, rotation, 2.7f + 0.5f * R());
    }
    for (int64_t i = 0; i < n; ++i) {
        const double d = 0.6 + 0.2 * EffectRandom();
        const float w2 = (0.05f + 0.05f * R()) * S2;
        const D3DCOLOR colour = SnowColour();
        const float u = 2 * R() - 1;
        const float g = carrier ? 1.0f : 1.2f;
        const float c = carrier ? 1.0f : 1 + 0.5f * std::cos((0.5f * u - 0.2f) * kEffectPi);
        const D3DXVECTOR3 Q(position.x + S2 * c, position.y + S2 * u * g + 0.3f * S2, position.z);
        SBillboardParam p = Param(Q, 0.5f * w2, w2, colour, kWindAngle);
        CBillboard* flake = Add(new CBillboard(d, &p, 5), u"ball_02");
        if (flake == nullptr)
            continue;
        PositionTo(flake, Q + 2 * S2 * c * D3DXVECTOR3(std::sin(kWindAngle), std::cos(kWindAngle), 0),
                   &EaseSinHalf);
        Fade(flake, 0.1, 0.9);
        flake->depthTest = 0;
    }
    return carrier != nullptr || time < duration;
}

void CBlizzard::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

namespace {

void StormSounds(bool wide) {
    PlayEffectSE(u"ef077b", 100, 0);
    PlayEffectSE(u"ef117c", 100, 0);
    PlayEffectSE(u"ef121", 100, 0);
    if (wide)
        PlayEffectSE(u"ef075", 100, 0);
}

void Storms(const D3DXVECTOR3* position, float k, bool wide, bool rings) {
    for (int i = 0; i < 2; ++i) {
        const float grow = 1 + 0.3f * (float)i;
        new efEffect::CBlizzard(position, 1, rings ? 0 : 1, 3.0, 0, 8 * k, 12 * k * grow);
        if (wide)
            new efEffect::CBlizzard(position, 1, rings ? 0 : 1, 3.0, 0, 11 * k, 16.5f * k * grow);
    }
}

} // namespace

void BuildBlizzard(const D3DXVECTOR3* position, float scale) {
    StormSounds(false);
    Storms(position, scale, false, true);
}

void BuildBlizzardWide(const D3DXVECTOR3* position, float scale) {
    StormSounds(true);
    Storms(position, scale, true, true);
}

void BuildBlizzardSilent(const D3DXVECTOR3* position, float scale) {
    Storms(position, scale, true, false);
}

namespace {

// Rows: a position, the ring size, the spread, the logic and no-ring switches, the duration and the start
// time; or the request and its size (id 100: the drawing form, returned; the entry plays its sounds).
CEffect* BlizzardOp(CatalogCall& c) {
    if (const std::optional<D3DXVECTOR3> position = c.OptionalPoint()) {
        const float ringSize = c.Float(8 * c.Scale());
        const float spread = c.Float(12 * c.Scale());
        const auto logic = (uint8_t)c.Int(1);
        const auto noRing = (uint8_t)c.Int(0);
        const double duration = c.Double(3.0);
        return new efEffect::CBlizzard(&*position, logic, noRing, duration, c.Double(0), ringSize, spread);
    }
    const SEffectRequest& q = c.Request();
    const float k = c.Float(q.scale.x);
    const D3DXVECTOR3 at(q.position.x, q.position.y, q.position.z - 1);
    const float value = q.ValueFloat();
    return new efEffect::CBlizzard(&at, 0, 0, std::isfinite(value) ? value : 0.0, q.startTime, k, k);
}

template <void (*Build)(const D3DXVECTOR3*, float)> CEffect* BlizzardStormOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kBlizzardRows[] = {
    {CatalogOp::CBlizzard, &BlizzardOp},
    {CatalogOp::SpawnEffect683, &BlizzardStormOp<&BuildBlizzard>},
    {CatalogOp::SpawnEffect684, &BlizzardStormOp<&BuildBlizzardWide>},
    {CatalogOp::SpawnEffect700, &BlizzardStormOp<&BuildBlizzardSilent>},
};

} // namespace

std::span<const CatalogOpRow> BlizzardOps() {
    return kBlizzardRows;
}
