// The area healing's rising crosses, flash and twinkles, the healing rain and the healing builders' calls.
#include "effects/catalog/AreaHealing.h"
#include "effects/catalog/FallingLeaves.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace AreaHealing_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, AreaHealingRisesFlashesAndTwinklesSixSteps) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(23, 3);
    q.SetValue(6.0f);
    CreateEffect(q);
    EXPECT_EQ(sounds.Heard(), "ef071");
    EffectRef<efEffect::CAreaHealing> heal(Live<efEffect::CAreaHealing>()[0]);
    EXPECT_FLOAT_EQ(heal->density, 1.0f);
    Step(0);
    Step(0.1);
    const std::vector<CBillboard*> crosses = PiecesOf("cross_00");
    EXPECT_EQ(crosses.size(), 30u) << "two per 1/150 s";
    EXPECT_EQ(crosses[0]->initial.color >> 24, 0u) << "visible only through the alpha track";
    EXPECT_DOUBLE_EQ(crosses[0]->speed, 1.5);
    Step(0.36); // 0.46 s: just short of the flash
    EXPECT_TRUE(PiecesOf("cross_01").empty());
    sounds.Clear();
    Step(0.01);
    EXPECT_EQ(PiecesOf("cross_01").size(), 1u) << "the flash";
    EXPECT_EQ(sounds.Heard(), "ef112");
    Step(0.05, 5);
    EXPECT_TRUE(heal);
    Step(0.05);
    EXPECT_FALSE(heal) << "six twinkle steps after the flash";
}

TEST_F(CatalogTest, AreaHealingFrameJumpingPastTheFlashDoesEverythingAtOnce) {
    CreateEffect(Request(393, 2));
    EXPECT_EQ(Live<efEffect::CSakura>().size(), 3u);
    EffectRef<efEffect::CAreaHealing> heal(Live<efEffect::CAreaHealing>()[0]);
    Step(0);
    Step(0.6);
    EXPECT_EQ(PiecesOf("cross_00").size(), 180u) << "the crosses of every step the frame crossed";
    // The twinkle clock takes the flash frame's whole 0.6 s: all six steps at once, and the end.
    EXPECT_EQ(PiecesOf("cross_01").size(), 1u + 6 * 2);
    EXPECT_FALSE(heal);
}

TEST_F(CatalogTest, HealingRainFallsAndItsColumnComesLate) {
    WatchingCatalog catalog({CatalogOp::CHealing});
    SetEffectCatalog(&catalog);
    SEffectRequest q = Request(390, 2);
    q.SetValue(5.0f);
    CreateEffect(q);
    EXPECT_EQ(PiecesOf("ball_02").size(), 40u);
    EXPECT_EQ(PiecesOf("cross_01").size(), 40u);
    EXPECT_NEAR(PiecesOf("ball_02")[39]->time, -0.78, 1e-9);
    EXPECT_EQ(catalog.calls,
              std::vector<std::string>{"efEffect::CHealing((0, 0, 10), 2, 5, 0.9, 0xC8A050F0, 0)"});
}

} // namespace

} // namespace AreaHealing_test
