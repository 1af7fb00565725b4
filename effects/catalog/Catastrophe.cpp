// The catastrophe, the tempest and the flame spiral, and their catalog rows.
#include "effects/catalog/Catastrophe.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <cmath>

using namespace catalogkit;

namespace {

void Sounds(std::initializer_list<const WCHAR*> names, double delay = 0) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, delay);
}

} // namespace

void SpawnFlameSpiral(const D3DXVECTOR3* position, float S, float speed) {
    const D3DXVECTOR3& P = *position;
    for (int i = 0; i <= 50; ++i) {
        const float a = kEffectHalfPi + 0.08f * kEffectPi * i;
        const float rho = std::sqrt(1.0f - i / 50.0f) * 23 * S;
        const D3DXVECTOR3 o(rho * std::cos(a), 0, rho * std::sin(a));
        for (const D3DXVECTOR3& at : {P + o, P - o}) {
            efEffect::CFire* fire = i < 50 ? new efEffect::CFire(&at, 0, 0, 0, 0xA0C85032, 0xC8F0321F, 0,
                                                                 0.04, 0.7, 1.2f * S, 1.5f * S)
                                           : new efEffect::CFire(&at, 0.6f, 13.5f, 36, 0xA0C85032, 0xC8F0321F,
                                                                 0, 0.04, 1.6, 5 * S, 5 * S);
            fire->time = -0.04 * i / speed;
        }
    }
    Sounds({u"ef063", u"ef064", u"ef704", u"ef703", u"ef077b", u"ef078b", u"ef929b", u"ef082"}, 2.0 / speed);
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 20; ++i) {
        const float w = (R() * 3 + 9) * S;
        const float height = (R() * 2.5f + 0.5f) * S;
        const float rotation = R() * kEffectTwoPi;
        const float spin = R() * 0.5f + 0.5f;
        const float sense = (Raw() & 1) ? 1.0f : -1.0f;
        const double start = (2 + EffectRandom() * 0.2) / speed;
        SBillboardParam p = Param(P + D3DXVECTOR3(0, height, 0), w, w, 0x64C85032, rotation);
        CPrimitive* ring = Add(new CPrimitive(&p, 5, true, &up, 0, 0.7), u"wind_00");
        if (ring == nullptr)
            continue;
        SizeTo(ring, 3 * w, 3 * w, &EaseSqrt);
        ring->rotationTrack.func = &TrackRateFloat;
        ring->rotationTrack.ease.curve = &EaseLinear;
        ring->rotationTrack.a = sense * spin;
        Fade(ring, 0.2, 0.6);
        ring->time = -start;
    }
    const D3DXVECTOR3 raised = P + D3DXVECTOR3(0, 3 * S, 0);
    for (int k = 0; k < 3; ++k)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(raised, 0xC8C85032, 0.5, 32 * S, 0xC8C86432, 0.3f))
            wave->time = -(2.2 + 0.05 * k) / speed;
    for (D3DCOLOR colour : {0x78FFFFFFu, 0x78C85032u}) {
        auto* light = new efEffect::CConcentrate(raised, colour, 0, 5, (double)0.15f, 0.005, 24 * S, 0.2f);
        light->time = -2.2 / speed;
    }
    Sounds({u"ef077", u"ef147", u"ef148"});
    Sounds({u"ef077", u"ef147", u"ef148"}, 0.8 / speed);
}

namespace {

// Rows: position, size (s), speed (1 the slow spiral, 2 the fast one).
CEffect* FlameSpiralOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    const int32_t speed = c.Int(1);
    SpawnFlameSpiral(&P, S, speed > 0 ? (float)speed : 1.0f);
    return nullptr;
}

const CatalogOpRow kRows[] = {
    {CatalogOp::SpawnEffect428, &FlameSpiralOp},
};

} // namespace

std::span<const CatalogOpRow> CatastropheOps() {
    return kRows;
}
