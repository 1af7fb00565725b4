// The catastrophe, the tempest and the flame spiral, and their catalog rows.
#include "effects/catalog/Catastrophe.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/RainOfFire.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"

#include <cmath>

using namespace catalogkit;

namespace {

void CatastropheSounds(std::initializer_list<const WCHAR*> names, double delay = 0) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, delay);
}

bool CatastrophePassed(double before, double now, double at) {
    return before < at && at <= now;
}

// A stone model by a random bit: the first kind for 0, the second for 1.
const WCHAR* StoneModel() {
    return (Raw() & 1) ? u"effect\\space_stone02" : u"effect\\space_stone01";
}

// A stone rising `rise` from `depth` below the ground point while it turns `spin` over its life, then its
// sound by a random bit.
void RisingStone(const D3DXVECTOR3& ground, float s, float f, float depth, float rise, float spin,
                 double life) {
    const WCHAR* model = StoneModel();
    const D3DXVECTOR3 scale(s, f, s);
    const D3DXVECTOR3 start = ground - D3DXVECTOR3(0, depth, 0);
    new efEffect::CCatasStone(model, &scale, &start, rise, spin, life);
    PlayEffectSE((Raw() & 1) ? u"ef060" : u"ef073", 100, 0);
}

} // namespace

namespace efEffect {

CCatastrophe::CCatastrophe(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn) {
    PreloadTextures(resources, {u"explo_16"});
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXPlaneFromPointNormal(&ground, &position, &up);
    EffectCameraWork::Get().AddUser();
}

CCatastrophe::~CCatastrophe() {
    EffectCameraWork::Get().RemoveUser();
    CFieldFade::Create(1.0, 1.0f, 0);
}

bool CCatastrophe::Update(double dt) {
    const double T = time, T0 = T - dt;
    const D3DXVECTOR3& P = position;
    if (T < 4.4)
        for (int64_t n = Emissions(T, dt, 0.03); n > 0; --n) {
            const double life = (EffectRandom() * 0.4 + 0.8) * 3;
            const float s = (R() * 0.6f + 1.2f) * size;
            const float f = (R() * 0.7f + 0.7f) * s;
            const float h = 22.5f * f;
            const float theta = R() * kEffectTwoPi;
            const float d = std::sqrt(R()) * 45 * size;
            const float spin = R() * 2.4f * kEffectPi - 1.2f * kEffectPi;
            const D3DXVECTOR3 at = P + D3DXVECTOR3(d * std::cos(theta), 0, d * std::sin(theta));
            RisingStone(at, s, f, h, h + 112.5f, spin, life);
        }
    if (T >= 0.55 && T < 6)
        for (int64_t n = Emissions(T, dt, 0.1); n > 0; --n) {
            const float theta = R() * kEffectTwoPi;
            const float d = R() * 45 * size;
            const D3DXVECTOR3 at = P + D3DXVECTOR3(d * std::cos(theta), 0, d * std::sin(theta));
            const double life = EffectRandom() * 0.4 + 0.5;
            const float blast = (R() * 0.2f + 0.2f) * 45 * size;
            const float height = (R() * 0.4f + 0.4f) * 45 * size;
            SpawnFireBlast(&at, emissions & 1, life, blast, height, 1);
            for (int k = 0; k < 3; ++k) {
                const float a = R() * kEffectTwoPi;
                const float e = std::sqrt(R()) * 54 * size;
                const D3DXVECTOR3 sprite = P + D3DXVECTOR3(e * std::cos(a), 0, e * std::sin(a));
                SpawnExplosionSprites(&sprite, 1, 1.0, (R() * 0.2f + 0.2f) * 45 * size, 0);
            }
            ++emissions;
            PlayEffectSE((Raw() & 1) ? u"ef803" : u"ef061", 100, 0);
        }
    if (T0 < 4.5 && (CatastrophePassed(T0, T, 2.0) || CatastrophePassed(T0, T, 4.0)))
        CatastropheSounds({u"ef077b", u"ef147", u"ef148"});
    return T < 7.5;
}

CTempest::CTempest(const D3DXVECTOR3* positionIn, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn) {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXPlaneFromPointNormal(&ground, &position, &up);
    EffectCameraWork::Get().AddUser();
    if (model.Load(u"eftest_tornad", 26, false)) {
        model.SetFade(0, 0);
        D3DXMATRIX scale, move;
        D3DXMatrixScaling(&scale, size, size, size);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        const D3DXMATRIX world = scale * move;
        EffectGraphics().SetFieldModelMatrix(model.fieldMap, &world);
        model.StartAnimation(0, 0);
        const D3DXVECTOR3 extent = model.boxMax - model.boxMin;
        radius = 0.5f * size * std::sqrt(extent.x * extent.x + extent.z * extent.z);
        height = size * extent.y;
    }
    PlayEffectSE(u"ef077b", 100, 0);
}

CTempest::~CTempest() {
    EffectCameraWork::Get().RemoveUser();
    CFieldFade::Create(1.0, 1.0f, 0);
}

D3DXVECTOR2 CTempest::Factors(double u) {
    if (u < 2)
        return D3DXVECTOR2((float)(1.5 * u), (float)(1.5 * u - 2));
    if (u >= 5)
        return D3DXVECTOR2((float)(1.5 * (7 - u)), (float)(1.5 * (7 - u) - 2));
    return D3DXVECTOR2(1, 1);
}

bool CTempest::Update(double dt) {
    const double T = time, T0 = T - dt;
    if (model.fieldMap == nullptr || T >= 7)
        return false;
    if (T < 0.8)
        return true;
    const double u = T - 0.8, u0 = u - dt;
    const D3DXVECTOR3& P = position;
    if (CatastrophePassed(T0, T, 0.8))
        CatastropheSounds({u"ef117b", u"ef940b"});
    if (CatastrophePassed(T0, T, 3.1333333) || CatastrophePassed(T0, T, 5.4666667))
        PlayEffectSE(u"ef077b", 100, 0);
    if (CatastrophePassed(T0, T, 4.3))
        PlayEffectSE(u"ef940b", 100, 0);
    const D3DXVECTOR2 f = Factors(u);
    model.SetFade(f.x, f.y);
    if (CatastrophePassed(u0, u, 0.7))
        CFieldFade::Create(1.0, 0.0f, 0);
    if (u >= 1.4 && u < 4.9)
        for (int64_t n = Emissions(u, dt, 0.2); n > 0; --n) {
            const float theta = R() * kEffectTwoPi;
            const float rho = 0.7f * radius + R() * (0.1f * radius - 0.7f * radius);
            const D3DXVECTOR3 G = P + D3DXVECTOR3(rho * std::cos(theta), 0, rho * std::sin(theta));
            const D3DXVECTOR3 top = G + D3DXVECTOR3(0, height, 0), via = G + D3DXVECTOR3(0, height / 2, 0);
            for (float factor : {1.0f, 0.5f})
                new ::CLightningVolt(&top, &via, &G, factor, 0, 0, 0.7);
        }
    if (u >= 1.4 && u < 3.5)
        for (int64_t n = Emissions(T, dt, 0.1); n > 0; --n) {
            const double life = (EffectRandom() * 0.4 + 0.8) * 3;
            const float s = R() * 0.3f + 0.6f;
            const float fs = (R() * 0.7f + 0.7f) * s;
            const float h = 40 * fs;
            const float theta = R() * kEffectTwoPi;
            const float inner = R();
            const float d = std::sqrt(R()) * (80 - 32 * inner);
            const float spin = R() * 2.4f * kEffectPi - 1.2f * kEffectPi;
            const D3DXVECTOR3 at = P + D3DXVECTOR3(d * std::cos(theta), 0, d * std::sin(theta));
            RisingStone(at, s, fs, h, h + 120, spin, life);
        }
    return true;
}

} // namespace efEffect

void SpawnFlameSpiral(const D3DXVECTOR3* position, float S, float speed) {
    const D3DXVECTOR3& P = *position;
    for (int i = 0; i <= 50; ++i) {
        const float a = kEffectHalfPi + 0.08f * kEffectPi * i;
        const float rho = std::sqrt(1.0f - i / 50.0f) * 23 * S;
        const D3DXVECTOR3 o(rho * std::cos(a), 0, rho * std::sin(a));
        for (const D3DXVECTOR3& at : {P + o, P - o}) {
            efEffect::CFire* fire = i < 50 ? new efEffect::CFire(&at, 0, 0, 0, 0xA0C85032, 0xC8F0321F, 0,
                                                                 0.04, 0.7, 1.2f * S, 1.5f * S)
                                           : new efEffect::CFire(&at, 0.6f, 13.5f, 36, 0xA0C85032, 0xC8F0321F,
                                                                 0, 0.04, 1.6, 5 * S, 5 * S);
            fire->time = -0.04 * i / speed;
        }
    }
    CatastropheSounds({u"ef063", u"ef064", u"ef704", u"ef703", u"ef077b", u"ef078b", u"ef929b", u"ef082"},
                      2.0 / speed);
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 20; ++i) {
        const float w = (R() * 3 + 9) * S;
        const float height = (R() * 2.5f + 0.5f) * S;
        const float rotation = R() * kEffectTwoPi;
        const float spin = R() * 0.5f + 0.5f;
        const float sense = (Raw() & 1) ? 1.0f : -1.0f;
        const double start = (2 + EffectRandom() * 0.2) / speed;
        SBillboardParam p = Param(P + D3DXVECTOR3(0, height, 0), w, w, 0x64C85032, rotation);
        CPrimitive* ring = Add(new CPrimitive(&p, 5, true, &up, 0, 0.7), u"wind_00");
        if (ring == nullptr)
            continue;
        SizeTo(ring, 3 * w, 3 * w, &EaseSqrt);
        ring->rotationTrack.func = &TrackRateFloat;
        ring->rotationTrack.ease.curve = &EaseLinear;
        ring->rotationTrack.a = sense * spin;
        Fade(ring, 0.2, 0.6);
        ring->time = -start;
    }
    const D3DXVECTOR3 raised = P + D3DXVECTOR3(0, 3 * S, 0);
    for (int k = 0; k < 3; ++k)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(raised, 0xC8C85032, 0.5, 32 * S, 0xC8C86432, 0.3f))
            wave->time = -(2.2 + 0.05 * k) / speed;
    for (D3DCOLOR colour : {0x78FFFFFFu, 0x78C85032u}) {
        auto* light = new efEffect::CConcentrate(raised, colour, 0, 5, (double)0.15f, 0.005, 24 * S, 0.2f);
        light->time = -2.2 / speed;
    }
    CatastropheSounds({u"ef077", u"ef147", u"ef148"});
    CatastropheSounds({u"ef077", u"ef147", u"ef148"}, 0.8 / speed);
}

namespace {

// Rows: position, size (s), speed (1 the slow spiral, 2 the fast one).
CEffect* FlameSpiralOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    const int32_t speed = c.Int(1);
    SpawnFlameSpiral(&P, S, speed > 0 ? (float)speed : 1.0f);
    return nullptr;
}

// Rows: position, size (s).
CEffect* CatastropheOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    new efEffect::CCatastrophe(&P, 0.4f * c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size (s).
CEffect* TempestOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    new efEffect::CTempest(&P, 0.6f * c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kCatastropheRows[] = {
    {CatalogOp::SpawnEffect428, &FlameSpiralOp},
    {CatalogOp::CCatastrophe, &CatastropheOp},
    {CatalogOp::CTempest, &TempestOp},
};

} // namespace

std::span<const CatalogOpRow> CatastropheOps() {
    return kCatastropheRows;
}
