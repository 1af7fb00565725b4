// The Shingaryusen thrust, its builder and the catalog row that reaches it.
#include "effects/catalog/Shingaryusen.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/catalog/Arrow.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/ThrustHits.h"

#include <cmath>

using namespace catalogkit;

namespace efEffect {

CShingaryusen::CShingaryusen(double phaseTimeIn, const D3DXVECTOR3* positionIn,
                             const D3DXVECTOR3* directionIn, float unitIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), phaseTime(phaseTimeIn),
      position(*positionIn), unit(unitIn) {
    D3DXVec3Normalize(&direction, directionIn);
}

bool CShingaryusen::Update(double dt) {
    const D3DXVECTOR3& P = position;
    const D3DXVECTOR3& v = direction;
    const float L = unit;
    const double t0 = time - dt;
    const int64_t ticks = Emissions(time, dt, 0.01);
    for (int64_t n = ticks; n > 0 && balls < 36; --n) {
        SBillboardParam p = Param(P, L, L, 0x646464C8);
        if (CBillboard* ball = Add(new CBillboard(phaseTime, &p, 5), u"ball_02")) {
            PositionTo(ball, P + v * 5 * L, &EaseLinear);
            Fade(ball, 0.1, 0.7);
            ball->depthTest = 0;
        }
        ++balls;
    }
    if (t0 < phaseTime)
        for (int64_t i = 0; i < ticks; ++i) {
            const float p = (float)((t0 + 0.01 * (double)i) / phaseTime);
            if (p >= 1)
                break;
            const float phi = kEffectTwoPi * R();
            SBillboardParam bp = Param(P + v * 5 * L * p, 0, 0, 0x5087CDEB, phi);
            auto* ring = Add(new CPrimitive(&bp, 5, true, &v, 0, 0.8), u"wind_00");
            if (ring == nullptr)
                continue;
            const float w = (0.8f + 0.4f * RPrime()) * ((1 - p) * 0.7f + 0.3f) * 4 * L;
            SizeTo(ring, w, w, &EaseSqrt);
            RotationTo(ring, phi + (1.6f * R() - 0.8f), &EaseLinear);
            Fade(ring, 0.1, 0.2);
        }
    return !(balls >= 36 && t0 >= phaseTime);
}

} // namespace efEffect

void BuildShingaryusen(const D3DXVECTOR3* position, float yaw) {
    const D3DXVECTOR3& P = *position;
    const D3DXVECTOR3 v(std::sin(yaw), 0, std::cos(yaw));
    BuildChargedArrow(2, P, P + 24 * v, 3.0f, 1, 0.15);
    new efEffect::CShingaryusen(0.15, &P, &v, 6.0f);
    SpawnSparkShower(P, 0, 9.0f);
    new efEffect::CHitThrust2(&P, &v, 1, 7.5f);
    for (const WCHAR* cue : {u"ef044", u"ef048", u"ef082", u"ef703", u"ef704", u"ef931", u"ef933"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

// Rows: position and yaw.
CEffect* ShingaryusenOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildShingaryusen(&position, c.Float(0));
    return nullptr;
}

const CatalogOpRow kShingaryusenRows[] = {
    {CatalogOp::SpawnEffect604, &ShingaryusenOp},
};

} // namespace

std::span<const CatalogOpRow> ShingaryusenOps() {
    return kShingaryusenRows;
}
