// The combo burst, its ground ring, and the catalog row that reaches it.
#include "effects/catalog/ComboBurst.h"

#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

// The colour's alpha scaled: clamped to 0..1, times 255, rounded half up.
D3DCOLOR ComboBurstScaledAlpha(D3DCOLOR c, float factor) {
    const float a = std::clamp((float)(c >> 24) / 255.0f * factor, 0.0f, 1.0f);
    return WithAlpha(c, (uint32_t)(a * 255.0f + 0.5f));
}

} // namespace

CPrimitive* SpawnGroundRing(const D3DXVECTOR3& position, double duration, float startSize, float endSize,
                            D3DCOLOR colour, int layer) {
    SBillboardParam p = Param(position, startSize, startSize, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* ring = Add(new CPrimitive(&p, layer, false, &up, 0, duration), u"circle_18");
    if (ring == nullptr)
        return nullptr;
    SizeTo(ring, endSize, endSize, &EaseLinear);
    Fade(ring, 0, 0.7);
    return ring;
}

namespace efEffect {

CCombo::CCombo(const D3DXVECTOR3& positionIn, D3DCOLOR colourAIn, D3DCOLOR colourBIn, int mode, int layerIn,
               float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1),
      position(positionIn + D3DXVECTOR3(0, 0.3f, 0)), scale(scaleIn), colourA(colourAIn), colourB(colourBIn),
      layer(layerIn), sound(mode != 0) {}

bool CCombo::Update(double dt) {
    const D3DXVECTOR3 up(0, 1, 0);
    const float s = scale;
    if (!started) {
        started = 1;
        SBillboardParam p = Param(position, 2 * s, 2 * s, WithAlpha(colourA, 0xFF));
        if (CPrimitive* ring = Add(new CPrimitive(&p, layer, false, &up, 0, 2 * period), u"circle_02"))
            Fade(ring, 0.1, 0.7);
        if (sound)
            PlayEffectSE(u"ef802", 100, 0);
    }
    for (int64_t n = Emissions(time, dt, 0.02); n > 0; --n) {
        const double d = (0.4 + 0.2 * EffectRandom()) * period;
        const float w = (0.02f + 0.04f * R()) * s;
        const float h = (0.8f + 0.8f * R()) * s;
        const float q = 0.7f + 0.2f * R();
        const float phi = kEffectTwoPi * R();
        const D3DXVECTOR3 start = position + D3DXVECTOR3(q * s * std::cos(phi), 0, q * s * std::sin(phi));
        const float a = 0.6f + 0.4f * R();
        SBillboardParam p = Param(start, w, h, WithAlpha(colourB, (uint32_t)std::lround(255 * a)));
        CPrimitive* streak = Add(new CPrimitive(&p, layer, false, &up, 0, d), u"effect06");
        if (streak == nullptr)
            continue;
        const D3DXVECTOR3 end = position + D3DXVECTOR3(1.25f * q * s * std::cos(phi), (2 + R()) * s,
                                                       1.25f * q * s * std::sin(phi));
        PositionTo(streak, end, &EaseLinear);
        Fade(streak, 0.2, 0.8);
        D3DXVECTOR3 along = end - start;
        D3DXVec3Normalize(&along, &along);
        streak->facingAxis = along;
        streak->axisFlag = 1;
        streak->faceCamera = 1;
    }
    if (narrowCones < 4)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0 && narrowCones < 4; --n) {
            SpawnSpreadPlane(u"circle_18", position, period, 1.6f * s, colourA, layer);
            ConeSheet cone;
            cone.position = position;
            cone.scale = D3DXVECTOR3(0.7f * s, 4 * s, 0.7f * s);
            cone.scaleTo = D3DXVECTOR3(s, 0, s);
            cone.angle = kEffectTwoPi * R();
            cone.colour = ComboBurstScaledAlpha(colourA, 0.8f);
            cone.duration = period;
            cone.layer = layer;
            cone.fadeCurve = &EaseSquare;
            SpawnConeSheet(cone);
            ++narrowCones;
        }
    if (wideCones < 3)
        for (int64_t n = Emissions(time, dt, 0.07); n > 0 && wideCones < 3; --n) {
            SpawnGroundRing(position, period, 1.248f * s, 4.16f * s, colourB, layer);
            ConeSheet cone;
            cone.position = position;
            cone.scale = D3DXVECTOR3(0.78f * s, 2 * s, 0.78f * s);
            cone.scaleTo = D3DXVECTOR3(2.6f * s, 0.5f * s, 2.6f * s);
            cone.angle = kEffectTwoPi * R();
            cone.colour = ComboBurstScaledAlpha(colourB, 0.625f);
            cone.duration = period;
            cone.layer = layer;
            cone.segments = 24;
            cone.topRadius = 1.3f;
            cone.uRepeat = 4;
            cone.fadeCurve = &EaseSquare;
            SpawnConeSheet(cone);
            ++wideCones;
        }
    return narrowCones < 4;
}

} // namespace efEffect

namespace {

// The combos an entry picks by its selector: colour A, colour B, mode, layer (a second one where given).
struct ComboPair {
    D3DCOLOR a[2], b[2];
    int mode[2], layer[2];
    int count;
};
constexpr ComboPair kCombos[] = {
    {{0x64C85050, 0x64000000}, {0x78C83232, 0x78000000}, {0, 1}, {5, 2}, 2}, // red, with a dark one
    {{0x643232C8, 0x32FFFFFF}, {0x783232C8, 0x3CFFFFFF}, {0, 1}, {5, 2}, 2}, // blue, with a pale one
    {{0x64C85050, 0x64C86432}, {0x78C83232, 0x78502814}, {0, 1}, {5, 5}, 2}, // red and orange
    {{0x64C86432, 0}, {0x78C83232, 0}, {1, 0}, {5, 0}, 1},                   // orange
    {{0x643232C8, 0}, {0x783232C8, 0}, {1, 0}, {5, 0}, 1},                   // blue
};

// Rows: position, scale (s), then either the two colours, mode (1) and layer (5) of one combo, or the
// selector of a pair.
CEffect* ComboOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float scale = c.Float(c.Scale());
    const D3DCOLOR a = c.Colour(0);
    if (a != 0) {
        const D3DCOLOR b = c.Colour(a);
        const int mode = c.Int(1);
        return new efEffect::CCombo(position, a, b, mode, c.Int(5), scale);
    }
    const int32_t selector = c.Int(0);
    const ComboPair& pair = kCombos[selector >= 0 && selector < 5 ? selector : 0];
    CEffect* made = nullptr;
    for (int i = 0; i < pair.count; ++i)
        made = new efEffect::CCombo(position, pair.a[i], pair.b[i], pair.mode[i], pair.layer[i], scale);
    return made;
}

const CatalogOpRow kComboBurstRows[] = {
    {CatalogOp::CCombo, &ComboOp},
};

} // namespace

std::span<const CatalogOpRow> ComboBurstOps() {
    return kComboBurstRows;
}
