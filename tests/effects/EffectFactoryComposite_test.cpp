// The factory's composite rows against a recording catalog: call outlines, rows given in full, the counts
// bounded at 64, the fixed strike pattern, the interface flag, the returned main effects and the sounds.
#include "effects/EffectRequest.h"
#include "effects/Lightning.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectFixture.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace EffectFactoryComposite_test {

namespace {

using effecttest::EffectRowsTest;
using effecttest::IdCall;
using effecttest::RecordingCatalog;
using effecttest::SoundRecorder;

// ---- composite rows ----

// Each composite row's operations in order, runs written "Name xN".
const IdCall kOutlines[] = {
    {1, "efEffect::CExplode"},
    {2, "SpawnDustPuffs"},
    {6, "SpawnSpreadBillboardSqrt x6, efEffect::CConcentrate x2"},
    {7, "efEffect::CCombo, SpawnRisingGlows"},
    {8, "efEffect::CCombo, SpawnRisingGlows"},
    {9, "efEffect::CMagicSquare, SpawnRisingGlows x3"},
    {10, "efEffect::CCombo, SpawnRisingGlows"},
    {11, "SpawnSparkBurstScaled, SpawnHitBurst"},
    {18, "SpawnEffect18, SpawnHitBurst"},
    {19, "efEffect::CProjectile"},
    {34, "efEffect::CBatPoison"},
    {35, "SpawnEffect35"},
    {36, "CThunderBall::Create"},
    {37, "efEffect::CBatFailItem"},
    {47, "SpawnEffect46, efEffect::CFireStorm"},
    {49, "efEffect::CGlaciation"},
    {59, "efEffect::CTornado"},
    {60, "efEffect::CFire"},
    {64, "SpawnEffect64"},
    {65, "SpawnEffect65"},
    {67, "efEffect::CGodPower"},
    {73, "efEffect::CProjectile"},
    {84, "efEffect::CRotateHit, SpawnEffect13 x8"},
    {90, "SpawnEffect90"},
    {92, "SpawnEffect29, SpawnEffect81"},
    {94, "SpawnEffect94"},
    {95, "efEffect::CMorningShot"},
    {97, "SpawnEffect97"},
    {100, "efEffect::CBlizzard"},
    {101, "efEffect::CGlaciation"},
    {102, "efEffect::CThunderVolt"},
    {105, "efEffect::CThunderBeam, efEffect::CPlanetThunderSpark"},
    {107, "efEffect::CBlackHole"},
    {110, "efEffect::CFireBall"},
    {111, "efEffect::CFireBall"},
    {112, "efEffect::CFireBall"},
    {113, "efEffect::CFireBall"},
    {114, "SpawnShineFlash, SpawnEffect114"},
    {115, "SpawnShineFlash, SpawnEffect114"},
    {116, "SpawnShineFlash, SpawnEffect114"},
    {117, "SpawnShineFlash, SpawnEffect114"},
    {118, "efEffect::CRotateFireBall"},
    {119, "efEffect::CFireBreath2"},
    {120, "efEffect::CFireBreath2"},
    {121, "SpawnEffect121"},
    {122, "SpawnEffect121"},
    {123, "SpawnEffect121"},
    {124, "SpawnEffect121"},
    {125, "SpawnEffect121"},
    {126, "SpawnEffect97"},
    {127, "efEffect::CThunderVolt"},
    {131, "efEffect::CUpperHitEx"},
    {133, "efEffect::CUpperHitEx"},
    {137, "SpawnEffect137, efEffect::CHitThrust2"},
    {139, "SpawnSmokePuffPair"},
    {143, "SpawnEffect97"},
    {144, "SpawnEffect144, SpawnEffect137, efEffect::CHitThrust2, efEffect::CFlareBurst"},
    {154, "SpawnEffect154"},
    {156, "efEffect::CUpperHitEx"},
    {158, "SpawnShineFlash, SpawnEffect114"},
    {164, "SpawnHitStreaks, SpawnHitBurst"},
    {165, "SpawnHitStreaks, SpawnHitBurst, SpawnHitStreakFan"},
    {168, "SpawnImpactFlash, SpawnHitStreaksN"},
    {171, "SpawnStandardHit"},
    {172, "SpawnSparkBurst"},
    {175, "SpawnEffect175"},
    {176, "SpawnEffect175"},
    {178, "efEffect::CCombo"},
    {179, "efEffect::CCombo"},
    {184, "SpawnEffect181, efEffect::CSkillHit10"},
    {185, "SpawnHitStreaks, efEffect::CSkillHit1"},
    {190, "efEffect::CIceNeedle2"},
    {193, "efEffect::CGodPower"},
    {194, "efEffect::CSwordSkill"},
    {195, "efEffect::CSwordSkill"},
    {196, "efEffect::CYayoiSkill7"},
    {197, "efEffect::CSwordSkill04"},
    {198, "SpawnEffect198"},
    {208, "efEffect::CVeskStrike"},
    {211, "efEffect::CAria, efEffect::CLimeBomb"},
    {212, "efEffect::CAria, efEffect::CSheenaBomb"},
    {215, "efEffect::CFire"},
    {216, "efEffect::CFireBreath"},
    {217, "efEffect::CFireBreath"},
    {218, "efEffect::CFireBreath"},
    {219, "efEffect::CFireBreath"},
    {220, "SpawnShineFlash, efEffect::CLaser"},
    {221, "efEffect::CLastCurse"},
    {222, "SpawnEffect180, SpawnSpreadPlaneSqrt x3"},
    {223, "SpawnEffect181, SpawnSpreadPlaneSqrt x2"},
    {234, "SpawnEffect234, SpawnEffect234b x10"},
    {242, "SpawnEffect241, efEffect::CThunderBeam"},
    {249, "SpawnEffect90 x10"},
    {255, "SpawnEffect255 x100, SpawnSparkShower, SpawnEffect198"},
    {271, "efEffect::CArrow"},
    {272, "efEffect::CArrow"},
    {273, "efEffect::CArrow"},
    {278, "efEffect::CSetTrap"},
    {280, "SpawnEffect280"},
    {281, "efEffect::CSimpleHeal"},
    {282, "efEffect::CGroundFire"},
    {283, "efEffect::CGroundFire"},
    {285, "SpawnImpactGlow, SpawnHitStreaksN, SpawnEffect285, SpawnEffect285b, SpawnEffect285c"},
    {286, "SpawnImpactGlow, SpawnHitStreaksN, SpawnHitStreakFan, SpawnEffect285, SpawnEffect285b, "
          "SpawnEffect285c"},
    {292, "GetHitColorSet, SpawnImpactFlash, SpawnHitStreaksN"},
    {293, "GetHitColorSet, SpawnImpactFlash, SpawnHitStreaksN, SpawnHitStreakFan"},
    {295, "GetHitColor, GetHitShadeColor, GetHitGlowColor, SpawnEffect295d, SpawnHitStreaksDelayed"},
    {296, "GetHitColor, GetHitShadeColor, GetHitGlowColor, SpawnEffect295d, SpawnHitStreaksDelayed, "
          "SpawnSpreadBillboardSqrt x2"},
    {297, "GetHitColorSet2, SpawnHitStreaksN, SpawnEffect285"},
    {298, "GetHitColorSet2, SpawnImpactGlow, SpawnHitStreaksN, SpawnEffect285"},
    {299, "GetHitColorSet2, SpawnImpactGlow, SpawnHitStreaksN, SpawnHitStreakFan, SpawnEffect285"},
    {300, "GetHitColorSet3, SpawnImpactGlow, SpawnHitStreaksN, SpawnEffect285"},
    {301, "GetHitColorSet3, SpawnImpactGlow, SpawnHitStreaksN, SpawnEffect285"},
    {302, "GetHitColorSet3, SpawnImpactGlow, SpawnHitStreaksN, SpawnHitStreakFan, SpawnEffect285"},
    {320, "SpawnCylinderWaveNoDepth x8"},
    {321, "SpawnSlashHit"},
    {322, "SpawnSlashHit"},
    {323, "SpawnSlashHit"},
    {331, "efEffect::CCombo"},
    {338, "efEffect::CGlaciation"},
    {341, "efEffect::CMoveTornado"},
    {342, "efEffect::CThunderVolt"},
    {343, "GetHitColorSet2, SpawnImpactGlow, SpawnHitStreaksN, SpawnEffect285, efEffect::CThunderVolt"},
    {344, "efEffect::CYayoiSkill7"},
    {363, "SpawnEffect363"},
    {364, "efEffect::CBatFailItem"},
    {365, "efEffect::CBatBlind"},
    {372, "efEffect::CUpper, efEffect::CEffectEnchant"},
    {373, "SpawnHitStreaksDelayed, SpawnSpreadBillboardSqrt x2"},
    {385, "SpawnSpreadPlaneSqrt x3, SpawnSparkShower x2, efEffect::CHitThrust3"},
    {392, "SpawnEffect20, efEffect::CSakura"},
    {394, "SpawnEffect330, CThunderBall::Create"},
    {396, "SpawnEffect93"},
    {397, "SpawnEffect94"},
    {398, "SpawnEffect159, SpawnSpreadBillboardSqrt, efEffect::CConcentrate"},
    {399, "SpawnEffect63, SpawnEffect82"},
    {402, "efEffect::CFlowerLight"},
    {404, "SpawnEffect404, efEffect::CUpper"},
    {405, "SpawnEffect404 x3, SpawnEffect405, efEffect::CUpper"},
    {409, "SpawnEffect409, efEffect::CCrush"},
    {410, "SpawnEffect410"},
    {412, "SpawnEffect412"},
    {413, "SpawnEffect412"},
    {414, "SpawnEffect48 x9"},
    {422, "efEffect::CCurseRain"},
    {425, "efEffect::CIceberg"},
    {426, "efEffect::CCatastrophe"},
    {427, "efEffect::CTempest"},
    {430, "SpawnEffect430 x5, SpawnEffect430b"},
    {435, "SpawnSpreadBillboardSqrt x10, SpawnEffect435 x2"},
    {436, "efEffect::CFireSpear"},
    {437, "SpawnHitStreaks, SpawnShineFlash, SpawnHitStreakFan, SpawnHitBurst"},
    {441, "SpawnEffect441"},
    {442, "SpawnSpreadBillboardSqrt x2, efEffect::CConcentrate, SpawnEffect441"},
    {443, "SpawnEffect443"},
    {445, "efEffect::CHakutoHold x6"},
    {447, "efEffect::CHakutoGourai x7"},
    {450, "efEffect::CHakutoAttack"},
    {451, "SpawnEffect175"},
    {452, "SpawnEffect175"},
    {453, "SpawnEffect83"},
    {454, "SpawnImpactFlash, SpawnHitStreaksN, SpawnHitStreakFan, SpawnHitBurst"},
    {455, "SpawnImpactFlash x5, SpawnHitStreaksN x5, SpawnHitBurst x5"},
    {456, "SpawnEffect456b, SpawnEffect456, efEffect::CRotateHit"},
    {457, "SpawnEffect387, SpawnEffect456, efEffect::CRotateHit"},
    {458, "efEffect::CUpper x2, SpawnEffect140 x2"},
    {461, "SpawnSparkBurstScaled, SpawnHitBurst, SpawnHitStreakFan"},
    {463, "efEffect::CYayoiSkill7 x8"},
    {464, "SpawnEffect83 x2, SpawnWindSwirl x28"},
    {468, "SpawnSlashHit"},
    {482, "SpawnEffect481"},
    {483, "SpawnEffect481"},
    {485, "SpawnEffect481"},
    {486, "SpawnEffect481"},
    {488, "SpawnEffect488"},
    {491, "SpawnEffect481"},
    {505, "SpawnSparkBurst"},
    {506, "SpawnSparkBurst, SpawnHitStreakFan x3"},
    {507, "SpawnSparkBurst, SpawnHitStreakFan x3"},
    {508, "efEffect::CCriticalHit"},
    {509, "efEffect::CCriticalHit"},
    {511, "efEffect::CSkill"},
    {512, "efEffect::CSkill"},
    {513, "efEffect::CMagicSquare"},
    {527, "efEffect::CMoveFire"},
    {528, "efEffect::CMoveFire"},
    {532, "efEffect::CMolotov"},
    {533, "efEffect::CMolotov"},
    {534, "SpawnSpreadPlaneSqrt x3, efEffect::CMolotov"},
    {538, "efEffect::CThunder"},
    {539, "efEffect::CThunder"},
    {540, "efEffect::CThunder"},
    {546, "efEffect::CRotateHit"},
    {548, "SpawnSpreadBillboardSqrt x3, efEffect::CHoumeizan"},
    {550, "efEffect::CRotateHit"},
    {551, "SpawnEffect551, SpawnEffect549"},
    {552, "SpawnCylinderWave, efEffect::CWaveImpact"},
    {553, "efEffect::CDirImpact"},
    {565, "efEffect::CGlaciation"},
    {568, "SpawnEffect430b, SpawnEffect205"},
    {569, "efEffect::CFireStorm"},
    {571, "SpawnSparkleRing"},
    {574, "SpawnEffect574"},
    {575, "efEffect::CHitThrust2"},
    {576, "efEffect::CHitThrust2"},
    {577, "efEffect::CGodPower"},
    {578, "efEffect::CBubblePoison"},
    {579, "efEffect::CBubblePoison"},
    {580, "SpawnCylinderWave, SpawnEffect580"},
    {582, "SpawnEffect409 x32, SpawnEffect544"},
    {583, "efEffect::CBatPoison x2"},
    {584, "SpawnEffect493 x2"},
    {585, "SpawnSpreadPlaneSqrt x2, efEffect::CResonance"},
    {586, "SpawnEffect586"},
    {587, "SpawnEffect63, SpawnEffect587"},
    {592, "SpawnEffect592"},
    {593, "efEffect::CArrow"},
    {594, "SpawnEffect594 x4, efEffect::CSmokeBall"},
    {597, "SpawnEffect597 x9"},
    {601, "SpawnEffect601"},
    {602, "SpawnEffect387"},
    {603, "SpawnEffect523, efEffect::CUpper"},
    {606, "SpawnEffect606"},
    {607, "SpawnSpreadBillboardSqrt x3, SpawnEffect167, SpawnHitBurst, efEffect::CUpperHitEx2"},
    {608, "SpawnEffect15, efEffect::CDownHitEx"},
    {609, "SpawnEffect16, efEffect::CDownHitEx"},
    {610, "SpawnSlashHit"},
    {611, "SpawnSlashHit"},
    {616, "SpawnEffect615, SpawnHitStreakFan"},
    {618, "SpawnEffect618"},
    {622, "SpawnEffect175"},
    {623, "SpawnEffect175, SpawnHitStreaksN, SpawnHitStreaksDelayed"},
    {625, "SpawnHitStreaks, SpawnShineFlash, SpawnHitBurst"},
    {626, "SpawnHitStreaks, SpawnShineFlash, SpawnHitStreakFan, SpawnHitBurst"},
    {631, "efEffect::CHoumeizan"},
    {632, "SpawnSpreadBillboardSqrt x3, efEffect::CYayoiSkill7 x6"},
    {634, "SpawnEffect387"},
    {635, "efEffect::CReppa"},
    {654, "SpawnHitStreaks, SpawnShineFlash, SpawnHitBurst"},
    {655, "SpawnHitStreaks, SpawnShineFlash, SpawnHitStreakFan, SpawnHitBurst"},
    {656, "SpawnSpreadBillboardSqrt x15, SpawnEffect656 x3"},
    {657, "SpawnSpreadBillboardSqrt x3, SpawnStandardHit, SpawnHitBurst, efEffect::CUpperHitEx2"},
    {660, "SpawnEffect660"},
    {661, "SpawnEffect660"},
    {662, "SpawnEffect660"},
    {664, "SpawnEffect664"},
    {665, "efEffect::CHitThrust3"},
    {666, "SpawnEffect666"},
    {668, "efEffect::CSpecialFire"},
    {671, "SpawnEffect669 x24, efEffect::CGlaciation"},
    {672, "efEffect::CCutIn"},
    {673, "efEffect::CCombo, efEffect::CUpper, efEffect::CEffectEnchant"},
    {675, "SpawnHitStreaks, SpawnEffect675"},
    {676, "SpawnHitStreaks, SpawnEffect676 x2"},
    {677, "SpawnHitStreaks, SpawnEffect677"},
    {679, "efEffect::CThunderVolt x16"},
    {685, "efEffect::CEnergyBall"},
    {686, "SpawnExplosionSprites x20, efEffect::CExplode x3"},
    {687, "efEffect::CMagma"},
    {689, "SpawnEffect689b x2, SpawnEffect689 x6"},
    {699, "efEffect::CBlizzard x2"},
    {712, "efEffect::CCircleTrap"},
    {713, "SpawnEffect713 x60, efEffect::CMagicBarrier"},
    {714, "efEffect::CEncount"},
    {715, "SpawnEffect715"},
    {721, "efEffect::CYinyang"},
    {723, "SpawnEffect65, SpawnEffect723, efEffect::CRotateHit"},
};

TEST_F(EffectRowsTest, CompositeRowsCallTheirOperationsInOrder) {
    // Where a row's rule fixes how often it makes an object, or the object must exist before its steps.
    const std::map<int, std::string> counted = {
        {36, ""}, // CThunderBall::Create belongs to this module, not to the catalog
        {394, "SpawnEffect330"},
        {184, "SpawnEffect181, efEffect::CSkillHit10 x6"},
        {392, "SpawnEffect20, efEffect::CSakura x2"},
        {603, "SpawnEffect523, efEffect::CUpper x2"},
        {661, "SpawnEffect660 x2"},
        {662, "SpawnEffect660 x3"},
        {713, "efEffect::CMagicBarrier, SpawnEffect713 x60"},
        {455, ""}, // five rounds of flash, streaks and burst: checked below
    };
    for (const IdCall& c : kOutlines) {
        CallsOf(Request(c.id, 0));
        const auto special = counted.find(c.id);
        if (c.id == 455)
            continue;
        EXPECT_EQ(catalog.Outline(), special != counted.end() ? special->second : std::string(c.calls))
            << c.id;
    }
    CallsOf(Request(455, 0));
    std::string rounds;
    for (int k = 0; k < 5; ++k)
        rounds += std::string(k ? ", " : "") + "SpawnImpactFlash, SpawnHitStreaksN, SpawnHitBurst";
    EXPECT_EQ(catalog.Outline(), rounds);

    // The thunder balls of 36 and 394 are made here.
    CallsOf(Request(36, 0));
    size_t balls = 0;
    for (CEffect* e : CEffectTable::Get().entries)
        balls += dynamic_cast<CThunderBall*>(e) != nullptr;
    EXPECT_EQ(balls, 1u);
}

TEST_F(EffectRowsTest, RowsGivenInFullPassTheirValues) {
    const IdCall cases[] = {
        {1, "efEffect::CExplode(P, 1.5, 1, 0x8CC85032, 1, 0, 0.5, 1.3, 0)"},
        {19, "efEffect::CProjectile(0, P, (2.5, 3.5, 4.5), T, 2.25, 2.5)"},
        {73, "efEffect::CProjectile(2, P, (2.5, 3.5, 4.5), T, 2.25, 2.5)"},
        {221, "efEffect::CLastCurse(16, 1, 0, 5, 0, 3, P, 0.15)"},
        {281, "efEffect::CSimpleHeal(16, 1, 0, 0, P, 1.5, 0x005050F0, 200, 2, 0, 0)"},
        {365, "efEffect::CBatBlind(16, 1, 0, 5, P, 1.5, 0xA0C86432, 0)"},
        {402, "efEffect::CFlowerLight(16, 1, 0, 5, P, 1.5, 1)"},
        {422, "efEffect::CCurseRain(16, 1, 0, 5, P, 1.5, 0, 0)"},
        {685, "efEffect::CEnergyBall(5, 1, 0, 0, P, 1.5, 7)"},
        {687, "efEffect::CMagma(5, 1, 0, 0, P, 1.5)"},
        {714, "efEffect::CEncount(16, 1, 0, 0, P, 1.5, 255)"},
        {721, "efEffect::CYinyang(16, 1, 0, 5, P, 1.5, 0, 0)"},
        {321, "SpawnSlashHit(P, 0, 1.5, 2.5, 0.25, 1, 0, 0, 4, 0)"},
        {322, "SpawnSlashHit(P, 1, 1.5, 2.5, 0.25, 1.4, 2.25, 0, 4, 0)"},
        {323, "SpawnSlashHit(P, 1, 1.5, 2.5, 0.25, 3, 3, 1, 4, 0)"},
        {468, "SpawnSlashHit(P, 1, 1.5, 3.40282e+38, 3.40282e+38, 3, 3, 1, 4, 0)"},
        {610, "SpawnSlashHit(P, 1, 1.5, 3.40282e+38, 3.40282e+38, 3, 0, 1, 4, 0)"},
        {611, "SpawnSlashHit(P, 1, 1.5, 3.40282e+38, 3.40282e+38, 3, 0, 1, 3, 0)"},
        {372, "efEffect::CEffectEnchant(P, 0, 0x64000000)"},
        {404, "SpawnEffect404(P, 0.6, 1.5, 1.5, 1, 0); efEffect::CUpper(P, 0xC864FA14, 1.2, 1, 0, 5)"},
        {405, "SpawnEffect404((1, 2, 3), 0.6, 1.5, 1.5, 1, 0); SpawnEffect404((1, 2.6, 3), 0.6, 1.6, 1.6, 1, "
              "0.3); "
              "SpawnEffect404((1, 3.2, 3), 0.6, 1.7, 1.7, 1, 0.6); SpawnEffect405(P, 0.4, 1.5, 0); "
              "efEffect::CUpper(P, 0xC864FA14, 1.5, 1, 1, 5)"},
        {458, "efEffect::CUpper(P, 0xC8C83232, 1.5, 1, 0, 5); efEffect::CUpper(P, 0xC8C85032, 1.5, 1, 1, 5); "
              "SpawnEffect140(P, 0xA0F0F0F0, 3, (0, 0, 0), 0.4); SpawnEffect140(P, 0xA0F0F0F0, 3, (0, 0, 0), "
              "0.4)"},
        {603, "SpawnEffect523(P, 1.5); efEffect::CUpper(P, 0x64643296, 1.5, 1, 0, 5); "
              "efEffect::CUpper(P, 0x64969632, 1.5, 1, 1, 5)"},
        {699, "efEffect::CBlizzard(P, 12, 18, 1, 1, 3, 0); efEffect::CBlizzard(P, 12, 23.4, 1, 1, 3, 0)"},
        {585, "SpawnSpreadPlaneSqrt(P, \"circle_11\", 0x64FFFFFF, 6, 0.4, 0); "
              "SpawnSpreadPlaneSqrt(P, \"circle_11\", 0x64FFFFFF, 6, 0.4, -0.08); efEffect::CResonance(16, "
              "1, 0, 5, P, 1.5, 0)"},
        {584, "SpawnEffect493(P, 0x78000000, 0.5, 1.5, 0x5A000000, 2); "
              "SpawnEffect493(P, 0x78643296, 0.5, 1.5, 0x5A643296, 5)"},
        {552, "SpawnCylinderWave(P, 1.5, 0x4B6464C8, 0.4, 0x5AC86432); "
              "efEffect::CWaveImpact(16, 1, 0, 5, 0.4, 0.1, P, 1.5, 0x4B6464C8, 0x5AC86432, 3, 2)"},
    };
    for (const IdCall& c : cases)
        EXPECT_EQ(CallsOf(c.id), c.calls) << c.id;

    SEffectRequest q = Request(372, 0);
    q.SetValue2(2.0f);
    EXPECT_EQ(CallsOf(q),
              "efEffect::CUpper(P, 0xC8000000, 1.5, 1, 1, 5); efEffect::CEffectEnchant(P, 3, 0x64000000)");
    q = Request(672, 12.9f);
    q.SetValue2(3.0f);
    q.direction.x = -1.5f;
    EXPECT_EQ(CallsOf(q), "efEffect::CCutIn(12, 0, 3, 1, (0, 0, 0), (1.5, 1.5, 0), 1, 0)");
    q.direction.x = -0.5f; // below 0 as a float: mirrored
    EXPECT_EQ(CallsOf(q), "efEffect::CCutIn(12, 0, 3, 1, (0, 0, 0), (1.5, 1.5, 0), 1, 0)");
    q.direction.x = 0;
    EXPECT_EQ(CallsOf(q), "efEffect::CCutIn(12, 0, 3, 1, (0, 0, 0), (1.5, 1.5, 0), 0, 0)");
    q = Request(208, 0);
    q.direction.x = 0;
    CallsOf(q);
    EXPECT_NE(catalog.calls[0].find(
                  "\"effect\\obj033\", 20, 1, 1, 0, 0.5, 0.5, 0.5, 0.214286, 1.5, P, 25, 3.14159, 0"),
              std::string::npos)
        << catalog.calls[0];
}

TEST_F(EffectRowsTest, FireBreathsFollowTheValueUpToTheCap) {
    const struct {
        float value;
        size_t count;
    } cases[] = {{0.1f, 1},
                 {1.0f, 5},
                 {0, 1},
                 {-3, 1},
                 {100, 64},
                 {std::numeric_limits<float>::quiet_NaN(), 1},
                 {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) {
        CallsOf(Request(216, c.value));
        EXPECT_EQ(catalog.calls.size(), c.count) << c.value;
    }
    EXPECT_NE(log.text().find("effect 216 asks for 500 effects; making 64"), std::string::npos) << log.text();
    CallsOf(Request(217, 1.0f));
    ASSERT_EQ(catalog.calls.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(catalog.calls[k], "efEffect::CFireBreath(16, 1, " + RecordingCatalog::Number(-0.2 * k) +
                                        ", 1, 0.0519615, P, T, 1.5, 0xC86464C8, 1)");
}

TEST_F(EffectRowsTest, StrikeRowRepeatsUpToTheCapWithACopiedRequest) {
    CallsOf(Request(154, 3.0f));
    ASSERT_EQ(catalog.calls.size(), 3u);
    EXPECT_EQ(catalog.calls[0], "SpawnEffect154(R, (1, 2, 3), 0)");
    EXPECT_NE(catalog.calls[2].find(", 0.1)"), std::string::npos) << catalog.calls[2];
    for (const SEffectRequest& copy : catalog.requests) {
        EXPECT_EQ(copy.ValueFloat(), 90.0f);
        EXPECT_EQ(copy.Value2Float(), 3.0f);
        EXPECT_EQ(copy.position, D3DXVECTOR3(1, 2, 3)) << "the copy keeps the request's own fields";
    }
    CallsOf(Request(154, 1000.0f));
    EXPECT_EQ(catalog.calls.size(), 65u);
    EXPECT_NE(log.text().find("effect 154 asks for 999 effects; making 64"), std::string::npos);
    CallsOf(Request(154, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(catalog.calls.size(), 1u);
    CallsOf(Request(154, -5.0f));
    EXPECT_EQ(catalog.calls.size(), 1u);
}

TEST_F(EffectRowsTest, TheBarrierIsFullyBuiltWhenReturned) {
    CEffect::ClearAll();
    catalog.Clear();
    CEffect* barrier = CreateEffect(Request(713));
    ASSERT_NE(barrier, nullptr);
    ASSERT_EQ(catalog.calls.size(), 61u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CMagicBarrier(16, 1, 0, 0, P, 1.5, 0xC8C85032, 255, 5)");
    EXPECT_EQ(catalog.calls[1], "SpawnEffect713(E, 0)");
    EXPECT_EQ(catalog.calls[60], "SpawnEffect713(E, 17.7)");
}

TEST_F(EffectRowsTest, TheStrikePatternIsTheSameEveryTimeAndLeavesTheRandomStreamAlone) {
    using quillon::Xorshift::global_rand;
    using quillon::Xorshift::global_state;
    const auto saved = global_state;
    const uint32_t expected[3] = {global_rand(), global_rand(), global_rand()};
    global_state = saved;
    CallsOf(Request(679, 0.5f));
    const std::vector<std::string> first = catalog.calls;
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(global_rand(), expected[0]);
    EXPECT_EQ(global_rand(), expected[1]);
    EXPECT_EQ(global_rand(), expected[2]);
    CallsOf(Request(679, 0.5f));
    EXPECT_EQ(catalog.calls, first);
    EXPECT_NE(first[0], first[1]) << "the strikes are scattered";
}

TEST_F(EffectRowsTest, InterfaceRowsMakeTheirEffectsInTheInterfaceGroupAndLeaveTheFlagClear) {
    for (int id : {10, 178, 179, 331, 672, 673}) {
        effectInterfaceFlag = 1;
        CallsOf(id);
        ASSERT_FALSE(catalog.interfaceFlags.empty()) << id;
        for (uint8_t flag : catalog.interfaceFlags)
            EXPECT_EQ(flag, 1) << id;
        EXPECT_EQ(effectInterfaceFlag, 0) << id;
        effectInterfaceFlag = 0;
        CallsOf(id);
        EXPECT_EQ(catalog.interfaceFlags[0], 1) << id;
        EXPECT_EQ(effectInterfaceFlag, 0) << id;
    }
    // A constructor that throws leaves the flag clear too; the failure reaches the caller.
    catalog.throwing = true;
    effectInterfaceFlag = 0;
    EXPECT_THROW(CreateEffect(Request(10)), std::runtime_error);
    EXPECT_EQ(effectInterfaceFlag, 0);
    catalog.throwing = false;
    // Other rows leave the caller's flag as it is.
    effectInterfaceFlag = 1;
    CallsOf(7);
    EXPECT_EQ(catalog.interfaceFlags[0], 1);
    EXPECT_EQ(effectInterfaceFlag, 1);
    effectInterfaceFlag = 0;
    CallsOf(7);
    EXPECT_EQ(catalog.interfaceFlags[0], 0);
}

// ---- returned main effects ----

TEST_F(EffectRowsTest, OnlyTheReturningIdsHandBackTheirMainEffect) {
    const std::set<int> returning = {96,  142, 114, 115, 116, 117, 158, 97,  126, 143, 98,  99,  145, 100,
                                     101, 146, 147, 102, 127, 103, 136, 153, 104, 105, 107, 110, 111, 112,
                                     113, 118, 119, 120, 121, 122, 123, 124, 125, 129, 332, 664, 131, 133,
                                     156, 137, 138, 144, 149, 209, 210, 213, 214, 278, 281, 282, 283, 348,
                                     349, 372, 673, 402, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478,
                                     479, 480, 598, 599, 685, 687, 711, 712, 713, 714, 721};
    ASSERT_EQ(returning.size(), 81u);
    const std::set<int> spawnersReturningNull = {130, 132, 134, 135, 141, 150, 151, 152};
    for (int id = 1; id <= kEffectIdCount; ++id) {
        CEffect::ClearAll();
        catalog.Clear();
        CEffect* made = CreateEffect(Request(id, 0));
        const bool expected = returning.count(id) || spawnersReturningNull.count(id);
        EXPECT_EQ(made != nullptr, expected) << id;
    }
    catalog.makeEffects = false;
    for (int id : spawnersReturningNull)
        EXPECT_EQ(CreateEffect(Request(id, 0)), nullptr) << id;
}

TEST_F(EffectRowsTest, EveryIdButTheGapsHasARow) {
    for (int id = 1; id <= kEffectIdCount; ++id) {
        CallsOf(Request(id, 0));
        const bool gap = id == 106 || id == 108 || id == 109;
        const bool made = !catalog.calls.empty() || CEffectTable::Get().LiveCount() > 0;
        EXPECT_EQ(made, !gap) << id;
    }
    EXPECT_EQ(log.text().find("no row"), std::string::npos);
}

// ---- sounds ----

const IdCall kSounds[] = {
    {7, "ef082 ef109"},
    {8, "ef082 ef109"},
    {9, "ef805"},
    {10, "ef082 ef109"},
    {34, "ef072 ef098"},
    {35, "ef073 ef810 ef098"},
    {36, "ef153 ef098"},
    {65, "sb022"},
    {84, "ef810 ef061 ef014"},
    {94, "ef077c ef807z+0.9 ef063+0.9 ef064+0.9 ef098+0.9 ef103+0.9"},
    {100, "ef077b ef117c ef121"},
    {105, "ef075 ef077b ef940"},
    {107, "ef146b ef153 ef931 ef940 ef077b"},
    {175, "sb020"},
    {176, "sb020 sb023"},
    {178, "ef109"},
    {179, "ef109"},
    {184, "ef078c ef079"},
    {185, "ef044 ef073"},
    {198, "ef077"},
    {208, "ef70z"},
    {216, "ef064 ef063"},
    {217, "ef064 ef063"},
    {218, "ef064 ef063"},
    {219, "ef064 ef063"},
    {220, "ef925b ef077c ef048 ef082 ef810"},
    {221, "ef075 ef104"},
    {234, "ef805 ef071 ef108"},
    {242, "ef146b ef153 ef931 ef803"},
    {255, "ef077"},
    {285, "sb002 sb005 ef064"},
    {286, "sb002 sb005 ef064 ef060"},
    {292, "sb020"},
    {293, "sb021"},
    {295, "sb005"},
    {296, "sb006"},
    {297, "sb024"},
    {298, "sb024 sb023"},
    {299, "sb021 sb023"},
    {300, "sb024"},
    {301, "sb024 sb023"},
    {302, "sb021 sb023"},
    {320, "ef70z2 ef933"},
    {331, "ef109"},
    {363, "ef072 ef098 ef077b"},
    {365, "ef072 ef103 ef098 ef077b"},
    {373, "sc015"},
    {385, "ef704 ef933 ef061 sb006"},
    {394, "ef153 ef098"},
    {397, "ef077c ef807z+1.3 ef063+1.3 ef064+1.3 ef098+1.3 ef103+1.3"},
    {404, "ef064 ef109"},
    {409, "ef060 ef061"},
    {410, "ef073 ef810 ef803 ef806"},
    {412, "ef153 ef931"},
    {413, "ef153 ef931 ef930b@95"},
    {414, "ef806 ef803 ef095+0.8 ef376+0.8 ef806+0.8 ef803+0.8"},
    {435, "ef908 ef909 ef933 ef044"},
    {436, "ef075b ef109b"},
    {441, "sb021 ef908 ef909 ef044"},
    {442, "sb022 ef908 ef909 ef933 ef044 ef703"},
    {443, "sb021 ef908 ef909 ef044"},
    {445, "ef037 ef044"},
    {447, "ef933"},
    {450, "ef037"},
    {451, "sb020 sb023"},
    {452, "sb020 sb023"},
    {453, "ef098"},
    {454, "sb021"},
    {456, "ef060+0.2 ef061+0.2 ef073+0.2 ef810+0.2"},
    {457, "ef060+0.2 ef061+0.2 ef073+0.2 ef810+0.2 ef803+0.2 ef806+0.2"},
    {463, "ef077 ef146b+1 ef930b+1"},
    {464, "ef212 ef213"},
    {482, "ef073"},
    {483, "ef073 ef803"},
    {485, "ef073"},
    {486, "ef073 ef803"},
    {491, "ef073"},
    {506, "sb005"},
    {507, "sb005"},
    {508, "ef933"},
    {509, "sb023 sb024"},
    {511, "ef802"},
    {512, "ef107"},
    {513, "ef805"},
    {532, "ef063 ef064"},
    {533, "ef063 ef064 ef704"},
    {534, "ef063 ef064 ef704 ef703"},
    {538, "ef153 ef931"},
    {539, "ef153 ef931 ef930"},
    {540, "ef153 ef931 ef930 ef803"},
    {546, "ef060 ef061 ef073 ef810"},
    {550, "ef073 ef810"},
    {552, "ef073"},
    {580, "sb006"},
    {583, "ef807z ef063 ef064 ef098 ef103"},
    {584, "ef807z ef063 ef064 ef098 ef103"},
    {585, "ef109 ef805 se910 se911 ef060 ef073"},
    {592, "sb023"},
    {606, "ef805 ef70z2"},
    {622, "sb020 sb023"},
    {623, "sb020 sb023"},
    {665, "ef704 ef044"},
    {686, "ef073 ef060 ef061"},
    {715, "ef105"},
    {723, "ef060+0.2 ef061+0.2 ef073+0.2 ef810+0.2"},
    {64, "ef907 ef907+0.1 ef907+0.2"},
    {455, "sb020 sb020+0.07 sb020+0.14 sb020+0.21 sb020+0.28"},
    {656, "ef909 ef933 ef044 ef703 ef909+0.15 ef933+0.15 ef044+0.15 ef703+0.15 ef909+0.3 ef933+0.3 ef044+0.3 "
          "ef703+0.3"},
};

class EffectRowSoundsTest : public EffectRowsTest {
  protected:
    std::string SoundsOf(const SEffectRequest& q) {
        CEffect::ClearAll();
        sounds.Clear();
        CreateEffect(q);
        return sounds.Heard();
    }
    SoundRecorder sounds;
};

TEST_F(EffectRowSoundsTest, RowsPlayTheirSoundLists) {
    for (const IdCall& c : kSounds)
        EXPECT_EQ(SoundsOf(Request(c.id, 0)), c.calls) << c.id;
    EXPECT_EQ(SoundsOf(Request(3, 0)), "");
}

TEST_F(EffectRowSoundsTest, SoundsThatFollowTheRequest) {
    SEffectRequest q = Request(60, 0);
    q.scale.x = 4.9f;
    EXPECT_EQ(SoundsOf(q), "ef064 ef228");
    q.scale.x = 7;
    EXPECT_EQ(SoundsOf(q), "ef064 ef228 ef704 ef703");
    q.id = 215;
    q.scale.x = 5;
    EXPECT_EQ(SoundsOf(q), "ef063 ef064 ef704");
    catalog.answeredTime = 0.4;
    // The talismans' sounds follow the last one's landing, 0.7 s after its start.
    EXPECT_EQ(SoundsOf(Request(660, 0)), "ef037 se023+0.7");
    EXPECT_EQ(SoundsOf(Request(661, 1.0f)), "ef037 ef906@90+0.78 ef014+0.78");
    EXPECT_EQ(SoundsOf(Request(343, 2.5f)), "ef933+2.5 ef931+2.5");
    EXPECT_EQ(SoundsOf(Request(154, 3.0f)), "sb024 sb024+0.05 sb024+0.1");

    const std::string rain = SoundsOf(Request(422, 0));
    auto count = [](const std::string& text, const std::string& cue) {
        size_t n = 0;
        for (size_t at = text.find(cue); at != std::string::npos; at = text.find(cue, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(rain.substr(0, 5), "ef940");
    EXPECT_EQ(count(rain, "ef077"), 3u);
    EXPECT_EQ(count(rain, "ef807z"), 5u);
    EXPECT_EQ(count(rain, "ef703+"), 40u);
    EXPECT_EQ(count(rain, "ef704+"), 40u);

    const std::string strikes = SoundsOf(Request(679, 0.5f));
    EXPECT_EQ(count(strikes, "ef933+"), 16u);
    EXPECT_EQ(count(strikes, "ef931+"), 16u);
    EXPECT_NE(strikes.find("ef930+0.5"), std::string::npos) << strikes;
    EXPECT_EQ(strikes, SoundsOf(Request(679, 0.5f)));
}

} // namespace

} // namespace EffectFactoryComposite_test
