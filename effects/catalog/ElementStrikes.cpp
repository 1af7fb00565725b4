// The element strikes and their rows, and the catalog rows that reach them.
#include "effects/catalog/ElementStrikes.h"

#include "effects/EffectSound.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/ElementSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FlamePillars.h"
#include "effects/catalog/LaserAndLastCurse.h"
#include "effects/catalog/WindEffects.h"

#include <algorithm>
#include <initializer_list>

namespace {

void ElementStrikesSounds(std::initializer_list<const WCHAR*> names, double delay) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, delay);
}

using StrikeFn = void (*)(const D3DXVECTOR3&, float, double);

struct Cue {
    const WCHAR* name = nullptr;
    int32_t volume = 100;
};

struct Element {
    StrikeFn strike;
    // The row's sounds from level 2 and, added, from level 3 (unused slots stay empty).
    Cue wide[4], widest[4];
};

// Elements 1 to 7; element 5 has no strike.
const Element* ElementOf(int32_t element) {
    static const Element kElements[7] = {
        {&StrikeFire, {{u"ef704"}}, {{u"ef703"}, {u"ef077", 90}}},
        {&StrikeRipple, {{u"ef933"}}, {{u"ef060"}, {u"ef061"}, {u"ef082"}, {u"ef077", 90}}},
        {&StrikeWind, {{u"ef121"}}, {{u"ef077", 90}}},
        {&StrikeThunder, {{u"ef153"}, {u"ef931"}, {u"ef930b", 95}}, {{u"ef803"}}},
        {nullptr, {}, {}},
        {&StrikeCrush, {{u"ef073"}, {u"ef810"}, {u"ef803"}, {u"ef806"}}, {{u"ef077", 90}}},
        {&StrikeIce, {{u"ef806"}, {u"ef803"}}, {{u"ef382", 90}}},
    };
    if (element < 1 || element > 7 || kElements[element - 1].strike == nullptr)
        return nullptr;
    return &kElements[element - 1];
}

void RowSounds(const Cue (&cues)[4]) {
    for (const Cue& cue : cues)
        if (cue.name)
            PlayEffectSE(cue.name, cue.volume, 0);
}

} // namespace

void StrikeFire(const D3DXVECTOR3& P, float s, double d) {
    const float b = 0.8f * s + 0.1f;
    auto* fire = new efEffect::CFire(&P, b / 7, 3 * b, 10, 0xA0C85032, 0xC8F0321F, 1, 0.035, 1.4, b, b);
    fire->time = -d;
    ElementStrikesSounds({u"ef063", u"ef064"}, d);
}

void StrikeRipple(const D3DXVECTOR3& P, float s, double d) {
    for (int k = 0; k < 3; ++k) {
        SpawnLightPillarBurst(P, s + 0.1f, d + 0.09 * k);
        PlayEffectSE(u"ef105", 100, d + 0.09 * k);
    }
}

void StrikeWind(const D3DXVECTOR3& P, float s, double d) {
    new efEffect::CWindSonic(&P, 1, 0.6f, d, 1.1f * s + 0.3f);
    ElementStrikesSounds({u"ef933", u"ef810"}, d);
}

void StrikeThunder(const D3DXVECTOR3& P, float s, double d) {
    const float c = 0.28f * s + 0.1f;
    SpawnThunderField(P, 2, c, 0, 1, 1.0f, 2 * c, 1, d);
    ElementStrikesSounds({u"ef153", u"ef931"}, d);
}

void StrikeCrush(const D3DXVECTOR3& P, float s, double d) {
    SpawnCrushCross(P, 1.5f * s + 3, d);
    ElementStrikesSounds({u"ef060", u"ef061"}, d);
}

void StrikeIce(const D3DXVECTOR3& P, float s, double d) {
    const float c = 0.2f * s + 0.1f;
    SpawnIceCrystals(P, 0.6f * c, 0.9f * c, 0, 1.0f, 4 * c, d);
}

void SpawnElementStrike(const D3DXVECTOR3& P, int32_t element, float S, int32_t level) {
    const Element* e = ElementOf(element);
    if (e == nullptr)
        return;
    e->strike(P, S, 0);
    const float D = std::max(4.0f, S);
    const D3DXVECTOR3 step(D, 0, 0);
    if (level >= 2) {
        e->strike(P + step, 0.9f * S, 0.18);
        e->strike(P - step, 0.9f * S, 0.18);
        e->strike(P + 2 * step, 0.8f * S, 0.36);
        e->strike(P - 2 * step, 0.8f * S, 0.36);
    }
    if (level >= 3) {
        e->strike(P + 3 * step, 0.7f * S, 0.54);
        e->strike(P - 3 * step, 0.7f * S, 0.54);
    }
    if (level >= 2)
        RowSounds(e->wide);
    if (level >= 3)
        RowSounds(e->widest);
}

namespace {

// Rows: position, size, element, level.
CEffect* ElementStrikeOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    const int32_t element = c.Int(0);
    SpawnElementStrike(P, element, S, c.Int(1));
    return nullptr;
}

const CatalogOpRow kElementStrikesRows[] = {
    {CatalogOp::SpawnEffect612, &ElementStrikeOp},
};

} // namespace

std::span<const CatalogOpRow> ElementStrikeOps() {
    return kElementStrikesRows;
}
