// The empty catalog and the operation names.
#include "effects/catalog/EffectCatalog.h"

#include "qlib/log.h"

#include <bitset>

namespace {

const char* const kOpNames[] = {
#define EFFECT_CATALOG_NAME(name) #name,
#define EFFECT_CATALOG_CLASS_NAME(name) "efEffect::" #name,
    EFFECT_CATALOG_OPERATIONS(EFFECT_CATALOG_NAME, EFFECT_CATALOG_CLASS_NAME)
#undef EFFECT_CATALOG_NAME
#undef EFFECT_CATALOG_CLASS_NAME
};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == (size_t)CatalogOp::Count, "one name per operation");

const bool kOpIsClass[] = {
#define EFFECT_CATALOG_SPAWNER(name) false,
#define EFFECT_CATALOG_CLASS(name) true,
    EFFECT_CATALOG_OPERATIONS(EFFECT_CATALOG_SPAWNER, EFFECT_CATALOG_CLASS)
#undef EFFECT_CATALOG_SPAWNER
#undef EFFECT_CATALOG_CLASS
};

IEffectCatalog g_emptyCatalog;
IEffectCatalog* g_catalog = &g_emptyCatalog;

} // namespace

const char* CatalogOpName(CatalogOp op) {
    return (size_t)op < (size_t)CatalogOp::Count ? kOpNames[(size_t)op] : "?";
}

bool CatalogOpIsClass(CatalogOp op) {
    return (size_t)op < (size_t)CatalogOp::Count && kOpIsClass[(size_t)op];
}

namespace {

// The operations a missing catalog was asked for, each told once per run.
std::bitset<(size_t)CatalogOp::Count>& ToldMissingOps() {
    static std::bitset<(size_t)CatalogOp::Count> told;
    return told;
}

} // namespace

void ForgetMissingOpNotesForTesting() {
    ToldMissingOps().reset();
}

CEffect* IEffectCatalog::Call(CatalogOp op, const SEffectRequest&, std::span<const CatalogArg>) {
    std::bitset<(size_t)CatalogOp::Count>& told = ToldMissingOps();
    if ((size_t)op < told.size() && !told[(size_t)op]) {
        told[(size_t)op] = true;
        quillon::log_print("effect catalog: %s is not there yet; nothing is made", CatalogOpName(op));
    }
    return nullptr;
}

void SetEffectCatalog(IEffectCatalog* catalog) {
    g_catalog = catalog ? catalog : &g_emptyCatalog;
}

IEffectCatalog& EffectCatalog() {
    return *g_catalog;
}

uint32_t IEffectCatalog::LookUpColour(CatalogOp op, int32_t selector) {
    // The hit colours by selector 1 to 6; the shade and glow colours carry no alpha.
    static constexpr uint32_t hit[] = {0xC8C85032, 0xC86464C8, 0xC832C832,
                                       0xC8969632, 0xC8643296, 0xC8C86432};
    static constexpr uint32_t shade[] = {0x00C83232, 0x003232C8, 0x00145014,
                                         0x00969632, 0x0028143C, 0x00C86432};
    static constexpr uint32_t glow[] = {0x00C85032, 0x006464C8, 0x0032C832,
                                        0x00969632, 0x00C86496, 0x00C86432};
    const bool known = selector >= 1 && selector <= 6;
    switch (op) {
    case CatalogOp::GetHitShadeColor:
        return known ? shade[selector - 1] : 0x00C85032;
    case CatalogOp::GetHitGlowColor:
        return known ? glow[selector - 1] : 0x00C86432;
    case CatalogOp::GetHitColor:
    case CatalogOp::GetHitColorSet:
    case CatalogOp::GetHitColorSet2:
    case CatalogOp::GetHitColorSet3:
        return known ? hit[selector - 1] : 0xC8C86432;
    default:
        return 0xFFFFFFFF;
    }
}

std::array<uint32_t, 4> IEffectCatalog::LookUpColours(CatalogOp op, int32_t selector) {
    const uint32_t colour = LookUpColour(op, selector);
    return {colour, colour, colour, colour};
}

double IEffectCatalog::CallTimed(CatalogOp op, const SEffectRequest& request,
                                 std::span<const CatalogArg> args) {
    Call(op, request, args);
    return 0;
}
