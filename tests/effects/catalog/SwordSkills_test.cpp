// The sword techniques: the pillar's six funnels and its flame streaks, the double spiral's spark pairs and
// the lightning sword's bolts.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/SwordSkills.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace SwordSkills_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, PillarMakesSixFunnelsAndNoStreaksInTheFrameOfTheSixth) {
    WatchingCatalog catalog({CatalogOp::SpawnSmokeLift});
    SetEffectCatalog(&catalog);
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(197, 2));
    EXPECT_EQ(sounds.Heard(), "ef909 ef077 ef933 ef931 ef803 ef063 ef064 ef072");
    EXPECT_EQ(Outline(Pieces()), "circle_11 x2 circle_04 beam_02 ball_02 x3");
    EffectRef<efEffect::CSwordSkill04> pillar(Live<efEffect::CSwordSkill04>()[0]);
    Step(0);
    EXPECT_TRUE(Live<CEffectModel>().empty()) << "the first update makes nothing";
    Step(0.15);
    EXPECT_EQ(pillar->funnelsMade, 1u);
    EXPECT_EQ(catalog.calls.size(), 15u) << "a flame streak per 0.01 s";
    catalog.calls.clear();
    Step(1.0);
    EXPECT_FALSE(pillar);
    EXPECT_EQ(Live<CEffectModel>().size(), 6u);
    EXPECT_TRUE(catalog.calls.empty());
}

TEST_F(CatalogTest, FunnelWithoutMeshStillCounts) {
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    CreateEffect(Request(197, 2));
    EffectRef<efEffect::CSwordSkill04> pillar(Live<efEffect::CSwordSkill04>()[0]);
    Step(0);
    Step(0.1, 3);
    const std::vector<CEffectModel*> funnels = Live<CEffectModel>();
    ASSERT_FALSE(funnels.empty());
    EXPECT_EQ(funnels[0]->texture.get(), nullptr);
    EXPECT_TRUE(funnels[0]->scaleTrack.IsNone());
    Step(0.4);
    EXPECT_FALSE(pillar);
    device().Fail("CreateVertexBuffer", D3D_OK);
}

TEST_F(CatalogTest, SpiralMakesTwoHundredSparkPairsInItsSecond) {
    WatchingCatalog catalog({CatalogOp::CRotateAttack});
    SetEffectCatalog(&catalog);
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(198, 2));
    EXPECT_EQ(catalog.calls,
              std::vector<std::string>{
                  "efEffect::CRotateAttack((0, 0, 10), 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, "
                  "0.666667, 2)"});
    EXPECT_EQ(sounds.Heard(), "ef060 ef073 ef704 ef810 ef933 ef063 ef064 ef072 ef077 ef810+0.3 ef810+0.6");
    EffectRef<efEffect::CSwordSkill05> spiral(Live<efEffect::CSwordSkill05>()[0]);
    Step(0);
    EXPECT_EQ(spiral->sparksMade, 0u);
    Step(1.0);
    EXPECT_FALSE(spiral);
    EXPECT_EQ(PiecesOf("smoke_00").size(), 400u);
}

TEST_F(CatalogTest, LightningSwordThrowsThirtyBolts) {
    CreateEffect(Request(202, 2));
    const std::vector<CLightningRun*> bolts = Live<CLightningRun>();
    ASSERT_EQ(bolts.size(), 30u);
    for (CLightningRun* bolt : bolts) {
        EXPECT_LE(bolt->time, 0.0);
        EXPECT_GE(bolt->time, -0.8);
    }
    EXPECT_EQ(Live<CThunderBall>().size(), 1u);
}

} // namespace

} // namespace SwordSkills_test
