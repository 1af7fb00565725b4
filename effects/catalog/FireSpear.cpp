// The flying spear, its launch rings and spawners, the shared draw of an owned picture, and the catalog
// rows that reach them.
#include "effects/catalog/FireSpear.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/Lightning.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/HitCombos.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace catalogkit;

namespace {

float FireSpearU(float lo, float hi) {
    return quillon::fx_random_real({lo, hi});
}

D3DXVECTOR3 FireSpearUnit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

// The horizontal direction from p to q.
D3DXVECTOR3 FlatDirection(const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
    return FireSpearUnit(D3DXVECTOR3(q.x - p.x, 0, q.z - p.z));
}

// Behind the caster and above it: back `back` along d, then `further` more, lifted by 4.5 to 6.5.
D3DXVECTOR3 HoverBehind(const D3DXVECTOR3& p, const D3DXVECTOR3& d, float back, float further) {
    const D3DXVECTOR3 B = p - back * d;
    return B - further * d + D3DXVECTOR3(0, 5 * FireSpearU(0.9f, 1.3f), 0);
}

} // namespace

void DrawOwnedPicture(const CEffect& owner, CBillboard* picture) {
    if (!(owner.flags & EFFECT_UPDATED))
        return;
    CRenderStateGuard lighting(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (IDirect3DDevice9Ex* device = EffectDevice())
        device->SetTransform(D3DTS_WORLD, &identity);
    if (D3DApplication* app = EffectApplication())
        app->world = identity;
    if (picture == nullptr)
        return;
    if (picture->layer == 6) {
        CRenderStateGuard source(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        CRenderStateGuard destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        picture->DrawSingle();
    } else {
        picture->DrawSingle();
    }
}

namespace efEffect {

CFireSpear::CFireSpear(const WCHAR* texture, const D3DXVECTOR3* startIn, const D3DXVECTOR3* hoverIn,
                       const D3DXVECTOR3* targetIn, float sizeIn, float impactIn, int32_t ringsIn,
                       double rise, double hoverTime, double flight, double igniteIn)
    : CEffect(2, kEffectGroupNormal, 1, 0.0, 3), duration(rise + hoverTime + flight), ignite(igniteIn),
      rise_end((float)(rise / duration)), hover_end((float)((rise + hoverTime) / duration)), start(*startIn),
      hover(*hoverIn), target(*targetIn), direction(FireSpearUnit(target - hover)), size(sizeIn),
      impact(impactIn), rings(ringsIn), burning(ignite >= 0 ? 1 : 0) {
    SBillboardParam p = Param(start, 0.14432989f * size, size, 0xFFFFFFFF);
    sprite = std::make_unique<CPRSprite>(&p, 2, false, &direction, 0, duration);
    sprite->faceCamera = 1;
    sprite->sheet.mode = 1;
    sprite->sheet.period = 0.7;
    sprite->sheet.cellWidth = 0.125f;
    sprite->sheet.cellHeight = 1.0f;
    sprite->sheet.columns = 8;
    sprite->sheet.rows = 1;
    sprite->sheet.frameCount = 8;
    sprite->sheet.firstFrame = 0;
    sprite->sheet.ease = &EaseLinear;
    TextureByName(&sprite->texture, texture);
    Fade(sprite.get(), rise_end, 0.99);
}

CFireSpear::~CFireSpear() = default;

D3DXVECTOR3 CFireSpear::PathPoint(double f) const {
    if (f < rise_end)
        return start + (hover - start) * (float)(f / rise_end);
    if (f < hover_end)
        return hover;
    return hover + (target - hover) * (float)((f - hover_end) / (1 - hover_end));
}

bool CFireSpear::Update(double dt) {
    const double t = time, T = duration;
    const double f = std::min(1.0, t / T);
    StepCarrier(*this, sprite.get(), dt);
    sprite->current.position = PathPoint(f);
    if (burning && t >= ignite) {
        if (ignite > t - dt) {
            PlayEffectSE(u"ef063", 100, 0);
            PlayEffectSE(u"ef064", 100, 0);
        }
        // The flames count the ticks of the frame before this one.
        const double I = f < hover_end ? 0.15 : 0.025;
        const int64_t n = EffectTickCount(t - dt, dt, I);
        for (int64_t k = 0; k < n; ++k) {
            const double tau = (t - dt) + (double)k * I;
            const D3DXVECTOR3 S = PathPoint(std::min(1.0, tau / T));
            for (int j = 0; j < 8; ++j) {
                const D3DXVECTOR3 at = S + direction * (0.125f * j * size);
                SpawnRisingSmoke(&at, 0xC8C85032, 0.4, 0.2f * size, 1, t - tau, 5.0f, 5);
            }
        }
    }
    const double launch = (double)hover_end * T;
    if (t - dt < launch && launch <= t) {
        if (rings > 0) {
            for (int k = 0; k < rings; ++k)
                SpawnLaunchRings(this, 0.1 * k, burning ? 0x78C85032 : 0x786464C8);
            PlayEffectSE(u"ef044", 100, 0);
        }
        PlayEffectSE(u"ef037", 100, 0);
    }
    if (f >= 1 && impact > 0) {
        if (burning) {
            const float q = impact / 6;
            new CFire(&target, 0.45f * q, 9 * q, 13, 0xA0C85032, 0xC8F0321F, 1, 0.035, 1.4, 3 * q, 3 * q);
            SpawnSpreadBillboard(u"circle_11", target + D3DXVECTOR3(0, 0.5f * impact, 0), 0.7, 2.5f * impact,
                                 0x64C85032, 5);
            for (const WCHAR* name : {u"ef063", u"ef064", u"ef704", u"ef703"})
                PlayEffectSE(name, 100, 0);
        } else {
            SpawnShineHit(target, impact);
            PlayEffectSE(u"sb020", 100, 0);
        }
    }
    return f < 1;
}

bool CFireSpear::Draw() {
    DrawOwnedPicture(*this, sprite.get());
    return true;
}

} // namespace efEffect

void SpawnLaunchRings(const efEffect::CFireSpear* spear, double d, D3DCOLOR c) {
    const D3DXVECTOR3& H = spear->hover;
    const D3DXVECTOR3& D = spear->direction;
    const float L = spear->size;
    if (CPrimitive* glow = SpawnSpreadPlaneSqrt(u"circle_04", H, 0.6, 4.5f * L, 0x646464C8, &D)) {
        glow->depthTest = 0;
        glow->time = -d;
    }
    for (int i = 0; i < 5; ++i) {
        const float k = i / 5.0f;
        SBillboardParam rp = Param(H + D * (0.5f * L * k), 0, 0, c, R() * kEffectTwoPi);
        auto* ring = Add(new CPrimitive(&rp, 5, true, &D, 0, 0.6), u"wind_00");
        if (ring == nullptr)
            continue;
        ring->depthTest = 0;
        const float w = (1 - 0.1f * k) * 1.5f * L;
        SizeTo(ring, w, w, &EaseSqrt);
        Fade(ring, 0, 0.7);
        ring->time = -(d + 0.05 * k);
    }
}

efEffect::CFireSpear* SpawnThrownSpear(const D3DXVECTOR3* position, const D3DXVECTOR3* target) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 M = HoverBehind(p, FlatDirection(p, *target), 3.25f, 2.5f);
    return new efEffect::CFireSpear(u"spear_p", &p, &M, target, 5.0f, 0, 3, 0.5, 0.5, 0.25, -1);
}

void SpawnSpearFan(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float s) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 d = FlatDirection(p, *target);
    static constexpr double kDelays[9] = {0.4, 0.1, 0.3, 0.2, 0.0, 0.35, 0.05, 0.25, 0.15};
    for (int i = 0; i < 9; ++i) {
        // From -90 to +90 degrees about the vertical in steps of 22.5.
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, i * kEffectPi / 8 - kEffectHalfPi);
        D3DXVECTOR3 v;
        D3DXVec3TransformNormal(&v, &d, &turn);
        const D3DXVECTOR3 M = HoverBehind(p, v, 6.5f, 0) - 5 * d;
        const double e = kDelays[i];
        auto* spear =
            new efEffect::CFireSpear(u"spear_f", &p, &M, target, 5.0f, s, 1, 0.5, 1.5, 0.25, 1.6 - 2 * e);
        spear->time = -2 * e;
    }
    PlayEffectSE(u"ef075", 100, 0);
    PlayEffectSE(u"ef109b", 100, 0);
}

void SpawnSingleSpear(const WCHAR* texture, const D3DXVECTOR3* position, const D3DXVECTOR3* target) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 M = HoverBehind(p, FlatDirection(p, *target), 3.25f, 2.5f);
    new efEffect::CFireSpear(texture, &p, &M, target, 3.0f, 0, 0, 0.3, 0.05, 0.25, -1);
}

void SpawnSpearRain(const D3DXVECTOR3* position, float s) {
    const D3DXVECTOR3& p = *position;
    const D3DXVECTOR3 from = p + D3DXVECTOR3(0, 13, 0);
    for (int a = 0; a < 30; ++a) {
        const bool spear = a % 2 == 0;
        const float c = R() * kEffectTwoPi;
        const float h = std::sqrt(R()) * 13;
        const D3DXVECTOR3 M = p + D3DXVECTOR3((h + 8) * std::cos(c), 13, (h + 8) * std::sin(c));
        const D3DXVECTOR3 Q = p + D3DXVECTOR3((h + 1) * std::cos(c), 0, (h + 1) * std::sin(c));
        auto* piece = new efEffect::CFireSpear(spear ? u"spear_n" : u"sword_n", &from, &M, &Q, 5.0f,
                                               spear ? s : 0, spear ? 1 : 0, 0.5, 1.0, 0.2, -1);
        piece->time = -0.01 * a;
    }
    PlayEffectSE(u"ef075", 100, 0);
    PlayEffectSE(u"ef109b", 100, 0);
    for (const WCHAR* name : {u"ef060", u"ef061", u"ef803"})
        PlayEffectSE(name, 100, 1.5);
}

namespace {

// Rows: position, target (the thrown spear).
CEffect* ThrownSpearOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    (void)c.Float(0); // the entry passes the size, which the thrown spear does not use
    SpawnThrownSpear(&p, &q);
    return nullptr;
}

// Rows: position, target, scale.
CEffect* SpearFanOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    SpawnSpearFan(&p, &q, c.Float(c.Scale()));
    return nullptr;
}

// Rows: texture, position, target.
CEffect* SingleSpearOp(CatalogCall& c) {
    const std::u16string texture = c.WideName("spear_n");
    const D3DXVECTOR3 p = c.Point();
    const D3DXVECTOR3 q = c.Point();
    SpawnSingleSpear(texture.c_str(), &p, &q);
    return nullptr;
}

// Rows: position, scale.
CEffect* SpearRainOp(CatalogCall& c) {
    const D3DXVECTOR3 p = c.Point();
    SpawnSpearRain(&p, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kFireSpearRows[] = {
    {CatalogOp::CFireSpear, &ThrownSpearOp},
    {CatalogOp::SpawnEffect439, &SpearFanOp},
    {CatalogOp::SpawnEffect448, &SingleSpearOp},
    {CatalogOp::SpawnEffect438, &SpearRainOp},
};

} // namespace

std::span<const CatalogOpRow> FireSpearOps() {
    return kFireSpearRows;
}
