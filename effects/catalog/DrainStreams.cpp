// Drain streams, rising spark fields and the catalog rows that reach them.
#include "effects/catalog/DrainStreams.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"

#include <cfloat>
#include <cmath>

using namespace catalogkit;

namespace {

// Whether the clock value e, moved on by dt, entered a new tick of the interval.
bool NewTick(double e, double dt, double interval) {
    return std::floor(e / interval) != std::floor((e - dt) / interval);
}

} // namespace

namespace efEffect {

CDrain::CDrain(const D3DXVECTOR3* start, const D3DXVECTOR3* targetIn, float sizeIn, uint8_t blueIn,
               const Palette& palette, double steerRateIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), head(*start), target(*targetIn),
      launch(0, 1, 0), size(sizeIn), blue(blueIn), steerRate(steerRateIn), beamColour(palette.beam),
      headColour(palette.head), sparkColour(palette.spark) {}

CBillboard* CDrain::HeadGlow() const {
    return beam && !beam->primitives.empty() ? beam->primitives.front() : nullptr;
}

bool CDrain::Update(double dt) {
    const float k = size;
    if (!beam) {
        auto* ribbon = new CEffectBeam(beamColour, true, trailLife, 0.7f * k * 1.6f, 1.0f);
        beam = EffectRef<CEffectBeam>(ribbon);
        LoadEffectTexture(&ribbon->texture, u"beam_00");
        ribbon->uLeft = 0;
        ribbon->uRight = 0.25f;
        ribbon->AddPoint(&head);
        ribbon->fadeAlpha = false;
        SBillboardParam p(0, head, D3DXVECTOR2(0.7f * k * 6, 0.7f * k * 6), headColour,
                          D3DXVECTOR4(0, 0.5f, 0.5f, 1));
        auto* glow = new CBillboard(FLT_MAX, &p, 5);
        LoadEffectTexture(&glow->texture, u"par01");
        ribbon->primitives.push_back(glow);
    }
    const D3DXVECTOR3 v = target - head;
    const float dist = D3DXVec3Length(&v);
    D3DXVECTOR3 u(0, 0, 0);
    if (dist > 0)
        u = v / dist;
    const double e = steerRate * time;
    const float m = (float)std::min(e, 1.0);
    const D3DXVECTOR3 w = u * m + launch * 0.6f * (1 - m);
    if (!arrived) {
        if (dist > 60 * dt) {
            head += w * (float)(60 * dt);
        } else {
            if (CBillboard* glow = HeadGlow()) {
                glow->duration = e + trailLife;
                Fade(glow, 0, e / (e + trailLife));
            }
            arrived = 1;
            head = target;
        }
    }
    if (NewTick(e, dt, 1.0 / 60))
        beam->AddPoint(&head);
    if (NewTick(e, dt, 1.0 / 45)) {
        const double life = EffectRandom() * 0.2 + 0.4;
        const float z = (R() * 2 + 1) * k;
        const float theta = kEffectTwoPi * R();
        const float r = R() * 3 * k;
        const D3DXVECTOR3 S = head + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta));
        SBillboardParam p(0, S, D3DXVECTOR2(z, z), sparkColour, D3DXVECTOR4(0, 0, 1, 1));
        if (CBillboard* spark = Add(new CBillboard(life, &p, 5), u"ball_02"))
            PositionTo(spark, S - D3DXVECTOR3(0, (R() * 4 + 8) * k, 0), &EaseSquare);
    }
    return !arrived;
}

} // namespace efEffect

void BuildDrainStreams(const D3DXVECTOR3& A, const D3DXVECTOR3& B, int count, float k,
                       const efEffect::CDrain::Palette& palette, uint8_t blue, double steerRate,
                       double delay) {
    for (int i = 0; i < count; ++i) {
        auto* drain = new efEffect::CDrain(&A, &B, k, blue, palette, steerRate);
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, pitch, yaw);
        v.y = std::fabs(v.y) + 2 + 2 * k;
        D3DXVec3Normalize(&drain->launch, &v);
        drain->time = -0.1 * i - delay;
        PlayEffectSE(u"ef048", 100, 0.1 * i + delay);
    }
}

void BuildDrainFromOffset(const SEffectRequest& q) {
    const float p0 = SEffectRequest::BitsAsFloat(q.value), p1 = SEffectRequest::BitsAsFloat(q.value2);
    const D3DXVECTOR3 A(q.position.x + p0 * q.direction.x, q.position.y + p1, q.position.z);
    BuildDrainStreams(A, q.position, 6, 0.15f * q.scale.x, efEffect::CDrain::kMagenta, 0, 2.0, 0);
    PlayEffectSE(u"ef098", 100, 0);
    PlayEffectSE(u"ef103", 100, 0);
}

void SpawnRisingSparkField(const D3DXVECTOR3* position, D3DCOLOR colour, float s, int layer) {
    const uint32_t a = colour >> 24;
    const uint32_t alpha = (uint32_t)((double)(a * a / 255) * 0.6);
    for (int i = 0; i < 120; ++i) {
        const float theta = kEffectTwoPi * R();
        const float r = std::sqrt(R()) * s;
        const D3DXVECTOR3 Q = *position + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta));
        const float q = (R() * 0.2f + 0.2f) * s;
        SBillboardParam p = Param(Q, q, 2 * q, WithAlpha(colour, alpha));
        CBillboard* spark = Add(new CBillboard(1.0, &p, layer), u"ball_02");
        if (spark == nullptr)
            continue;
        PositionTo(spark, Q + D3DXVECTOR3(0, (R() * 0.25f + 1) * s, 0), &EaseLinear);
        Fade(spark, 0.1, 0.7);
        spark->time = -0.01 * i;
    }
    PlayEffectSE(u"ef077b", 100, 0);
}

void SpawnPurpleSparkField(const D3DXVECTOR3* position, float scale) {
    SpawnRisingSparkField(position, 0xC8643296, scale, 5);
}

namespace {

struct DrainKind {
    const efEffect::CDrain::Palette* palette;
    uint8_t blue;
    bool delayed; // "ef098" and "ef103" after the delay, else "ef104" at once
};

// Start, target, scale and (the delayed kinds) the delay.
template <const DrainKind& kind> CEffect* DrainOp(CatalogCall& c) {
    const D3DXVECTOR3 A = c.Point(), B = c.Point();
    const float scale = c.Float(c.Scale());
    const double delay = c.Double((double)c.Int(0));
    BuildDrainStreams(A, B, 3, 0.3f * scale, *kind.palette, kind.blue, 1.0, kind.delayed ? delay : 0);
    if (kind.delayed) {
        PlayEffectSE(u"ef098", 100, delay);
        PlayEffectSE(u"ef103", 100, delay);
    } else {
        PlayEffectSE(u"ef104", 100, 0);
    }
    return nullptr;
}

constexpr DrainKind kBlueDrain{&efEffect::CDrain::kBlue, 1, false};
constexpr DrainKind kMagentaDrain{&efEffect::CDrain::kMagenta, 0, false};
constexpr DrainKind kBlueDelayed{&efEffect::CDrain::kBlue, 1, true};
constexpr DrainKind kMagentaDelayed{&efEffect::CDrain::kMagenta, 0, true};
constexpr DrainKind kGreenDelayed{&efEffect::CDrain::kGreen, 1, true};

CEffect* DrainFromOffsetOp(CatalogCall& c) {
    BuildDrainFromOffset(c.Request());
    return nullptr;
}

// Position, colour, scale and layer.
CEffect* SparkFieldOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const D3DCOLOR colour = c.Colour(0xC8643296);
    const float s = c.Float(c.Scale());
    SpawnRisingSparkField(&P, colour, s, c.Int(5));
    return nullptr;
}

CEffect* PurpleSparkFieldOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnPurpleSparkField(&P, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kDrainStreamsRows[] = {
    {CatalogOp::SpawnEffect315, &DrainOp<kBlueDrain>},
    {CatalogOp::SpawnEffect72, &DrainOp<kMagentaDrain>},
    {CatalogOp::SpawnEffect81, &DrainOp<kBlueDelayed>},
    {CatalogOp::SpawnEffect82, &DrainOp<kMagentaDelayed>},
    {CatalogOp::SpawnEffect567, &DrainOp<kGreenDelayed>},
    {CatalogOp::SpawnEffect155, &DrainFromOffsetOp},
    {CatalogOp::SpawnEffect83, &SparkFieldOp},
    {CatalogOp::SpawnEffect314, &PurpleSparkFieldOp},
};

} // namespace

std::span<const CatalogOpRow> DrainStreamOps() {
    return kDrainStreamsRows;
}
