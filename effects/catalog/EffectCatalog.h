// The effect catalog as the effect factory reaches it: one enumeration of the catalog operations (spawners,
// creators and constructors of the concrete battle effects), called by id with the row's arguments. The
// catalog modules register their functions; until then every operation creates nothing, returns null and
// logs once. Window thread only.
#pragma once

#include <cstdint>
#include <span>

class CEffect;
struct SEffectRequest;

// clang-format off
#define EFFECT_CATALOG_OPERATIONS(X) \
    X(SpawnEffect3) X(SpawnEffect4) X(SpawnEffect5) X(SpawnEffect12) X(SpawnEffect13) X(SpawnEffect14) \
    X(SpawnEffect15) X(SpawnEffect16) X(SpawnEffect17) X(SpawnEffect18) X(SpawnEffect20) X(SpawnEffect23) \
    X(SpawnEffect24) X(SpawnEffect26) X(SpawnEffect27) X(SpawnEffect28) X(SpawnEffect29) X(SpawnEffect30) \
    X(SpawnEffect31) X(SpawnEffect32) X(SpawnEffect39) X(SpawnEffect40) X(SpawnEffect41) X(SpawnEffect42) \
    X(SpawnEffect45) X(SpawnEffect46) X(SpawnEffect55) X(SpawnEffect56) X(SpawnEffect57) X(SpawnEffect58) \
    X(SpawnEffect61) X(SpawnEffect62) X(SpawnEffect80) X(SpawnEffect87) X(SpawnEffect88) X(SpawnEffect93) \
    X(SpawnEffect96) X(SpawnEffect98) X(SpawnEffect99) X(SpawnEffect104) X(SpawnEffect128) X(SpawnEffect129) \
    X(SpawnEffect130) X(SpawnEffect132) X(SpawnEffect134) X(SpawnEffect135) X(SpawnEffect136) X(SpawnEffect138) \
    X(SpawnEffect141) X(SpawnEffect146) X(SpawnEffect149) X(SpawnEffect151) X(SpawnEffect155) X(SpawnEffect159) \
    X(SpawnEffect160) X(SpawnEffect162) X(SpawnEffect166) X(SpawnEffect169) X(SpawnEffect170) X(SpawnEffect173) \
    X(SpawnEffect174) X(SpawnEffect180) X(SpawnEffect182) X(SpawnEffect186) X(SpawnEffect188) X(SpawnEffect189) \
    X(SpawnEffect191) X(SpawnEffect198) X(SpawnEffect199) X(SpawnEffect200) X(SpawnEffect201) X(SpawnEffect202) \
    X(SpawnEffect203) X(SpawnEffect204) X(SpawnEffect205) X(SpawnEffect206) X(SpawnEffect207) X(SpawnEffect209) \
    X(SpawnEffect210) X(SpawnEffect224) X(SpawnEffect233) X(SpawnEffect235) X(SpawnEffect236) X(SpawnEffect241) \
    X(SpawnEffect264) X(SpawnEffect279) X(SpawnEffect284) X(SpawnEffect287) X(SpawnEffect288) X(SpawnEffect289) \
    X(SpawnEffect290) X(SpawnEffect291) X(SpawnEffect314) X(SpawnEffect333) X(SpawnEffect335) X(SpawnEffect387) \
    X(SpawnEffect388) X(SpawnEffect390) X(SpawnEffect391) X(SpawnEffect393) X(SpawnEffect395) X(SpawnEffect401) \
    X(SpawnEffect407) X(SpawnEffect411) X(SpawnEffect415) X(SpawnEffect421) X(SpawnEffect423) X(SpawnEffect429) \
    X(SpawnEffect430) X(SpawnEffect430b) X(SpawnEffect433) X(SpawnEffect438) X(SpawnEffect444) X(SpawnEffect446) \
    X(SpawnEffect460) X(SpawnEffect465) X(SpawnEffect466) X(SpawnEffect467) X(SpawnEffect489) X(SpawnEffect500) \
    X(SpawnEffect501) X(SpawnEffect504) X(SpawnEffect523) X(SpawnEffect549) X(SpawnEffect554) X(SpawnEffect555) \
    X(SpawnEffect570) X(SpawnEffect572) X(SpawnEffect573) X(SpawnEffect581) X(SpawnEffect588) X(SpawnEffect589) \
    X(SpawnEffect590) X(SpawnEffect591) X(SpawnEffect595) X(SpawnEffect596) X(SpawnEffect601) X(SpawnEffect604) \
    X(SpawnEffect615) X(SpawnEffect624) X(SpawnEffect633) X(SpawnEffect653) X(SpawnEffect663) X(SpawnEffect678) \
    X(SpawnEffect680) X(SpawnEffect682) X(SpawnEffect683) X(SpawnEffect684) X(SpawnEffect688) X(SpawnEffect690) \
    X(SpawnEffect700) X(SpawnEffect701) X(SpawnEffect711) X(SpawnEffect720) X(SpawnEffect722) X(SpawnEffect724) \
    X(SpawnEffect725) X(SpawnEffect726) X(SpawnEffect727) X(SpawnEffect728) X(SpawnEffect730) X(SpawnEffect731)
// clang-format on

enum class CatalogOp : uint16_t {
#define EFFECT_CATALOG_ENUM(name) name,
    EFFECT_CATALOG_OPERATIONS(EFFECT_CATALOG_ENUM)
#undef EFFECT_CATALOG_ENUM
        Count
};

// The operation's name ("SpawnEffect12"); "?" for values outside the enumeration.
const char* CatalogOpName(CatalogOp op);

// One argument of a catalog call: a pointer into the request (its position or target, or the whole request)
// or a number (float, double or int32 as the operation takes it).
struct CatalogArg {
    enum class Kind : uint8_t { Position, Target, Request, Float, Double, Int };
    Kind kind;
    double number = 0;

    static CatalogArg Position() { return {Kind::Position, 0}; }
    static CatalogArg Target() { return {Kind::Target, 0}; }
    static CatalogArg Request() { return {Kind::Request, 0}; }
    static CatalogArg Float(float v) { return {Kind::Float, v}; }
    static CatalogArg Double(double v) { return {Kind::Double, v}; }
    static CatalogArg Int(int32_t v) { return {Kind::Int, (double)v}; }
};

class IEffectCatalog {
  public:
    virtual ~IEffectCatalog() = default;
    // Runs one operation for the request with the row's arguments in order; returns the effect the
    // operation hands back (null when it hands back none).
    virtual CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args);
};

// Null restores the empty catalog.
void SetEffectCatalog(IEffectCatalog* catalog);
IEffectCatalog& EffectCatalog();
