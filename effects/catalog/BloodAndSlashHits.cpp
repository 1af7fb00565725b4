// Blood sprays, the cross slash and the element impact, and the catalog rows that reach them.
#include "effects/catalog/BloodAndSlashHits.h"

#include "app/D3DApplication.h"
#include "effects/EffectSound.h"
#include "effects/Model3D.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include <cmath>

using namespace catalogkit;

namespace {

// One animated blood sprite on layer 2 playing four frames of the 4 x 4 sheet from `firstFrame`.
CBBSprite* BloodSprite(const D3DXVECTOR3& position, float size, float rotation, float anchorY,
                       int32_t firstFrame) {
    SBillboardParam p = Param(position, size, size, 0xFFFFFFFF, rotation);
    p.anchor = D3DXVECTOR2(0, anchorY);
    auto* sprite = Add(new CBBSprite(0.5, &p, 2), u"blood_00");
    if (sprite == nullptr)
        return nullptr;
    sprite->sheet.mode = 2;
    sprite->sheet.period = 0.5;
    sprite->sheet.cellWidth = sprite->sheet.cellHeight = 0.25f;
    sprite->sheet.columns = sprite->sheet.rows = 4;
    sprite->sheet.frameCount = 4;
    sprite->sheet.firstFrame = firstFrame;
    sprite->sheet.ease = &EaseLinear;
    Fade(sprite, 0.1, 0.8);
    sprite->depthTest = 0;
    return sprite;
}

void Spray(const D3DXVECTOR3& position, float size, bool swapped) {
    for (int i = 0; i < 12; ++i) {
        const float s = (0.3f + 0.3f * R()) * size;
        const float rotation = kEffectTwoPi * R();
        const bool low = swapped ? i % 2 == 0 : i % 4 == 0;
        CBBSprite* sprite = BloodSprite(position, s, rotation, 0.9f, low ? 4 : 12);
        if (sprite == nullptr)
            continue;
        SizeTo(sprite, 2 * s, 2 * s, &EaseLinear);
        AnchorTo(sprite, 0, 1.1f, &EaseLinear);
        sprite->time = -0.005 * i;
    }
}

// Core and glow colours of the element impact by type.
void ImpactColours(int32_t type, D3DCOLOR* core, D3DCOLOR* glow) {
    static constexpr D3DCOLOR colours[7][2] = {{0xB4C83232, 0xFFC83232}, {0xB43232C8, 0xFF3232C8},
                                               {0x7864F064, 0xC864F064}, {0x64969632, 0xC8969632},
                                               {0xA0643296, 0xF0643296}, {0x6EC86432, 0xDCC86432},
                                               {0x786464C8, 0xC86464C8}};
    const size_t row = type >= 1 && type <= 6 ? (size_t)(type - 1) : 6;
    *core = colours[row][0];
    *glow = colours[row][1];
}

CBillboard* ImpactPiece(const D3DXVECTOR3& position, const WCHAR* texture, D3DCOLOR colour, float w, float h,
                        float rotation, double delay) {
    SBillboardParam p = Param(position, w, h, colour, rotation);
    CBillboard* b = Add(new CBillboard(0.2, &p, 5), texture);
    if (b) {
        b->depthTest = 0;
        b->time = -delay;
    }
    return b;
}

} // namespace

void BuildBloodSpray(const D3DXVECTOR3& position, float size) {
    Spray(position, size, false);
}

void BuildBloodSprayBurst(const D3DXVECTOR3& position, float size) {
    Spray(position, size, true);
    if (CBBSprite* splash = BloodSprite(position, 0.9f * size, 0, 0, 0))
        SizeTo(splash, 1.8f * size, 1.8f * size, &EaseLinear);
}

void SpawnCrossSlash(const D3DXVECTOR3& position, float size, float rotation, float widthFactor, double duration) {
    const float L = 1.5f * size, w = 0.2f * L * widthFactor;
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p = Param(position, w / 3, L, 0xC8C85032, rotation);
        p.anchor = D3DXVECTOR2(0, -2 - 0.1f * (float)i);
        CBillboard* stroke = Add(new CBillboard(duration, &p, 5), u"hit2");
        if (stroke == nullptr)
            continue;
        SizeTo(stroke, w, 0.1f * L, &EaseLinear);
        Fade(stroke, 0.1, 0.9);
        stroke->depthTest = 0;
        stroke->time = -0.02 * i;
    }
}

void BuildCrossSlashHit(const D3DXVECTOR3& position, float size, float rotation) {
    // The upright plane facing the camera: +z turned onto the flattened view direction. Looking straight
    // down there is no such direction and the frame stays unturned.
    const D3DApplication* app = D3DApplication::Get();
    D3DXVECTOR3 view = app ? app->viewDirection : D3DXVECTOR3(0, 0, 1);
    view.y = 0;
    D3DXVec3Normalize(&view, &view);
    const D3DXVECTOR3 forward(0, 0, 1);
    D3DXVECTOR3 axis;
    float angle = 0;
    MatrixRotationAxisBetween(&axis, &angle, &forward, &view);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, angle);
    const float a = rotation - 0.4f * kEffectPi;
    const D3DXVECTOR3 across(std::sin(a), std::cos(a), 0);
    D3DXVECTOR3 d;
    D3DXVec3TransformNormal(&d, &across, &m);
    d *= 0.6f * size;

    for (float passRotation : {rotation, rotation + kEffectPi})
        for (const D3DXVECTOR3& at : {position - d, position, position + d})
            SpawnCrossSlash(at, size, passRotation, 1.2f, 0.2);
    SpawnHitStreaksN(position, 0x8CC86432, 0.15f, 1.1f * size, 8, 0.6, 0.2);
    SpawnHitBurst(position, 0xDCC85032, size, 1, 1.1f, 0.2);
    for (const D3DXVECTOR3& at : {position - d, position + d}) {
        SpawnShineFlash(at, 0xC86432, 1.65f * size, 0x00C83232, 0.2, 0.2);
        SpawnShineFlash(at, 0xC86432, 2.2f * size, 0x00C83232, 0.2, 0.2);
    }
}

void BuildElementImpact(const SEffectRequest& request, double delay) {
    const int32_t type = WordAsInt(request.value2);
    const float a = HitAngleRadians(request.ValueFloat(), request.direction.x);
    const D3DXVECTOR3& P = request.position;
    const float s = request.scale.x;
    D3DCOLOR core, glow;
    ImpactColours(type, &core, &glow);
    if (CBillboard* spike = ImpactPiece(P, u"ball_03", core, 0.25f * s, 0, a, delay)) {
        SizeTo(spike, 0, 5 * s, &EaseLinear);
        Fade(spike, 0.1, 0.7);
    }
    if (CBillboard* halo = ImpactPiece(P, u"ball_02", glow, 0, 0, a, delay)) {
        SizeTo(halo, 0.9f * s, 0.9f * s, &EaseSqrt);
        Fade(halo, 0, 0.7);
    }
    if (CBillboard* flash = ImpactPiece(P, u"hit1", glow, 0, 0, a, delay)) {
        SizeTo(flash, 1.2f * s, 1.2f * s, &EaseSqrt);
        Fade(flash, 0, 0.7);
    }
    if (CBillboard* streak = ImpactPiece(P, u"hit2", glow, 0.225f * s, 0, a, delay)) {
        SizeTo(streak, 0.075f * s, 1.5f * s, &EaseLinear);
        PositionTo(streak, P + D3DXVECTOR3(4 * s * std::sin(a), 4 * s * std::cos(a), 0), &EaseLinear);
        Fade(streak, 0, 0.7);
    }
}

void BuildElementImpactSE(const SEffectRequest& request) {
    BuildElementImpact(request, 0);
    PlayEffectSE(u"sb024", 100, 0);
}

namespace {

// Rows: position, size (s).
template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* BloodAndSlashHitsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

// Rows: position, size (s), rotation in radians.
CEffect* CrossSlashHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    BuildCrossSlashHit(position, size, c.Float(0));
    return nullptr;
}

// Rows: the request, the impact's point, the delay.
CEffect* ElementImpactOp(CatalogCall& c) {
    SEffectRequest at = c.Request();
    at.position = c.Point();
    BuildElementImpact(at, c.Double(0));
    return nullptr;
}

CEffect* ElementImpactSEOp(CatalogCall& c) {
    BuildElementImpactSE(c.Request());
    return nullptr;
}

const CatalogOpRow kBloodAndSlashHitsRows[] = {
    {CatalogOp::SpawnEffect173, &BloodAndSlashHitsPointOp<BuildBloodSpray>},
    {CatalogOp::SpawnEffect174, &BloodAndSlashHitsPointOp<BuildBloodSprayBurst>},
    {CatalogOp::SpawnEffect615, &CrossSlashHitOp},
    {CatalogOp::SpawnEffect154, &ElementImpactOp},
    {CatalogOp::SpawnEffect291, &ElementImpactSEOp},
};

} // namespace

std::span<const CatalogOpRow> BloodAndSlashHitOps() {
    return kBloodAndSlashHitsRows;
}
