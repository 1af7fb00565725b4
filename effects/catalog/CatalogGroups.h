// The catalog's groups of operations, one line per group. A group is one source file (named after what it
// makes) that defines `std::span<const CatalogOpRow> NAME()`, its table with one row per operation; adding
// a group means adding its line here, adding an effect means adding a row to its group's table.
#pragma once

#include "effects/catalog/CatalogEffects.h"

#include <span>

// clang-format off
#define EFFECT_CATALOG_GROUPS(G) \
    G(SpreadSpawnerOps)          \
    G(HitSpawnerOps)             \
    G(HitPresetOps)              \
    G(BloodAndSlashHitOps)       \
    G(SmokeAndExplosionOps)      \
    G(StatusMarkOps)             \
    G(ComboBurstOps)             \
    G(UpwardBlowOps)             \
    G(DustPuffOps)               \
    G(CutInOps)                  \
    G(WindEffectOps)             \
    G(FireShotOps)               \
    G(FireBurstAndAuraOps)       \
    G(FireAndMolotovOps)         \
    G(GroundFlameOps)            \
    G(SlashHitOps)               \
    G(IceNeedleOps)              \
    G(BlizzardOps)               \
    G(BlackHoleAndSparkleOps)    \
    G(ThunderStrikeOps)          \
    G(LightningVoltOps)          \
    G(ThunderBeamOps)            \
    G(IceCrystalOps)             \
    G(IceWallOps)                \
    G(HealOps)                   \
    G(EnchantmentOps)            \
    G(ChantAuraOps)              \
    G(RainOfFireOps)             \
    G(ThrustHitOps)              \
    G(PoisonAndBloodOps)         \
    G(WaveImpactOps)             \
    G(SkillAndRotateHitOps)      \
    G(UpwardSparkHitOps)         \
    G(ArrowOps)                  \
    G(PopupOps)                  \
    G(TrapMarkerOps)             \
    G(HitComboOps)               \
    G(SetTrapAndGroundFireOps)   \
    G(GlyphEmitterOps)           \
    G(FallingLeafOps)            \
    G(StatusCloudOps)            \
    G(StatusDownOps)             \
    G(SlashKnifeOps)             \
    G(PiercingThrustOps)         \
    G(SkillBurstOps)             \
    G(SwordSkillOps)             \
    G(HealingAndCureOps)         \
    G(IceNeedleLineOps)          \
    G(SkillHit10Ops)             \
    G(RotatingAttackOps)         \
    G(KnifeAndRotateBlowOps)     \
    G(FireStormAndGodPowerOps)   \
    G(ShingaryusenOps)           \
    G(HeldEffectOps)             \
    G(AreaHealingOps)            \
    G(WebsSpiralOps)             \
    G(ProjectileOps)             \
    G(ExplosionOps)              \
    G(CureRevivalOps)            \
    G(LimeBombOps)               \
    G(SheenaBombOps)             \
    G(DarkMagicOps)              \
    G(FlamePillarOps)            \
    G(FireballOps)               \
    G(ConcentrateBurstOps)       \
    G(PetalBurstOps)             \
    G(CrushAndCriticalHitOps)    \
    G(LaserAndLastCurseOps)      \
    G(ElementSpawnerOps)         \
    G(WindBladeOps)              \
    G(ElementStrikeOps)          \
    G(LightPillarSkillOps)       \
    G(FallingStrikeOps)          \
    G(DrainStreamOps)            \
    G(SkillAndShearHitOps)       \
    G(CurseRainOps)              \
    G(LightningBoltOps)          \
    G(SwirlResonanceOps)         \
    G(SmallStrikeOps)            \
    G(CatastropheOps)            \
    G(CrossImpactOps)            \
    G(FireSpearOps)              \
    G(TalismanOps)               \
    G(EnergySphereOps)           \
    G(RuneMagicOps)              \
    G(IcebergOps)
// clang-format on

#define EFFECT_CATALOG_GROUP_DECLARE(name) std::span<const CatalogOpRow> name();
EFFECT_CATALOG_GROUPS(EFFECT_CATALOG_GROUP_DECLARE)
#undef EFFECT_CATALOG_GROUP_DECLARE
