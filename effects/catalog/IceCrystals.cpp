// The ice crystal, the cross twinkle, the glaciation, and the catalog rows that reach them.
#include "effects/catalog/IceCrystals.h"

#include "app/D3DTexture.h"
#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/IceNeedles.h"
#include "effects/catalog/ThunderBeam.h"

#include <array>
#include <cmath>
#include <string>

using namespace catalogkit;

const D3DXVECTOR3* GlaciationDirections() {
    // Filled on first use and kept for the whole run.
    static const std::array<D3DXVECTOR3, 25> table = [] {
        std::array<D3DXVECTOR3, 25> t{};
        t[0] = D3DXVECTOR3(0, 1, 0);
        const struct {
            int first, last;
            float azimuth0, step, elevation;
        } rings[] = {
            {1, 3, 0, kEffectTwoPi / 3, kEffectPi * 3 / 8},
            {4, 9, kEffectPi / 3, kEffectPi / 3, kEffectPi / 4},
            {10, 18, kEffectPi / 6, kEffectTwoPi / 9, kEffectPi / 8},
            {19, 24, kEffectPi / 9, kEffectPi / 3, 0},
        };
        for (const auto& ring : rings)
            for (int i = ring.first; i <= ring.last; ++i)
                DirectionFromAngles(&t[i], ring.elevation, ring.azimuth0 + (float)i * ring.step);
        return t;
    }();
    return table.data();
}

void SpawnCrossTwinkle(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                       float rotation, double delay) {
    SBillboardParam star = Param(*position, 0, 0, colour, rotation);
    if (CBillboard* b = Add(new CBillboard(duration, &star, 5), u"cross_01")) {
        SizeTo(b, size, size, &EaseSinHalf);
        Fade(b, 0.1, 0.6);
        b->depthTest = 0;
        b->time = -delay;
    }
    const D3DCOLOR faint = WithAlpha(colour, (colour >> 24) / 3);
    SBillboardParam glow = Param(*position, 0.3f * size, 0.3f * size, faint);
    if (CBillboard* b = Add(new CBillboard(duration, &glow, 5), u"circle_01")) {
        SizeTo(b, 0.4f * size, 0.4f * size, &EaseSinHalf);
        Fade(b, 0.1, 0.6);
        b->depthTest = 0;
        b->time = -delay;
    }
}

bool ShatterIceCrystal(CEffectModel* crystal, uint32_t power) {
    if (crystal == nullptr)
        return false;
    std::u16string name;
    if (crystal->texture && crystal->texture->path()) {
        name = crystal->texture->path();
        const size_t slash = name.find_last_of(u"\\/");
        if (slash != std::u16string::npos)
            name.erase(0, slash + 1);
        const size_t dot = name.find_last_of(u'.');
        if (dot != std::u16string::npos)
            name.erase(dot);
        if (name.size() > 511)
            name.resize(511);
    }
    const D3DXVECTOR4& uv = crystal->uv;
    const D3DXVECTOR3 scaling(uv.z - uv.x, uv.w - uv.y, 0), translation(uv.x, uv.y, 0);
    D3DXMATRIX textureTransform, world;
    D3DXMatrixTransformation(&textureTransform, nullptr, nullptr, &scaling, nullptr, nullptr, &translation);
    crystal->BuildWorldMatrix(&world);
    crystal->model.Shatter(name.c_str(), crystal->layer, &world, &textureTransform, 13.0f, 1.0);
    if (power == 0)
        return false;
    const D3DXVECTOR3 from = crystal->position;
    for (int i = 0; i < 2; ++i) {
        const double T = 0.7 + 0.4 * R();
        const float size = 0.6f + 0.6f * R();
        const float L = (0.7f + 0.6f * R()) * (float)power;
        const uint32_t alpha = 80 + Raw() % 100;
        const float azimuth = kEffectTwoPi * R();
        const float elevation = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, elevation, azimuth);
        const D3DXVECTOR3 to = from + L * v;
        if (CBBAfter* streak = SpawnPulseCrossStreak(&from, &to, alpha << 24 | 0x6464C8, size, T))
            streak->afterimageDuration = T / 3;
    }
    return false;
}

CEffectModel* MakeIceCrystal(const IceCrystalShape& shape) {
    SModelParam mp;
    mp.position = shape.place;
    mp.scale = D3DXVECTOR3(shape.width, 0, shape.width);
    mp.topColor = mp.bottomColor = 0x006464C8;
    mp.uv = D3DXVECTOR4(0, 0, 2, 3);
    auto* crystal = new CEffectModel(shape.duration, &mp, 5);
    if (!crystal->model.CreateSphere(3 + (Raw() & 1), 2, 0, kEffectPi)) {
        delete crystal;
        return nullptr;
    }
    TextureByName(&crystal->texture, u"ice_00");
    const uint32_t power = shape.power;
    crystal->finish = [power](CEffectModel* self) { return ShatterIceCrystal(self, power); };
    crystal->model.SetAlphaGradient(255, -240, &EaseLinear);
    crystal->alphaTrack.func = &TrackLerpFloat;
    crystal->alphaTrack.ease.curve = &EaseConstOne;
    crystal->alphaTrack.a = 1.0f;
    crystal->rectTrack.func = &TrackLerpRect;
    crystal->rectTrack.ease.curve = &EaseLinear;
    const float u0 = 0.1f * R();
    crystal->rectTrack.a = D3DXVECTOR4(u0, 0.1f + 0.2f * R(), 2, 3);
    crystal->rotationAxis = shape.axis;
    crystal->tiltToAxis = true;
    crystal->scaleTrack.func = &TrackLerpVec3;
    crystal->scaleTrack.ease.curve = &EaseSqrtFirst15;
    crystal->scaleTrack.a = D3DXVECTOR3(shape.width, shape.height, shape.width);
    return crystal;
}

void SpawnCrystalSwirls(const D3DXVECTOR3& place, D3DCOLOR colour, float reach, double start) {
    for (int pair = 0; pair < 2; ++pair) {
        const double d = 0.7 + 0.2 * EffectRandom();
        const float w = reach * (0.8f + 0.4f * R());
        if (CPrimitive* swirl = SpawnWindSwirl(&place, colour, d, 0.4f * w, w, 2))
            swirl->time = start;
        if (CPrimitive* swirl = SpawnWindSwirl(&place, colour, d, 0.2f * w, 0.7f * w, 2))
            swirl->time = start;
    }
}

namespace {

CBillboard* IceCrystalsGlow(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double duration) {
    SBillboardParam p = Param(at, size, size, colour);
    CBillboard* glow = Add(new CBillboard(duration, &p, 5), u"ball_02");
    if (glow) {
        Fade(glow, 0.1, 0.9);
        glow->depthTest = 0;
    }
    return glow;
}

} // namespace

void SpawnCrystalGlows(const D3DXVECTOR3& place, float width, float height, double duration, float scale) {
    IceCrystalsGlow(place, 1.2f * width, 0x406464C8, duration);
    const D3DXVECTOR3 up = place + D3DXVECTOR3(0, R() * height, 0);
    IceCrystalsGlow(up, 0.8f * width, 0xA0643296, duration);
    IceCrystalsGlow(up, 0.8f * width, 0xA03232C8, duration);
    const D3DXVECTOR3 star = place + D3DXVECTOR3(0, R() * height, 0);
    const double life = 1.5 + 0.7 * EffectRandom();
    SpawnCrossTwinkle(&star, 0xFF6464C8, life, (4 + 4 * R()) * scale, kEffectPi / 4, 0);
}

CEffectModel* SpawnIceCrystal(const D3DXVECTOR3* place, const D3DXVECTOR3* tilt, float s) {
    IceCrystalShape shape;
    shape.place = *place;
    shape.width = 4 * s;
    shape.height = 24 * s;
    shape.power = TruncToCount(17.0 * s, UINT32_MAX);
    const D3DXVECTOR3 raw = *tilt + D3DXVECTOR3(0, 1, 0);
    D3DXVec3Normalize(&shape.axis, &raw);
    CEffectModel* crystal = MakeIceCrystal(shape);
    SpawnCrystalSwirls(*place, 0xC8FFFFFF, 7 * s);
    SpawnCrystalGlows(*place, shape.width, shape.height, 0.8, s);
    PlayEffectSE(u"ef376", 100, 0);
    PlayEffectSE(u"ef051", 100, 0);
    PlayEffectSE(u"ef095", 100, 0.8);
    PlayEffectSE(u"ef376", 100, 0.8);
    return crystal;
}

namespace efEffect {

CGlaciation::CGlaciation(const D3DXVECTOR3* positionIn, double durationIn, double delay, float scaleIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn), scale(scaleIn) {
    if (scale >= 1) {
        carrier = MakeCarrier(Param(position, 100, 100, 0xFFFFFFFF), duration);
    } else {
        SBillboardParam p = Param(position, 0, 0, 0xFFFFFFFF);
        p.anchor = D3DXVECTOR2(0, 1);
        carrier = MakeCarrier(p, duration);
        SizeTo(carrier, 12 * scale, 12 * scale, &EaseSqrtFirst15);
    }
    GlaciationDirections();
    PreloadTextures(resources, {u"ice_00", u"cross_00", u"wind_00"});
    PlayEffectSE(u"ef376", 100, delay);
    PlayEffectSE(u"ef051", 100, delay);
    time = -delay;
}

CGlaciation::~CGlaciation() {
    delete carrier;
    carrier = nullptr;
}

bool CGlaciation::Update(double dt) {
    if (carrier == nullptr)
        return false;
    RunCarrier(carrier, dt);
    const double t0 = time - dt;
    if (t0 < 0.6)
        for (int64_t n = Emissions(time, dt, 0.1); n > 0; --n) {
            const double d = 0.7 + 0.2 * R();
            const float w = 23.8f * scale * (0.8f + 0.4f * R());
            SpawnWindSwirl(&position, 0xC8FFFFFF, d, 0.4f * w, w, 2);
            SpawnWindSwirl(&position, 0xC8FFFFFF, d, 0.2f * w, 0.7f * w, 2);
        }
    if (crystals < 25) {
        const D3DXVECTOR3* directions = GlaciationDirections();
        for (int64_t n = Emissions(time, dt, 0.01); n > 0 && crystals < 25; --n) {
            const D3DXVECTOR3& d = directions[crystals];
            IceCrystalShape shape;
            shape.place = position;
            shape.duration = duration - time;
            shape.width = 3 * scale * (0.8f + 0.4f * R());
            shape.height = 12 * scale * (1 + std::asin(d.y) / kEffectHalfPi);
            shape.power = TruncToCount(17.0 * scale, UINT32_MAX);
            shape.axis = d;
            if (MakeIceCrystal(shape)) {
                const D3DXVECTOR3 at = position + d * (shape.height * std::sqrt(R()));
                IceCrystalsGlow(at, 0.8f * shape.width, 0xA0643296, shape.duration);
                IceCrystalsGlow(at, 0.8f * shape.width, 0xA06464C8, shape.duration);
            }
            const double c = 1.5 + 0.7 * R();
            const D3DXVECTOR3 centre = position + D3DXVECTOR3(0, 8.5f * scale, 0);
            const float azimuth = kEffectTwoPi * R();
            const float elevation = kEffectTwoPi * R();
            D3DXVECTOR3 v;
            DirectionFromAngles(&v, elevation, azimuth);
            const float distance = std::sqrt(R()) * 8.5f * scale * (1 + 0.5f * R());
            const D3DXVECTOR3 at = centre + distance * v;
            SpawnCrossTwinkle(&at, 0xFF6464C8, c, (2 + 2 * R()) * scale, kEffectPi / 4, 0);
            ++crystals;
        }
    }
    if (crystals >= 25 && t0 < duration && time >= duration)
        for (const char16_t* sound : {u"ef095", u"ef376", u"ef806", u"ef803"})
            PlayEffectSE(sound, 100, 0);
    const double end = duration + 1.9;
    return !(t0 < end && time >= end);
}

void CGlaciation::CollectRects(std::vector<EffectRect>* rects) {
    if (time < duration)
        AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

efEffect::CGlaciation* BuildGlaciation(const SEffectRequest& q) {
    const D3DXVECTOR3 at(q.position.x, q.position.y, q.position.z - 1);
    return new efEffect::CGlaciation(&at, 1.3, 0, q.scale.x);
}

namespace {

// Rows: position, duration, delay, scale.
CEffect* GlaciationOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const double duration = c.Double(1.3);
    const double delay = c.Double(0);
    return new efEffect::CGlaciation(&position, duration, delay, c.Float(c.Scale()));
}

CEffect* BuildGlaciationOp(CatalogCall& c) {
    return BuildGlaciation(c.Request());
}

// Rows: position. Five crystals in a row, the middle one upright and the others leaning outward.
CEffect* CrystalRowOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    c.Float(0);
    const struct {
        D3DXVECTOR3 offset, tilt;
        float scale;
    } crystals[] = {
        {{0, 0, 0}, {0, 0, 0}, 0.55f},     {{-1, 0, -1}, {-0.15f, 0, 0}, 0.4f},
        {{1, 0, -1}, {0.15f, 0, 0}, 0.4f}, {{-2, 0, 0}, {-0.3f, 0, 0}, 0.35f},
        {{2, 0, 0}, {0.3f, 0, 0}, 0.35f},
    };
    for (const auto& k : crystals) {
        const D3DXVECTOR3 at = P + k.offset;
        SpawnIceCrystal(&at, &k.tilt, k.scale);
    }
    return nullptr;
}

const CatalogOpRow kIceCrystalsRows[] = {
    {CatalogOp::CGlaciation, &GlaciationOp},
    {CatalogOp::SpawnEffect146, &BuildGlaciationOp},
    {CatalogOp::SpawnEffect488, &CrystalRowOp},
};

} // namespace

std::span<const CatalogOpRow> IceCrystalOps() {
    return kIceCrystalsRows;
}
