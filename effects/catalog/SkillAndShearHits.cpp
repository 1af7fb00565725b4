// The skill hit, the machine gun, the shear and blast hits, and the catalog rows that reach them.
#include "effects/catalog/SkillAndShearHits.h"

#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/EffectSound.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/CrushAndCriticalHit.h"
#include "effects/catalog/SkillHit10.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/ThrustHits.h"

#include <cmath>

using namespace catalogkit;

namespace {

// A camera-facing "recite_0" flash growing to `to` along EaseSqrt.
void SpawnRuneFlash(const D3DXVECTOR3& P, double life, int layer, D3DCOLOR colour, const D3DXVECTOR4& uv,
                    float to) {
    SBillboardParam p = Param(P, 0, 0, colour, 0, uv);
    CBillboard* flash = Add(new CBillboard(life, &p, layer), u"recite_0");
    if (flash == nullptr)
        return;
    SizeTo(flash, to, to, &EaseSqrt);
    Fade(flash, 0, 0.7);
    flash->depthTest = 0;
}

// A muzzle flash of the machine gun: a quad growing to the scale with a random turn.
void SpawnMuzzleFlash(const WCHAR* texture, const D3DXVECTOR3& P, float s) {
    SBillboardParam p = Param(P, 0, 0, 0xFFFF5032, kEffectTwoPi * R());
    CBillboard* flash = Add(new CBillboard(0.25, &p, 5), texture);
    if (flash == nullptr)
        return;
    SizeTo(flash, s, s, &EaseRoot4);
    Fade(flash, 0.2, 0.65);
    flash->depthTest = 0;
}

} // namespace

namespace efEffect {

CSkillHit1::CSkillHit1(const D3DXVECTOR3* p, float scale)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*p), size(7 * scale) {
    if (scale >= 2.5f)
        SpawnCylinderWaveNoDepth(position, 0xA06464C8, 0.7, 30 * scale, 0xC8C86432, 1.0f);
}

bool CSkillHit1::Update(double) {
    CEffectView* view = CEffectView::Get();
    for (int i = 0; i < 2; ++i) {
        SModelParam p;
        p.position = position;
        p.scale = D3DXVECTOR3(0.3f * size, 0, 0.3f * size);
        p.angle = kEffectTwoPi * R();
        p.topColor = p.bottomColor = ringColour;
        p.uv = D3DXVECTOR4(0, 0, 5, 0.75f);
        auto* cone = new CEffectModel(0.25, &p, 5);
        if (!cone->model.CreateCone(16, 1.0f, 0.3f)) {
            delete cone;
            return false;
        }
        LoadEffectTexture(&cone->texture, u"effect06");
        cone->scaleTrack.func = &TrackLerpVec3;
        cone->scaleTrack.ease.curve = &EaseSqrt;
        cone->scaleTrack.a = D3DXVECTOR3(size, 0, size);
        cone->angleTrack.func = &TrackRateFloat;
        cone->angleTrack.ease.curve = &EaseLinear;
        cone->angleTrack.a = i == 0 ? -0.314159274f : 0.314159274f;
        cone->alphaTrack.func = &TrackFadeEnvelope;
        cone->alphaTrack.ease.curve = &EaseLinear;
        cone->alphaTrack.a = 0.2f;
        cone->alphaTrack.b = 0.6f;
        cone->initial.bottomColor = WithAlpha(cone->initial.bottomColor, 0);
        if (view) {
            cone->tiltToAxis = true;
            cone->rotationAxis = view->direction * view->distance;
        }
        cone->depthTest = false;
    }
    SBillboardParam rp = Param(position, 0, 0, ringColour);
    if (CBillboard* ring = Add(new CBillboard(0.25, &rp, 5), u"circle_18")) {
        SizeTo(ring, 0.6f * size, 0.6f * size, &EaseRoot4);
        Fade(ring, 0.2, 0.65);
        ring->depthTest = 0;
    }
    for (int i = 0; i < 10; ++i)
        SpawnFlyingSpark(position, sparkColour, EffectRandom() * 0.1 + 0.4, size, R() * 0.2f + 0.3f, 0);
    const float a = kEffectTwoPi * R();
    for (int i = 0; i < 5; ++i) {
        SBillboardParam sp = Param(position, 0.3f, 0, WithAlpha(ringColour, 255), a + (float)i * 1.2566371f);
        sp.anchor = D3DXVECTOR2(0, 0.8f);
        CBillboard* streak = Add(new CBillboard(0.3, &sp, 5), u"ball_05");
        if (streak == nullptr)
            continue;
        SizeTo(streak, 0.3f, 1.1f * size, &EaseSquare);
        AnchorTo(streak, 0, 1.2f, &EaseSquare);
        Fade(streak, 0, 0.7);
        streak->depthTest = 0;
    }
    return false;
}

CMachineGun::CMachineGun(const D3DXVECTOR3* p, float length, double durationIn, double startTime,
                         float directionIn, float width)
    : CEffect(5, kEffectGroupNormal, 1, startTime, 0), duration(durationIn), direction(directionIn) {
    SBillboardParam cp = Param(*p, 0, width, 0xC8FFFFFF);
    cp.anchor = D3DXVECTOR2(-direction, 0);
    carrier = MakeCarrier(cp, duration);
    SizeTo(carrier, length, width, &EaseLinear);
    SBillboardParam sp = Param(*p, width, 0.25f * width, 0xC8C86432);
    if (CBillboard* spark = Add(new CBillboard(duration, &sp, 5), u"ball_03")) {
        PositionTo(spark, D3DXVECTOR3(p->x + direction * length, p->y, p->z), &EaseLinear);
        Fade(spark, 0.1, 0.9);
        spark->depthTest = 0;
    }
    PlayEffectSE(u"ef044", 100, 0);
}

CMachineGun::~CMachineGun() {
    delete carrier;
    carrier = nullptr;
}

bool CMachineGun::Update(double dt) {
    if (carrier == nullptr)
        return false;
    if (time >= duration)
        return false;
    return StepCarrier(*this, carrier, dt);
}

void CMachineGun::CollectRects(std::vector<EffectRect>* rects) {
    if (carrier == nullptr || rects == nullptr)
        return;
    float r[4];
    carrier->GetScreenRect(r);
    const float h = r[3] - r[1], w = r[2] - r[0];
    r[1] += 0.2f * h;
    r[3] -= 0.2f * h;
    if (direction < 0)
        r[0] += w / 2;
    else
        r[2] -= w / 2;
    rects->push_back(EffectRect{r[0], r[1], r[2], r[3]});
}

CShearHit::CShearHit(const D3DXVECTOR3* p, const D3DXVECTOR3* d, float s)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), position(*p), direction(*d), scale(s) {
    for (const WCHAR* cue : {u"ef073", u"ef060", u"ef061", u"ef704", u"ef803"})
        PlayEffectSE(cue, 100, 0);
}

bool CShearHit::Update(double) {
    SpawnRuneFlash(position, 0.4, 5, 0xA0C83232, D3DXVECTOR4(0.5f, 0.5f, 1, 1), 7.5f * scale);
    SpawnRuneFlash(position, (double)0.28f, 5, 0xA0C83232, D3DXVECTOR4(0, 0.5f, 0.5f, 1), 12 * scale);
    SpawnRuneFlash(position, 0.4, 6, 0x3CFFFFFF, D3DXVECTOR4(0.5f, 0.5f, 1, 1), 12 * scale);
    SpawnColorSparkBurst(position, 0xFFC83232, 8 * scale);
    return false;
}

} // namespace efEffect

efEffect::CMachineGun* BuildMachineGun(const SEffectRequest& q) {
    const D3DXVECTOR3& P = q.position;
    const float s = q.scale.x;
    SpawnMuzzleFlash(u"hit1", P, s);
    SpawnMuzzleFlash(u"shine_00", P, s);
    for (int i = 0; i < 5; ++i)
        SpawnFlyingSpark(P, 0xC8C85032, EffectRandom() * 0.1 + 0.25, s, R() * 0.1f + 0.1f, 0);
    SBillboardParam gp = Param(P, 3 * s, 3 * s, 0x46C85032);
    if (CBillboard* glow = Add(new CBillboard(0.25, &gp, 5), u"ball_02")) {
        Fade(glow, 0.05, 0.7);
        glow->depthTest = 0;
    }
    return new efEffect::CMachineGun(&P, SEffectRequest::BitsAsFloat(q.value), 0.25, q.startTime,
                                     q.direction.x, 0.25f * s);
}

efEffect::CShearHit* BuildShearHit(const D3DXVECTOR3* position, float s, bool green) {
    const D3DXVECTOR3& P = *position;
    const D3DCOLOR explosion = green ? 0x8C32C832 : 0x8CC85032, streaks = green ? 0xC832C832 : 0xC8C86432;
    SpawnCylinderWaveNoDepth(P, 0xFFC86432, 0.5, 1.8f * s, 0x3C6464C8, 1.0f);
    new efEffect::CExplode(P, 0.3f * s, true, explosion, 1, 0, 0.4, 0.3f * s, 0);
    new efEffect::CExplode(P, 0.5f * s, true, explosion, 1, 0, 0.4, 0.3f * s, 0.3f * s);
    SpawnSparkShower(P, 0, s);
    SpawnHitStreaks(P, streaks, 0.3f, 1.2f * s, 1.0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    return new efEffect::CShearHit(&P, &up, 0.2f * s);
}

void BuildBlastHit(const D3DXVECTOR3* position, bool strong, float s) {
    const D3DXVECTOR3& P = *position;
    const float k = strong ? 1.2f : 1.0f;
    SpawnHitStreaks(P, 0xC8C86432, 0.1f, 1.2f * s, 1.0, 0);
    SpawnShineFlash(P, 0xC86432, 2.5f * s * k, 0xC83232, 0.2, 0);
    SpawnHitStreakFan(P, 0xF0C83232, 1.5f * s * k, 16, 0.7f, 0.8, 0);
    new efEffect::CConcentrate(P, 0x786464C8, 0, 5, (double)0.15f, (double)0.005f, 8 * s, 0.2f);
    if (strong)
        new efEffect::CConcentrate(P, 0x78C86432, 0, 5, (double)0.15f, (double)0.005f, 8 * s, 0.2f);
    for (int i = 0; i < 20; ++i) {
        const float pitch = kEffectTwoPi * R();
        const float yaw = kEffectTwoPi * R();
        D3DXVECTOR3 d;
        DirectionFromAngles(&d, pitch, yaw);
        const float size = (R() * 0.2f + 0.2f) * s * k;
        CallCatalog(CatalogOp::SpawnExplosionSprites,
                    {CatalogArg::Point(P + d * ((float)i * s / 40)), CatalogArg::Int(0),
                     CatalogArg::Double(0.7), CatalogArg::Float(size), CatalogArg::Double(-0.006 * i)});
    }
    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(P, s * k, true, 0x8CC85032, 1, 0, 0.7, 0.3f * s * k, 0);
    SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * s, 0x64C83232, 5);
    if (CBillboard* second = SpawnSpreadBillboardSqrt(u"circle_11", P, 0.4, 2 * s, 0x64C83232, 5))
        second->time = -0.08;
    SpawnSpreadBillboardSqrt(u"circle_04", P, 0.4, 4 * s, 0x64FFFFFF, 5);
    for (const WCHAR* cue : {u"ef073", u"ef060", u"ef061", u"ef704", u"ef803", u"ef703", u"ef078c"})
        PlayEffectSE(cue, 100, 0);
}

namespace {

CEffect* SkillHit1Op(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CSkillHit1(&position, c.Float(c.Scale()));
}

CEffect* MachineGunOp(CatalogCall& c) {
    return BuildMachineGun(c.Request());
}

template <bool green> CEffect* ShearHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    BuildShearHit(&position, c.Float(c.Scale()), green);
    return nullptr;
}

// Position, scale and the strong flag.
CEffect* BlastHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    BuildBlastHit(&position, c.Int(0) != 0, s);
    return nullptr;
}

const CatalogOpRow kSkillAndShearHitsRows[] = {
    {CatalogOp::CSkillHit1, &SkillHit1Op},           {CatalogOp::SpawnEffect209, &MachineGunOp},
    {CatalogOp::SpawnEffect186, &ShearHitOp<false>}, {CatalogOp::SpawnEffect465, &ShearHitOp<true>},
    {CatalogOp::SpawnEffect187, &BlastHitOp},
};

} // namespace

std::span<const CatalogOpRow> SkillAndShearHitOps() {
    return kSkillAndShearHitsRows;
}
