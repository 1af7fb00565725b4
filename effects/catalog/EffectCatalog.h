// The effect catalog as the effect factory reaches it: one enumeration of the catalog operations (spawners,
// colour lookups, creators and the constructors of the concrete battle effects), called by id with the row's
// arguments. The catalog modules register their functions; until then every operation creates nothing,
// returns null and logs once. Window thread only.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <array>
#include <cstdint>
#include <span>

class CEffect;
struct SEffectRequest;

// S: a spawner, creator or lookup, named as the rows name it; C: an effect class of the catalog, constructed
// with its arguments (named "efEffect::<class>").
// clang-format off
#define EFFECT_CATALOG_OPERATIONS(S, C) \
    S(SpawnEffect3) S(SpawnEffect4) S(SpawnEffect5) S(SpawnEffect12) S(SpawnEffect13) S(SpawnEffect14) \
    S(SpawnEffect15) S(SpawnEffect16) S(SpawnEffect17) S(SpawnEffect18) S(SpawnEffect20) S(SpawnEffect23) \
    S(SpawnEffect24) S(SpawnEffect26) S(SpawnEffect27) S(SpawnEffect28) S(SpawnEffect29) S(SpawnEffect30) \
    S(SpawnEffect31) S(SpawnEffect32) S(SpawnEffect35) S(SpawnEffect39) S(SpawnEffect40) S(SpawnEffect41) \
    S(SpawnEffect42) S(SpawnEffect45) S(SpawnEffect46) S(SpawnEffect48) S(SpawnEffect50) S(SpawnEffect51) \
    S(SpawnEffect53) S(SpawnEffect55) S(SpawnEffect56) S(SpawnEffect57) S(SpawnEffect58) S(SpawnEffect61) \
    S(SpawnEffect62) S(SpawnEffect63) S(SpawnEffect64) S(SpawnEffect65) S(SpawnEffect66) S(SpawnEffect68) \
    S(SpawnEffect69) S(SpawnEffect70) S(SpawnEffect71) S(SpawnEffect72) S(SpawnEffect74) S(SpawnEffect75) \
    S(SpawnEffect76) S(SpawnEffect77) S(SpawnEffect78) S(SpawnEffect79) S(SpawnEffect80) S(SpawnEffect81) \
    S(SpawnEffect82) S(SpawnEffect83) S(SpawnEffect87) S(SpawnEffect88) S(SpawnEffect90) S(SpawnEffect93) \
    S(SpawnEffect94) S(SpawnEffect96) S(SpawnEffect97) S(SpawnEffect98) S(SpawnEffect99) S(SpawnEffect103) \
    S(SpawnEffect104) S(SpawnEffect114) S(SpawnEffect121) S(SpawnEffect128) S(SpawnEffect129) S(SpawnEffect130) \
    S(SpawnEffect132) S(SpawnEffect134) S(SpawnEffect135) S(SpawnEffect136) S(SpawnEffect137) S(SpawnEffect138) \
    S(SpawnEffect140) S(SpawnEffect141) S(SpawnEffect144) S(SpawnEffect146) S(SpawnEffect149) S(SpawnEffect151) \
    S(SpawnEffect154) S(SpawnEffect155) S(SpawnEffect157) S(SpawnEffect159) S(SpawnEffect160) S(SpawnEffect162) \
    S(SpawnEffect166) S(SpawnEffect167) S(SpawnEffect169) S(SpawnEffect170) S(SpawnEffect173) S(SpawnEffect174) \
    S(SpawnEffect175) S(SpawnEffect177) S(SpawnEffect180) S(SpawnEffect181) S(SpawnEffect182) S(SpawnEffect186) \
    S(SpawnEffect187) S(SpawnEffect188) S(SpawnEffect189) S(SpawnEffect191) S(SpawnEffect198) S(SpawnEffect199) \
    S(SpawnEffect200) S(SpawnEffect201) S(SpawnEffect202) S(SpawnEffect203) S(SpawnEffect204) S(SpawnEffect205) \
    S(SpawnEffect206) S(SpawnEffect207) S(SpawnEffect209) S(SpawnEffect210) S(SpawnEffect224) S(SpawnEffect228) \
    S(SpawnEffect229) S(SpawnEffect230) S(SpawnEffect233) S(SpawnEffect234) S(SpawnEffect234b) S(SpawnEffect235) \
    S(SpawnEffect236) S(SpawnEffect241) S(SpawnEffect255) S(SpawnEffect264) S(SpawnEffect279) S(SpawnEffect280) \
    S(SpawnEffect284) S(SpawnEffect285) S(SpawnEffect285b) S(SpawnEffect285c) S(SpawnEffect287) \
    S(SpawnEffect288) S(SpawnEffect289) S(SpawnEffect290) S(SpawnEffect291) S(SpawnEffect295d) S(SpawnEffect308) \
    S(SpawnEffect314) S(SpawnEffect315) S(SpawnEffect330) S(SpawnEffect333) S(SpawnEffect335) S(SpawnEffect336) \
    S(SpawnEffect363) S(SpawnEffect387) S(SpawnEffect388) S(SpawnEffect390) S(SpawnEffect391) S(SpawnEffect393) \
    S(SpawnEffect395) S(SpawnEffect400) S(SpawnEffect401) S(SpawnEffect404) S(SpawnEffect405) S(SpawnEffect406) \
    S(SpawnEffect407) S(SpawnEffect409) S(SpawnEffect410) S(SpawnEffect411) S(SpawnEffect412) S(SpawnEffect415) \
    S(SpawnEffect421) S(SpawnEffect423) S(SpawnEffect424) S(SpawnEffect428) S(SpawnEffect429) S(SpawnEffect430) \
    S(SpawnEffect430b) S(SpawnEffect433) S(SpawnEffect435) S(SpawnEffect438) S(SpawnEffect439) S(SpawnEffect440) \
    S(SpawnEffect441) S(SpawnEffect443) S(SpawnEffect444) S(SpawnEffect446) S(SpawnEffect448) S(SpawnEffect456) \
    S(SpawnEffect456b) S(SpawnEffect460) S(SpawnEffect462) S(SpawnEffect465) S(SpawnEffect466) S(SpawnEffect467) \
    S(SpawnEffect481) S(SpawnEffect488) S(SpawnEffect489) S(SpawnEffect492) S(SpawnEffect493) S(SpawnEffect500) \
    S(SpawnEffect501) S(SpawnEffect504) S(SpawnEffect523) S(SpawnEffect535) S(SpawnEffect541) S(SpawnEffect543) \
    S(SpawnEffect544) S(SpawnEffect547) S(SpawnEffect549) S(SpawnEffect551) S(SpawnEffect554) S(SpawnEffect555) \
    S(SpawnEffect556) S(SpawnEffect567) S(SpawnEffect570) S(SpawnEffect572) S(SpawnEffect573) S(SpawnEffect574) \
    S(SpawnEffect580) S(SpawnEffect581) S(SpawnEffect586) S(SpawnEffect587) S(SpawnEffect588) S(SpawnEffect589) \
    S(SpawnEffect590) S(SpawnEffect591) S(SpawnEffect592) S(SpawnEffect594) S(SpawnEffect595) S(SpawnEffect596) \
    S(SpawnEffect597) S(SpawnEffect601) S(SpawnEffect604) S(SpawnEffect606) S(SpawnEffect612) S(SpawnEffect615) \
    S(SpawnEffect618) S(SpawnEffect624) S(SpawnEffect627) S(SpawnEffect633) S(SpawnEffect653) S(SpawnEffect656) \
    S(SpawnEffect660) S(SpawnEffect663) S(SpawnEffect664) S(SpawnEffect666) S(SpawnEffect669) S(SpawnEffect674) \
    S(SpawnEffect675) S(SpawnEffect676) S(SpawnEffect677) S(SpawnEffect678) S(SpawnEffect680) S(SpawnEffect682) \
    S(SpawnEffect683) S(SpawnEffect684) S(SpawnEffect688) S(SpawnEffect689) S(SpawnEffect689b) S(SpawnEffect690) \
    S(SpawnEffect700) S(SpawnEffect701) S(SpawnEffect711) S(SpawnEffect713) S(SpawnEffect715) S(SpawnEffect720) \
    S(SpawnEffect722) S(SpawnEffect723) S(SpawnEffect724) S(SpawnEffect725) S(SpawnEffect726) S(SpawnEffect727) \
    S(SpawnEffect728) S(SpawnEffect730) S(SpawnEffect731) S(SpawnCylinderWave) S(SpawnCylinderWaveNoDepth) \
    S(SpawnMapleBurst) \
    S(BuildDustSmoke) \
    S(SpawnDustPuffs) S(SpawnExplosionSprites) S(SpawnHitBurst) S(SpawnHitStreakFan) S(SpawnHitStreaks) \
    S(SpawnHitStreaksDelayed) S(SpawnHitStreaksN) S(SpawnImpactFlash) S(SpawnImpactGlow) S(SpawnRisingGlows) \
    S(SpawnShineFlash) S(SpawnSlashHit) S(SpawnSmokePuffPair) S(SpawnSparkBurst) S(SpawnSparkBurstScaled) \
    S(SpawnSparkShower) S(SpawnSparkleRing) S(SpawnSpreadBillboardSqrt) S(SpawnSpreadPlaneSqrt) \
    S(SpawnRedAuraSparks) S(SpawnWateryAuraSparks) S(SpawnPulseAuraSparks) S(SpawnElementAuraSparks) \
    S(SpawnSparkleCircle) S(SpawnBlueSparkleRing) \
    S(SpawnStandardHit) S(SpawnWindSwirl) S(GetHitColor) S(GetHitColorSet) S(GetHitColorSet2) S(GetHitColorSet3) \
    S(GetHitGlowColor) S(GetHitShadeColor) C(CAria) C(CArrow) C(CBatBlind) C(CBatFailItem) C(CBatPoison) \
    C(CBlackHole) C(CBlizzard) C(CBubblePoison) C(CCatastrophe) C(CCircleTrap) C(CCombo) C(CConcentrate) \
    C(CCriticalHit) C(CCrush) C(CCureBadStatus) C(CCurseRain) C(CCutIn) C(CDarkMagic) C(CDirImpact) \
    C(CDownHitEx) C(CDowner) C(CEffectEnchant) C(CEncount) C(CEnergyBall) C(CExplode) C(CFire) C(CFireBall) \
    C(CFireBreath) C(CFireBreath2) C(CFireSpear) C(CFireStorm) C(CFlareBurst) C(CFlowerLight) C(CGlaciation) \
    C(CGodPower) C(CGroundFire) C(CHakutoAttack) C(CHakutoGourai) C(CHakutoHold) C(CHeal) C(CHealing) \
    C(CHitThrust2) C(CHitThrust3) C(CHokaku) C(CHoumeizan) C(CIceNeedle2) C(CIceberg) C(CLaser) C(CLastCurse) \
    C(CLimeBomb) C(CMagicBarrier) C(CMagicSquare) C(CMagma) C(CMolotov) C(CMorningShot) C(CMoveFire) \
    C(CMoveTornado) C(CPlanetThunderSpark) C(CPointCure) C(CPopup) C(CProjectile) C(CReppa) C(CResonance) \
    C(CRevival) C(CRotateFireBall) C(CRotateHit) C(CSakura) C(CSetTrap) C(CSheenaBomb) C(CSimpleHeal) C(CSkill) \
    C(CSkillHit1) C(CSkillHit10) C(CSmokeBall) C(CSpecialFire) C(CSquareTrap) C(CSwordSkill) C(CSwordSkill04) \
    C(CTempest) C(CThunder) C(CThunderBeam) C(CThunderVolt) C(CTornado) C(CTrap) C(CUpper) C(CUpperHitEx) \
    C(CUpperHitEx2) C(CVeskStrike) C(CWaveImpact) C(CWorldEnd) C(CYayoiSkill7) C(CYinyang) \
    C(CRotateBlow) C(CRotateAttack) C(CKnifeSkill) S(SpawnSkillHit10) S(SpawnSmokeLift)
// clang-format on

enum class CatalogOp : uint16_t {
#define EFFECT_CATALOG_ENUM(name) name,
    EFFECT_CATALOG_OPERATIONS(EFFECT_CATALOG_ENUM, EFFECT_CATALOG_ENUM)
#undef EFFECT_CATALOG_ENUM
        Count
};

// The operation's name ("SpawnEffect12", "efEffect::CHealing"); "?" for values outside the enumeration.
const char* CatalogOpName(CatalogOp op);
// Whether the operation constructs a catalog class (the others are spawners, creators and lookups).
bool CatalogOpIsClass(CatalogOp op);

// One argument of a catalog call: a pointer into the request (its position or target, or the whole request),
// a number (float, double, int32 or an ARGB colour, as the operation takes it), a point by value, a name
// (ASCII: models, textures) or an effect made earlier by the same entry.
struct CatalogArg {
    enum class Kind : uint8_t { Position, Target, Request, Float, Double, Int, Colour, Point, Name, Effect };
    Kind kind = Kind::Int;
    double number = 0;
    D3DXVECTOR3 point{0, 0, 0};
    const void* pointer = nullptr;

    static CatalogArg Position() { return {Kind::Position}; }
    static CatalogArg Target() { return {Kind::Target}; }
    static CatalogArg Request() { return {Kind::Request}; }
    static CatalogArg Float(float v) { return {Kind::Float, v}; }
    static CatalogArg Double(double v) { return {Kind::Double, v}; }
    static CatalogArg Int(int32_t v) { return {Kind::Int, (double)v}; }
    static CatalogArg Colour(uint32_t argb) { return {Kind::Colour, (double)argb}; }
    static CatalogArg Point(const D3DXVECTOR3& p) { return {Kind::Point, 0, p}; }
    static CatalogArg Name(const char* name) { return {Kind::Name, 0, {0, 0, 0}, name}; }
    static CatalogArg Effect(CEffect* effect) { return {Kind::Effect, 0, {0, 0, 0}, effect}; }

    uint32_t AsColour() const { return (uint32_t)number; }
    const char* AsName() const { return kind == Kind::Name ? (const char*)pointer : nullptr; }
    CEffect* AsEffect() const { return kind == Kind::Effect ? (CEffect*)pointer : nullptr; }
};

class IEffectCatalog {
  public:
    virtual ~IEffectCatalog() = default;
    // Runs one operation for the request with the row's arguments in order; returns the effect the
    // operation hands back (null when it hands back none). Colour lookups return null here; their colour is
    // what LookUpColour answers.
    virtual CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args);
    // The colour lookups of the hit rows (GetHitColor, GetHitShadeColor, GetHitGlowColor and the colour
    // sets) for a selector; the default answers the built-in hit colours.
    virtual uint32_t LookUpColour(CatalogOp op, int32_t selector);
    // The four colours of a colour set (GetHitColorSet, GetHitColorSet2, GetHitColorSet3) for a selector;
    // the default answers LookUpColour's colour in all four.
    virtual std::array<uint32_t, 4> LookUpColours(CatalogOp op, int32_t selector);
    // An operation that answers a time in seconds (SpawnEffect660: when its hit lands, the moment the row's
    // sounds follow). The default runs Call and answers 0.
    virtual double CallTimed(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args);
};

// Null restores the empty catalog.
void SetEffectCatalog(IEffectCatalog* catalog);
// Forgets which operations the missing catalog told of, so a test sees each told again.
void ForgetMissingOpNotesForTesting();
IEffectCatalog& EffectCatalog();
