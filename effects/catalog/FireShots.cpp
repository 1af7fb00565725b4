// Fire shots, fireballs and breath streams, their smoke spawners and builders, and the catalog rows that
// reach them.
#include "effects/catalog/FireShots.h"

#include "effects/Billboard.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "platform/d3dx9/d3dx9math.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;
using efEffect::SFireFlight;

namespace {

// The puff both smoke spawners make: outward by up to `reach` x scale, slowing and coming back while it
// rises; a drift adds to the speed but not to the braking.
CBillboard* SpawnRisingPuff(const D3DXVECTOR3* position, D3DCOLOR colour, float scale,
                            const D3DXVECTOR3* drift, int layer, float reach, double duration) {
    const float size = (0.4f + 0.2f * R()) * scale;
    SBillboardParam p = Param(*position, size, size, colour);
    CBillboard* puff = Add(new CBillboard(duration, &p, layer), u"smoke");
    if (puff == nullptr)
        return nullptr;
    const float theta = RPrime() * kEffectTwoPi;
    const float r = R() * reach;
    const D3DXVECTOR3 v(r * std::cos(theta) * scale, 0, r * std::sin(theta) * scale);
    const float g = -1.3f - 0.3f * R();
    const float lift = (1.5f + 0.5f * R()) * scale;
    const D3DXVECTOR3 speed = drift ? v + *drift : v;
    const float d = (float)duration;
    Ballistic(puff, speed / d, D3DXVECTOR3(g * v.x, lift, g * v.z) / (d * d), &EaseLinear);
    SizeTo(puff, 2.4f * size, 2.4f * size, &EaseLinear);
    Fade(puff, 0.2, 0.6);
    return puff;
}

// The head of a projectile: a "smoke" afterimage billboard on the carrier's path, shrinking to nothing.
void SpawnHead(const SFireFlight& flight, const CBillboard& carrier, uint8_t depthTest) {
    SBillboardParam p = Param(flight.start, flight.size, flight.size, flight.colour);
    auto* head = Add(new CBBAfter(flight.flightTime, &p, 5), u"smoke");
    if (head == nullptr)
        return;
    head->afterimageInterval = 0.033;
    head->afterimageDuration = 0.3;
    head->positionTrack = carrier.positionTrack;
    SizeTo(head, 0, 0, &EaseLinear);
    Fade(head, 0.1, 1.0);
    head->depthTest = depthTest;
}

// The carrier at the start on the track the caller sets; the head follows it; the launch sounds.
template <class Track> void Launch(SFireFlight& flight, uint8_t headDepthTest, Track setTrack) {
    flight.carrier =
        MakeCarrier(Param(flight.start, flight.size, flight.size, flight.colour), flight.flightTime);
    setTrack(*flight.carrier);
    SpawnHead(flight, *flight.carrier, headDepthTest);
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef063", 100, 0);
}

// A straight fall from the start along the unit direction u to where the line meets y = 0; the flight
// time is 1 s per 20 units of the unclipped line.
void AimAtGround(SFireFlight& flight, const D3DXVECTOR3& u) {
    flight.flightTime = 1.0;
    const D3DXVECTOR3& s = flight.start;
    const D3DXVECTOR3 e = s + 20 * u;
    flight.end = e;
    flight.end.x = s.x + (-s.y) * (e.x - s.x) / (e.y - s.y);
    flight.end.y = 0;
    flight.flightTime = 1.0 * (double)(-s.y) / (double)(e.y - s.y);
}

void LaunchStraight(SFireFlight& flight) {
    Launch(flight, 0, [&flight](CBillboard& carrier) { PositionTo(&carrier, flight.end, &EaseLinear); });
}

} // namespace

CBillboard* SpawnTrailSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float scale,
                            const D3DXVECTOR3* drift, double duration) {
    return SpawnRisingPuff(position, colour, scale, drift, 5, 5, duration);
}

CBillboard* SpawnBreathSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float scale, int layer,
                             double duration) {
    return SpawnRisingPuff(position, colour, scale, nullptr, layer, 2, duration);
}

bool UpdateFireFlight(CEffect& effect, SFireFlight& flight, double dt, uint8_t puffDepthTest) {
    if (flight.carrier == nullptr)
        return false;
    if (!StepCarrier(effect, flight.carrier, dt))
        return false;
    for (int64_t n = Emissions(effect.time, dt, 0.025); n > 0; --n) {
        const D3DXVECTOR3 at = flight.carrier->current.position;
        if (CBillboard* puff =
                SpawnTrailSmoke(&at, flight.colour, flight.size * (0.7f + 0.1f * R()), nullptr, 0.4))
            puff->depthTest = puffDepthTest;
    }
    return true;
}

namespace efEffect {

CFireShoot::CFireShoot(const D3DXVECTOR3* p, D3DCOLOR colour, float distance, float flightTime,
                       float arcHeight, double startTime, float direction, float size)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1) {
    flight.start = D3DXVECTOR3(p->x, p->y, p->z - 1);
    flight.end = flight.start;
    const float t = flightTime == 0 ? 1.0f : flightTime;
    const float d = distance == 0 ? 20.0f : distance;
    flight.flightTime = t;
    flight.size = size;
    flight.colour = colour;
    const float a = (direction - 1) * kEffectHalfPi;
    flight.end.x += std::cos(a) * d * t;
    flight.end.y += std::sin(a) * d * t;
    if (arcHeight > 0)
        flight.end.y = 0;
    Launch(flight, 1, [this, arcHeight](CBillboard& carrier) {
        carrier.positionTrack.func = &TrackArcToGround;
        carrier.positionTrack.ease.curve = &EaseLinear;
        carrier.positionTrack.a = flight.end;
        carrier.positionTrack.b = D3DXVECTOR3(0, arcHeight, 0);
        carrier.runOnBits |= RUNON_POSITION;
    });
}

CFireShoot::~CFireShoot() {
    delete flight.carrier;
    flight.carrier = nullptr;
}

bool CFireShoot::Update(double dt) {
    if (time >= flight.flightTime)
        return false;
    return UpdateFireFlight(*this, flight, dt, 1);
}

void CFireShoot::CollectRects(std::vector<EffectRect>* rects) {
    if (time < flight.flightTime)
        AppendCarrierRect(flight.carrier, rects, true);
}

CFireBall::CFireBall(const D3DXVECTOR3* p, D3DCOLOR colour, float dive, double startTime, float direction,
                     float size)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1) {
    flight.start = D3DXVECTOR3(p->x, p->y, p->z - 1);
    flight.size = size;
    flight.colour = colour;
    D3DXVECTOR3 u(direction, dive, 0);
    D3DXVec3Normalize(&u, &u);
    AimAtGround(flight, u);
    LaunchStraight(flight);
}

CFireBall::~CFireBall() {
    delete flight.carrier;
    flight.carrier = nullptr;
}

bool CFireBall::Update(double dt) {
    return UpdateFireFlight(*this, flight, dt, 0);
}

void CFireBall::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(flight.carrier, rects, true);
}

CFireBreath2::CFireBreath2(const D3DXVECTOR3* p, D3DCOLOR colour, float dive, double startTime,
                           float direction, float size)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1) {
    flight.start = D3DXVECTOR3(p->x, p->y, p->z - 1);
    flight.size = size;
    flight.colour = colour;
    float angle = dive * -kEffectPi;
    if (direction < 0)
        angle = kEffectPi - angle;
    AimAtGround(flight, D3DXVECTOR3(std::cos(angle), std::sin(angle), 0));
    LaunchStraight(flight);
}

CFireBreath2::~CFireBreath2() {
    delete flight.carrier;
    flight.carrier = nullptr;
}

bool CFireBreath2::Update(double dt) {
    return UpdateFireFlight(*this, flight, dt, 0);
}

void CFireBreath2::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(flight.carrier, rects, true);
}

CRotateFireBall::CRotateFireBall(const D3DXVECTOR3* p, float turn, double startTime, float size)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 1) {
    flight.flightTime = 3.0;
    flight.start = flight.end = *p;
    flight.size = size;
    flight.colour = 0xC8C85032;
    const float a0 = turn * kEffectTwoPi;
    const float sense = turn >= 0 ? 1.0f : -1.0f;
    Launch(flight, 0, [a0, sense, size](CBillboard& carrier) {
        carrier.positionTrack.func = &TrackOrbit;
        carrier.positionTrack.ease.curve = &EaseLinear;
        carrier.positionTrack.a = D3DXVECTOR3(0, a0, 0);
        carrier.positionTrack.b = D3DXVECTOR3(0, a0 + sense * kEffectTwoPi, 5 * size);
    });
}

CRotateFireBall::~CRotateFireBall() {
    delete flight.carrier;
    flight.carrier = nullptr;
}

bool CRotateFireBall::Update(double dt) {
    return UpdateFireFlight(*this, flight, dt, 0);
}

void CRotateFireBall::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(flight.carrier, rects, true);
}

CFireBreath::CFireBreath(int layerIn, int drawMaskIn, double startTime, int registerMode, double flightTimeIn,
                         const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, float sizeIn,
                         D3DCOLOR colourIn, uint8_t upperIn)
    : CEffect(layerIn, kEffectGroupNormal, drawMaskIn, startTime, registerMode), flightTime(flightTimeIn),
      start(*startIn), end(*endIn), size(sizeIn), colour(colourIn), upper(upperIn) {}

bool CFireBreath::Update(double dt) {
    const int64_t n = Emissions(time, dt, 0.01);
    for (int64_t i = 0; i < n; ++i) {
        const float f = (float)(((time - dt) + 0.01 * (double)i) / flightTime);
        const D3DXVECTOR3 at = start + (end - start) * f;
        const float scale = size * (0.7f + 0.1f * R()) * (0.2f + 0.8f * f);
        SpawnBreathSmoke(&at, colour, scale, upper ? 3 : 5, 0.4);
    }
    return time < flightTime;
}

} // namespace efEffect

efEffect::CFireShoot* BuildFireShot(const SEffectRequest& q, D3DCOLOR colour, bool arc) {
    const float s = q.scale.x;
    const float d = q.direction.x;
    for (int k = 1; k <= 4; ++k)
        for (int j = 0; j < 2; ++j) {
            const float a = (float)k * 0.392699093f;
            const float r = 2 + R();
            const D3DXVECTOR3 drift(d * (std::cos(a) + 0.7f) * r, (j == 0 ? -1.0f : 1.0f) * std::sin(a) * r,
                                    0);
            const float scale = (0.3f + 0.1f * R()) * s;
            if (CBillboard* puff = SpawnTrailSmoke(&q.position, colour, scale, &drift, 0.4))
                puff->depthTest = 0;
        }
    const float value2 = q.Value2Float();
    const float height = arc ? value2 : 0;
    const float flightTime = arc ? value2 / 10 : value2;
    return new efEffect::CFireShoot(&q.position, colour, q.ValueFloat(), flightTime, height, q.startTime, d,
                                    s);
}

D3DCOLOR FireBreathColour(int32_t kind) {
    static constexpr D3DCOLOR kColours[] = {0xC8C85032, 0xC86464C8, 0xA064FA14,
                                            0xC8969632, 0xC8643296, 0xC8C86432};
    return kind >= 1 && kind <= 6 ? kColours[kind - 1] : 0xC8C85032;
}

void BuildFireBreath(const SEffectRequest& q, int32_t colourKind, double span) {
    const D3DCOLOR colour = FireBreathColour(colourKind);
    const int32_t n = std::max<int32_t>(1, CappedCount(q.id, std::isfinite(span) ? span / 0.2 : 0));
    const D3DXVECTOR3 line = q.target - q.position;
    for (int k = 0; k < 5; ++k) {
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, (float)(k - 2) * (kEffectPi / 10));
        D3DXVECTOR3 v;
        D3DXVec3TransformNormal(&v, &line, &turn);
        const D3DXVECTOR3 end = q.position + v;
        const double time = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) / 100;
        for (int32_t i = 0; i < n; ++i)
            new efEffect::CFireBreath(kEffectLogicLayer, 1, -0.2 * i, 1, time, &q.position, &end, q.scale.x,
                                      colour, 1);
    }
    PlayEffectSE(u"ef064", 100, 0);
    PlayEffectSE(u"ef063", 100, 0);
}

namespace {

// The colours of the falling fireballs by the entry's kind (110 to 113) and of the shots (114 to 117, 158).
constexpr D3DCOLOR kFireBallColours[] = {0xC8C85032, 0xC86464C8, 0xC8969632, 0xC8643296};
constexpr D3DCOLOR kShotColours[] = {0xC86464C8, 0xC8969632, 0xC8643296, 0xC832C832, 0xC8C85032};

// Rows: the request, its size, the kind (a colour index).
CEffect* FireBallOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const float size = c.Float(q.scale.x);
    const int32_t kind = c.Int(0);
    const D3DCOLOR colour = c.Colour(kFireBallColours[kind >= 0 && kind < 4 ? kind : 0]);
    return new efEffect::CFireBall(&q.position, colour, q.ValueFloat(), q.startTime, q.direction.x, size);
}

// Rows: the request, its size, the kind (0 the yellow of 119, 1 the red of 120).
CEffect* FireBreath2Op(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const float size = c.Float(q.scale.x);
    const D3DCOLOR colour = c.Colour(c.Int(0) == 1 ? 0xC8C85032 : 0xC8969632);
    return new efEffect::CFireBreath2(&q.position, colour, q.ValueFloat(), q.startTime, q.direction.x, size);
}

// Rows: the request, its size.
CEffect* RotateFireBallOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    return new efEffect::CRotateFireBall(&q.position, q.ValueFloat(), q.startTime, c.Float(q.scale.x));
}

// Rows: layer, draw mask, start time, register mode, flight time, start, end, size, colour, upper switch.
CEffect* FireBreathOp(CatalogCall& c) {
    const int32_t layer = c.Int(kEffectLogicLayer);
    const int32_t mask = c.Int(1);
    const double start = c.Double(0);
    const int32_t mode = c.Int(1);
    const double flightTime = c.Double(1);
    const D3DXVECTOR3 from = c.Point();
    const D3DXVECTOR3 to = c.Point();
    const float size = c.Float(c.Scale());
    const D3DCOLOR colour = c.Colour(0xC8C85032);
    return new efEffect::CFireBreath(layer, mask, start, mode, flightTime, &from, &to, size, colour,
                                     (uint8_t)c.Int(1));
}

// Rows: the request. Ids 96 and 142: a red flash and the straight shot.
CEffect* FireShotFlashOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    SpawnShineFlash(q.position, 0xC86432, 2 * q.scale.x, 0xC83232, 0.5, 0);
    return BuildFireShot(q, 0xC8C85032, false);
}

// Rows: the request, the kind (114 to 117, 158): the arcing shot (the entry flashes first).
CEffect* FireShotOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const int32_t kind = c.Int(0);
    return BuildFireShot(q, kShotColours[kind >= 0 && kind < 5 ? kind : 0], true);
}

// Rows: position, target, span, size, colour kind.
CEffect* FireBreathFanOp(CatalogCall& c) {
    SEffectRequest q = c.request;
    q.position = c.Point();
    q.target = c.Point();
    const double span = c.Double(c.request.ValueFloat());
    q.scale.x = c.Float(c.Scale());
    BuildFireBreath(q, c.Int(c.request.variant), span);
    return nullptr;
}

const CatalogOpRow kFireShotsRows[] = {
    {CatalogOp::CFireBall, &FireBallOp},
    {CatalogOp::CFireBreath2, &FireBreath2Op},
    {CatalogOp::CRotateFireBall, &RotateFireBallOp},
    {CatalogOp::CFireBreath, &FireBreathOp},
    {CatalogOp::SpawnEffect96, &FireShotFlashOp},
    {CatalogOp::SpawnEffect114, &FireShotOp},
    {CatalogOp::SpawnEffect462, &FireBreathFanOp},
};

} // namespace

std::span<const CatalogOpRow> FireShotOps() {
    return kFireShotsRows;
}
