// The set-trap web marker and the ground fire, and the catalog rows that make them.
#include "effects/catalog/SetTrapAndGroundFire.h"

#include "effects/Billboard.h"
#include "effects/EffectSound.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogTeardown.h"
#include "effects/catalog/GroundParts.h"
#include "effects/catalog/ThunderBeam.h"

#include <algorithm>
#include <cmath>

using namespace catalogkit;

namespace efEffect {

namespace {

CPrimitive* OwnedPart(const WCHAR* texture, const D3DXVECTOR3& position, int layer, D3DCOLOR colour,
                      float size) {
    SBillboardParam p = Param(position, 0, 0, colour);
    const D3DXVECTOR3 up(0, 1, 0);
    auto* part = new CPrimitive(&p, layer, false, &up, 0, 2.0);
    TextureByName(&part->texture, texture);
    SizeTo(part, size, size, &EaseSqrtFirst15);
    return part;
}

} // namespace

CSetTrap::CSetTrap(const D3DXVECTOR3* positionIn, float s) : CEffect(5, kEffectGroupNormal, 1, 0.0, 1) {
    const D3DXVECTOR3& P = *positionIn;
    parts.push_back(OwnedPart(u"circle_02", P, 6, colourA, s));
    parts.push_back(OwnedPart(u"s_spiderweb", P, 5, colourB, 0.8f * s));
    parts.push_back(OwnedPart(u"circle_17", P, 5, colourB, 1.2f * s));
    // The web flashes once a second after it was set.
    const struct {
        const WCHAR* texture;
        float size;
    } flashes[] = {{u"s_spiderweb", 0.8f * s}, {u"circle_17", 1.2f * s}};
    for (const auto& f : flashes)
        if (CPrimitive* flash =
                groundparts::SpawnFlat(f.texture, P, f.size, f.size, colourB, 5, 1.0, 0.4, 0.6))
            flash->time = -1.0;
    PlayEffectSE(u"ef109b", 100, 0);
    PlayEffectSE(u"ef075", 100, 0);
    PlayEffectSE(u"ef107", 100, 1.0);
}

CSetTrap::~CSetTrap() {
    for (CPrimitive*& part : parts) {
        CBillboard* b = part;
        catalog_teardown::ReleasePrimitive(b);
        part = nullptr;
    }
    parts.clear();
    parts.shrink_to_fit();
}

void CSetTrap::SetAlpha(int alpha) {
    if (alpha == 0)
        fadeDuration = 0.5;
}

bool CSetTrap::Update(double dt) {
    const double step = (timeGroup & effectUpdateMask) ? dt : 0.0;
    const bool fading = fadeDuration > 0;
    if (fading)
        fadeElapsed = std::min(fadeDuration, fadeElapsed + step);
    for (CPrimitive* part : parts) {
        if (fading) {
            const D3DCOLOR base = part->layer == 6 ? colourA : colourB;
            const uint32_t a = (uint32_t)((double)(base >> 24) * (1.0 - fadeElapsed / fadeDuration));
            part->initial.color = WithAlpha(part->initial.color, a);
            part->current.color = WithAlpha(part->current.color, a);
            part->startAlpha = (float)a / 255.0f;
        }
        part->time += step;
        part->Update(step); // past its life a part keeps its last look
    }
    return !(fading && fadeElapsed >= fadeDuration);
}

bool CSetTrap::Draw() {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr)
        return true;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    for (CPrimitive* part : parts) {
        if (part->layer != 6) {
            part->DrawSingle();
            continue;
        }
        // The shadow darkens what lies under it; a state that could not be read is not written back.
        DWORD source = 0, destination = 0;
        const bool sourceRead = SUCCEEDED(device->GetRenderState(D3DRS_SRCBLEND, &source));
        const bool destinationRead = SUCCEEDED(device->GetRenderState(D3DRS_DESTBLEND, &destination));
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        part->DrawSingle();
        if (sourceRead)
            device->SetRenderState(D3DRS_SRCBLEND, source);
        if (destinationRead)
            device->SetRenderState(D3DRS_DESTBLEND, destination);
    }
    return true;
}

CGroundFire::CGroundFire(const D3DXVECTOR3* positionIn, D3DCOLOR colourIn, bool flamesIn, float sizeIn,
                         float heightIn)
    : CEffect(5, kEffectGroupNormal, 1, 0.0, 0), position(*positionIn), size(sizeIn), height(heightIn),
      colour(colourIn), flames(flamesIn ? 1 : 0) {}

void CGroundFire::SetColor(D3DCOLOR c) {
    if (c < 0x01000000u)
        stopped = 1;
}

void CGroundFire::SetAlpha(int alpha) {
    if (alpha == 0)
        stopped = 1;
}

bool CGroundFire::Update(double dt) {
    const double life = flames ? 0.6 : 3.0;
    const int layerOfPuffs = flames ? 5 : 2;
    for (int64_t n = Emissions(time, dt, 0.06); n > 0; --n) {
        const float s = size;
        const float d = (0.6f + 0.3f * R()) * s;
        const float spin = kEffectTwoPi * R();
        const float phi = kEffectTwoPi * R();
        const float reach = R() * s;
        const D3DXVECTOR3 start = position + reach * D3DXVECTOR3(std::cos(phi), 0, std::sin(phi));
        SBillboardParam p = Param(start, d, d, colour, spin);
        CBillboard* puff = Add(new CBillboard(life, &p, layerOfPuffs), u"smoke_00");
        if (puff == nullptr)
            continue;
        const float climb = (0.75f + 0.5f * R()) * height / (float)(life * life);
        Ballistic(puff, D3DXVECTOR3(0, s / (float)life, 0), D3DXVECTOR3(0, climb, 0), &EaseLinear);
        SizeTo(puff, 2.4f * d, 2.4f * d, &EaseLinear);
        Fade(puff, 0.2, 0.6);
        puff->time = prewarmAge;
    }
    return stopped == 0;
}

void CGroundFire::Prewarm(int steps, double age) {
    for (int i = 0; i < steps; ++i) {
        time += 1.0 / 60;
        prewarmAge = (float)(age - i / 60.0);
        Update(1.0 / 60);
    }
    prewarmAge = 0;
}

} // namespace efEffect

efEffect::CGroundFire* CreateGroundFire(const D3DXVECTOR3& position, float s, int32_t kind) {
    efEffect::CGroundFire* fire;
    if (kind == 0) {
        fire = new efEffect::CGroundFire(&position, 0xA0C85032, true, s, 4 * s);
        fire->Prewarm(36, 0.6);
    } else {
        fire = new efEffect::CGroundFire(&position, 0xA0A0A0A0, false, s, 12 * s + 15);
        fire->Prewarm(180, 3.0);
    }
    return fire;
}

namespace {

// Rows: position, size.
CEffect* SetTrapOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    return new efEffect::CSetTrap(&position, c.Float(c.Scale()));
}

// Rows: position, size, 0 for the flames or 1 for the smoke column.
CEffect* GroundFireOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    return CreateGroundFire(position, s, c.Int(0));
}

const CatalogOpRow kSetTrapAndGroundFireRows[] = {
    {CatalogOp::CSetTrap, &SetTrapOp},
    {CatalogOp::CGroundFire, &GroundFireOp},
};

} // namespace

std::span<const CatalogOpRow> SetTrapAndGroundFireOps() {
    return kSetTrapAndGroundFireRows;
}
