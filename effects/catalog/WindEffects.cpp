// The tornadoes and the wind burst, their spawners, and the catalog rows that reach them.
#include "effects/catalog/WindEffects.h"

#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cmath>

using namespace catalogkit;

namespace {

// alpha' = alpha x k / 255 in the top byte of the RGB.
D3DCOLOR WindEffectsScaledAlpha(uint32_t alpha, uint32_t k, uint32_t rgb) {
    return ((alpha * k) / 255) << 24 | (rgb & 0x00FFFFFFu);
}

} // namespace

bool TrackOrbitDriftX(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                      const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float s = (*e)(t / d);
    const D3DXVECTOR3 v = *a + (*b - *a) * s; // yaw, x drift, radius
    *out = *initial + D3DXVECTOR3(std::cos(v.x) * v.z + v.y, 0, std::sin(v.x) * v.z);
    return true;
}

bool SpawnOrbitWind(const D3DXVECTOR3* centre, D3DCOLOR colour, float startSize, float endSize, float radius,
                    float startYaw, int layer, double duration) {
    const float angle = R() * kEffectTwoPi;
    const float a = (float)((Raw() & 1) ^ 1);
    const float b = (float)((Raw() & 1) ^ 1);
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p = Param(*centre, startSize, startSize, colour, angle, D3DXVECTOR4(1 - a, 1 - b, a, b));
    auto* sheet = Add(new CPrimitive(&p, layer, false, &up, 0, duration), u"wind_00");
    if (sheet == nullptr)
        return false;
    sheet->positionTrack.func = &TrackOrbit;
    sheet->positionTrack.ease.curve = &EaseLinear;
    sheet->positionTrack.a = D3DXVECTOR3(startYaw, 0, radius);
    sheet->positionTrack.b = D3DXVECTOR3(startYaw + (float)duration * kEffectPi, 0, radius);
    SizeTo(sheet, endSize, endSize, &EaseSquare);
    RotationTo(sheet, angle + (float)duration * kEffectTwoPi, &EaseLinear);
    Fade(sheet, 0.2, 0.8);
    sheet->current.color = WithAlpha(colour, 0);
    return true;
}

bool SpawnDriftOrbitWind(const D3DXVECTOR3* centre, float startSize, float endSize, float radius,
                         float startYaw, float drift, double duration) {
    const float angle = R() * kEffectTwoPi;
    const float a = (float)((Raw() & 1) ^ 1);
    const float b = (float)((Raw() & 1) ^ 1);
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam p =
        Param(*centre, startSize, startSize, 0xA0FFFFFF, angle, D3DXVECTOR4(1 - a, 1 - b, a, b));
    auto* sheet = Add(new CPrimitive(&p, 2, false, &up, 0, duration), u"wind_00");
    if (sheet == nullptr)
        return false;
    sheet->positionTrack.func = &TrackOrbitDriftX;
    sheet->positionTrack.ease.curve = &EaseLinear;
    sheet->positionTrack.a = D3DXVECTOR3(startYaw, 0, radius);
    sheet->positionTrack.b = D3DXVECTOR3(startYaw + (float)duration * kEffectTwoPi, drift, radius);
    SizeTo(sheet, endSize, endSize, &EaseSquare);
    RotationTo(sheet, angle + (float)duration * kEffectFourPi, &EaseLinear);
    Fade(sheet, 0.2, 0.8);
    sheet->current.color = 0x00FFFFFF;
    D3DXVECTOR3 lean(0, 1, -0.2f);
    D3DXVec3Normalize(&sheet->facingAxis, &lean);
    sheet->axisFlag = 1;
    sheet->depthTest = 0;
    return true;
}

CBillboard* SpawnWindSpinBillboard(const D3DXVECTOR3* position, float startSize, float endSize,
                                   D3DCOLOR colour, int layer, double duration) {
    const float angle = R() * kEffectTwoPi;
    SBillboardParam p = Param(*position, startSize, startSize, colour, angle);
    CBillboard* swirl = Add(new CBillboard(duration, &p, layer), u"wind_03");
    if (swirl == nullptr)
        return nullptr;
    SizeTo(swirl, endSize, endSize, endSize > startSize ? &EaseSqrt : &EaseSquare);
    RotationTo(swirl, angle + (float)duration * kEffectTwoPi, &EaseLinear);
    Fade(swirl, 0.3, 0.7);
    swirl->depthTest = 0;
    return swirl;
}

namespace efEffect {

CTornado::CTornado(const D3DXVECTOR3* positionIn, float radiusIn, float heightIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*positionIn),
      centre(*positionIn + D3DXVECTOR3(0, heightIn * 0.5f, 0)), radius(radiusIn), height(heightIn),
      sheetTotal(TruncToCount((double)heightIn * 6, UINT32_MAX)) {
    PreloadTextures(resources, {u"wind_00", u"wind_03"});
    if (sound) {
        PlayEffectSE(u"ef077", 100, 0);
        PlayEffectSE(u"ef121", 100, 0);
    }
}

bool CTornado::Update(double dt) {
    if (sheets < sheetTotal) {
        for (int64_t n = Emissions(time, dt, 0.02 / speed); n > 0 && sheets < sheetTotal; --n)
            for (int k = 0; k < 5 && sheets < sheetTotal; ++k) {
                const float f = (float)sheets / (float)sheetTotal;
                const float s = std::sin(f * kEffectPi);
                const D3DXVECTOR3 at = position + D3DXVECTOR3(0, f * height, 0);
                const float size = radius * (0.9f + 0.2f * R()) * (2 - s) * 0.5f;
                const double life = (2 + 0.4 * R()) / speed;
                SpawnOrbitWind(&at, 0xA0FFFFFF, size, size, radius / 5 * s, f * kEffectFourPi, 2, life);
                ++sheets;
            }
    }
    for (int64_t n = Emissions(time, dt, 0.2 / speed); n > 0; --n)
        SpawnWindSpinBillboard(&centre, radius * 3, 0, 0x64FFFFFF, 2, (1.6 + 0.4 * R()) / speed);
    return !(sheets >= sheetTotal && time > 1 / speed);
}

CMoveTornado::CMoveTornado(const D3DXVECTOR3* p, double speed, double startTime, float direction,
                           float sizeIn)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1), size(sizeIn) {
    const D3DXVECTOR3 start(p->x, p->y, p->z - 1);
    const D3DXVECTOR3 end(p->x + 15 * direction, p->y, p->z - 1);
    const float w = 1.2f * size, h = 2.4f * size;
    const double life = 15 / speed;
    SBillboardParam cp = Param(start, w, h, colour);
    cp.anchor = D3DXVECTOR2(0, 0.5f);
    carrier = MakeCarrier(cp, life);
    PositionTo(carrier, end, &EaseLinear);
    SizeTo(carrier, 0.5f * w, h, &EaseSquare);
    for (int i = 0; i < 120; ++i) {
        const float v = (float)i / 120;
        const float e = EaseSinHalf(v);
        const D3DXVECTOR3 at = start + D3DXVECTOR3(0, v * h, 0);
        const float z = (0.9f + 0.2f * R()) * w * (2 - e) * 0.5f;
        const double sheetLife = (0.9 + 0.2 * R()) * life;
        SpawnDriftOrbitWind(&at, z, z * 0.5f, w / 5 * e, v * kEffectFourPi, 15 * direction, sheetLife);
    }
    PlayEffectSE(u"ef940", 100, 0);
    PlayEffectSE(u"ef077b", 100, 0);
    PlayEffectSE(u"ef048", 100, 0);
    PlayEffectSE(u"ef064", 100, 0);
}

CMoveTornado::~CMoveTornado() {
    delete carrier;
    carrier = nullptr;
}

bool CMoveTornado::Update(double dt) {
    return StepCarrier(*this, carrier, dt);
}

void CMoveTornado::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, true);
}

CWindSonic::CWindSonic(const D3DXVECTOR3* positionIn, uint8_t strong, float alphaIn, double delay,
                       float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, -delay, 1), position(*positionIn), scale(scaleIn),
      alpha((uint32_t)TruncToCount((double)alphaIn * 255, 255)), flashes(strong), extraSound(strong) {
    for (int i = 0; i < 3; ++i)
        PlayEffectSE(u"ef075b", 100, delay + 0.01 + 0.2 * i);
}

bool CWindSonic::Update(double dt) {
    const float c = scale;
    for (int64_t n = Emissions(time, dt, gatherTime / 20); n > 0 && swirls < 24; --n, ++swirls)
        SpawnWindSpinBillboard(&position, 1.5f * c, 0, WindEffectsScaledAlpha(alpha, 200, 0x6464C8), 5, 0.3);
    if (time < gatherTime)
        return true;
    if (stage == 0) {
        const float k = 2 * c;
        SpawnImpactGlow(position, 0xC832C832, k, 0);
        SpawnHitStreaksN(position, 0x7864F064, 0.15f, 1.1f * k, 8, 0.6, 0);
        SpawnSpreadBillboardSqrt(u"circle_11", position, 0.4, 1.2f * k, 0x6464F064, 5);
        if (CBillboard* late = SpawnSpreadBillboardSqrt(u"circle_11", position, 0.4, 1.2f * k, 0x6464F064, 5))
            late->time = -0.05;
        stage = 1;
    }
    for (int64_t n = Emissions(time, dt, 0.2); n > 0 && stage < 3; --n) {
        SpawnCylinderWaveNoDepth(position, WindEffectsScaledAlpha(alpha, 120, 0x64C832), 0.6, 3 * c,
                                 WindEffectsScaledAlpha(alpha, 150, 0x6464C8), 1.0f);
        SpawnSpreadBillboard(u"circle_11", position, 0.7, 1.8f * c,
                             WindEffectsScaledAlpha(alpha, 150, 0x6464C8), 5);
        PlayEffectSE(u"ef810", 100, 0);
        PlayEffectSE(u"ef061", 100, 0);
        if (extraSound)
            PlayEffectSE(u"ef044", 100, 0);
        if (++stage >= 3)
            return false;
    }
    if (flashes) {
        for (int64_t n = Emissions(time, dt, 0.03); n > 0; --n)
            for (int j = 0; j < 2; ++j) {
                SBillboardParam p = Param(position, 0, 0, WindEffectsScaledAlpha(alpha, 200, 0x6464C8));
                const D3DXVECTOR3 up(0, 1, 0);
                auto* flash = Add(new CPrimitive(&p, 5, false, &up, 0, 0.5), u"wind_00");
                if (flash == nullptr)
                    continue;
                const float s = (2.0f + 2.0f * (float)j) * c;
                SizeTo(flash, s, s, &EaseLinear);
                RotationTo(flash, kEffectTwoPi, &EaseLinear);
                Fade(flash, 0.1, 0.8);
                const float pitch = kEffectTwoPi * R();
                const float yaw = kEffectTwoPi * R();
                DirectionFromAngles(&flash->facingAxis, pitch, yaw);
                flash->axisFlag = 1;
            }
    }
    return true;
}

} // namespace efEffect

void BuildWindSonic(const D3DXVECTOR3* position, float scale) {
    new efEffect::CWindSonic(position, 0, 1.0f, 0, scale * 1.3f);
}

void BuildWindSonicStrong(const D3DXVECTOR3* position, float scale) {
    new efEffect::CWindSonic(position, 1, 1.0f, 0, scale * 1.3f);
    PlayEffectSE(u"ef933", 100, 0);
    PlayEffectSE(u"ef810", 100, 0);
}

namespace {

// Rows: position, radius, height.
CEffect* TornadoOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float radius = c.Float(10.8f);
    new efEffect::CTornado(&position, radius, c.Float(36));
    return nullptr;
}

// Rows: the request (position, time value, scale x 9 / 4), speed, direction.
CEffect* MoveTornadoOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const float size = c.Float(q.scale.x * 9 * 0.25f);
    const double speed = c.Double(5.0);
    new efEffect::CMoveTornado(&q.position, speed, q.startTime, c.Float(0), size);
    return nullptr;
}

// Rows: position, scale.
CEffect* WindSonicOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildWindSonic(&position, c.Float(c.Scale()));
    return nullptr;
}

CEffect* WindSonicStrongOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildWindSonicStrong(&position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kWindEffectsRows[] = {
    {CatalogOp::CTornado, &TornadoOp},
    {CatalogOp::CMoveTornado, &MoveTornadoOp},
    {CatalogOp::SpawnEffect57, &WindSonicOp},
    {CatalogOp::SpawnEffect58, &WindSonicStrongOp},
};

} // namespace

std::span<const CatalogOpRow> WindEffectOps() {
    return kWindEffectsRows;
}
