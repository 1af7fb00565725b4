// The flat quads, rising streaks and rising glows of the ground markers.
#include "effects/catalog/GroundParts.h"

#include "effects/Billboard.h"
#include "effects/catalog/CatalogConventions.h"

#include <cmath>

using namespace catalogkit;

namespace groundparts {

CPrimitive* SpawnFlat(const WCHAR* texture, const D3DXVECTOR3& position, float w, float h, D3DCOLOR colour,
                      int layer, double life, double p1, double p2, float rotation) {
    SBillboardParam p = Param(position, w, h, colour, rotation);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* flat = Add(new CPrimitive(&p, layer, false, &up, 0, life), texture);
    if (flat != nullptr)
        Fade(flat, p1, p2);
    return flat;
}

CPrimitive* SpawnRisingStreak(const WCHAR* texture, const D3DXVECTOR3& centre, float s, D3DCOLOR colour,
                              int layer, double life) {
    const float w = (0.2f + 0.2f * R()) * s;
    const float rho = (0.9f + 0.1f * R()) * 0.9f * s;
    const float phi = kEffectTwoPi * R();
    const float lift = (1.8f + 0.9f * R()) * s * 0.5f;
    const D3DXVECTOR3 out(std::cos(phi), 0, std::sin(phi));
    const D3DXVECTOR3 start = centre + rho * out;
    const D3DXVECTOR3 target = centre + 1.125f * rho * out + D3DXVECTOR3(0, lift, 0);
    D3DXVECTOR3 axis;
    const D3DXVECTOR3 path = target - start;
    D3DXVec3Normalize(&axis, &path);
    SBillboardParam p = Param(start, 0.1f * w, 2 * w, colour);
    CPrimitive* streak = Add(new CPrimitive(&p, layer, true, &axis, 0, life), texture);
    if (streak == nullptr)
        return nullptr;
    streak->faceCamera = 1;
    PositionTo(streak, target, &EaseLinear);
    Fade(streak, 0.2, 0.8);
    return streak;
}

CBillboard* SpawnRisingGlow(const WCHAR* texture, const D3DXVECTOR3& centre, float s, D3DCOLOR colour,
                            int layer, double life) {
    const float w = (0.2f + 0.2f * R()) * s;
    const float d = R() * s;
    const float phi = kEffectTwoPi * R();
    const float rise = (2 + 0.5f * R()) * s;
    const D3DXVECTOR3 start = centre + d * D3DXVECTOR3(std::cos(phi), 0, std::sin(phi));
    SBillboardParam p = Param(start, w, 2 * w, colour);
    CBillboard* glow = Add(new CBillboard(life, &p, layer), texture);
    if (glow == nullptr)
        return nullptr;
    PositionTo(glow, start + D3DXVECTOR3(0, rise, 0), &EaseLinear);
    Fade(glow, 0.1, 0.7);
    return glow;
}

} // namespace groundparts
