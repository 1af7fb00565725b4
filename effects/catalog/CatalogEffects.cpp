// The catalog's operation table, its argument reader and its installation.
#include "effects/catalog/CatalogEffects.h"

#include "effects/EffectGraphics.h"
#include "effects/catalog/CatalogGroups.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/CatalogSpawners.h"
#include "qlib/log.h"

namespace {

bool IsPoint(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Position || k == CatalogArg::Kind::Target || k == CatalogArg::Kind::Point;
}
bool IsFloat(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Float;
}
bool IsDouble(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Double;
}
bool IsInt(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Int;
}
bool IsColour(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Colour;
}
bool IsName(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Name;
}
bool IsEffect(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Effect;
}
bool IsRequest(CatalogArg::Kind k) {
    return k == CatalogArg::Kind::Request;
}

} // namespace

CatalogCall::CatalogCall(const SEffectRequest& requestIn, std::span<const CatalogArg> args)
    : request(requestIn), args_(args) {}

const CatalogArg* CatalogCall::Take(bool (*matches)(CatalogArg::Kind)) {
    if (next_ >= args_.size() || !matches(args_[next_].kind))
        return nullptr;
    return &args_[next_++];
}

D3DXVECTOR3 CatalogCall::Point() {
    const CatalogArg* a = Take(&IsPoint);
    if (a == nullptr || a->kind == CatalogArg::Kind::Position)
        return request.position;
    return a->kind == CatalogArg::Kind::Target ? request.target : a->point;
}

std::optional<D3DXVECTOR3> CatalogCall::OptionalPoint() {
    if (next_ >= args_.size() || !IsPoint(args_[next_].kind))
        return std::nullopt;
    return Point();
}

float CatalogCall::Float(float fallback) {
    const CatalogArg* a = Take(&IsFloat);
    return a ? (float)a->number : fallback;
}

double CatalogCall::Double(double fallback) {
    const CatalogArg* a = Take(&IsDouble);
    return a ? a->number : fallback;
}

int32_t CatalogCall::Int(int32_t fallback) {
    const CatalogArg* a = Take(&IsInt);
    return a ? (int32_t)a->number : fallback;
}

uint32_t CatalogCall::Colour(uint32_t fallback) {
    const CatalogArg* a = Take(&IsColour);
    return a ? a->AsColour() : fallback;
}

const char* CatalogCall::Name(const char* fallback) {
    const CatalogArg* a = Take(&IsName);
    return a && a->AsName() ? a->AsName() : fallback;
}

std::u16string CatalogCall::WideName(const char* fallback) {
    const char* name = Name(fallback);
    std::u16string wide;
    for (const char* c = name; c && *c; ++c)
        wide.push_back((char16_t)(unsigned char)*c);
    return wide;
}

CEffect* CatalogCall::Effect() {
    const CatalogArg* a = Take(&IsEffect);
    return a ? a->AsEffect() : nullptr;
}

const SEffectRequest& CatalogCall::Request() {
    Take(&IsRequest);
    return request;
}

CatalogEffects::CatalogEffects() {
#define EFFECT_CATALOG_GROUP_ADD(name) Add(name());
    EFFECT_CATALOG_GROUPS(EFFECT_CATALOG_GROUP_ADD)
#undef EFFECT_CATALOG_GROUP_ADD
}

void CatalogEffects::Add(std::span<const CatalogOpRow> rows) {
    for (const CatalogOpRow& row : rows) {
        const size_t i = (size_t)row.op;
        if (i >= ops_.size() || row.run == nullptr)
            continue;
        if (ops_[i]) {
            ++duplicates_;
            quillon::log_print("effect catalog: %s is supplied twice; the first one stays",
                               CatalogOpName(row.op));
            continue;
        }
        ops_[i] = row.run;
    }
}

bool CatalogEffects::Has(CatalogOp op) const {
    return (size_t)op < ops_.size() && ops_[(size_t)op] != nullptr;
}

CEffect* CatalogEffects::Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) {
    if (!Has(op))
        return IEffectCatalog::Call(op, request, args);
    CatalogCall call(request, args);
    CEffect* made = ops_[(size_t)op](call);
    if (!call.AllRead())
        ++unreadCalls_;
    return made;
}

std::array<uint32_t, 4> CatalogEffects::LookUpColours(CatalogOp op, int32_t selector) {
    std::array<uint32_t, 4> c{};
    switch (op) {
    case CatalogOp::GetHitColorSet:
        GetElementFlashColours(selector, &c[0], &c[1], &c[2], &c[3]);
        return c;
    case CatalogOp::GetHitColorSet2:
        GetElementHitColours(selector, &c[0], &c[1], &c[2], &c[3]);
        return c;
    case CatalogOp::GetHitColorSet3:
        GetElementHitColoursFaint(selector, &c[0], &c[1], &c[2], &c[3]);
        return c;
    default:
        return IEffectCatalog::LookUpColours(op, selector);
    }
}

uint32_t CatalogEffects::LookUpColour(CatalogOp op, int32_t selector) {
    switch (op) {
    case CatalogOp::GetHitColor:
        return GetElementSparkColour(selector);
    case CatalogOp::GetHitGlowColor:
        return GetElementShineColour(selector);
    case CatalogOp::GetHitShadeColor:
        return GetElementShineFadeColour(selector);
    case CatalogOp::GetHitColorSet:
    case CatalogOp::GetHitColorSet2:
    case CatalogOp::GetHitColorSet3:
        return LookUpColours(op, selector)[0];
    default:
        return IEffectCatalog::LookUpColour(op, selector);
    }
}

CEffect* CallCatalog(CatalogOp op, std::initializer_list<CatalogArg> args) {
    const SEffectRequest none;
    return EffectCatalog().Call(op, none, std::span<const CatalogArg>(args.begin(), args.size()));
}

CatalogEffects& TheEffectCatalog() {
    static CatalogEffects catalog;
    return catalog;
}

void InstallEffectCatalog() {
    SetEffectCatalog(&TheEffectCatalog());
    SetApplyEffectLights(&ApplyCatalogEffectLights);
    SetFieldFadeCreator([](double duration, float target, double wait) -> CEffect* {
        return efEffect::CFieldFade::Create(duration, target, wait);
    });
}
