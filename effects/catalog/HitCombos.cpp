// The combo burst by kind and the red, fire and shine hits, and the catalog rows that make them.
#include "effects/catalog/HitCombos.h"

#include "effects/Effect.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"
#include "effects/catalog/ComboBurst.h"

efEffect::CCombo* SpawnComboByKind(const D3DXVECTOR3& position, int32_t kind, float s) {
    static constexpr D3DCOLOR pairs[][2] = {{0x64C85050, 0x78C83232}, {0x646464C8, 0x783232C8},
                                            {0x5064FA14, 0x60145014}, {0x64969632, 0x783C3C14},
                                            {0x78643296, 0x9028143C}, {0x64C86432, 0x78502814},
                                            {0x646464C8, 0x783232C8}};
    const bool known = kind >= 1 && kind <= 7;
    const D3DCOLOR first = known ? pairs[kind - 1][0] : 0x46A0A0A0;
    const D3DCOLOR second = known ? pairs[kind - 1][1] : 0x54808080;
    // Cleared even when a constructor throws; the flag is the caller's only through this call.
    struct ClearFlag {
        ~ClearFlag() { effectInterfaceFlag = 0; }
    } clear;
    effectInterfaceFlag = 1;
    return new efEffect::CCombo(position, first, second, 1, 5, s);
}

void SpawnRedHit(const D3DXVECTOR3& position, float size, float angle) {
    SpawnImpactFlash(position, 0x8C5A5AE6, size, angle, 0xC85A5AE6, 1.0f, true, 0);
    SpawnHitStreaksN(position, 0x8C6464C8, 0.15f, 0.8f * size, 4, 0.6, 0);
    SpawnHitBurst(position, 0xC85A5AE6, size, 1, 1.0f, 0);
}

void SpawnStandardHitBurst(const D3DXVECTOR3& position, float size, float angle) {
    SpawnStandardHit(position, size, angle);
    SpawnHitBurst(position, 0xC85A5AE6, size, 2, 1.0f, 0);
}

void SpawnFireHit(const D3DXVECTOR3& position, float size, float angle) {
    SpawnImpactFlash(position, 0xA0C85032, size, angle, 0xDCC85032, 1.2f, true, 0);
    SpawnHitStreaksN(position, 0x8CC86432, 0.15f, 1.1f * size, 8, 0.6, 0);
    SpawnHitBurst(position, 0xDCC85032, size, 1, 1.0f, 0);
}

void SpawnFireHitBurst(const D3DXVECTOR3& position, float size, float angle) {
    SpawnOrangeHit(position, size, angle, 0);
    SpawnHitBurst(position, 0xDCC85032, size, 2, 1.0f, 0);
}

void SpawnShineHit(const D3DXVECTOR3& position, float size) {
    SpawnStreakHitLight(position, size);
    SpawnHitBurst(position, 0xF0C85032, size, 1, 1.0f, 0);
}

namespace {

// Rows: position, size, kind.
CEffect* ComboByKindOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float s = c.Float(c.Scale());
    SpawnComboByKind(position, c.Int(0), s);
    return nullptr;
}

// Rows: position, size, the star's angle.
template <void (*Hit)(const D3DXVECTOR3&, float, float)> CEffect* AngledHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    Hit(position, size, c.Float(0));
    return nullptr;
}

// Rows: position, size.
CEffect* ShineHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    SpawnShineHit(position, c.Float(c.Scale()));
    return nullptr;
}

const CatalogOpRow kHitCombosRows[] = {
    {CatalogOp::SpawnEffect5, &ComboByKindOp},
    {CatalogOp::SpawnEffect13, &AngledHitOp<SpawnRedHit>},
    {CatalogOp::SpawnEffect14, &AngledHitOp<SpawnStandardHitBurst>},
    {CatalogOp::SpawnEffect15, &AngledHitOp<SpawnFireHit>},
    {CatalogOp::SpawnEffect16, &AngledHitOp<SpawnFireHitBurst>},
    {CatalogOp::SpawnEffect17, &ShineHitOp},
};

} // namespace

std::span<const CatalogOpRow> HitComboOps() {
    return kHitCombosRows;
}
