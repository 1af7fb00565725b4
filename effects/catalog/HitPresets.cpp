// Hit presets and element colour sets: the ready-made hits (impact flash, streaks, fan), the spark and
// streak hits, the element colour tables, the cross flash, and the catalog rows that reach them.
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CatalogSpawners.h"

#include "effects/EffectSound.h"

#include <cmath>

using namespace catalogkit;

namespace {

// Types 1 to 6 have their own row; every other type reads the last (default) row.
size_t ElementRow(int32_t type) {
    return type >= 1 && type <= 6 ? (size_t)(type - 1) : 6;
}

constexpr uint32_t kSpark[7] = {0xC8C85032, 0xC86464C8, 0xC832C832, 0xC8969632,
                                0xC8643296, 0xC8C86432, 0xC8C86432};
constexpr uint32_t kShine[7] = {0xC85032, 0x6464C8, 0x32C832, 0x969632, 0xC86496, 0xC86432, 0xC86432};
constexpr uint32_t kShineFade[7] = {0x00C83232, 0x003232C8, 0x00145014, 0x00969632,
                                    0x0028143C, 0x00C86432, 0x00C85032};
// core, glow, streak, fan
constexpr uint32_t kFlash[7][4] = {
    {0xB4C83232, 0xFFC83232, 0xA0C85032, 0xF0C83232}, {0xB43232C8, 0xFF3232C8, 0xA06464C8, 0xF03232C8},
    {0x7864F064, 0xC864F064, 0x8C32C832, 0xF064F064}, {0x64969632, 0xC8969632, 0x8CC86432, 0xF0969632},
    {0xA0643296, 0xF0643296, 0x8CC86496, 0xF0643296}, {0x6EC86432, 0xDCC86432, 0x8C502814, 0xF0502814},
    {0x8C6464C8, 0xC86464C8, 0xB43232C8, 0xC86464C8}};
// streak, ring, glow, fan
constexpr uint32_t kHit[7][4] = {
    {0xB4C83232, 0xFFC83232, 0xDCC85032, 0xF0C83232}, {0xB43232C8, 0xFF3232C8, 0xC86464C8, 0xF03232C8},
    {0x7864F064, 0xC864F064, 0xC832C832, 0xF064F064}, {0x64969632, 0xC8969632, 0xC8C86432, 0xF0969632},
    {0xA0643296, 0xDC643296, 0xDCC86496, 0xF0643296}, {0x6EC86432, 0xDCC86432, 0x8C502814, 0xF0502814},
    {0x8CC86432, 0xC8C86432, 0xDCC85032, 0xF0C85032}};
// The faint set differs in the ring colour, and for type 6 in the glow.
constexpr uint32_t kFaintRing[7] = {0x78C83232, 0x783232C8, 0x5A64F064, 0x5A969632,
                                    0x6E643296, 0x64C86432, 0x506464C8};

void WriteSet(const uint32_t (&set)[4], uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
    uint32_t* out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = set[i];
}

// What sets the five presets apart.
struct HitPreset {
    D3DCOLOR core, glow;
    float stretch;
    bool star;
    D3DCOLOR streak;
    float width, reachFactor;
    int count;
    D3DCOLOR fan; // 0: none
};

constexpr HitPreset kOrangeSmall{0xA0C85032, 0xDCC85032, 1.2f, true, 0x8CC86432, 0.15f, 1.1f, 8, 0};
constexpr HitPreset kOrange{0xA0C85032, 0xDCC85032, 1.2f, true, 0x8CC86432, 0.15f, 1.1f, 8, 0xF0C85032};
constexpr HitPreset kCrimson{0x78DC4669, 0xC8DC4669, 2.0f, false, 0x8CC86496, 0.3f, 1.1f, 6, 0xF0C83232};
constexpr HitPreset kBlueSmall{0x8C5A5AE6, 0xC85A5AE6, 1.0f, true, 0x8C6464C8, 0.15f, 0.8f, 4, 0};
constexpr HitPreset kStandard{0x8C5A5AE6, 0xC85A5AE6, 1.0f, true, 0x8C6464C8, 0.15f, 1.1f, 8, 0xF03232C8};

void SpawnPreset(const HitPreset& h, const D3DXVECTOR3& position, float size, float rotation, double delay) {
    SpawnImpactFlash(position, h.core, size, rotation, h.glow, h.stretch, h.star, delay);
    SpawnHitStreaksN(position, h.streak, h.width, h.reachFactor * size, h.count, 0.6, delay);
    if (h.fan)
        SpawnHitStreakFan(position, h.fan, 1.2f * size, 12, 0.5f, 0.8, delay);
}

// The two shine glows of the streak hits.
void StreakHitGlows(const D3DXVECTOR3& position, float size) {
    SpawnShineFlash(position, 0xC86432, 1.5f * size, 0x00C83232, 0.2, 0);
    SpawnShineFlash(position, 0xC86432, 2.0f * size, 0x00C83232, 0.2, 0);
}

} // namespace

uint32_t GetElementSparkColour(int32_t type) {
    return kSpark[ElementRow(type)];
}

uint32_t GetElementShineColour(int32_t type) {
    return kShine[ElementRow(type)];
}

uint32_t GetElementShineFadeColour(int32_t type) {
    return kShineFade[ElementRow(type)];
}

void GetElementFlashColours(int32_t type, uint32_t* core, uint32_t* glow, uint32_t* streak, uint32_t* fan) {
    WriteSet(kFlash[ElementRow(type)], core, glow, streak, fan);
}

void GetElementHitColours(int32_t type, uint32_t* streak, uint32_t* ring, uint32_t* glow, uint32_t* fan) {
    WriteSet(kHit[ElementRow(type)], streak, ring, glow, fan);
}

void GetElementHitColoursFaint(int32_t type, uint32_t* streak, uint32_t* ring, uint32_t* glow, uint32_t* fan) {
    const size_t row = ElementRow(type);
    const uint32_t set[4] = {kHit[row][0], kFaintRing[row], row == 5 ? 0xDC502814u : kHit[row][2], kHit[row][3]};
    WriteSet(set, streak, ring, glow, fan);
}

void SpawnOrangeHitSmall(const D3DXVECTOR3& position, float size, float rotation) {
    SpawnPreset(kOrangeSmall, position, size, rotation, 0);
}

void SpawnOrangeHit(const D3DXVECTOR3& position, float size, float rotation, double delay) {
    SpawnPreset(kOrange, position, size, rotation, delay);
}

void SpawnCrimsonHit(const D3DXVECTOR3& position, float size, float rotation) {
    SpawnPreset(kCrimson, position, size, rotation, 0);
}

void SpawnBlueHitSmall(const D3DXVECTOR3& position, float size, float rotation) {
    SpawnPreset(kBlueSmall, position, size, rotation, 0);
}

void SpawnStandardHit(const D3DXVECTOR3& position, float size, float rotation) {
    SpawnPreset(kStandard, position, size, rotation, 0);
}

void BuildSparkHit(const D3DXVECTOR3& position, float size) {
    SpawnSparkBurstScaled(position, 0xC8C86432, size);
    SpawnHitBurst(position, 0xF0C83232, size, 2, 1.4f, 0);
    SpawnHitStreakFan(position, 0xF0C83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void BuildSparkHitLight(const D3DXVECTOR3& position, float size) {
    SpawnSparkBurstScaled(position, 0xC8C86432, 1.5f * size);
    SpawnHitBurst(position, 0xF0C85032, size, 1, 1.4f, 0);
}

void BuildStreakHit(const D3DXVECTOR3& position, float size) {
    SpawnHitStreaks(position, 0xC8C86432, 0.1f, size, 1.0, 0);
    StreakHitGlows(position, size);
    SpawnHitStreakFan(position, 0xF0C83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void SpawnStreakHitLight(const D3DXVECTOR3& position, float size) {
    SpawnHitStreaks(position, 0xC8C83232, 0.15f, 1.4f * size, 0.6, 0);
    StreakHitGlows(position, size);
}

float EaseRoot4First30(double x) {
    return x < 0.3 ? (float)std::pow(x / 0.3, 0.25) : 1.0f;
}

void BuildCrossFlash(const D3DXVECTOR3& position, float size) {
    for (int i = 0; i < 3; ++i) {
        SBillboardParam p = Param(position, 6 * size, 6 * size, 0x78C85032);
        CBillboard* cross = Add(new CBillboard(1.2, &p, 5), u"cross_01");
        if (cross == nullptr)
            continue;
        SizeTo(cross, size, size, &EaseRoot4First30);
        Fade(cross, 0.01, 1.0);
        cross->depthTest = 0;
        cross->time = -0.1 * i;
    }
    PlayEffectSE(u"ef014", 90, 0);
    for (int i = 0; i < 3; ++i)
        PlayEffectSE(u"ef044", 100, 0.1 * i);
    PlayEffectSE(u"ef109b", 100, 0);
}

namespace {

// Rows of a preset: position, size (s), rotation (the row's `value`).
template <void (*Preset)(const D3DXVECTOR3&, float, float)> CEffect* PresetOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    Preset(position, size, c.Float(0));
    return nullptr;
}

// Position, size, rotation, delay.
CEffect* OrangeHitOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    const float size = c.Float(c.Scale());
    const float rotation = c.Float(0);
    SpawnOrangeHit(position, size, rotation, c.Double(0));
    return nullptr;
}

// Rows of a hit at a point: position, size (s).
template <void (*Build)(const D3DXVECTOR3&, float)> CEffect* HitPresetsPointOp(CatalogCall& c) {
    const D3DXVECTOR3 position = c.Point();
    Build(position, c.Float(c.Scale()));
    return nullptr;
}

// The request: the element type from `value`, its sparks at the position in the request's size.
CEffect* ElementSparkBurstRequestOp(CatalogCall& c) {
    const SEffectRequest& q = c.Request();
    const int32_t type = WordAsInt(q.value);
    SpawnElementSparkBurst(q.position, GetElementSparkColour(type), q.scale.x, GetElementShineColour(type),
                           GetElementShineFadeColour(type));
    return nullptr;
}

const CatalogOpRow kHitPresetsRows[] = {
    {CatalogOp::SpawnEffect166, &PresetOp<SpawnOrangeHitSmall>},
    {CatalogOp::SpawnEffect167, &OrangeHitOp},
    {CatalogOp::SpawnEffect169, &PresetOp<SpawnCrimsonHit>},
    {CatalogOp::SpawnEffect170, &PresetOp<SpawnBlueHitSmall>},
    {CatalogOp::SpawnStandardHit, &PresetOp<SpawnStandardHit>},
    {CatalogOp::SpawnEffect12, &HitPresetsPointOp<BuildSparkHit>},
    {CatalogOp::SpawnEffect160, &HitPresetsPointOp<BuildSparkHitLight>},
    {CatalogOp::SpawnEffect18, &HitPresetsPointOp<BuildStreakHit>},
    {CatalogOp::SpawnEffect162, &HitPresetsPointOp<SpawnStreakHitLight>},
    {CatalogOp::SpawnEffect591, &HitPresetsPointOp<BuildCrossFlash>},
    {CatalogOp::SpawnEffect290, &ElementSparkBurstRequestOp},
};

} // namespace

std::span<const CatalogOpRow> HitPresetOps() {
    return kHitPresetsRows;
}
