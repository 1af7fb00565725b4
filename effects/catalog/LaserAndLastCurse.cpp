// The laser, the last curse, the light pillar burst, the musical note and the catalog rows that reach them.
#include "effects/catalog/LaserAndLastCurse.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/LightningVoltAndRailgun.h"
#include "effects/catalog/RainOfFire.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "qlib/Xorshift.h"

#include <cmath>

using namespace catalogkit;

namespace {

// Whether the clock moved from `prev` to `time` onto or past `mark`.
bool LaserAndLastCurseCrossed(double time, double prev, double mark) {
    return time >= mark && prev < mark;
}

} // namespace

namespace efEffect {

CLaser::CLaser(const D3DXVECTOR3* p, float widthIn, float yaw, float lengthIn, double durationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*p),
      direction(std::cos(yaw), 0, std::sin(yaw)), length(lengthIn), width(widthIn) {
    const D3DXVECTOR3 up(0, 1, 0);
    SBillboardParam bp =
        Param(position, 0, length, 0xFFFFFFFF, 0, D3DXVECTOR4(0.75f, 0, 1, length / width * 0.25f));
    bp.anchor = D3DXVECTOR2(0, 1);
    CPrimitive* beam = Add(new CPrimitive(&bp, 5, false, &up, 0, duration), u"beam_02");
    if (beam == nullptr)
        return;
    SizeTo(beam, 0.5f * width, length, &EaseFlashHoldFall);
    beam->rectTrack.func = &TrackRateRect;
    beam->rectTrack.ease.curve = &EaseLinear;
    beam->rectTrack.a = D3DXVECTOR4(0, -5, 0, -5);
    beam->facingAxis = direction;
    beam->axisFlag = 1;
    beam->faceCamera = 1;
}

bool CLaser::Update(double dt) {
    const double prev = time - dt, last = 0.9 * duration;
    if (last > prev) {
        const float w = 0.8f * width;
        const int64_t n = Emissions(time, dt, 0.05);
        for (int64_t k = 0; k < n && prev + 0.05 * (double)k <= last; ++k) {
            const D3DXVECTOR3 up(0, 1, 0);
            SBillboardParam rp = Param(position, 0, 0, 0x78C86432);
            if (CPrimitive* ring = Add(new CPrimitive(&rp, 5, false, &up, 0, 0.3), u"circle_02")) {
                SizeTo(ring, 1.1f * w, 1.1f * w, &EaseRoot4);
                Fade(ring, 0, 0.7);
                ring->facingAxis = direction;
                ring->axisFlag = 1;
                ring->faceCamera = 1;
            }
            ConeSheet sheet;
            sheet.position = position;
            sheet.scale = D3DXVECTOR3(0.7f * w, 4 * w, 0.7f * w);
            sheet.scaleTo = D3DXVECTOR3(w, 0, w);
            sheet.angle = kEffectTwoPi * R();
            sheet.colour = 0x64C86432;
            sheet.fadeCurve = &EaseSquare;
            CEffectModel* cone = SpawnConeSheet(sheet);
            cone->rotationAxis = direction;
            cone->tiltToAxis = true;
        }
    }
    return duration > time;
}

CLastCurse::CLastCurse(const D3DXVECTOR3* p, float kIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*p), k(kIn) {}

void CLastCurse::SpawnMotes(int64_t count) const {
    for (int64_t n = 0; n < count; ++n) {
        const double life = 0.8 + 0.2 * EffectRandom();
        const float z = (1.8f + 1.8f * R()) * k;
        const float distance = (10 + 5 * R()) * k;
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 d;
        DirectionFromAngles(&d, pitch, yaw);
        SBillboardParam p = Param(position + distance * d, z, z, 0xC8141450);
        CBillboard* mote = Add(new CBillboard(life, &p, 2), u"ball_02");
        if (mote == nullptr)
            continue;
        PositionTo(mote, position, &EaseSquare);
        Fade(mote, 0.2, 0.9);
        mote->depthTest = 0;
    }
}

void CLastCurse::SpawnFlames(int64_t count) const {
    const float h = (float)(((time - 1) / 6 + k) * 2.5);
    for (int64_t j = 0; j < count; ++j) {
        const double life = 1.0 + 0.3 * EffectRandom();
        const float w = (0.9f + 0.2f * R()) * h;
        SBillboardParam p =
            Param(D3DXVECTOR3(position.x, position.y - 2 * k, position.z), 0.5f * w, 0, 0xC8141450);
        p.anchor = D3DXVECTOR2(0, -1);
        CBillboard* flame = Add(new CBillboard(life, &p, 2), u"ball_02");
        if (flame == nullptr)
            continue;
        SizeTo(flame, 1.25f * w, 5 * w, &EaseLinear);
        RotationTo(flame, j % 2 == 1 ? kEffectPi : -kEffectPi, &EaseSqrt);
        Fade(flame, 0.4, 0.9);
        flame->depthTest = 0;
    }
}

void CLastCurse::SpawnImplodingRing() const {
    SModelParam p;
    p.position = position;
    p.scale = D3DXVECTOR3(40 * k, 0, 40 * k);
    p.topColor = 0xFF141450;
    p.bottomColor = 0x00141450;
    p.uv = D3DXVECTOR4(0, 0, 8, 1);
    auto* ring = new CEffectModel(0.5, &p, 2);
    if (ring->model.CreateCone(32, 0.3f, 1.0f)) {
        LoadEffectTexture(&ring->texture, u"effect06");
        ring->scaleTrack.func = &TrackLerpVec3;
        ring->scaleTrack.ease.curve = &EaseSquare;
        ring->scaleTrack.a = D3DXVECTOR3(0, 0, 0);
        ring->alphaTrack.func = &TrackFadeEnvelope;
        ring->alphaTrack.ease.curve = &EaseLinear;
        ring->alphaTrack.a = 0.3f;
        ring->alphaTrack.b = 1.0f;
        const float r = 20 / 255.0f, g = 20 / 255.0f, b = 80 / 255.0f;
        ring->model.SetColorGradient(r, g, b, 1, r, g, b, 0, &EaseLinear);
        ring->faceCamera = true;
        ring->depthTest = false;
    } else {
        delete ring;
    }
    PlayEffectSE(u"ef082", 100, 0);
}

void CLastCurse::SpawnBurst() const {
    const D3DXVECTOR3& P = position;
    for (float height : {k, 4 * k}) {
        SBillboardParam p = Param(P, 120 * k, height, 0xFF141450);
        if (CBillboard* flash = Add(new CBillboard(2.0, &p, 2), u"ball_02")) {
            SizeTo(flash, 120 * k, 0, &EaseLinear);
            flash->depthTest = 0;
        }
    }
    SBillboardParam core = Param(P, 15 * k, 15 * k, 0xFF141450);
    if (CBillboard* glow = Add(new CBillboard(2.0, &core, 2), u"ball_03")) {
        Fade(glow, 0, 0.2);
        glow->depthTest = 0;
    }
    SBillboardParam wide = Param(P, 30 * k, 30 * k, 0xFF141450);
    if (CBillboard* glow = Add(new CBillboard(2.0, &wide, 2), u"ball_03")) {
        SizeTo(glow, 36 * k, 0, &EaseLinear);
        glow->depthTest = 0;
    }
    SpawnSpreadBillboard(u"circle_17", P, 0.6, 60 * k, 0xC8141450, 2);
    SpawnSpreadBillboard(u"ring00", P, 2.0, 50 * k, 0x64000000, 2);
    new CExplode(P + D3DXVECTOR3(0, 5 * k, 0), 40 * k, false, 0xFF141450, 1, 1, 3.0, 10 * k, 0);
    for (const WCHAR* cue : {u"ef929", u"ef078", u"ef079"})
        PlayEffectSE(cue, 100, 0);
}

bool CLastCurse::Update(double dt) {
    time += dt;
    const double prev = time - 2 * dt;
    if (prev < 3.0) {
        SpawnMotes(Emissions(time, 2 * dt, 0.03));
        if (phase == 0) {
            if (LaserAndLastCurseCrossed(time, prev, 0.5))
                for (float size : {5 * k, 10 * k}) {
                    SBillboardParam p = Param(position, 0, 0, 0xFF141450);
                    if (CBillboard* glow = Add(new CBillboard(4.2, &p, 2), u"ball_03")) {
                        SizeTo(glow, size, size, &EaseSqrt);
                        Fade(glow, 0.4, 0.9);
                        glow->depthTest = 0;
                    }
                }
            if (LaserAndLastCurseCrossed(time, prev, 1.0))
                phase = 1;
        }
        if (phase == 1)
            SpawnFlames(2 * Emissions(time, 2 * dt, 0.3));
        if (LaserAndLastCurseCrossed(time, prev, 1.0) || LaserAndLastCurseCrossed(time, prev, 2.0))
            PlayEffectSE(u"ef104", 100, 0);
        return true;
    }
    if (LaserAndLastCurseCrossed(time, prev, 3.8) || LaserAndLastCurseCrossed(time, prev, 3.9) ||
        LaserAndLastCurseCrossed(time, prev, 4.0))
        SpawnImplodingRing();
    else if (LaserAndLastCurseCrossed(time, prev, 4.5))
        SpawnBurst();
    else if (LaserAndLastCurseCrossed(time, prev, 5.5))
        CScreenFade::Create(0xFF000000, 1.5, 0.333f, 0.666f);
    else if (time >= 6.5)
        return false;
    return true;
}

} // namespace efEffect

void SpawnMusicNote(const D3DXVECTOR3& Q, int32_t n, float s) {
    const float dy = (2 * R() - 1) * s;
    const float s1 = (0.8f + 0.2f * R()) * s;
    const float s2 = (1.1f + 0.4f * R()) * s1;
    const float rotation = 0.62831855f * R() - 0.31415927f;
    const float u = 0.25f * (float)(n % 4), v = 0.25f * (float)(n / 4);
    SBillboardParam p = Param(Q, s1, s1, 0xFFFFFFFF, rotation, D3DXVECTOR4(u, v, u + 0.25f, v + 0.25f));
    CBillboard* note = Add(new CBillboard(0.8, &p, 2), u"musical01");
    if (note == nullptr)
        return;
    PositionTo(note, Q + D3DXVECTOR3(0, dy, 0), &EaseAbsSin2);
    SizeTo(note, s2, s2, &EaseAbsSin4);
    Fade(note, 0.1, 0.9);
}

CEffectModel* SpawnPulseCone(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                             float topRadius, int layer, double duration, double delay) {
    SModelParam p;
    p.position = position;
    p.scale = D3DXVECTOR3(0, 0, 0);
    p.topColor = p.bottomColor = colour;
    p.uv = D3DXVECTOR4(0, 0, 4, 1);
    auto* cone = new CEffectModel(duration, &p, layer);
    if (!cone->model.CreateCone(12, topRadius, 1.0f))
        return cone;
    TextureByName(&cone->texture, u"effect01");
    cone->initial.topColor = WithAlpha(cone->initial.topColor, 0);
    cone->scaleTrack.func = &TrackHop;
    cone->scaleTrack.a = D3DXVECTOR3(width, height, width);
    cone->alphaTrack.func = &TrackFadeEnvelope;
    cone->alphaTrack.ease.curve = &EaseLinear;
    cone->alphaTrack.a = 0.1f;
    cone->alphaTrack.b = 0.9f;
    cone->cullBack = layer != 2;
    cone->time = -delay;
    return cone;
}

void SpawnLightPillarBurst(const D3DXVECTOR3& P, float s, double d) {
    struct Column {
        D3DCOLOR colour;
        float width, height, top;
        int layer;
    };
    const Column columns[4] = {{0xFF5AC8FF, 0.8f * s, 8 * s, 1.0f, 2},
                               {0xFF5AC8FF, s, 4 * s, 2.0f, 2},
                               {0x40FFFFFF, 0.8f * s, 8 * s, 1.0f, 5},
                               {0x40FFFFFF, s, 4 * s, 2.0f, 5}};
    for (const Column& c : columns)
        SpawnPulseCone(P, c.colour, c.width, c.height, c.top, c.layer, 0.5, d);
    SpawnDebris(u"ball_03", &P, 1.2f * s, 8 * s, 0.2f * s, 0x6487CDEB, 5, 12, 0, d);
    const D3DXVECTOR3 foot = P + D3DXVECTOR3(0, 0.1f, 0);
    for (int i = 0; i < 6; ++i) {
        const float m = (0.8f + 0.4f * R()) * s;
        CPrimitive* swirl =
            SpawnWindSwirl(&foot, i % 2 == 1 ? 0xA087CDEB : 0xA0FFFFFF, 0.6, 0.5f * m, 2 * m, 5);
        if (swirl)
            swirl->time = -(d + 0.25 + 0.08 * i);
    }
}

namespace {

// Position, width (the request's scale) and yaw; the beam is 200 long and lasts 2 s.
CEffect* LaserOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float width = c.Float(c.Scale());
    const float yaw = c.Float(0);
    return new efEffect::CLaser(&position, width, yaw, 200, 2.0);
}

// The base words (layer, time group, time, mode), the phase, the row's unused duration, position and k.
CEffect* LastCurseOp(CatalogCall& c) {
    c.Int(0);
    c.Int(0);
    c.Double(0);
    c.Int(0);
    const int32_t phase = c.Int(0);
    c.Double(0);
    const D3DXVECTOR3 position = c.Point();
    auto* curse = new efEffect::CLastCurse(&position, c.Float(c.Scale() / 10));
    curse->phase = phase;
    return curse;
}

// A note of the cell the request's first parameter names (a random one of the first twelve when negative)
// at a random point before the position.
CEffect* MusicNoteOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float s = c.Float(c.Scale());
    int32_t n = WordAsInt(c.request.value);
    D3DXVECTOR3 d;
    EffectRandomFlatDirection(&d);
    if (d.z > 0)
        d.z = -d.z;
    d.z -= 0.1f;
    const float r = 2 * s * std::sqrt(R());
    const D3DXVECTOR3 Q(P.x + r * d.x, P.y + (1 + R()) * s, P.z + r * d.z);
    if (n < 0)
        n = quillon::Xorshift::uniform_int128(0, 2147483647) % 12;
    SpawnMusicNote(Q, n, s);
    return nullptr;
}

CEffect* LightPillarOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    SpawnLightPillarBurst(P, c.Float(c.Scale()), 0);
    return nullptr;
}

const CatalogOpRow kLaserAndLastCurseRows[] = {
    {CatalogOp::CLaser, &LaserOp},
    {CatalogOp::CLastCurse, &LastCurseOp},
    {CatalogOp::SpawnEffect618, &MusicNoteOp},
    {CatalogOp::SpawnEffect715, &LightPillarOp},
};

} // namespace

std::span<const CatalogOpRow> LaserAndLastCurseOps() {
    return kLaserAndLastCurseRows;
}
