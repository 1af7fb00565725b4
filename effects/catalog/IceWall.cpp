// The ice wall, the cluster, the falling crystals, the ice ball, and the catalog rows that reach them.
#include "effects/catalog/IceWall.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/IceCrystals.h"
#include "effects/catalog/IceNeedles.h"
#include "effects/catalog/ThunderBeam.h"

#include <cmath>

using namespace catalogkit;

float EaseSquareToHalf(double x) {
    return x < 0.5 ? (float)(4 * x * x) : 1.0f;
}

namespace {

uint32_t Power(float s) {
    return TruncToCount(17.0 * s, UINT32_MAX);
}

D3DXVECTOR3 IceWallNormalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

} // namespace

namespace efEffect {

CIce::CIce(const D3DXVECTOR3* originIn, const D3DXVECTOR3* directionIn, float spacingIn, float scaleIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), origin(*originIn), direction(*directionIn),
      scale(scaleIn), spacing(spacingIn) {
    D3DXMATRIX quarter;
    D3DXMatrixRotationY(&quarter, kEffectHalfPi);
    D3DXVec3TransformCoord(&side, &direction, &quarter);
    PreloadTextures(resources, {u"ice_00", u"cross_00", u"wind_00"});
    PlayEffectSE(u"ef376", 100, 0);
    PlayEffectSE(u"ef051", 100, 0);
}

bool CIce::Update(double dt) {
    static constexpr float kTilts[4][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    if (rows < 6) {
        int64_t n = Emissions(time, dt, 0.01);
        if (n <= 0)
            return true;
        const float s = scale, t = spacing;
        for (; n > 0 && rows < 6; --n) {
            ++rows;
            for (float offset : {0.0f, t, -t}) {
                IceCrystalShape shape;
                shape.duration = 0.8 - time;
                shape.width = 4 * s * (0.9f + 0.2f * R());
                shape.height = 24 * s;
                shape.power = Power(s);
                const D3DXVECTOR3 B = origin + direction * ((float)rows * t) + side * offset;
                for (int j = 0; j < 4; ++j) {
                    shape.place = B;
                    shape.axis = D3DXVECTOR3(0, 1, 0);
                    if (j > 0) {
                        const float* e = kTilts[tilts % 4];
                        ++tilts;
                        const D3DXVECTOR3 tilt(e[0], e[1], e[2]);
                        shape.place = B + 0.7f * tilt;
                        shape.axis = IceWallNormalised(2 * tilt + D3DXVECTOR3(0, 5, 0));
                    }
                    MakeIceCrystal(shape);
                    SpawnCrystalSwirls(shape.place, 0xA0FFFFFF, 7 * s);
                }
                SpawnCrystalGlows(B, shape.width, shape.height, shape.duration, s);
            }
        }
    }
    if (rows >= 6 && time >= 0.8) {
        PlayEffectSE(u"ef095", 100, 0);
        PlayEffectSE(u"ef376", 100, 0);
        if (scale >= 0.5f)
            PlayEffectSE(u"ef806", 100, 0);
        if (scale >= 0.7f)
            PlayEffectSE(u"ef803", 100, 0);
        return false;
    }
    return true;
}

} // namespace efEffect

void BuildIceWall(const D3DXVECTOR3* origin, float yaw, float scale, float spacing) {
    const D3DXVECTOR3 direction(std::sin(yaw), 0, std::cos(yaw));
    new efEffect::CIce(origin, &direction, spacing, scale);
}

void BuildIceCluster(const D3DXVECTOR3* place, int32_t count, float b, int32_t closing) {
    static constexpr struct {
        float x, z, height;
    } kPattern[9] = {{0, 0, 1.3f},        {0.65f, -0.65f, 1}, {-0.65f, 0.65f, 1},
                     {-0.65f, -0.65f, 1}, {0.65f, 0.65f, 1},  {0, 1.04f, 0.8f},
                     {0, -1.04f, 0.8f},   {1.04f, 0, 0.8f},   {-1.04f, 0, 0.8f}};
    const float s = b / 6;
    const int32_t n = count < 0 ? 0 : count > 9 ? 9 : count;
    for (int32_t i = 0; i < n; ++i) {
        const D3DXVECTOR3 offset = b * D3DXVECTOR3(kPattern[i].x, 0, kPattern[i].z);
        IceCrystalShape shape;
        shape.duration = 0.8 - 0.01 * i;
        shape.width = 4 * s * (0.9f + 0.2f * R());
        shape.height = 24 * s * kPattern[i].height;
        shape.place = *place + offset;
        shape.power = Power(s);
        shape.axis = IceWallNormalised(offset + D3DXVECTOR3(0, 14, 0));
        MakeIceCrystal(shape);
        SpawnCrystalSwirls(shape.place, 0xC8FFFFFF, 9 * s);
        SpawnCrystalGlows(shape.place, shape.width, shape.height, shape.duration, s);
    }
    PlayEffectSE(u"ef376", 100, 0);
    PlayEffectSE(u"ef051", 100, 0);
    PlayEffectSE(u"ef095", 100, 0.8);
    PlayEffectSE(u"ef376", 100, 0.8);
    if (closing >= 1)
        PlayEffectSE(u"ef806", 100, 0.8);
}

void SpawnFallingIceCrystals(const D3DXVECTOR3* place, float a, int32_t closing) {
    const float s = a / 6;
    for (int k = 0; k < 5; ++k) {
        const float m = k == 0 ? 1.4f : 0.8f;
        const double D = 1.6 - 0.1 * k;
        const float E = 4 * s * m * (0.9f + 0.2f * R());
        const float K = 12 * s * m;
        D3DXVECTOR3 Q = *place;
        if (k > 0) {
            const float z = (2 * R() - 1) * a;
            const float x = (0.7f + 0.5f * R()) * a * (k % 2 == 1 ? -1.0f : 1.0f);
            Q += D3DXVECTOR3(x, 0, z);
        }
        const float H = k == 0 ? 20.0f : 14 + 4 * R();
        SModelParam mp;
        mp.position = Q + D3DXVECTOR3(0, H, 0);
        mp.scale = D3DXVECTOR3(0, kEffectTwoPi * R(), 0);
        mp.topColor = mp.bottomColor = 0x006464C8;
        mp.uv = D3DXVECTOR4(0, 0, 2, 3);
        auto* crystal = new CEffectModel(D, &mp, 5);
        if (crystal->model.CreateSphere(5, 2, 0, kEffectPi)) {
            TextureByName(&crystal->texture, u"ice_00");
            const uint32_t power = Power(s);
            crystal->finish = [power](CEffectModel* self) { return ShatterIceCrystal(self, power); };
            crystal->model.SetAlphaGradient(255, 255, &EaseLinear);
            crystal->alphaTrack.func = &TrackLerpFloat;
            crystal->alphaTrack.ease.curve = &EaseConstOne;
            crystal->alphaTrack.a = 1.0f;
            crystal->rectTrack.func = &TrackLerpRect;
            crystal->rectTrack.ease.curve = &EaseLinear;
            const float u0 = 0.1f * R();
            crystal->rectTrack.a = D3DXVECTOR4(u0, 0.1f + 0.2f * R(), 2, 3);
            crystal->scaleTrack.func = &TrackLerpVec3;
            crystal->scaleTrack.ease.curve = &EaseSqrtFirst15;
            crystal->scaleTrack.a = D3DXVECTOR3(E, K, E);
            crystal->positionTrack.func = &TrackLerpVec3;
            crystal->positionTrack.ease.curve = &EaseSquareToHalf;
            crystal->positionTrack.a = Q;
        } else {
            delete crystal;
        }
        SpawnCrystalSwirls(Q, 0xC8FFFFFF, 9 * s, -D / 2);
        const D3DXVECTOR3 up = Q + D3DXVECTOR3(0, R() * K, 0);
        const struct {
            D3DXVECTOR3 at;
            float size;
            D3DCOLOR colour;
        } glows[3] = {{Q, 1.2f * E, 0x406464C8}, {up, 0.8f * E, 0xA0643296}, {up, 0.8f * E, 0xA03232C8}};
        for (const auto& g : glows) {
            SBillboardParam p = Param(g.at, g.size, g.size, g.colour);
            if (CBillboard* glow = Add(new CBillboard(D, &p, 5), u"ball_02")) {
                Fade(glow, 0.1, 0.9);
                glow->depthTest = 0;
                glow->time = -D / 2;
            }
        }
        const D3DXVECTOR3 star = Q + D3DXVECTOR3(0, R() * K, 0);
        const double life = 1.5 + 0.7 * EffectRandom();
        SpawnCrossTwinkle(&star, 0xFF6464C8, life, (4 + 4 * R()) * s, kEffectPi / 4, D / 2);
    }
    PlayEffectSE(u"ef376", 100, 0.55);
    PlayEffectSE(u"ef051", 100, 0.55);
    PlayEffectSE(u"ef095", 100, 1.1);
    PlayEffectSE(u"ef376", 100, 1.1);
    if (closing >= 1)
        PlayEffectSE(u"ef806", 100, 1.1);
}

void BuildIceBall(const D3DXVECTOR3* place, float a) {
    const D3DXVECTOR3& P = *place;
    for (int ball = 0; ball < 2; ++ball) {
        SModelParam mp;
        mp.position = P;
        mp.scale = D3DXVECTOR3(0, 0, 0);
        mp.angle = kEffectTwoPi * R();
        mp.topColor = mp.bottomColor = 0x006464C8;
        mp.uv = D3DXVECTOR4(0, 0, 3, 3);
        auto* model = new CEffectModel(1.0, &mp, 5);
        if (model->model.CreateSphere(5, 5, 0, kEffectPi)) {
            TextureByName(&model->texture, u"ice_00");
            const uint32_t power = TruncToCount(2.0 * a, UINT32_MAX);
            model->finish = [power](CEffectModel* self) { return ShatterIceCrystal(self, power); };
            model->model.SetAlphaGradient(255, 255, &EaseLinear);
            model->alphaTrack.func = &TrackLerpFloat;
            model->alphaTrack.ease.curve = &EaseConstOne;
            model->alphaTrack.a = 1.0f;
            const float g = 0.9f + 0.2f * R();
            const float h = 0.9f + 0.2f * R();
            model->scaleTrack.func = &TrackLerpVec3;
            model->scaleTrack.ease.curve = &EaseSqrtFirst15;
            model->scaleTrack.a = D3DXVECTOR3(g * a, h * a, g * a);
            model->positionTrack.func = &TrackLerpVec3;
            model->positionTrack.ease.curve = &EaseSquareToHalf;
            model->positionTrack.a = P;
        } else {
            delete model;
        }
        for (D3DCOLOR colour : {0xA0643296u, 0xA03232C8u}) {
            const float azimuth = kEffectTwoPi * R();
            const float elevation = kEffectTwoPi * R();
            D3DXVECTOR3 v;
            DirectionFromAngles(&v, elevation, azimuth);
            SBillboardParam p = Param(P + v * (std::sqrt(R()) * a), 0.5f * a, 0.5f * a, colour);
            if (CBillboard* glow = Add(new CBillboard(1.3, &p, 5), u"ball_02")) {
                Fade(glow, 0.1, 0.9);
                glow->depthTest = 0;
                glow->time = -0.1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            const float azimuth = kEffectTwoPi * R();
            const float elevation = kEffectTwoPi * R();
            D3DXVECTOR3 v;
            DirectionFromAngles(&v, elevation, azimuth);
            const D3DXVECTOR3 at = P + v * (std::sqrt(R()) * 1.5f * a);
            SpawnCrossTwinkle(&at, 0xFF6464C8, 1.3, (0.5f + 0.5f * R()) * a, kEffectPi / 4, 0.1);
        }
    }
    PlayEffectSE(u"ef051", 100, 0.1);
    PlayEffectSE(u"ef095", 100, 1.0);
}

namespace {

// Rows: position, yaw, scale, spacing.
CEffect* IceWallOp(CatalogCall& c) {
    const D3DXVECTOR3 origin = c.Point();
    const float yaw = c.Float(c.request.direction.x);
    const float scale = c.Float(0.45f);
    BuildIceWall(&origin, yaw, scale, c.Float(4.5f));
    return nullptr;
}

// Rows: position, count, size, closing flag.
CEffect* IceClusterOp(CatalogCall& c) {
    const D3DXVECTOR3 place = c.Point();
    const int32_t count = c.Int(5);
    const float size = c.Float(c.Scale());
    BuildIceCluster(&place, count, size, c.Int(0));
    return nullptr;
}

// Rows: position, (an unused count), size, closing flag.
CEffect* FallingCrystalsOp(CatalogCall& c) {
    const D3DXVECTOR3 place = c.Point();
    c.Int(5);
    const float size = c.Float(c.Scale());
    SpawnFallingIceCrystals(&place, size, c.Int(0));
    return nullptr;
}

// Rows: position, size.
CEffect* IceBallOp(CatalogCall& c) {
    const D3DXVECTOR3 place = c.Point();
    BuildIceBall(&place, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kIceWallRows[] = {
    {CatalogOp::SpawnEffect535, &IceWallOp},
    {CatalogOp::SpawnEffect336, &IceClusterOp},
    {CatalogOp::SpawnEffect669, &FallingCrystalsOp},
    {CatalogOp::SpawnEffect688, &IceBallOp},
};

} // namespace

std::span<const CatalogOpRow> IceWallOps() {
    return kIceWallRows;
}
