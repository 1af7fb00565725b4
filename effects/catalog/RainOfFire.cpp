// The explosion sprites, debris and fire blasts, the stone, the meteor, the rain of fire, and the catalog
// rows that reach them.
#include "effects/catalog/RainOfFire.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

bool SpawnExplosionSprites(const D3DXVECTOR3* position, uint8_t depthTest, double duration, float size,
                           double startTime) {
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(*position, size, size, 0xA0FFFFFF);
        auto* sprite = Add(new CBBSprite(duration, &p, i == 0 ? 2 : 5), u"explo_16");
        if (sprite == nullptr)
            continue;
        sprite->sheet.mode = 2;
        sprite->sheet.period = duration;
        sprite->sheet.cellWidth = sprite->sheet.cellHeight = 0.25f;
        sprite->sheet.columns = sprite->sheet.rows = 4;
        sprite->sheet.frameCount = 16;
        sprite->sheet.firstFrame = 0;
        sprite->sheet.ease = &EaseLinear;
        if (i == 0)
            Fade(sprite, 0.2, 0.7);
        else
            Fade(sprite, 0, 0.5);
        sprite->depthTest = depthTest;
        sprite->time = startTime;
    }
    return true;
}

bool SpawnDebris(const WCHAR* texture, const D3DXVECTOR3* position, float q, float u, float z,
                 D3DCOLOR colour, int layer, int32_t count, uint8_t depthTest, double delay) {
    for (int32_t i = 0; i < count; ++i) {
        const float elevation = kEffectTwoPi * R();
        const float azimuth = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, elevation, azimuth);
        const float d = q - 0.8f * q * R();
        const D3DXVECTOR3 start = *position + d * v;
        const float size = z * (0.3f + 1.2f * R());
        const float rotation = kEffectTwoPi * R();
        const uint32_t alpha = std::min(255u, TruncToCount((0.7 + 0.6 * R()) * (double)(colour >> 24), 255));
        const double life = 0.8 + 0.4 * EffectRandom();
        SBillboardParam p = Param(start, size, size, WithAlpha(colour, alpha), rotation);
        CBillboard* piece = Add(new CBillboard(life, &p, layer), texture);
        if (piece == nullptr)
            continue;
        const float r1 = R();
        const float r2 = R();
        Ballistic(piece, D3DXVECTOR3(d * v.x * (1 + r1), d * v.y + u * (1 + r2), d * v.z * (1 + r1)),
                  D3DXVECTOR3(0, -2 * u, 0), &EaseLinear);
        Fade(piece, 0, 0.7);
        piece->depthTest = depthTest;
        piece->time = -delay;
    }
    return true;
}

bool SpawnFireBlast(const D3DXVECTOR3* position, int32_t stones, double d, float z, float g,
                    uint8_t depthTest) {
    const D3DXVECTOR3& P = *position;
    SBillboardParam cp = Param(P, 2 * z, 0, 0x64C86432);
    cp.anchor = D3DXVECTOR2(0, 1);
    if (CBillboard* column = Add(new CBillboard(d, &cp, 5), u"ball_05")) {
        SizeTo(column, 0, g, &EaseRoot4);
        Fade(column, 0, 0.7);
        column->depthTest = depthTest;
    }
    if (CPrimitive* ring = SpawnSpreadPlane(u"circle_02", P, 2 * d, 1.7f * z, 0xFFC89664, 5))
        ring->depthTest = depthTest;
    if (stones) {
        for (int i = 0; i < 2; ++i)
            SpawnDebris(u"stone_01", &P, z, 2.5f * g, 0.1f * z, 0xFFC86432, 2, 8, depthTest, 0);
        // The shell: fireballs of 0.6 z from 1.3 z out to 3 z, no fast emission, every billboard group.
        new efEffect::CExplode(P, 3 * z, false, 0x00C85032, -1, depthTest, 1.0, 0.6f * z, 1.3f * z);
        return true;
    }
    for (int k = 1; k <= 8; ++k) {
        const float s = z * (0.1f + 0.4f * R());
        const D3DCOLOR colour = (140 + Raw() % 115) << 24 | 0xC86432;
        const double life = 0.8 + 0.4 * EffectRandom();
        SBillboardParam p = Param(P, s, s, colour);
        CBillboard* flame = Add(new CBillboard(life, &p, 5), u"ball_02");
        if (flame == nullptr)
            continue;
        const float elevation = kEffectTwoPi * R();
        const float azimuth = kEffectTwoPi * R();
        D3DXVECTOR3 v;
        DirectionFromAngles(&v, elevation, azimuth);
        const float w = 5 - 4 * R();
        const float m = (1 + R()) * g / 18;
        const float lift = (20 + 20 * R()) * g / 18;
        Ballistic(flame, D3DXVECTOR3(w * m * v.x, lift + w * v.y, w * m * v.z), D3DXVECTOR3(0, -30, 0),
                  &EaseLinear);
        Fade(flame, 0, 0.7);
        flame->depthTest = depthTest;
    }
    if (CPrimitive* ring = SpawnSpreadPlane(u"circle_10", P, 0.7, 2.2f * z, 0x64C89664, 5))
        ring->depthTest = depthTest;
    return true;
}

namespace efEffect {

CCatasStone::CCatasStone(const WCHAR* name, const D3DXVECTOR3* scaleIn, const D3DXVECTOR3* startIn,
                         float fallIn, float spinIn, double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), start(*startIn),
      position(*startIn), scale(*scaleIn), fall(fallIn), startAngle(kEffectTwoPi * R()), angle(startAngle),
      spin(spinIn) {
    if (model.Load(name, 20, true) && model.fieldMap) {
        const D3DXVECTOR3 none(0, 0, 0);
        D3DXMATRIX m;
        D3DXMatrixTransformation(&m, nullptr, nullptr, &none, nullptr, nullptr, &start);
        EffectGraphics().SetFieldModelMatrix(model.fieldMap, &m);
    }
}

bool CCatasStone::Update(double) {
    if (model.fieldMap == nullptr)
        return false;
    const float t = (float)(time / duration);
    if (!(t < 1))
        return false;
    position = start;
    position.y += fall * (float)((double)t * (double)t);
    angle = startAngle + t * spin;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &up, angle);
    D3DXMATRIX m;
    ScaleRotateTranslate(&m, scale, &turn, position);
    EffectGraphics().SetFieldModelMatrix(model.fieldMap, &m);
    return true;
}

CSpFire::CSpFire(const D3DXVECTOR3* target, float size, double flightTime, float distance, float a)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {
    flight.flightTime = flightTime;
    flight.end = *target - D3DXVECTOR3(0, 0, 1);
    D3DXVECTOR3 e;
    const D3DXVECTOR3 raw(std::sin(a), std::cos(a), 0);
    D3DXVec3Normalize(&e, &raw);
    flight.start = flight.end + distance * e;
    flight.size = size;
    flight.colour = 0xC8C85032;
    SBillboardParam p = Param(flight.start, size, size, flight.colour);
    flight.carrier = MakeCarrier(p, flightTime);
    PositionTo(flight.carrier, flight.end, &EaseLinear);
    auto* head = new CBBAfter(flightTime, &p, 5);
    head->afterimageInterval = 0.033;
    head->afterimageDuration = 0.3;
    if (Add(head, u"smoke")) {
        PositionTo(head, flight.end, &EaseLinear);
        SizeTo(head, 0, 0, &EaseLinear);
        Fade(head, 0.1, 1.0);
        head->depthTest = 0;
    }
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef063", 100, 0);
}

CSpFire::~CSpFire() {
    catalog_teardown::ReleasePrimitive(flight.carrier);
}

bool CSpFire::Update(double dt) {
    return UpdateFireFlight(*this, flight, dt, 1);
}

CSpecialFire::CSpecialFire(D3DXVECTOR3 positionIn, float, float meteorAngleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(positionIn),
      meteorAngle(meteorAngleIn) {
    carrier = MakeCarrier(Param(position, 100, 100, 0xFFFFFFFF), 1.0);
    PreloadTextures(resources, {u"explo_16"});
    PlayEffectSE(u"ef147", 100, 0);
    PlayEffectSE(u"ef148", 100, 0);
}

CSpecialFire::~CSpecialFire() {
    catalog_teardown::ReleasePrimitive(carrier);
    catalog_teardown::FadeFieldBack();
    catalog_teardown::ReleaseResources(resources);
}

bool CSpecialFire::Update(double dt) {
    if (carrier == nullptr)
        return false;
    RunCarrier(carrier, dt);
    if (time < 1.6)
        for (int64_t n = Emissions(time, dt, 0.015); n > 0; --n) {
            const D3DXVECTOR3 target = position + D3DXVECTOR3(-30 + 60 * R(), 0, 0);
            new CSpFire(&target, 4.0f, 0.8, 30, meteorAngle);
        }
    if (time >= 0.8 && time < 2.0)
        for (int64_t n = Emissions(time, dt, 0.05); n > 0; --n) {
            const double d = 0.5 + 0.2 * EffectRandom();
            const float z = (0.2f + 0.2f * R()) * 30;
            const float g = (0.4f + 0.4f * R()) * 30;
            const float phi = kEffectTwoPi * R();
            const float r = 30 * R();
            const D3DXVECTOR3 at = position + D3DXVECTOR3(r * std::cos(phi), 0, r * std::sin(phi) + 9);
            SpawnFireBlast(&at, blasts % 2, d, z, g, 0);
            const float phi2 = kEffectTwoPi * R();
            const float r2 = 36 * std::sqrt(R());
            const D3DXVECTOR3 at2 = position + D3DXVECTOR3(r2 * std::cos(phi2), 0, r2 * std::sin(phi2) + 9);
            const double life = 0.6 + 0.1 * EffectRandom();
            SpawnExplosionSprites(&at2, 0, life, (0.2f + 0.2f * R()) * 30, 0);
            ++blasts;
            PlayEffectSE((Raw() & 1) ? u"ef803" : u"ef061", 100, 0);
        }
    if (time - dt < 2.2 && Emissions(time, dt, 2.0) > 0)
        PlayEffectSE(u"ef077b", 100, 0);
    return time < 3.2;
}

void CSpecialFire::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, false);
}

} // namespace efEffect

namespace {

// Rows: the request (ids 98 and 382, at the camera's look-at point).
CEffect* SpecialFireOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 look = app ? app->lookAt : D3DXVECTOR3(0, 0, 0);
    return new efEffect::CSpecialFire(D3DXVECTOR3(look.x, look.y - 6, q.position.z - 1), 0, -0.4712389f);
}

// Rows: position, size (the rain at the point).
CEffect* SpecialFireAtOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CSpecialFire(position, c.Float(0), -0.4712389f);
}

// Rows: position, depth-test flag, duration, size, start time.
CEffect* ExplosionSpritesOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const auto depthTest = (uint8_t)c.Int(0);
    const double duration = c.Double(0.7);
    const float size = c.Float(c.Scale());
    SpawnExplosionSprites(&position, depthTest, duration, size, c.Double(0));
    return nullptr;
}

const CatalogOpRow kRainOfFireRows[] = {
    {CatalogOp::SpawnEffect98, &SpecialFireOp},
    {CatalogOp::CSpecialFire, &SpecialFireAtOp},
    {CatalogOp::SpawnExplosionSprites, &ExplosionSpritesOp},
};

} // namespace

std::span<const CatalogOpRow> RainOfFireOps() {
    return kRainOfFireRows;
}
