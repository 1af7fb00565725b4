// The empty catalog and the operation names.
#include "effects/catalog/EffectCatalog.h"

#include "qlib/log.h"

#include <bitset>

namespace {

const char* const kOpNames[] = {
#define EFFECT_CATALOG_NAME(name) #name,
    EFFECT_CATALOG_OPERATIONS(EFFECT_CATALOG_NAME)
#undef EFFECT_CATALOG_NAME
};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == (size_t)CatalogOp::Count, "one name per operation");

IEffectCatalog g_emptyCatalog;
IEffectCatalog* g_catalog = &g_emptyCatalog;

} // namespace

const char* CatalogOpName(CatalogOp op) {
    return (size_t)op < (size_t)CatalogOp::Count ? kOpNames[(size_t)op] : "?";
}

CEffect* IEffectCatalog::Call(CatalogOp op, const SEffectRequest&, std::span<const CatalogArg>) {
    static std::bitset<(size_t)CatalogOp::Count> told;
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
