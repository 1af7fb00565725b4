// The fire burst, the aura spark rings, the wind swirl, and the catalog rows that reach them.
#include "effects/catalog/FireBurstAndAuras.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireShots.h"
#include "qlib/Xorshift.h"
#include "qlib/log.h"

#include <cmath>

using namespace catalogkit;

namespace {

// Puts the interface flag back to 0 however the update leaves.
struct InterfaceFlagReset {
    ~InterfaceFlagReset() { effectInterfaceFlag = 0; }
};

// One smoke puff of the trail at a carrier's place.
void TrailPuff(const CBillboard* carrier, D3DCOLOR colour, float scale) {
    const D3DXVECTOR3 at = carrier->current.position;
    if (CBillboard* puff = SpawnTrailSmoke(&at, colour, scale * (0.7f + 0.1f * R()), nullptr, 0.4))
        puff->depthTest = 0;
}

// Ten points of the ring, `h` above the centre, with the sparks the caller puts at each.
template <class Sparks> void AuraRing(const D3DXVECTOR3* centre, float radius, float h, Sparks sparks) {
    for (int i = 0; i < 10; ++i) {
        const float theta = RPrime() * kEffectTwoPi;
        const D3DXVECTOR3 at = *centre + D3DXVECTOR3(radius * std::cos(theta), h, radius * std::sin(theta));
        sparks(at);
    }
}

void SingleColourRing(const D3DXVECTOR3* centre, float radius, float scale, D3DCOLOR colour, int layer) {
    AuraRing(centre, radius, 0,
             [&](const D3DXVECTOR3& at) { SpawnAuraSpark(&at, scale, colour, 0, layer, 1.0); });
}

void TwoColourRing(const D3DXVECTOR3* centre, float radius, float scale, D3DCOLOR inner, D3DCOLOR outer) {
    AuraRing(centre, radius, 0.6f, [&](const D3DXVECTOR3& at) {
        SpawnAuraSpark(&at, scale, inner, 0x32000000, 2, 1.0);
        SpawnAuraSpark(&at, scale, outer, 0x00000000, 5, 1.0);
    });
}

} // namespace

CBillboard* LaunchBurstFlame(const D3DXVECTOR3* position, D3DCOLOR colour, float angle, float length,
                             double duration, float size) {
    const D3DXVECTOR3 end = *position + length * D3DXVECTOR3(std::cos(angle), std::sin(angle), 0);
    const SBillboardParam p = Param(*position, size, size, colour);
    CBillboard* carrier = MakeCarrier(p, duration);
    PositionTo(carrier, end, &EaseLinear);
    if (auto* head = Add(new CBBAfter(duration, &p, 5), u"smoke")) {
        head->positionTrack = carrier->positionTrack;
        SizeTo(head, 0, 0, &EaseLinear);
        Fade(head, 0.1, 1.0);
        head->afterimageInterval = 0.033;
        head->afterimageDuration = 0.3;
        head->depthTest = 0;
    }
    return carrier;
}

namespace efEffect {

CFireBurst::CFireBurst(const SEffectRequest& q, D3DCOLOR colourIn)
    : CEffect(5, kEffectGroupNormal, 1, q.startTime, 0), position(q.position + D3DXVECTOR3(0, 0, -1)),
      scale(q.scale.x), colour(colourIn), dive(q.ValueFloat() * -kEffectPi) {
    if (q.direction.x < 0)
        dive = kEffectPi - dive;
    const float y = q.position.y;
    const float cot = std::cos(dive) / std::sin(dive);
    const float length = std::fabs(y) * std::sqrt(cot * cot + std::sin(dive) * std::sin(dive));
    carrier = LaunchBurstFlame(&position, colour, dive, length, std::fabs(y / 18), scale);
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef063", 100, 0);
}

CFireBurst::~CFireBurst() {
    delete carrier;
    carrier = nullptr;
    for (CBillboard*& flame : flames) {
        delete flame;
        flame = nullptr;
    }
}

bool CFireBurst::Update(double dtIn) {
    InterfaceFlagReset reset;
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    if (timeGroup & 2)
        effectInterfaceFlag = 1;
    if (carrier != nullptr) {
        carrier->time += dt;
        if (!carrier->Update(dt)) {
            const D3DXVECTOR3 c = carrier->current.position;
            SpawnCylinderWaveNoDepth(c, 0x8CFFFFFF, 0.7, 6 * scale, colour, 1.0f);
            quillon::Xorshift::global_engine_t engine;
            const float offset =
                quillon::Xorshift::uniform_int({0, 2147483647}, engine) % 2 == 0 ? kEffectPi / 8 : 0.0f;
            flames.assign(8, nullptr);
            for (int i = 0; i < 8; ++i)
                flames[i] =
                    LaunchBurstFlame(&c, colour, offset + (float)i * (kEffectPi / 4), 30, 1.5, 0.3f * scale);
            PlayEffectSE(u"ef060", 100, 0);
            PlayEffectSE(u"ef061", 100, 0);
            PlayEffectSE(u"ef064", 100, 0);
            PlayEffectSE(u"ef063", 100, 0);
            delete carrier;
            carrier = nullptr;
        }
    } else {
        bool any = false;
        for (CBillboard*& flame : flames) {
            if (flame == nullptr)
                continue;
            flame->time += dt;
            if (!flame->Update(dt)) {
                delete flame;
                flame = nullptr;
                continue;
            }
            any = true;
        }
        if (!any)
            return false;
    }
    for (int64_t n = Emissions(time, dt, 0.025); n > 0; --n) {
        if (carrier != nullptr) {
            TrailPuff(carrier, colour, scale);
            continue;
        }
        for (const CBillboard* flame : flames)
            if (flame != nullptr)
                TrailPuff(flame, colour, scale);
    }
    return true;
}

void CFireBurst::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, true);
    for (const CBillboard* flame : flames)
        AppendCarrierRect(flame, rects, true);
}

} // namespace efEffect

efEffect::CFireBurst* BuildFireBurst(const SEffectRequest& request, D3DCOLOR colour) {
    effectInterfaceFlag = request.Value2Float() == 0 ? 1 : 0;
    auto* burst = new efEffect::CFireBurst(request, colour);
    effectInterfaceFlag = 0;
    return burst;
}

CBillboard* SpawnAuraSpark(const D3DXVECTOR3* position, float k, D3DCOLOR startColour, D3DCOLOR endColour,
                           int layer, double duration) {
    const float size = (0.8f + 0.2f * R()) * k;
    const float rotation = R() * kEffectTwoPi;
    SBillboardParam p = Param(*position, size, size, startColour, rotation);
    CBillboard* spark = Add(new CBillboard(duration, &p, layer), u"ball_02");
    if (spark == nullptr)
        return nullptr;
    const float theta = R() * kEffectTwoPi;
    const float r = R() * 5;
    const D3DXVECTOR3 v(r * std::cos(theta) * k, 0, r * std::sin(theta) * k);
    const float g = -1.3f - 0.3f * R();
    const float rise = (7.5f + 4.5f * R()) * k;
    const float d = (float)duration;
    Ballistic(spark, D3DXVECTOR3(v.x / d, k / d, v.z / d), D3DXVECTOR3(g * v.x, rise, g * v.z) / (d * d),
              &EaseLinear);
    SizeTo(spark, 1.6f * size, 1.6f * size, &EaseLinear);
    ColourTo(spark, endColour, &EaseLinear);
    Fade(spark, 0.2, 0.6);
    return spark;
}

void SpawnRedAuraSparks(const D3DXVECTOR3* centre, float radius, float scale) {
    SingleColourRing(centre, radius, scale, 0x3CC85032, 5);
}

void SpawnWateryAuraSparks(const D3DXVECTOR3* centre, float radius, float scale) {
    SingleColourRing(centre, radius, scale, 0x506464C8, 5);
}

void SpawnSparkleRing(const D3DXVECTOR3* centre, float radius, float scale) {
    TwoColourRing(centre, radius, scale, 0x646464C8, 0x1E6464C8);
}

void SpawnBlueSparkleRing(const D3DXVECTOR3* centre, float radius, float scale) {
    TwoColourRing(centre, radius, scale, 0x643232C8, 0x1E3232C8);
}

void SpawnPulseAuraSparks(const D3DXVECTOR3* centre, int32_t index, float radius, float scale) {
    static constexpr D3DCOLOR kColours[8] = {0x00000000, 0xB43232C8, 0x64C86432, 0x78643296,
                                             0x6432C832, 0x64000000, 0x64969632, 0x78C85032};
    if (index < 0 || index > 7) {
        static bool logged = false;
        if (!logged)
            quillon::log_print("effects: aura colour index %d is outside 0 to 7; no sparks", (int)index);
        logged = true;
        return;
    }
    const D3DCOLOR colour = kColours[index];
    SingleColourRing(centre, radius, scale, colour, colour == 0x64000000 ? 2 : 5);
}

void SpawnElementAuraSparks(const D3DXVECTOR3* centre, int32_t element, float radius, float scale) {
    D3DCOLOR colour = 0x32FFFFFF;
    switch (element) {
    case 1:
        colour = 0x3CC85032;
        break;
    case 2:
    case 7:
        colour = 0x503232C8;
        break;
    case 3:
        colour = 0x3232C832;
        break;
    case 4:
        colour = 0x32969632;
        break;
    case 5:
        colour = 0x46643296;
        break;
    case 6:
        colour = 0x3CC86432;
        break;
    case 12:
        colour = 0x3C000000;
        break;
    default:
        break;
    }
    SingleColourRing(centre, radius, scale, colour, element == 12 ? 2 : 5);
}

CPrimitive* SpawnWindSwirl(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float startSize,
                           float endSize, int layer) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(*position, startSize, startSize, colour, R() * kEffectTwoPi);
    auto* swirl = Add(new CPrimitive(&p, layer, true, &up, 0, duration), u"wind_00");
    if (swirl == nullptr)
        return nullptr;
    SizeTo(swirl, endSize, endSize, &EaseSqrt);
    const float sign = (Raw() & 1) ? 1.0f : -1.0f;
    swirl->rotationTrack.func = &TrackRateFloat;
    swirl->rotationTrack.ease.curve = &EaseLinear;
    swirl->rotationTrack.a = sign * (0.5f + 0.5f * R());
    Fade(swirl, 0.2, 0.6);
    swirl->depthTest = 1;
    return swirl;
}

void SpawnDarkSwirlRounds(const D3DXVECTOR3* position, float k) {
    for (int i = 0; i < 7; ++i) {
        const double d = 0.7 + 0.2 * EffectRandom();
        const float g = (0.8f + 0.4f * R()) * 1.6f * k;
        const struct {
            D3DCOLOR colour;
            int layer;
            float from, to;
        } swirls[] = {{0x50643296, 5, 0.4f, 1.0f},
                      {0x50000000, 2, 0.4f, 1.0f},
                      {0x50643296, 5, 0.2f, 0.7f},
                      {0x50000000, 2, 0.2f, 0.7f}};
        for (const auto& s : swirls)
            if (CPrimitive* swirl = SpawnWindSwirl(position, s.colour, d, s.from * g, s.to * g, s.layer))
                swirl->time = -0.1 * i;
    }
}

namespace {

// Rows: the request, the colour, the request again.
CEffect* FireBurstOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    c.Request();
    return BuildFireBurst(q, colour);
}

// Rows: centre, radius (s), scale (`value`).
template <void (*Ring)(const D3DXVECTOR3*, float, float)> CEffect* FireBurstAndAurasRingOp(CatalogCall& c) {
    const D3DXVECTOR3 centre = c.Point();
    const float radius = c.Float(c.Scale());
    Ring(&centre, radius, c.Float(c.request.ValueFloat()));
    return nullptr;
}

// Rows: centre, colour index, radius (s), scale (`value`).
CEffect* PulseAuraOp(CatalogCall& c) {
    const D3DXVECTOR3 centre = c.Point();
    const int32_t index = c.Int(0);
    const float radius = c.Float(c.Scale());
    SpawnPulseAuraSparks(&centre, index, radius, c.Float(c.request.ValueFloat()));
    return nullptr;
}

// Rows: centre, radius (s), scale (`value`), element (`variant`).
CEffect* ElementAuraOp(CatalogCall& c) {
    const D3DXVECTOR3 centre = c.Point();
    const float radius = c.Float(c.Scale());
    const float scale = c.Float(c.request.ValueFloat());
    SpawnElementAuraSparks(&centre, c.Int(c.request.variant), radius, scale);
    return nullptr;
}

// Rows: centre, element, radius, scale (the actors' element auras pass the element first).
CEffect* ActorElementAuraOp(CatalogCall& c) {
    const D3DXVECTOR3 centre = c.Point();
    const int32_t element = c.Int(0);
    const float radius = c.Float(c.Scale());
    SpawnElementAuraSparks(&centre, element, radius, c.Float(1.0f));
    return nullptr;
}

// Rows: position, k (s), i. One of id 689's six sparks.
CEffect* Spark689Op(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float k = c.Float(c.Scale());
    const int32_t i = c.Int(0);
    D3DXVECTOR3 direction;
    EffectRandomFlatDirection(&direction);
    const D3DXVECTOR3 at = p + k * direction;
    SpawnAuraSpark(&at, 0.5f * c.request.ValueFloat(), i % 2 == 0 ? 0x5AC86432 : 0x3C969632, 0, 5, 1.0);
    return nullptr;
}

// Rows: position, colour, duration, start size, end size, layer, start time.
CEffect* WindSwirlOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DCOLOR colour = c.Colour(0x50643296);
    const double duration = c.Double(0.8);
    const float from = c.Float(0.4f * c.Scale());
    const float to = c.Float(c.Scale());
    const int32_t layer = c.Int(5);
    const double start = c.Double(0);
    if (CPrimitive* swirl = SpawnWindSwirl(&p, colour, duration, from, to, layer))
        swirl->time = start;
    return nullptr;
}

const CatalogOpRow kFireBurstAndAurasRows[] = {
    {CatalogOp::SpawnEffect121, &FireBurstOp},
    {CatalogOp::SpawnEffect570, &FireBurstAndAurasRingOp<&SpawnRedAuraSparks>},
    {CatalogOp::SpawnSparkleRing, &FireBurstAndAurasRingOp<&SpawnSparkleRing>},
    {CatalogOp::SpawnEffect572, &FireBurstAndAurasRingOp<&SpawnWateryAuraSparks>},
    {CatalogOp::SpawnEffect573, &FireBurstAndAurasRingOp<&SpawnBlueSparkleRing>},
    {CatalogOp::SpawnEffect574, &PulseAuraOp},
    {CatalogOp::SpawnEffect701, &ElementAuraOp},
    {CatalogOp::SpawnEffect689, &Spark689Op},
    {CatalogOp::SpawnWindSwirl, &WindSwirlOp},
    {CatalogOp::SpawnRedAuraSparks, &FireBurstAndAurasRingOp<&SpawnRedAuraSparks>},
    {CatalogOp::SpawnWateryAuraSparks, &FireBurstAndAurasRingOp<&SpawnWateryAuraSparks>},
    {CatalogOp::SpawnBlueSparkleRing, &FireBurstAndAurasRingOp<&SpawnBlueSparkleRing>},
    {CatalogOp::SpawnPulseAuraSparks, &PulseAuraOp},
    {CatalogOp::SpawnElementAuraSparks, &ActorElementAuraOp},
};

} // namespace

std::span<const CatalogOpRow> FireBurstAndAuraOps() {
    return kFireBurstAndAurasRows;
}
