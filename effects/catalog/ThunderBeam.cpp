// The thunder beam, the planet spark with its thunder bombs, and the catalog rows that reach them.
#include "effects/catalog/ThunderBeam.h"

#include "effects/Beam.h"
#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/IceNeedles.h"
#include "effects/catalog/SmokeAndExplosions.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

float EaseSqrtFirst15(double x) {
    return x < 0.15 ? (float)std::sqrt(x / 0.15) : 1.0f;
}

namespace {

// (cos yaw cos pitch, sin pitch, sin yaw cos pitch).
D3DXVECTOR3 Dir(float yaw, float pitch) {
    D3DXVECTOR3 d;
    DirectionFromAngles(&d, pitch, yaw);
    return d;
}

// A random direction with its pitch drawn before its yaw.
D3DXVECTOR3 RandomDir() {
    const float pitch = kEffectTwoPi * R();
    const float yaw = kEffectTwoPi * R();
    return Dir(yaw, pitch);
}

} // namespace

namespace efEffect {

CThunderBeam::CThunderBeam(const D3DXVECTOR3* positionIn, float startAngleIn, uint8_t blueIn,
                           uint8_t defaultTextureIn, double durationIn, float widthIn, float radiusIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), position(*positionIn), width(widthIn),
      radius(radiusIn), startAngle(startAngleIn), blue(blueIn), defaultTexture(defaultTextureIn) {
    const D3DCOLOR glow = blue ? 0xFF6464C8 : 0xFF969632;
    for (CEffectBeam*& trail : trails) {
        trail = new CEffectBeam(0x96FFFFFF, true, 0.7, width, -20);
        trail->flags |= EFFECT_KEEP;
        TextureByName(&trail->texture, blue ? u"beam_00" : u"beam_02");
        trail->uLeft = blue ? 0.5f : 0.75f;
        trail->uRight = trail->uLeft + 0.25f;
        trail->depthTest = false;
        trail->Unregister();
        for (const WCHAR* name : {u"shine_00", u"ball_02"}) {
            SBillboardParam p = Param(position, 8 * width, 8 * width, glow);
            auto* head = new CBillboard(1.5 * duration, &p, 5);
            TextureByName(&head->texture, name);
            Fade(head, 0.1, 0.8);
            head->depthTest = 0;
            trail->primitives.push_back(head);
        }
    }
}

CThunderBeam::~CThunderBeam() {
    for (CEffectBeam*& trail : trails) {
        delete trail;
        trail = nullptr;
    }
}

D3DXVECTOR3 CThunderBeam::ArmPoint(float p, bool mirror) const {
    const float theta = kEffectHalfPi - 3 * kEffectPi * p + startAngle;
    const float rho = radius * p;
    const D3DXVECTOR3 arm(std::cos(theta) * rho, 0, std::sin(theta) * rho);
    return mirror ? position - arm : position + arm;
}

bool CThunderBeam::Update(double dt) {
    int done = 0;
    for (CEffectBeam* trail : trails) {
        if (trail == nullptr)
            return false;
        if (!trail->expired || !trail->primitives.empty()) {
            trail->time += dt;
            trail->Update(dt);
        } else {
            ++done;
        }
    }
    if (done == 2)
        return false;
    if (stopped)
        return true;
    const double t = time, t0 = time - dt, D = duration;
    const auto progress = [D](double at) { return (float)std::min(1.0, at / D); };
    const int64_t points = Emissions(t, dt, 0.03);
    for (int64_t i = 0; i < points; ++i) {
        const float p = progress(t0 + 0.03 * (double)i);
        const D3DXVECTOR3 a = ArmPoint(p, false), b = ArmPoint(p, true);
        trails[0]->AddPoint(&a);
        trails[1]->AddPoint(&b);
        if (p >= 1)
            break;
    }
    const float ph = progress(t);
    const D3DXVECTOR3 headA = ArmPoint(ph, false), headB = ArmPoint(ph, true);
    trails[0]->SetLastPoint(&headA);
    trails[1]->SetLastPoint(&headB);

    const D3DCOLOR glow = blue ? 0xFF6464C8 : 0xFF969632;
    const float w = width;
    const int64_t crackles = Emissions(t, dt, 0.06);
    for (int64_t j = 0; j < crackles; ++j) {
        const double tau = t0 + 0.06 * (double)j;
        const float p0 = progress(tau), p1 = progress(tau - 0.06), p2 = progress(tau - 0.12);
        const float pitch = kEffectTwoPi * RPrime();
        const float yaw = kEffectTwoPi * R();
        R(); // the length draw: the offset is 6 w long whatever it gives
        const D3DXVECTOR3 o = 6 * w * Dir(yaw, pitch);
        const float factor = (0.3f + 0.9f * R()) * w / 0.4f;
        const float stripWidth = 2 + 2 * RPrime();
        const int segments = (int)(4 + 4 * R());
        for (bool mirror : {false, true}) {
            const D3DXVECTOR3 from = ArmPoint(p0, mirror), via = ArmPoint(p1, mirror) + o,
                              to = ArmPoint(p2, mirror);
            for (int k = 0; k < 2; ++k) {
                auto* strip = new ::CLightningVolt(&from, &via, &to, factor, stripWidth, segments, 0.7);
                if (!defaultTexture)
                    TextureByName(&strip->texture, u"thunder_04");
                strip->depthTest = false;
                strip->endCaps = true;
            }
        }
        float q = 0;
        for (int pair = 0; pair < 5; ++pair) {
            q = (float)((tau - 0.6 * R()) / D);
            if (q > 1)
                q = 1;
            else
                q = (float)((tau - 0.6 * RPrime()) / D);
            const float r = (0.9f + 0.2f * R()) * radius * q;
            const float theta = kEffectHalfPi - 3 * kEffectPi * q + startAngle;
            const D3DXVECTOR3 arm(std::cos(theta) * r, 0, std::sin(theta) * r);
            const double life = 0.2 + 0.1 * EffectRandom();
            const float z = (1.2f + 2.4f * R()) * w;
            for (const D3DXVECTOR3& at : {position + arm, position - arm}) {
                SBillboardParam sp = Param(at, z, z, glow);
                CBillboard* spark = Add(new CBillboard(life, &sp, 5), u"ball_02");
                if (spark == nullptr)
                    continue;
                Fade(spark, 0, 1.0, &EaseFlicker);
                spark->depthTest = 0;
            }
        }
        if (q >= 1) {
            stopped = 1;
            return true;
        }
    }
    return true;
}

bool CThunderBeam::Draw() {
    for (CEffectBeam* trail : trails) {
        if (trail == nullptr)
            return false;
        if (!trail->expired || !trail->primitives.empty())
            trail->Draw();
    }
    return true;
}

CPlanetThunderSpark::CPlanetThunderSpark(const D3DXVECTOR3& pointIn, double startTime, uint32_t beamsMade)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 0), point(pointIn), beams(beamsMade) {
    carrier = MakeCarrier(Param(point, 100, 100, 0xFFFFFFFF), 1.0);
}

CPlanetThunderSpark::~CPlanetThunderSpark() {
    delete carrier;
    carrier = nullptr;
}

bool CPlanetThunderSpark::Update(double dtIn) {
    if (carrier == nullptr)
        return false;
    const double dt = (timeGroup & effectUpdateMask) != 0 ? dtIn : 0.0;
    RunCarrier(carrier, dt);
    const double t = time, t0 = time - dt;
    if (beams < 4 && Emissions(t, dt, 0.2) > 0) {
        MakePlanetBeam(point, (float)beams * 0.17453292f);
        ++beams;
    }
    if (t >= 1.4 && t0 < 1.4) {
        for (int i = 0; i < 2; ++i)
            new CThunderBomb(&point, 2.0f);
        new CExplode(point, 24, true, 0x00C85032, 1, 0, 0.8, 6, 3);
        new CExplode(point, 24, true, 0x00C85032, 1, 0, 0.8, 4, 2);
        for (const char16_t* sound : {u"ef146b", u"ef153", u"ef931", u"ef803"})
            PlayEffectSE(sound, 100, 0);
    }
    return !(t >= 3.2 && t0 < 3.2);
}

void CPlanetThunderSpark::CollectRects(std::vector<EffectRect>* rects) {
    AppendCarrierRect(carrier, rects, false);
}

CThunderBomb::CThunderBomb(const D3DXVECTOR3* centreIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), centre(*centreIn), size(sizeIn) {
    SpawnCylinderWaveNoDepth(centre, 0x00969632, 0.8, 20 * size, 0xFFC85032, 1.0f);
}

bool CThunderBomb::Update(double dt) {
    const double t = time, t0 = time - dt;
    const D3DXVECTOR3& P = centre;
    const float s = size;
    const int64_t arcs = Emissions(t, dt, 0.02);
    for (int64_t i = 0; i < arcs; ++i) {
        const float g = (float)std::min(1.0, 0.4 + 0.6 * (t0 + 0.02 * (double)i) / life);
        const double arcLife = 0.2 + 0.15 * R();
        const float run = 0.4f + 0.4f * R();
        const float f = 2 * s * (0.1f + 0.1f * R()) * g;
        const float r = 5 * s * (0.9f + 0.2f * R()) * g;
        const float phi = kEffectTwoPi * R();
        const float psi = kEffectTwoPi * R();
        const float sign1 = (Raw() & 1) ? 1.0f : -1.0f;
        const float a1 = sign1 * kEffectHalfPi * (1 + R());
        const float sign2 = (Raw() & 1) ? 1.0f : -1.0f;
        const float a2 = sign2 * kEffectHalfPi * (1 + R());
        const D3DXVECTOR3 V = P + r * Dir(phi, psi), W = P + r * Dir(phi + a1 / 2, psi + a2 / 2),
                          E = P + r * Dir(phi + a1, psi + a2);
        if (CLightningRun* arc = CreateRunStrip(u"thunder_04", &V, &W, &E, f, s, 15, run, arcLife))
            arc->depthTest = false;
    }
    const int64_t outward = Emissions(t, dt, 0.01);
    for (int64_t i = 0; i < outward; ++i) {
        if ((Raw() & 1) == 0)
            continue;
        const float g = 0.8f + 0.4f * R();
        const double stripLife = 0.2 + 0.15 * R();
        const float f = 2 * s * (0.1f + 0.1f * R()) * g * 1.5f;
        const float r = 5 * s * (0.9f + 0.2f * R()) * g;
        const D3DXVECTOR3 d = RandomDir();
        const D3DXVECTOR3 F = P + 5 * r * d;
        const D3DXVECTOR3 M = (P + F) * 0.5f;
        const D3DXVECTOR3 B = M + r * RandomDir();
        if (CLightningRun* strip = CreateRunStrip(u"thunder_04", &P, &B, &F, f, s, 20, 0.4f, stripLife))
            strip->depthTest = false;
    }
    const int64_t sparks = Emissions(t, dt, 0.005);
    for (int64_t k = 0; k < sparks; ++k) {
        const double sparkLife = 0.5 + 0.3 * R();
        const float m = k % 2 == 1 ? 1.0f : 0.5f;
        const float z = (1 + R()) * s * m;
        const float distance = (4 + 3 * R()) * s;
        const D3DXVECTOR3 end = P + distance * RandomDir();
        if (CBillboard* spark = SpawnFlickerSpark(&P, &end, k < 2 ? 0xFFC85032 : 0xFF969632, z, sparkLife))
            spark->depthTest = 0;
    }
    return t < life;
}

} // namespace efEffect

efEffect::CThunderBeam* MakePlanetBeam(const D3DXVECTOR3& point, float angle) {
    return new efEffect::CThunderBeam(&point, angle, 0, 0, 1.2, 0.4f, 20);
}

namespace {

// Rows: position, start angle, blue and default-texture switches, duration, width, spiral radius.
CEffect* ThunderBeamOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float angle = c.Float(0);
    const auto blue = (uint8_t)c.Int(1);
    const auto defaultTexture = (uint8_t)c.Int(1);
    const double duration = c.Double(1.0);
    const float width = c.Float(0.35f);
    return new efEffect::CThunderBeam(&position, angle, blue, defaultTexture, duration, width,
                                      c.Float(c.Scale() * 20 / 14));
}

// Rows: the spell point, the start time, the first beam (made by the entry).
CEffect* PlanetThunderSparkOp(CatalogCall& c) {
    const D3DXVECTOR3 point = c.Point();
    const double start = c.Double(c.request.startTime);
    CEffect* first = c.Effect();
    return new efEffect::CPlanetThunderSpark(point, start, first ? 1 : 0);
}

const CatalogOpRow kThunderBeamRows[] = {
    {CatalogOp::CThunderBeam, &ThunderBeamOp},
    {CatalogOp::CPlanetThunderSpark, &PlanetThunderSparkOp},
};

} // namespace

std::span<const CatalogOpRow> ThunderBeamOps() {
    return kThunderBeamRows;
}
