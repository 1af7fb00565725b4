// Flying spears: a weapon picture that rises to a hovering point, hangs there, then shoots at its target,
// burning or plain, with launch rings and a fire burst or a hit where it lands; the single spear, the fan
// of nine burning spears and the rain of spears and swords. Also the draw every effect that owns and draws
// its own picture shares.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>

class CBillboard;
class CPRSprite;

namespace efEffect {

// Lives exactly rise + hover + flight; its picture (an animated strip turned along the flight direction)
// is its own, advanced in Update and drawn in Draw.
class CFireSpear : public CEffect {
  public:
    // A negative `ignite` makes a spear that never burns.
    CFireSpear(const WCHAR* texture, const D3DXVECTOR3* start, const D3DXVECTOR3* hover,
               const D3DXVECTOR3* target, float size, float impact, int32_t rings, double rise,
               double hoverTime, double flight, double ignite);
    ~CFireSpear() override;
    bool Update(double dt) override;
    bool Draw() override;

    // The picture's place at the fraction f of the life: rising, hovering, then flying.
    D3DXVECTOR3 PathPoint(double f) const;

    double duration;
    double ignite;
    float rise_end;
    float hover_end;
    D3DXVECTOR3 start, hover, target, direction;
    float size;
    float impact;
    int32_t rings;
    uint8_t burning;
    std::unique_ptr<CPRSprite> sprite;
};

} // namespace efEffect

// The draw of an effect's own picture: lighting off, the world transform (and the application's cached
// one) the identity; on layer 6 the picture darkens what lies under it (ZERO / INVSRCCOLOR), elsewhere it
// is drawn plainly. The states come back afterwards. Nothing for a missing picture, nor before the owner's
// first update (a delayed effect's picture would otherwise stand unanimated at its start while it waits).
void DrawOwnedPicture(const CEffect& owner, CBillboard* picture);

// One set of launch rings at the spear's hovering point, facing along its flight.
void SpawnLaunchRings(const efEffect::CFireSpear* spear, double delay, D3DCOLOR colour);
// One plain spear thrown from behind the caster over its head at the target, with three sets of rings.
efEffect::CFireSpear* SpawnThrownSpear(const D3DXVECTOR3* position, const D3DXVECTOR3* target);
// Nine burning spears fanned out behind the caster, lit together and launched one after another.
void SpawnSpearFan(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float scale);
// One quick spear (or sword) of the texture.
void SpawnSingleSpear(const WCHAR* texture, const D3DXVECTOR3* position, const D3DXVECTOR3* target);
// Thirty spears and swords dropping from the sky around the point; only the spears land with a hit.
void SpawnSpearRain(const D3DXVECTOR3* position, float scale);
