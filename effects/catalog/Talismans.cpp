// The paper talismans, the heart talismans' trail, and the catalog rows that reach them.
#include "effects/catalog/Talismans.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireSpear.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/StatusDowns.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr float kPaperAspect = 0.33536586f;
constexpr float kThreeTurns = 6 * kEffectPi;

float TalismansU(float lo, float hi) {
    return quillon::fx_random_real({lo, hi});
}

// The paper of a talisman: "fuda", as long as the size, fading out at the very end of its life.
SBillboardParam PaperParam(const D3DXVECTOR3& at, float size, D3DCOLOR colour, float rotation = 0) {
    return Param(at, kPaperAspect * size, size, colour, rotation);
}

std::unique_ptr<CPrimitive> FlatPaper(const D3DXVECTOR3& at, float size, float rotation, double life) {
    SBillboardParam p = PaperParam(at, size, 0xFFFFFFFF, rotation);
    const D3DXVECTOR3 up(0, 1, 0);
    auto paper = std::make_unique<CPrimitive>(&p, 2, false, &up, 0, life);
    TextureByName(&paper->texture, u"fuda");
    Fade(paper.get(), 0, 0.95);
    return paper;
}

std::unique_ptr<CBillboard> FacingPaper(const D3DXVECTOR3& at, float size, D3DCOLOR colour, double life) {
    SBillboardParam p = PaperParam(at, size, colour);
    auto paper = std::make_unique<CBillboard>(life, &p, 2);
    TextureByName(&paper->texture, u"fuda");
    Fade(paper.get(), 0, 0.95);
    return paper;
}

// Places the paper after its own step (its clock runs only while the owner's time group does).
void StepPaper(const CEffect& owner, CBillboard* paper, double dt, const D3DXVECTOR3& at, float turn) {
    StepCarrier(owner, paper, dt);
    paper->current.position = at;
    paper->current.rotation = turn;
}

// A small bolt from `from` through the midpoint to `to`; a strip width and segment count of 0 leave them to
// the bolt's own rule.
::CLightningVolt* Volt(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float factor, float width,
                       int segments, double life, double delay) {
    const D3DXVECTOR3 via = (from + to) * 0.5f;
    auto* volt = new ::CLightningVolt(&from, &via, &to, factor, width, segments, life);
    volt->endCaps = true;
    volt->time = -delay;
    return volt;
}

// Three crackling bolts out of S within twice z, with random widths and segment counts.
void Crackle(const D3DXVECTOR3& S, float z) {
    for (int m = 0; m < 3; ++m) {
        const D3DXVECTOR3 Q = S + 2 * z * RandomDirection();
        const float width = TalismansU(1.8f, 2.2f) * z;
        const int segments = 4 + quillon::Xorshift::uniform_int128(0, 2147483647) % 4;
        Volt(S, Q, m == 0 ? z : 0.5f * z, width, segments, 0.4, 0);
    }
}

bool Arrived(double t, double dt, double at) {
    return t >= at && at > t - dt;
}

template <class B> B* TalismansDelayed(B* piece, double delay) {
    if (piece)
        piece->time = -delay;
    return piece;
}

// A growing glow at the point, drawn over everything.
CBillboard* TalismansGlow(const WCHAR* texture, const D3DXVECTOR3& at, D3DCOLOR colour, int layer,
                          double life, float to, double p1, double p2) {
    SBillboardParam p = Param(at, 0, 0, colour);
    CBillboard* glow = Add(new CBillboard(life, &p, layer), texture);
    if (glow == nullptr)
        return nullptr;
    SizeTo(glow, to, to, &EaseLinear);
    Fade(glow, p1, p2);
    glow->depthTest = 0;
    return glow;
}

} // namespace

float TalismanFacing(const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
    const D3DXVECTOR3 d = q - p;
    if (std::fabs(d.x) >= std::fabs(d.z))
        return d.x < 0 ? -kEffectHalfPi : kEffectHalfPi;
    return d.z < 0 ? kEffectPi : 0.0f;
}

namespace efEffect {

CHakutoGourai::CHakutoGourai(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, float rotationIn,
                             double flight, double hold, float sizeIn)
    : CEffect(2, kEffectGroupNormal, 1, 0.0, 3), duration(flight + hold),
      flight_end((float)(flight / duration)), start(*startIn), end(*endIn), size(sizeIn),
      rotation(rotationIn), paper(FlatPaper(start, size, rotation, duration)) {}

CHakutoGourai::~CHakutoGourai() = default;

D3DXVECTOR3 CHakutoGourai::PaperAt(double f) const {
    return f < flight_end ? start + (end - start) * (float)(f / flight_end) : end;
}

float CHakutoGourai::TurnAt(double f) const {
    if (f < flight_end)
        return rotation;
    const double u = (f - flight_end) / (1 - flight_end);
    return rotation + (float)(u * u * u) * kThreeTurns;
}

bool CHakutoGourai::Update(double dt) {
    const double t = time, T = duration, P = flight_end;
    const double f = std::min(1.0, t / T);
    StepPaper(*this, paper.get(), dt, PaperAt(f), TurnAt(f));
    // The crackle grows to three times its size over the hold; its ticks count the frame before.
    const bool flying = f < P;
    const float z = size / 3 * (flying ? 1.0f : (float)(2 * (f - P) + 1));
    const double I = flying ? 0.02 : 0.15;
    for (int64_t j = 0, n = EffectTickCount(t - dt, dt, I); j < n; ++j) {
        const double tau = (t - dt) + (double)j * I;
        Crackle(PaperAt(std::min(1.0, tau / T)), z);
    }
    if (Arrived(t, dt, P * T)) {
        const double H = (1 - P) * T;
        const float Z = 3 * size;
        TalismansGlow(u"ball_02", end, 0x64000000, 2, H, 1.2f * Z, 0.8, 0.9);
        TalismansGlow(u"ball_05", end, 0xF06464C8, 5, H, Z, 0.8, 0.9);
        const D3DXVECTOR3 G(end.x, 0.1f, end.z);
        SBillboardParam gp = Param(G, 0, 0, 0xF06464C8);
        const D3DXVECTOR3 up(0, 1, 0);
        if (auto* ground = Add(new CPrimitive(&gp, 5, false, &up, 0, 1.2 * H), u"ball_05")) {
            SizeTo(ground, 2 * Z, 2 * Z, &EaseLinear);
            Fade(ground, 0.8, 0.9);
            ground->depthTest = 1;
        }
        const double D = 0.9 * H;
        const D3DXVECTOR3 top = end + D3DXVECTOR3(0, 0.1f, 0);
        for (int m = 0; m < 3; ++m)
            Volt(top, G, (m == 0 ? 1.2f : 0.6f) * size, 0, 0, 1.0, D);
        TalismansDelayed(SpawnSpreadBillboardSqrt(u"circle_11", G, 0.7, 20.8f * size, 0x646464C8, 5), D);
        TalismansDelayed(CThunderBall::Create(&G, 9.6f * size, 1.2f, true, 1.1), D);
        PlayEffectSE(u"ef104", 100, 0);
        PlayEffectSE(u"ef153", 100, 0.1 * D);
        for (const WCHAR* name : {u"ef146b", u"ef931", u"ef930b"})
            PlayEffectSE(name, 100, D);
    }
    return t < T;
}

bool CHakutoGourai::Draw() {
    DrawOwnedPicture(*this, paper.get());
    return true;
}

CHakutoAttack::CHakutoAttack(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, float rotation,
                             double durationIn, float sizeIn)
    : CEffect(2, kEffectGroupNormal, 1, 0.0, 3), duration(durationIn), start(*startIn), end(*endIn),
      size(sizeIn), paper(FlatPaper(start, size, rotation, duration)) {}

CHakutoAttack::~CHakutoAttack() = default;

bool CHakutoAttack::Update(double dt) {
    const double f = std::min(1.0, time / duration);
    StepPaper(*this, paper.get(), dt, start + (end - start) * (float)f, paper->initial.rotation);
    return time < duration;
}

bool CHakutoAttack::Draw() {
    DrawOwnedPicture(*this, paper.get());
    return true;
}

CHakutoHold::CHakutoHold(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, float rotationIn,
                         double flightIn, double holdIn, float sizeIn)
    : CEffect(2, kEffectGroupNormal, 1, 0.0, 3), duration(flightIn + holdIn), flight(flightIn), hold(holdIn),
      flight_end((float)(flightIn / duration)), start(*startIn), end(*endIn), size(sizeIn),
      rotation(rotationIn), paper(FacingPaper(start, size, 0xFFFFFFFF, duration)) {}

CHakutoHold::~CHakutoHold() = default;

bool CHakutoHold::Update(double dt) {
    const double t = time, F = flight;
    const double g = std::min(1.0, t / F);
    StepPaper(*this, paper.get(), dt, start + (end - start) * (float)g,
              t < F ? rotation + (float)g * kThreeTurns : rotation);
    if (Arrived(t, dt, F)) {
        const float s2 = 2 * size;
        const double D = 0.8 * hold;
        TalismansGlow(u"circle_02", end, 0x64FFFFFF, 6, hold, 2.4f * s2, 0.5, 0.9);
        TalismansGlow(u"ball_05", end, 0xF0C86432, 5, hold, 2 * s2, 0.5, 0.9);
        for (int i = 0; i < 3; ++i) {
            SBillboardParam rp = Param(end, s2, s2, 0x28C86432);
            if (auto* ring = Add(new CBillboard(0.6, &rp, 5), u"circle_11")) {
                SizeTo(ring, 1.6f * s2, 1.6f * s2, &EaseLinear);
                Fade(ring, 0, 0.7);
                ring->depthTest = 0;
                ring->time = -(D + 0.15 * i);
            }
        }
        for (int k = 0; k < 60; ++k)
            SpawnRisingSmoke(&end, k % 2 == 0 ? 0xA0969632 : 0xA0C86432, 0.6, TalismansU(0.8f, 1.2f) * s2, 0,
                             -(D + 0.01 * k), 5.0f, 2);
        TalismansDelayed(new CSmoke(end, 2 * s2, 0xC8969632, nullptr, 0.015, 1.0f, 0), D);
        TalismansDelayed(new CBatFailItem(s2 / 3, 0.8f, &end, 0xA0C86432, 0x78C86432), D + 0.2);
        PlayEffectSE(u"ef075", 100, 0);
        PlayEffectSE(u"ef064", 100, D);
        PlayEffectSE(u"ef098", 100, D);
    }
    return t < duration;
}

bool CHakutoHold::Draw() {
    DrawOwnedPicture(*this, paper.get());
    return true;
}

CHakutoSexy::CHakutoSexy(const D3DXVECTOR3* startIn, const D3DXVECTOR3* endIn, double startTime)
    : CEffect(2, kEffectGroupNormal, 1, startTime, 3), start(*startIn), end(*endIn),
      paper(FacingPaper(start, size, 0xFFFFA0F0, duration)) {}

CHakutoSexy::~CHakutoSexy() = default;

bool CHakutoSexy::Update(double dt) {
    const double t = time;
    const double g = std::min(1.0, t / duration);
    StepPaper(*this, paper.get(), dt, start + (end - start) * (float)g,
              t < duration ? rotation + (float)g * kThreeTurns : rotation);
    return t < duration;
}

bool CHakutoSexy::Draw() {
    DrawOwnedPicture(*this, paper.get());
    return true;
}

} // namespace efEffect

void SpawnHeartTalismans(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& p = *position;
    auto point = [&](int k) {
        const float a = kEffectPi + k * kEffectPi / 20;
        return p + D3DXVECTOR3(s * std::cos(a), 0, s * std::sin(a));
    };
    const D3DXVECTOR3 Q0 = point(0);
    for (int j = 0; j < 3; ++j)
        new efEffect::CHakutoSexy(&p, &Q0, -0.05 * j);
    // The trail starts when the talismans land and goes round twice in 1.6 s.
    for (int k = 0; k < 80; ++k) {
        const D3DXVECTOR3 Q = point(k);
        const double d = 0.3 + 0.02 * k;
        for (int i = 0; i < 6; ++i) {
            const float h = TalismansU(0.4f, 0.6f);
            SBillboardParam hp = Param(Q, h, h, 0xC8C86496, TalismansU(-0.2f, 0.2f));
            CBillboard* heart = Add(new CBillboard(0.4, &hp, 5), u"heart_01");
            if (heart == nullptr)
                continue;
            heart->depthTest = 0;
            PositionTo(heart, Q + 6 * RandomDirection(), &EaseSqrt);
            SizeTo(heart, 3 * h, 3 * h, &EaseLinear);
            Fade(heart, 0.1, 0.8);
            heart->time = -d;
        }
        SpawnShineFlash(Q, 0xC86496, 3.5f, 0xC86496, 0.5, d);
    }
    PlayEffectSE(u"ef037", 100, 0);
    PlayEffectSE(u"ef044", 100, 0);
    for (const WCHAR* name : {u"ef071", u"ef075", u"ef108", u"ef112", u"ef70z2"})
        PlayEffectSE(name, 100, 0.3);
}

namespace {

// Rows: position, target, scale, the talisman's number (0 to 5 on the ring, 6 over the centre).
CEffect* ThunderTalismanOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    const float s = c.Float(c.Scale());
    const int32_t i = c.Int(6);
    D3DXVECTOR3 end(q.x, 12, q.z);
    if (i >= 0 && i < 6) {
        const float a = i * 1.0471976f;
        end += D3DXVECTOR3(s * std::cos(a), 0, s * std::sin(a));
    }
    new efEffect::CHakutoGourai(&p, &end, TalismanFacing(p, q), 0.3, 1.7, 1.0f);
    return nullptr;
}

// Rows: position, target, scale.
CEffect* AttackTalismanOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    (void)c.Float(0); // the entry passes the size, which the attack talisman does not use
    new efEffect::CHakutoAttack(&p, &q, TalismanFacing(p, q), 0.3, 1.0f);
    return nullptr;
}

// Rows: position, target, scale, the talisman's number on the ring (0 to 5).
CEffect* HoldTalismanOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    const float s = c.Float(c.Scale());
    const float a = c.Int(0) * 1.0471976f;
    const D3DXVECTOR3 end(q.x + s * std::cos(a), 3, q.z + s * std::sin(a));
    new efEffect::CHakutoHold(&p, &end, 0, 0.3, 1.5, 1.0f);
    return nullptr;
}

// Rows: position, scale.
CEffect* HeartTalismansOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    SpawnHeartTalismans(&p, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kTalismansRows[] = {
    {CatalogOp::CHakutoGourai, &ThunderTalismanOp},
    {CatalogOp::CHakutoAttack, &AttackTalismanOp},
    {CatalogOp::CHakutoHold, &HoldTalismanOp},
    {CatalogOp::SpawnEffect446, &HeartTalismansOp},
};

} // namespace

std::span<const CatalogOpRow> TalismanOps() {
    return kTalismansRows;
}
