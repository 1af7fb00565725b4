// The iceberg and its catalog row.
#include "effects/catalog/Iceberg.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectView.h"
#include "effects/Model3D.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace {

constexpr double kEnd = 6.8;
constexpr double kHide = 6.2;
constexpr double kShatter = 4.9;
constexpr D3DCOLOR kIce = 0x6464C8;

bool IcebergPassed(double before, double now, double at) {
    return before < at && at <= now;
}

// Emissions of the period in the frame while the clock is at or past `from` and was before `until`.
int64_t EmissionsWithin(double T, double dt, double period, double from, double until) {
    return T >= from && T - dt < until ? Emissions(T, dt, period) : 0;
}

// A random direction, the elevation drawn first.
D3DXVECTOR3 Direction() {
    const float elevation = R() * kEffectTwoPi;
    const float azimuth = R() * kEffectTwoPi;
    D3DXVECTOR3 dir;
    DirectionFromAngles(&dir, elevation, azimuth);
    return dir;
}

D3DCOLOR IceAlpha(uint32_t draw, D3DCOLOR rgb = kIce) {
    return ((0xA0 + draw % 80) << 24) | rgb;
}

CBillboard* IcebergPiece(const WCHAR* texture, const D3DXVECTOR3& at, float w, float h, D3DCOLOR colour,
                         double life, float rotation = 0) {
    SBillboardParam p = Param(at, w, h, colour, rotation);
    return Add(new CBillboard(life, &p, 5), texture);
}

void IcebergSounds(std::initializer_list<const WCHAR*> names) {
    for (const WCHAR* name : names)
        PlayEffectSE(name, 100, 0);
}

} // namespace

D3DXMATRIX TurnUpTowardsViewer() {
    D3DXVECTOR3 v(0, 1, 0);
    if (D3DApplication* app = EffectApplication()) {
        const D3DXVECTOR3 d = app->eye - app->lookAt;
        if (D3DXVec3Length(&d) > 0)
            D3DXVec3Normalize(&v, &d);
    }
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &up, &v);
    if (D3DXVec3Length(&axis) == 0)
        axis = D3DXVECTOR3(-1, 0, 0);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, angle);
    return m;
}

namespace efEffect {

CIceberg::CIceberg(const D3DXVECTOR3* positionIn, const D3DXVECTOR3* scaling, float sizeIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 5), position(*positionIn), size(sizeIn),
      radius(70 * scaling->x), height(60 * scaling->y) {
    const bool loaded = model.Load(u"ice04", 26, false);
    model.fadeA = model.fadeB = 1.0f;
    EffectCameraWork::Get().AddUser();
    if (loaded) {
        D3DXMATRIX scale, move;
        D3DXMatrixScaling(&scale, scaling->x, scaling->y, scaling->z);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        const D3DXMATRIX world = scale * move;
        EffectGraphics().SetFieldModelMatrix(model.fieldMap, &world);
        model.StartAnimation(0, 0);
        model.RebuildFrames();
    }
    PlayEffectSE(u"ef077b", 100, 0);
}

CIceberg::~CIceberg() {
    EffectCameraWork::Get().RemoveUser();
    CFieldFade::Create(1.0, 1.0f, 0);
}

bool CIceberg::Update(double dt) {
    const double T = time, T0 = T - dt;
    if (model.fieldMap == nullptr || T >= kEnd)
        return false;
    const D3DXVECTOR3& P = position;
    const float W = radius, H = height;
    const float ring = 30 * size; // the rings' reach
    const D3DXVECTOR3 Q = P + D3DXVECTOR3(0, H, 0);
    const D3DXVECTOR3 C = P + D3DXVECTOR3(0, 3 * size, 0);
    const D3DCOLOR blue = 0xFF000000 | kIce;

    if (IcebergPassed(T0, T, 0.5)) {
        SpawnSpreadBillboard(u"circle_11", P, 1.0, 0.8f * ring, blue, 5);
        SpawnCylinderWaveNoDepth(P, 0xA0643296, 1.2, 0.7f * ring, blue, 1.0f);
        SpawnCylinderWave(P, 0xA0643296, 1.2, 1.6f * ring, blue, 1.0f);
        const D3DXVECTOR2 flares[2][2] = {{{0.4f * ring, 0}, {0.4f * ring, 1.6f * ring}},
                                          {{0, 0.4f * ring}, {1.6f * ring, 0.4f * ring}}};
        for (const auto& f : flares)
            if (CBillboard* flare = IcebergPiece(u"cross_01", P, f[0].x, f[0].y, blue, 1.0, kEffectPi / 4)) {
                SizeTo(flare, f[1].x, f[1].y, &EaseSqrt);
                Fade(flare, 0.1, 0.8);
                flare->depthTest = 0;
            }
        IcebergSounds({u"ef933", u"ef075", u"ef805"});
    }
    const int64_t sparkles = EmissionsWithin(T, dt, 0.01, 0, 1.27);
    for (int64_t j = 0; j < sparkles; ++j) {
        const double v = (0.01 * j + T0) / 1.27;
        const float u = (float)(v * v * v);
        const float g = u * size + 1;
        const D3DXVECTOR3 B(P.x, P.y - 10 * size + (H + 10 * size) * u, P.z);
        const double life = EffectRandom() * 0.2 + 1.0;
        const float s = (R() * 0.5f + 0.5f) * g;
        const float rotation = R() * kEffectTwoPi;
        const D3DCOLOR colour = IceAlpha(quillon::Xorshift::global_rand());
        const D3DXVECTOR3 dir = Direction();
        const float reach = R() * 10 * g;
        if (CBillboard* cross = IcebergPiece(u"cross_00", B + dir * reach, s, s, colour, life, rotation)) {
            Drift(cross, D3DXVECTOR3(0, -(R() * 2 + 4) * s, 0), &EaseSquare);
            Fade(cross, 0, 1.0, &EaseFlicker);
        }
        for (int m = 0; m < 2; ++m) {
            const double glowLife = EffectRandom() * 0.2 + 1.0;
            const float gs = (R() + 0.5f) * g * (m + 1);
            const D3DCOLOR gc = IceAlpha(Raw(), m == 0 ? 0x643296 : kIce);
            const D3DXVECTOR3 gdir = Direction();
            const float greach = R() * 6 * g;
            if (CBillboard* glow = IcebergPiece(u"ball_02", B + gdir * greach, gs, gs, gc, glowLife))
                Drift(glow, D3DXVECTOR3(0, -(R() * 2 + 4) * gs, 0), &EaseSquare);
        }
    }
    if (IcebergPassed(T0, T, 2.0)) {
        SpawnCylinderWaveNoDepth(Q, 0xA0643296, 0.5, 3.6f * ring, blue, 1.0f);
        SpawnSpreadBillboard(u"circle_11", Q, 0.7, 2 * ring, blue, 5);
        new CConcentrate(Q, 0x786464C8, 0, 5, (double)0.15f, 0.005, 40 * size, 0.3f);
        IcebergSounds({u"ef051", u"ef093", u"ef095"});
    }
    if (IcebergPassed(T0, T, 2.7))
        SpawnSpreadBillboard(u"circle_11", Q, 0.7, 1.5f * ring, blue, 5);
    for (int64_t n = EmissionsWithin(T, dt, 0.05, 2.7, 3.5); n > 0; --n) {
        const float theta = R() * kEffectTwoPi;
        const float d = R() * W;
        const float s = (R() * 0.6f + 0.9f) * ring;
        SpawnSpreadBillboard(u"circle_11", Q + D3DXVECTOR3(d * std::cos(theta), 0, d * std::sin(theta)), 0.7,
                             s, blue, 5);
        PlayEffectSE(u"ef933", 100, 0);
    }
    if (IcebergPassed(T0, T, 2.9))
        PlayEffectSE(u"ef806", 100, 0);
    for (int64_t n = EmissionsWithin(T, dt, 0.05, 2.9, 3.7); n > 0; --n)
        PlayEffectSE(u"ef005", 100, 0);
    if (IcebergPassed(T0, T, kShatter))
        Shatter(C);
    const int64_t streaks = EmissionsWithin(T, dt, 0.01, kShatter, 5.5);
    for (int64_t j = 0; j < streaks; ++j) {
        // The first emissions of the crossing frame lie a hair before the shatter: they start at the centre.
        const double spread = std::max(0.0, (0.01 * j + T0 - kShatter) / 0.6);
        const float rho = (float)std::sqrt(spread) * W;
        for (int m = 1; m <= 2; ++m) {
            const double life = EffectRandom() * 0.1 + 0.7;
            const float l = (R() * 2 + 2) * m;
            const D3DCOLOR colour = IceAlpha(Raw());
            const D3DXVECTOR3 dir = Direction();
            const float reach = R() * rho;
            CBillboard* streak = IcebergPiece(u"ball_02", P + dir * reach, 0.4f * l, l, colour, life);
            if (streak == nullptr)
                continue;
            SizeTo(streak, 0.1f * l, 5 * l, &EaseLinear);
            Drift(streak, D3DXVECTOR3(0, (R() * 2 + 2) * l, 0), &EaseLinear);
            Fade(streak, 0.1, 0.7);
        }
    }
    if (T >= kHide)
        model.SetVisible(false);
    return true;
}

void CIceberg::Shatter(const D3DXVECTOR3& C) {
    const D3DXVECTOR3& P = position;
    for (int i = 0; i < 3; ++i)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(C, 0xC8643296, 0.5, 64 * size, 0xC86464C8, 0.3f))
            wave->time = -0.05 * i;
    for (D3DCOLOR colour : {0x78FFFFFFu, 0x786464C8u})
        new CConcentrate(C, colour, 0, 5, (double)0.15f, 0.005, 48 * size, 0.2f);
    const D3DXMATRIX M = TurnUpTowardsViewer();
    auto away = [&](float reach) {
        D3DXVECTOR3 dir = Direction();
        dir.y = std::fabs(dir.y);
        const D3DXVECTOR3 out = dir * ((R() * 0.6f + 0.7f) * reach * size);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &out, &M);
        return turned;
    };
    for (int i = 0; i < 64; ++i) {
        const double life = EffectRandom() * 0.4 + 0.7;
        const float s = (R() * 2 + 2) * size;
        SBillboardParam p = Param(P, s, s, kIce);
        auto* cross = new CBBAfter(life, &p, 5);
        cross->afterimageInterval = 0.1;
        cross->afterimageDuration = life / 3;
        if (Add(cross, u"cross_00") == nullptr)
            continue;
        PositionTo(cross, P + away(50), &EaseSqrt);
        cross->alphaTrack.func = &TrackLerpFloat;
        cross->alphaTrack.ease.curve = &EaseFlicker;
        cross->alphaTrack.a = R() * 0.2f + 0.7f;
    }
    for (int i = 0; i < 64; ++i) {
        const bool even = quillon::Xorshift::uniform_int128(0, 2147483647) % 2 == 0;
        const double life = EffectRandom() * 0.5 + 0.9;
        const float s = (R() * 4 + 4) * size;
        const float rotation = R() * kEffectTwoPi;
        const D3DCOLOR colour = IceAlpha(Raw());
        D3DXVECTOR4 uv(0.5f, 0.5f, 1, 1);
        if (!even) {
            uint32_t q = Raw() % 3;
            q = q == 2 ? 3 : q;
            const float u0 = 0.5f * (q & 1), v0 = 0.5f * (q >> 1);
            uv = D3DXVECTOR4(u0, v0, u0 + 0.5f, v0 + 0.5f);
        }
        SBillboardParam p = Param(P, s, s, colour, rotation, uv);
        CBillboard* shard = Add(new CBillboard(life, &p, 5), even ? u"ice_04" : u"ice_05");
        if (shard == nullptr)
            continue;
        PositionTo(shard, P + away(65), &EaseSqrt);
        shard->rotationTrack.func = &TrackRateFloat;
        shard->rotationTrack.ease.curve = &EaseLinear;
        shard->rotationTrack.a = R() * kEffectTwoPi - kEffectPi;
        Fade(shard, 0.1, 0.8);
    }
    IcebergSounds({u"ef093", u"ef095", u"ef376", u"ef806"});
    PlayEffectSE(u"ef382", 95, 0);
}

} // namespace efEffect

namespace {

// Rows: position, size (s).
CEffect* IcebergOp(CatalogCall& c) {
    const D3DXVECTOR3 P = c.Point();
    const float S = c.Float(c.Scale());
    const D3DXVECTOR3 scaling(0.7f * S, 0.25f * S, 0.7f * S);
    new efEffect::CIceberg(&P, &scaling, 0.35f * S);
    return nullptr;
}

const CatalogOpRow kIcebergRows[] = {
    {CatalogOp::CIceberg, &IcebergOp},
};

} // namespace

std::span<const CatalogOpRow> IcebergOps() {
    return kIcebergRows;
}
