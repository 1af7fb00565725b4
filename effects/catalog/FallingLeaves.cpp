// The leaf shower and the catalog rows that make it.
#include "effects/catalog/FallingLeaves.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogTeardown.h"

#include <cmath>

using namespace catalogkit;

namespace efEffect {

CSakura::CSakura(const WCHAR* textureIn, const D3DXVECTOR3& originIn, D3DCOLOR colourIn, float spreadIn,
                 int32_t countIn, float groundIn, int32_t layerIn, bool burst, double lifeIn, double delay,
                 float leafSizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, -delay, 1), texture(textureIn), life(lifeIn),
      origin(originIn), leafSize(leafSizeIn), colour(colourIn), spread(spreadIn), count(countIn),
      ground(groundIn), layer(layerIn), burstPath(burst ? 1 : 0) {}

CSakura::~CSakura() {
    catalog_teardown::ReleaseText(texture);
}

bool CSakura::Update(double dt) {
    for (int64_t n = 10 * Emissions(time, dt, 0.01); n > 0; --n)
        if (!SpawnLeaf())
            return false;
    return true;
}

bool CSakura::SpawnLeaf() {
    const double leafLife = life * quillon::fx_random_real({0.9f, 1.1f});
    const D3DXVECTOR3 U = RandomDirection();
    const float phi = kEffectTwoPi * R();
    const D3DXVECTOR3 out(0.7f * std::cos(phi), std::fabs(U.y), 0.7f * std::sin(phi));
    D3DXVECTOR3 W;
    D3DXVec3Normalize(&W, &out);
    const D3DXVECTOR3 start = origin + W;
    const float F = leafSize * quillon::fx_random_real({0.75f, 1.25f});
    const float spin = kEffectTwoPi * R();
    SBillboardParam p = Param(start, F, F, colour, spin);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* leaf = Add(new CPrimitive(&p, layer, false, &up, 0, leafLife), texture.c_str());
    if (leaf != nullptr) {
        const float k = spread * quillon::fx_random_real({0.6f, 0.9f});
        const D3DXVECTOR3 A = start + 0.7f * k * D3DXVECTOR3(1.3f * W.x, W.y, 1.3f * W.z);
        const D3DXVECTOR3 B(start.x + 1.3f * k * W.x, ground, start.z + 1.3f * k * W.z);
        leaf->positionTrack.func = burstPath ? &TrackLeapThreePhase : &TrackLeapTwoPhase;
        leaf->positionTrack.ease = TrackEase{nullptr, 0};
        leaf->positionTrack.a = A;
        leaf->positionTrack.b = B;
        const float tilt = (0.6f * R() - 0.3f) * kEffectPi;
        const float turn = (16 * R() - 8) * kEffectPi;
        leaf->sizeTrack.func = burstPath ? &TrackSwingThreePhase : &TrackSwingTwoPhase;
        leaf->sizeTrack.ease.curve = &EaseLinear;
        leaf->sizeTrack.a = D3DXVECTOR2(0, F);
        leaf->sizeTrack.b = D3DXVECTOR2(tilt, turn);
        Fade(leaf, 0, 0.9);
    }
    return ++emitted < count;
}

} // namespace efEffect

efEffect::CSakura* CreateSakura(const WCHAR* texture, const D3DXVECTOR3& origin, D3DCOLOR colour,
                                float spread, int32_t count, float ground, int32_t layer, double life,
                                double delay, float leafSize) {
    return new efEffect::CSakura(texture, origin, colour, spread, count, ground, layer, false, life, delay,
                                 leafSize);
}

namespace {

// A time word that is not finite reads 0: a NaN time would never pass an end test.
double FallingLeavesTimeWord(double t) {
    return std::isfinite(t) ? t : 0.0;
}

// Rows: the constructor's arguments in order (texture, origin, colour, spread, count, ground, layer, path,
// life, delay, leaf size); or the fields built in place after the base words (layer, group, start time,
// mode): texture, a word not read, life, origin, leaf size, colour, spread, count, leaves made, ground,
// layer, path.
CEffect* SakuraOp(CatalogCall& c) {
    if (const char* name = c.Name(nullptr)) {
        const std::u16string texture = c.WideName(name);
        const D3DXVECTOR3 origin = c.Point();
        const D3DCOLOR colour = c.Colour(0xD2FFFFFF);
        const float spread = c.Float(10 * c.Scale());
        const int32_t count = c.Int(120);
        const float ground = c.Float(c.request.position.y);
        const int32_t layer = c.Int(2);
        const bool burst = c.Int(1) != 0;
        const double life = FallingLeavesTimeWord(c.Double(2.0));
        const double delay = FallingLeavesTimeWord(c.Double(0));
        return new efEffect::CSakura(texture.c_str(), origin, colour, spread, count, ground, layer, burst,
                                     life, delay, c.Float(0.5f * c.Scale()));
    }
    c.Int(0), c.Int(0);
    const double start = FallingLeavesTimeWord(c.Double(0));
    c.Int(0);
    const std::u16string texture = c.WideName("leaf00");
    c.Int(0);
    const double life = FallingLeavesTimeWord(c.Double(2.0));
    const D3DXVECTOR3 origin = c.Point();
    const float leafSize = c.Float(0.5f);
    const D3DCOLOR colour = c.Colour(0xD2FFFFFF);
    const float spread = c.Float(c.Scale());
    const int32_t count = c.Int(10);
    const int32_t made = c.Int(0);
    const float ground = c.Float(c.request.position.y);
    const int32_t layer = c.Int(2);
    const bool burst = c.Int(0) != 0;
    auto* shower = new efEffect::CSakura(texture.c_str(), origin, colour, spread, count, ground, layer, burst,
                                         life, -start, leafSize);
    shower->emitted = made;
    return shower;
}

// Rows: position, target, size, delay: the petals of the blade strike burst at the target as it arrives.
CEffect* BladePetalsOp(CatalogCall& c) {
    c.Point();
    const D3DXVECTOR3 target = c.Point();
    c.Float(0);
    const double delay = FallingLeavesTimeWord(c.Double(0));
    CreateSakura(u"sakura", target, 0xF0643296, 12, 100, target.y - 5, 5, 1.5, delay, 0.4f);
    return nullptr;
}

const CatalogOpRow kFallingLeavesRows[] = {
    {CatalogOp::CSakura, &SakuraOp},
    {CatalogOp::SpawnEffect587, &BladePetalsOp},
};

} // namespace

std::span<const CatalogOpRow> FallingLeafOps() {
    return kFallingLeavesRows;
}
