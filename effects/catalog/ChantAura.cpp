// The chant aura and the catalog rows that reach it.
#include "effects/catalog/ChantAura.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <cmath>

using namespace catalogkit;

void AriaColours(int32_t kind, D3DCOLOR out[3]) {
    static constexpr D3DCOLOR kinds[7][3] = {
        {0xFF6446, 0xC83232, 0xC86432}, {0x6464C8, 0x3232C8, 0x643296}, {0x64F064, 0x64F064, 0x32C832},
        {0x969632, 0xC89664, 0x3C3C14}, {0xC86496, 0x643296, 0x28143C}, {0xC86432, 0x502814, 0x502814},
        {0x5FBEFF, 0x6464C8, 0x3232C8},
    };
    for (int i = 0; i < 3; ++i)
        out[i] = kind >= 1 && kind <= 7 ? kinds[kind - 1][i] : 0xFFFFFF;
}

efEffect::CAria* CreateAria(const D3DXVECTOR3* position, int32_t kind, float size, double duration) {
    D3DCOLOR c[3];
    AriaColours(kind, c);
    return new efEffect::CAria(position, 0, c[0], c[1], c[2], duration, size);
}

efEffect::CAria* BuildAria(const SEffectRequest& q) {
    const float seconds = q.Value2Float();
    const double duration = seconds == 0 || !std::isfinite(seconds) ? 1.2 : (double)seconds;
    return CreateAria(&q.position, TruncToInt(q.ValueFloat()), q.scale.x, duration);
}

namespace efEffect {

CAria::CAria(const D3DXVECTOR3* positionIn, uint32_t, D3DCOLOR colour1, D3DCOLOR colour2, D3DCOLOR colour3,
             double durationIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn),
      position(positionIn->x, positionIn->y, positionIn->z - 1),
      size(0.75f * sizeIn), colours{colour1, colour2, colour3} {
    PlayEffectSE(u"ef805", 100, 0);
}

void CAria::SetPosition(const D3DXVECTOR3* p) {
    if (p)
        position = *p;
}

void CAria::SetScale(float k) {
    scale = k;
}

void CAria::SetAlpha(int a) {
    alpha = a;
}

void CAria::SetEmit(bool on, int) {
    emit = on ? 1 : 0;
}

bool CAria::Update(double dt) {
    const float kz = scale * size;
    if (emit && time > 0.3 && time < duration - 0.1 && Emissions(time, dt, 0.2) > 0) {
        SBillboardParam p = Param(position, 0, 0, WithAlpha(colours[0], (uint32_t)alpha));
        if (CBillboard* ring = Add(new CBillboard(0.6, &p, 5), u"circle_17")) {
            SizeTo(ring, 2.4f * kz, 2.4f * kz, &EaseSquare);
            Fade(ring, 0, 0.7);
            ring->depthTest = 0;
        }
    }
    for (int64_t n = Emissions(time, dt, 0.03); n > 0; --n) {
        const auto sparkAlpha = [this] { return (uint32_t)((int64_t)(160 + Raw() % 95) * alpha / 255); };
        {
            const double life = 0.5 + 0.1 * EffectRandom();
            const float L = kz * (3 + R());
            const float w = (0.005f + 0.005f * R()) * L;
            const D3DCOLOR c = WithAlpha(colours[0], sparkAlpha());
            const float anchorY = 1.8f + 0.6f * R();
            SpawnSparkBallShrink(position, c, w, L, kEffectTwoPi * R(), anchorY, life);
        }
        for (int i = 0; i < 2; ++i) {
            const double life = 0.5 + 0.1 * EffectRandom();
            const float L = kz * (1.6f + R());
            const float w = (0.05f + 0.05f * R()) * L;
            const D3DCOLOR c = WithAlpha(colours[1 + i], sparkAlpha());
            const float anchorY = 1.8f + 0.6f * R();
            SpawnSparkBallShrink(position, c, w, L, kEffectTwoPi * R(), anchorY, life);
        }
    }
    return time < duration;
}

} // namespace efEffect

namespace {

// Rows: the request (ids 129 and 332).
CEffect* BuildAriaOp(CatalogCall& c) {
    return BuildAria(c.Request());
}

// Rows: position, kind, size, duration.
CEffect* CreateAriaOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t kind = c.Int(c.request.variant);
    const float size = c.Float(c.Scale());
    double duration = c.Double(1.2);
    if (!std::isfinite(duration))
        duration = 0;
    return CreateAria(&position, kind, size, duration);
}

// Rows: position, kind, size (the white aura of 1.2 s), duration, and three colours in place of the kind's.
CEffect* AriaOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const int32_t kind = c.Int(0);
    const float size = c.Float(c.Scale());
    const double duration = c.Double(1.2);
    D3DCOLOR colours[3];
    AriaColours(kind, colours);
    for (D3DCOLOR& colour : colours)
        colour = c.Colour(colour);
    return new efEffect::CAria(&position, 0, colours[0], colours[1], colours[2], duration, size);
}

const CatalogOpRow kChantAuraRows[] = {
    {CatalogOp::SpawnEffect129, &BuildAriaOp},
    {CatalogOp::SpawnEffect664, &CreateAriaOp},
    {CatalogOp::CAria, &AriaOp},
};

} // namespace

std::span<const CatalogOpRow> ChantAuraOps() {
    return kChantAuraRows;
}
