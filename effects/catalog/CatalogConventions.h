// What every catalog effect is built from: the random draws in their fixed order, interval emission, the
// billboard recipe (parameter block, hand-over to the layer's manager, texture by name, tracks), texture
// preloading of a class, and the readings of request words. Catalog classes live in namespace efEffect and
// derive CEffect directly; the logic-only ones are built as CEffect(kEffectLogicLayer, kEffectGroupNormal,
// 1, 0.0, 1) and only spawn pieces that draw themselves; an effect of the table a class does not own is held
// as an EffectRef (it reads null once the table has deleted it). Window thread only.
//
// Effects are described with a few names the framework spells its own way:
//   AxisAngleBetween = MatrixRotationAxisBetween      EaseRandomFlicker = EaseFlicker
//   RandomHorizontalDirection = EffectRandomFlatDirection
//   TrackLerpVec4 / TrackRateVec4 = TrackLerpRect / TrackRateRect
//   TrackArcPath = TrackArcToGround    TrackFlutterSize = TrackPopSize    TrackLerpXZSwellY = TrackHop
//   GetWorldMatrix = CEffectModel::BuildWorldMatrix   SetHead = CEffectBeam::SetLastPoint
//   DirectionFromAngles(out, yaw, pitch) = DirectionFromAngles(out, pitch, yaw) (elevation first)
//   CreateSphere(segments, rings, end, start) = C3DModel::CreateSphere(segments, rings, start, end)
//   a strip's (factor, width) = CEffectThunder's (width, amplitude); its tip flag = endCaps
//   uniform_int128 = quillon::Xorshift::uniform_int over the global engine
//   SpawnSmokeDebris = SpawnRisingSmoke    SpawnColoredSparkBurst = SpawnLitColorSparkBurst
//   SpawnRingPair = SpawnDoubleRing        TrackRateVec4 = TrackRateRect
//   CExplode(first, second, third size, fast, mode, flag) = CExplode(fireballSize, startRadius, endRadius,
//     shell, group, depthTest)
#pragma once

#include "effects/Billboard.h"
#include "effects/EaseCurves.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CEffect;
class CEffectModel;
struct EffectRect;
class CEffectResources;
class D3DTexture;
class TextureRef;
class CLightningRun;

namespace catalogkit {

// ---- Random draws (all from the program-wide generator, so their order is part of the behaviour) ----
// R: a float in [0, 1).
inline float R() {
    return quillon::fx_random_real({0.0f, 1.0f});
}
// R': a float in [0, 0.99999994) (angles of random directions and rings).
inline float RPrime() {
    return quillon::fx_random_real(kFxUnitFloat);
}
// A raw 32-bit draw.
inline uint32_t Raw() {
    return quillon::Xorshift::global_rand();
}
// (cos yaw cos pitch, sin pitch, sin yaw cos pitch) for a yaw and then a pitch each drawn as 2 pi R'.
D3DXVECTOR3 RandomDirection();

// ---- Interval emission ----
// How many emissions of one every `interval` seconds fall into the frame that moved the clock from
// time - dt to time: the whole ticks between the two; none for an interval of 0.
int64_t Emissions(double time, double dt, double interval);

// ---- The billboard recipe ----
// A parameter block: position, size, colour, rotation, UV rectangle 0, 0, 1, 1 unless given, anchor 0, 0.
SBillboardParam Param(const D3DXVECTOR3& position, float width, float height, D3DCOLOR colour,
                      float rotation = 0, const D3DXVECTOR4& uv = D3DXVECTOR4(0, 0, 1, 1));
// Hands the piece to its layer's manager and sets its texture by name. A piece the manager refuses is
// deleted and null comes back: the spawner then stops that piece (its later draws are not made).
CBillboard* AddPiece(CBillboard* piece, const WCHAR* texture);
template <class B> B* Add(B* piece, const WCHAR* texture) {
    return static_cast<B*>(AddPiece(piece, texture));
}
// The texture of a run of pieces that one spawner call makes: looked up by name for the first piece handed
// over and held for the others, which AddPiece would otherwise look up piece by piece (the same texture, as
// the scene cannot end within the call). Lives on the spawner's stack.
class PieceTexture {
  public:
    explicit PieceTexture(const WCHAR* name) : name_(name) {}
    PieceTexture(const PieceTexture&) = delete;
    PieceTexture& operator=(const PieceTexture&) = delete;
    const WCHAR* name() const { return name_; }
    // The texture AddPiece would take for the name (null when it does not load).
    D3DTexture* Get();

  private:
    const WCHAR* name_;
    D3DTexture* texture_ = nullptr;
    bool found_ = false;
};
// AddPiece with the run's texture.
CBillboard* AddPiece(CBillboard* piece, PieceTexture& texture);
template <class B> B* Add(B* piece, PieceTexture& texture) {
    return static_cast<B*>(AddPiece(piece, texture));
}
// The texture of a strip, trail or owned billboard by name, from the same cache the pieces take theirs from
// (one path lookup per name and scene); a name that does not load leaves the slot empty.
void TextureByName(TextureRef* slot, const WCHAR* name);
// CLightningRun::Create with its texture taken from that cache (null when the run cannot be made).
CLightningRun* CreateRunStrip(const WCHAR* texture, const D3DXVECTOR3* from, const D3DXVECTOR3* via,
                              const D3DXVECTOR3* to, float width, float amplitude, int segments, float trail,
                              double lifetime);
// A check every piece passes, with the name of its texture, before it is handed over (null: all pass).
// Tests watch and refuse pieces with it.
using PieceGate = bool (*)(const CBillboard* piece, const WCHAR* texture);
void SetPieceGate(PieceGate gate);

// Tracks. Interpolating tracks run over the piece's life, rate and ballistic ones over its time in seconds.
void SizeTo(CBillboard* b, float width, float height, EaseFunc curve);
void AnchorTo(CBillboard* b, float x, float y, EaseFunc curve);
void PositionTo(CBillboard* b, const D3DXVECTOR3& to, EaseFunc curve);
void RotationTo(CBillboard* b, float to, EaseFunc curve);
// Position = start + A c + B c^2 / 2 with c = curve(time).
void Ballistic(CBillboard* b, const D3DXVECTOR3& velocity, const D3DXVECTOR3& acceleration, EaseFunc curve);
// Position = start + A curve(time) (a drift in units per second).
void Drift(CBillboard* b, const D3DXVECTOR3& velocity, EaseFunc curve);
// The colour towards `to` (its four channels over 255).
void ColourTo(CBillboard* b, D3DCOLOR to, EaseFunc curve);
// The alpha envelope: full at p1 of the life, held until p2, then falling to 0 at the end.
void Fade(CBillboard* b, double p1, double p2, EaseFunc curve = &EaseLinear);
// Grow and fade: size from what it is to (s, s) along the curve, fade 0/p2, the depth-test flag.
void GrowAndFade(CBillboard* b, float s, double p2, uint8_t depthTest, EaseFunc curve);

// ---- Colours ----
// The colour with its alpha byte halved.
constexpr D3DCOLOR HalfAlpha(D3DCOLOR c) {
    return (c & 0x00FFFFFFu) | (((c >> 24) >> 1) << 24);
}
// The colour with its alpha byte replaced.
constexpr D3DCOLOR WithAlpha(D3DCOLOR c, uint32_t alpha) {
    return (c & 0x00FFFFFFu) | ((alpha & 0xFF) << 24);
}
// Red, green, blue and alpha over 255.
D3DXVECTOR4 ColourChannels(D3DCOLOR c);

// ---- Cone sheets ----
// A cone mesh (textured "effect09") that widens and flattens as it turns by a twentieth of a turn and fades
// 0.2/0.6: the rising sheets of bursts, skill waves and combos.
struct ConeSheet {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1}, scaleTo{1, 1, 1};
    float angle = 0;
    D3DCOLOR colour = 0xFFFFFFFF;
    bool transparentTop = true; // the top ring starts with alpha 0 (the sheet fades towards its top)
    double duration = 0.3;
    int layer = 5;
    uint32_t segments = 12;
    float topRadius = 1.5f, bottomRadius = 1.0f;
    float uRepeat = 3;
    EaseFunc fadeCurve = &EaseLinear;
};
// The registered model; when the mesh cannot be built it runs out its duration without texture or tracks.
CEffectModel* SpawnConeSheet(const ConeSheet& sheet);

// ---- Carriers ----
// A carrier is a billboard an effect owns, advances itself and never hands to a manager (so it is never
// drawn): it carries the effect's motion and screen rectangle and decides its life.
// An untextured carrier on layer 5 with the block's values.
CBillboard* MakeCarrier(const SBillboardParam& param, double duration);
// One step of a carrier: dt counts only while the owner's time group advances; false once it has ended.
bool StepCarrier(const CEffect& owner, CBillboard* carrier, double dt);
// Appends the carrier's screen rectangle, shrunk by 20 % of its width and height on each side for a
// travelling effect (nothing for a missing carrier).
void AppendCarrierRect(const CBillboard* carrier, std::vector<EffectRect>* rects, bool shrink);
// Appends the carrier's screen rectangle made twice as tall (or, `wide`, twice as wide) about its centre
// (nothing for a missing carrier): the rectangle of a beam or bolt whose carrier is thinner than its light.
void AppendCarrierRectStretched(const CBillboard* carrier, std::vector<EffectRect>* rects, bool wide);
// One step of a carrier that follows every dt it is given (the holder of the effect decides its clock);
// false for a missing carrier and once the carrier has ended.
bool RunCarrier(CBillboard* carrier, double dt);

// ---- Class set-up ----
// Loads each texture a class keeps alive for its life into the list (a name that does not load is left
// out).
void PreloadTextures(CEffectResources& resources, std::initializer_list<const WCHAR*> names);

// ---- Request words ----
// A parameter word read as a float and truncated (0 for values that are not finite).
int32_t WordAsInt(uint32_t word);

} // namespace catalogkit
