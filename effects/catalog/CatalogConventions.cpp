// The conventions every catalog effect is built from.
#include "effects/catalog/CatalogConventions.h"

#include "effects/Effect.h"
#include "effects/EffectModel.h"
#include "effects/EffectResources.h"
#include "effects/Lightning.h"
#include "effects/VertexMgr.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace catalogkit {

namespace {

PieceGate g_gate = nullptr;

// The textures pieces take by name, held in the scene's resources (so the scene's end lets them go): one
// path lookup per name and scene instead of one per piece. A name that does not load is remembered too.
class NamedTextures {
  public:
    D3DTexture* Find(const WCHAR* name) {
        CEffectResources& held = CEffectResources::Get();
        if (generation_ != held.generation) {
            textures_.clear();
            last_ = nullptr;
            generation_ = held.generation;
        }
        // Spawners make their pieces in runs of one texture: the last name found is checked first, character
        // by character, before the name's length is known.
        if (last_ && SameName(last_->first, name))
            return last_->second;
        const std::u16string_view key(name);
        auto it = textures_.find(key);
        if (it == textures_.end()) {
            D3DTexture* texture = nullptr;
            if (LoadEffectTexture(&texture, name) && texture)
                held.textures.push_back(texture); // the list keeps this reference
            else
                texture = nullptr;
            it = textures_.emplace(std::u16string(key), texture).first;
        }
        last_ = &*it;
        return it->second;
    }

  private:
    static bool SameName(const std::u16string& known, const WCHAR* name) {
        const char16_t* k = known.c_str();
        while (*k == *name && *k != 0) {
            ++k;
            ++name;
        }
        return *k == *name;
    }
    using Map = std::unordered_map<std::u16string, D3DTexture*, EffectNameHash, std::equal_to<>>;
    Map textures_;
    Map::value_type* last_ = nullptr; // nodes of the map stay where they are until it is cleared
    uint32_t generation_ = 0;
};

NamedTextures& Named() {
    static NamedTextures named;
    return named;
}

} // namespace

D3DXVECTOR3 RandomDirection() {
    const float yaw = kEffectTwoPi * RPrime();
    const float pitch = kEffectTwoPi * RPrime();
    D3DXVECTOR3 d;
    DirectionFromAngles(&d, pitch, yaw);
    return d;
}

int64_t Emissions(double time, double dt, double interval) {
    return EffectTickCount(time, dt, interval);
}

SBillboardParam Param(const D3DXVECTOR3& position, float width, float height, D3DCOLOR colour, float rotation,
                      const D3DXVECTOR4& uv) {
    return SBillboardParam(rotation, position, D3DXVECTOR2(width, height), colour, uv);
}

CBillboard* AddPiece(CBillboard* piece, const WCHAR* texture) {
    PieceTexture one(texture);
    return AddPiece(piece, one);
}

D3DTexture* PieceTexture::Get() {
    if (!found_) {
        texture_ = name_ ? Named().Find(name_) : nullptr;
        found_ = true;
    }
    return texture_;
}

CBillboard* AddPiece(CBillboard* piece, PieceTexture& texture) {
    if (piece == nullptr)
        return nullptr;
    if ((g_gate && !g_gate(piece, texture.name())) || CVertexMgr::AddPrimitive(piece) == nullptr) {
        delete piece;
        return nullptr;
    }
    if (texture.name())
        piece->texture.reset(texture.Get());
    return piece;
}

void TextureByName(TextureRef* slot, const WCHAR* name) {
    slot->reset(name ? Named().Find(name) : nullptr);
}

CLightningRun* CreateRunStrip(const WCHAR* texture, const D3DXVECTOR3* from, const D3DXVECTOR3* via,
                              const D3DXVECTOR3* to, float width, float amplitude, int segments, float trail,
                              double lifetime) {
    CLightningRun* run =
        CLightningRun::Create(nullptr, from, via, to, width, amplitude, segments, trail, lifetime);
    if (run)
        TextureByName(&run->texture, texture);
    return run;
}

void SetPieceGate(PieceGate gate) {
    g_gate = gate;
}

void SizeTo(CBillboard* b, float width, float height, EaseFunc curve) {
    b->sizeTrack.func = &TrackLerpVec2;
    b->sizeTrack.ease.curve = curve;
    b->sizeTrack.a = D3DXVECTOR2(width, height);
}

void AnchorTo(CBillboard* b, float x, float y, EaseFunc curve) {
    b->anchorTrack.func = &TrackLerpVec2;
    b->anchorTrack.ease.curve = curve;
    b->anchorTrack.a = D3DXVECTOR2(x, y);
}

void PositionTo(CBillboard* b, const D3DXVECTOR3& to, EaseFunc curve) {
    b->positionTrack.func = &TrackLerpVec3;
    b->positionTrack.ease.curve = curve;
    b->positionTrack.a = to;
}

void RotationTo(CBillboard* b, float to, EaseFunc curve) {
    b->rotationTrack.func = &TrackLerpFloat;
    b->rotationTrack.ease.curve = curve;
    b->rotationTrack.a = to;
}

void Ballistic(CBillboard* b, const D3DXVECTOR3& velocity, const D3DXVECTOR3& acceleration, EaseFunc curve) {
    b->positionTrack.func = &TrackBallistic;
    b->positionTrack.ease.curve = curve;
    b->positionTrack.a = velocity;
    b->positionTrack.b = acceleration;
}

void Drift(CBillboard* b, const D3DXVECTOR3& velocity, EaseFunc curve) {
    b->positionTrack.func = &TrackRateVec3;
    b->positionTrack.ease.curve = curve;
    b->positionTrack.a = velocity;
}

void ColourTo(CBillboard* b, D3DCOLOR to, EaseFunc curve) {
    b->colorTrack.func = &TrackLerpColor;
    b->colorTrack.ease.curve = curve;
    b->colorTrack.a = ColourChannels(to);
}

void Fade(CBillboard* b, double p1, double p2, EaseFunc curve) {
    b->alphaTrack.func = &TrackFadeEnvelope;
    b->alphaTrack.ease.curve = curve;
    b->alphaTrack.a = (float)p1;
    b->alphaTrack.b = (float)p2;
}

void GrowAndFade(CBillboard* b, float s, double p2, uint8_t depthTest, EaseFunc curve) {
    SizeTo(b, s, s, curve);
    Fade(b, 0, p2);
    b->depthTest = depthTest;
}

D3DXVECTOR4 ColourChannels(D3DCOLOR c) {
    return D3DXVECTOR4((float)((c >> 16) & 0xFF) / 255.0f, (float)((c >> 8) & 0xFF) / 255.0f,
                       (float)(c & 0xFF) / 255.0f, (float)(c >> 24) / 255.0f);
}

CEffectModel* SpawnConeSheet(const ConeSheet& sheet) {
    SModelParam p;
    p.position = sheet.position;
    p.scale = sheet.scale;
    p.angle = sheet.angle;
    p.topColor = p.bottomColor = sheet.colour;
    p.uv = D3DXVECTOR4(0, 0, sheet.uRepeat, 1);
    auto* cone = new CEffectModel(sheet.duration, &p, sheet.layer);
    cone->cullBack = false;
    if (!cone->model.CreateCone(sheet.segments, sheet.topRadius, sheet.bottomRadius))
        return cone;
    LoadEffectTexture(&cone->texture, u"effect09");
    if (sheet.transparentTop)
        cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    else
        cone->topColor = cone->bottomColor = WithAlpha(sheet.colour, 0);
    cone->scaleTrack.func = &TrackLerpVec3;
    cone->scaleTrack.ease.curve = &EaseLinear;
    cone->scaleTrack.a = sheet.scaleTo;
    cone->angleTrack.func = &TrackLerpFloat;
    cone->angleTrack.ease.curve = &EaseLinear;
    cone->angleTrack.a = sheet.angle + 0.157079637f;
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = sheet.fadeCurve;
    cone->alphaTrack.a = 0.2f;
    cone->alphaTrack.b = 0.6f;
    return cone;
}

void PreloadTextures(CEffectResources& resources, std::initializer_list<const WCHAR*> names) {
    for (const WCHAR* name : names) {
        D3DTexture* texture = nullptr;
        if (LoadEffectTexture(&texture, name) && texture)
            resources.textures.push_back(texture);
    }
}

int32_t WordAsInt(uint32_t word) {
    return TruncToInt(SEffectRequest::BitsAsFloat(word));
}

CBillboard* MakeCarrier(const SBillboardParam& param, double duration) {
    return new CBillboard(duration, &param, 5);
}

bool StepCarrier(const CEffect& owner, CBillboard* carrier, double dt) {
    if (carrier == nullptr)
        return false;
    const double step = (owner.timeGroup & effectUpdateMask) != 0 ? dt : 0.0;
    carrier->time += step;
    return carrier->Update(step);
}

void AppendCarrierRect(const CBillboard* carrier, std::vector<EffectRect>* rects, bool shrink) {
    if (carrier == nullptr || rects == nullptr)
        return;
    float r[4];
    carrier->GetScreenRect(r);
    if (shrink) {
        const float w = (r[2] - r[0]) * 0.2f, h = (r[3] - r[1]) * 0.2f;
        r[0] += w, r[2] -= w, r[1] += h, r[3] -= h;
    }
    rects->push_back(EffectRect{r[0], r[1], r[2], r[3]});
}

void AppendCarrierRectStretched(const CBillboard* carrier, std::vector<EffectRect>* rects, bool wide) {
    if (carrier == nullptr || rects == nullptr)
        return;
    float r[4];
    carrier->GetScreenRect(r);
    const int a = wide ? 0 : 1, b = wide ? 2 : 3;
    const float half = (r[b] - r[a]) * 0.5f;
    r[a] -= half;
    r[b] += half;
    rects->push_back(EffectRect{r[0], r[1], r[2], r[3]});
}

bool RunCarrier(CBillboard* carrier, double dt) {
    if (carrier == nullptr)
        return false;
    carrier->time += dt;
    return carrier->Update(dt);
}

} // namespace catalogkit
