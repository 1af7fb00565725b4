// Slash hits, their extra bursts and wrappers, and the catalog rows that reach them.
#include "effects/catalog/SlashHits.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"

#include <cmath>

using namespace catalogkit;

namespace {

struct SlashColours {
    D3DCOLOR spark, ring, inner, streaks; // c3, c2, ring inner edge, c1
};

enum class Variant { Lightning, Smoke, Ice };

void Sound(const char16_t* name, double delay) {
    PlayEffectSE(name, 100, delay);
}

// The shared recipe; `d` delays the streak sparks (and the lightning), `d2` the rest.
void SlashRecipe(Variant variant, const D3DXVECTOR3& P, uint8_t heavy, float s, float angle, float mirror,
                 float L, float e, uint8_t rings, const SlashColours& c, double d, double d2) {
    float a = 0;
    if (variant != Variant::Lightning || angle != kNoStreak) {
        float degrees = angle;
        if (degrees < 0)
            degrees += 360;
        if (mirror < 0)
            degrees = 360 - degrees;
        a = degrees * 0.017453292f;
        const D3DXVECTOR3 v = ScreenDirection(a) * (1.5f * s);
        for (int i = 0; i < 3; ++i) {
            SBillboardParam p =
                Param(P - L * v, 0.06f * s, 0.06f * s * L, c.spark, a, D3DXVECTOR4(0.75f, 0, 1, 1));
            CBillboard* spark = Add(new CBillboard(0.2, &p, 5), u"spark_ball");
            if (spark == nullptr)
                continue;
            PositionTo(spark, P + L * v, &EaseLinear);
            SizeTo(spark, 0.4f * s, 2 * s * L, &EaseLinear);
            Fade(spark, 0.1, 0.7);
            spark->depthTest = 0;
            spark->time = -(d + 0.05 * i);
        }
    }
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnCylinderWaveNoDepth(P, c.inner, 0.4, 2 * s, c.ring, 1.0f))
            wave->time = -(d2 + 0.07 * i);
    for (int j = 0; j < 2; ++j) {
        SBillboardParam p = Param(P, 0, 0, c.spark);
        CBillboard* flash = Add(new CBillboard(0.2, &p, 5), u"hit1");
        if (flash == nullptr)
            continue;
        SizeTo(flash, 1.4f * s, 1.4f * s, &EaseSqrt);
        Fade(flash, 0, 0.7);
        flash->depthTest = 0;
        flash->time = -(d2 + 0.05 * j);
    }
    SpawnHitStreaks(P, c.streaks, 0.1f, 0.7f * s, 1.0, d2);
    if (e > 0) {
        if (variant == Variant::Lightning)
            SpawnLightningBurst(P, s, d2, 0.1);
        else if (variant == Variant::Smoke)
            SpawnSmokeSpiral(P, c.spark, s, a, e, 0.1);
        else
            SpawnIceShards(P, s, 0);
    }
    if (rings) {
        if (CBillboard* r = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2.8f * s, c.ring, 5))
            r->time = -d2;
        if (CBillboard* r = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2.8f * s, c.ring, 5))
            r->time = -(d2 + 0.08);
        if (CBillboard* r = SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF, 5))
            r->time = -d2;
    }
    if (variant == Variant::Ice) {
        Sound(u"ef909", 0);
        Sound(u"ef376", 0);
        if (heavy) {
            Sound(u"ef933", 0);
            Sound(u"ef095", 0.1);
        }
        if (rings) {
            Sound(u"ef082", 0);
            Sound(u"ef703", 0.1);
            Sound(u"ef806", 0.1);
        }
        return;
    }
    Sound(u"ef909", 0);
    Sound(u"ef060", d2);
    Sound(u"ef061", d2);
    if (heavy) {
        Sound(u"ef933", 0);
        Sound(u"ef063", d2);
        Sound(u"ef064", d2);
    }
    if (rings) {
        Sound(u"ef082", 0);
        Sound(u"ef703", d2);
        Sound(u"ef704", d2);
    }
}

} // namespace

D3DXVECTOR3 ScreenDirection(float angle) {
    D3DXVECTOR3 forward(0, 0, 1), up(0, 1, 0), view(0, 0, 1), viewUp(0, 1, 0);
    if (const D3DApplication* app = D3DApplication::Get()) {
        view = app->viewDirection;
        viewUp = app->up;
    }
    D3DXMATRIX turn;
    MatrixRotationAlign(&turn, &forward, &up, &view, &viewUp);
    const D3DXVECTOR3 v(std::sin(angle), std::cos(angle), 0);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &turn);
    return out;
}

void SpawnSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                   float length, float extra, uint8_t rings, int32_t scheme, double delay) {
    const SlashColours gold{0xC8A0A032, 0x64969632, 0x506464C8, 0xC8FFD700};
    const SlashColours green{0xC832D732, 0x6432C832, 0x506464C8, 0xC864FA14};
    SlashRecipe(Variant::Lightning, position, heavy, size, angle, mirror, length, extra, rings,
                scheme == 3 ? green : gold, delay, delay + 0.1);
}

void SpawnSmokeSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                        float length, float extra, uint8_t rings, uint8_t blue) {
    const SlashColours rose{0xC8DC4669, 0x64C85032, 0x50DC4669, 0xC8C86432};
    const SlashColours navy{0xC86464C8, 0x643250C8, 0x506464C8, 0xC83264C8};
    SlashRecipe(Variant::Smoke, position, heavy, size, angle, mirror, length, extra, rings,
                blue ? navy : rose, 0, 0.1);
}

void SpawnIceSlashHit(const D3DXVECTOR3& position, uint8_t heavy, float size, float angle, float mirror,
                      float length, float extra, uint8_t rings) {
    const SlashColours ice{0xC85046F0, 0x643232C8, 0x506464C8, 0xC85A5AE6};
    SlashRecipe(Variant::Ice, position, heavy, size, angle, mirror, length, extra, rings, ice, 0, 0.1);
}

void SpawnSmokeSlashLight(const D3DXVECTOR3& position, float size, float angle, float mirror) {
    SpawnSmokeSlashHit(position, 0, size, angle, mirror, 1.0f, 0, 0, 0);
}

void SpawnSmokeSlashMedium(const D3DXVECTOR3& position, float size, float angle, float mirror) {
    SpawnSmokeSlashHit(position, 1, size, angle, mirror, 1.4f, 1.5f * size, 0, 0);
}

void SpawnSmokeSlashHeavy(const D3DXVECTOR3& position, float size, float angle, float mirror) {
    SpawnSmokeSlashHit(position, 1, size, angle, mirror, 3.0f, 2 * size, 1, 0);
}

void SpawnLightningBurst(const D3DXVECTOR3& P, float s, double a, double b) {
    for (int i = 0; i < 30; ++i) {
        const double duration = 0.15 + 0.1 * R();
        const float width = (0.1f + 0.1f * R()) * s;
        const float f = (0.04f + 0.04f * R()) * s;
        D3DXVECTOR3 dir1, dir2;
        float pitch = kEffectTwoPi * R();
        float yaw = kEffectTwoPi * R();
        DirectionFromAngles(&dir1, pitch, yaw);
        const D3DXVECTOR3 Q = P + 2 * s * dir1;
        pitch = kEffectTwoPi * R();
        yaw = kEffectTwoPi * R();
        DirectionFromAngles(&dir2, pitch, yaw);
        const float m = s / 3 - (s / 12) * R();
        const D3DXVECTOR3 M = (P + Q) * 0.5f + m * dir2;
        CLightningRun* bolt = CLightningRun::Create(u"thunder_04", &P, &M, &Q, f, width, 15, 0.5f, duration);
        if (bolt == nullptr)
            continue;
        bolt->depthTest = false;
        bolt->time = -(0.3 * EffectRandom() + std::max(0.0, a - b));
    }
}

void SpawnSmokeSpiral(const D3DXVECTOR3& P, D3DCOLOR colour, float s, float angle, float length, double d) {
    const float sense = ScreenDirection(angle).y < 0 ? 1.0f : -1.0f;
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    if (const CEffectView* view = CEffectView::Get()) {
        const D3DXVECTOR3 worldUp(0, 1, 0);
        D3DXQUATERNION qy, qp, qr, q;
        D3DXQuaternionRotationAxis(&qy, &worldUp, view->yaw);
        D3DXQuaternionRotationAxis(&qp, &view->right, view->pitch);
        D3DXQuaternionRotationAxis(&qr, &view->direction, view->roll);
        D3DXQuaternionMultiply(&q, &qy, &qp);
        D3DXQuaternionMultiply(&q, &q, &qr);
        D3DXMatrixRotationQuaternion(&turn, &q);
    }
    for (int i = 0; i < 40; ++i) {
        const float f = (float)i / 40;
        const float radius = f * length;
        const double start = d + 0.5 * f;
        for (int j = 0; j < 4; ++j) {
            const float theta = sense * f * kEffectPi + (float)j * kEffectHalfPi;
            const D3DXVECTOR3 flat(std::sin(theta), std::cos(theta), 0);
            D3DXVECTOR3 w;
            D3DXVec3TransformNormal(&w, &flat, &turn);
            const D3DXVECTOR3 at = P + radius * w;
            if (CBillboard* puff = SpawnRisingSmoke(&at, colour, 0.3, 0.3f * s, 0, 0, 5.0f, 5))
                puff->time = -start;
        }
    }
}

void SpawnIceShards(const D3DXVECTOR3& P, float s, double d) {
    for (int i = 0; i < 12; ++i) {
        const float k = (0.15f + 0.15f * R()) * s;
        const double duration = 0.4 + 0.1 * EffectRandom();
        const float rotation = kEffectTwoPi * R();
        SBillboardParam p = Param(P, k, k, 0xC86464C8, rotation);
        CBillboard* shard = Add(new CBillboard(duration, &p, 5), u"ice_01");
        if (shard == nullptr)
            continue;
        const float theta = kEffectTwoPi * R();
        const float reach = (1.4f + 0.7f * R()) * s;
        PositionTo(shard, P + reach * D3DXVECTOR3(std::sin(theta), std::cos(theta), 0), &EaseSqrt);
        Fade(shard, 0.1, 0.7);
        shard->depthTest = 0;
        shard->time = -(d + 0.2 * EffectRandom());
    }
}

void BuildHeavySlashBurst(const D3DXVECTOR3& P, float s) {
    SpawnSlashHit(P, 1, s, kNoStreak, kNoStreak, 3.0f, 2 * s, 1, 4, 0);
    for (int i = 0; i < 2; ++i) {
        SpawnSparkBurstScaled(P, 0xC8C86432, 0.6f * s);
        SpawnHitBurst(P, 0xF0C83232, 0.6f * s, 2, 1.4f, 0);
        SpawnHitStreakFan(P, 0xF0C83232, 0.72f * s, 12, 1.0f, 0.8, 0);
    }
    Sound(u"sb005", 0);
    Sound(u"sb002", 0);
    Sound(u"sb006", 0);
}

namespace {

// Rows: position, heavy, size, angle, mirror, length, extra, rings, scheme, delay.
CEffect* SlashHitsSlashHitOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const uint8_t heavy = (uint8_t)c.Int(0);
    const float s = c.Float(c.Scale());
    const float angle = c.Float(kNoStreak);
    const float mirror = c.Float(kNoStreak);
    const float length = c.Float(1.0f);
    const float extra = c.Float(0);
    const uint8_t rings = (uint8_t)c.Int(0);
    const int32_t scheme = c.Int(4);
    SpawnSlashHit(p, heavy, s, angle, mirror, length, extra, rings, scheme, c.Double(0));
    return nullptr;
}

// Rows: position, heavy, size, angle, mirror, length, extra, rings, colour byte.
CEffect* SmokeSlashHitOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const uint8_t heavy = (uint8_t)c.Int(0);
    const float s = c.Float(c.Scale());
    const float angle = c.Float(0);
    const float mirror = c.Float(0);
    const float length = c.Float(1.0f);
    const float extra = c.Float(0);
    const uint8_t rings = (uint8_t)c.Int(0);
    SpawnSmokeSlashHit(p, heavy, s, angle, mirror, length, extra, rings, (uint8_t)c.Int(0));
    return nullptr;
}

// Rows: position, heavy, size, angle, mirror, length, extra, rings.
CEffect* IceSlashHitOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const uint8_t heavy = (uint8_t)c.Int(0);
    const float s = c.Float(c.Scale());
    const float angle = c.Float(0);
    const float mirror = c.Float(0);
    const float length = c.Float(1.0f);
    const float extra = c.Float(0);
    SpawnIceSlashHit(p, heavy, s, angle, mirror, length, extra, (uint8_t)c.Int(0));
    return nullptr;
}

// Rows: position, size, angle (`value`), mirror (the direction).
template <void (*Tier)(const D3DXVECTOR3&, float, float, float)> CEffect* SmokeTierOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float s = c.Float(c.Scale());
    const float angle = c.Float(c.request.ValueFloat());
    Tier(p, s, angle, c.Float(c.request.direction.x));
    return nullptr;
}

// Rows: position, size. Id 675 the smoke spiral, 676 the ice shards, 677 the lightning, after hit streaks.
template <int Kind> CEffect* StreakBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const float s = c.Float(c.Scale());
    static constexpr D3DCOLOR kStreaks[] = {0xC8C83232, 0xC85A5AE6, 0xC8FFD700};
    SpawnHitStreaks(p, kStreaks[Kind], 0.1f, 0.7f * s, 1.0, 0.1);
    if (Kind == 0) {
        SpawnSmokeSpiral(p, 0xC8DC4669, s, 0, 1.5f * s, 0.1);
    } else if (Kind == 1) {
        const int32_t round = c.Int(0); // the entry calls twice
        SpawnIceShards(p, s, round == 0 ? 0 : 0.1);
    } else {
        SpawnLightningBurst(p, s, 0.1, 0.1);
    }
    return nullptr;
}

// Rows: position, size.
CEffect* HeavySlashBurstOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    BuildHeavySlashBurst(p, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kSlashHitsRows[] = {
    {CatalogOp::SpawnSlashHit, &SlashHitsSlashHitOp},
    {CatalogOp::SpawnEffect144, &SmokeSlashHitOp},
    {CatalogOp::SpawnEffect308, &IceSlashHitOp},
    {CatalogOp::SpawnEffect199, &SmokeTierOp<&SpawnSmokeSlashLight>},
    {CatalogOp::SpawnEffect200, &SmokeTierOp<&SpawnSmokeSlashMedium>},
    {CatalogOp::SpawnEffect201, &SmokeTierOp<&SpawnSmokeSlashHeavy>},
    {CatalogOp::SpawnEffect675, &StreakBurstOp<0>},
    {CatalogOp::SpawnEffect676, &StreakBurstOp<1>},
    {CatalogOp::SpawnEffect677, &StreakBurstOp<2>},
    {CatalogOp::SpawnEffect731, &HeavySlashBurstOp},
};

} // namespace

std::span<const CatalogOpRow> SlashHitOps() {
    return kSlashHitsRows;
}
