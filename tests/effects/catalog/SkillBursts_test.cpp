// The skill bursts: the stone burst's size and directions, the spark fountain's swirl count from its
// duration, the ring columns and the rising bubble.
#include "effects/catalog/SkillBursts.h"
#include "effects/catalog/ThrustHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <limits>

namespace SkillBursts_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, StoneBurstOfId62KeepsItsSizeAndCentreChipsStayInTheXYPlane) {
    for (float angle : {0.0f, 1.0f, 2.5f}) {
        CEffect::ClearAll();
        SEffectRequest q = Request(62, 3);
        q.direction.x = angle;
        CreateEffect(q);
        const std::vector<CBillboard*> chips = PiecesOf("stone_01");
        ASSERT_EQ(chips.size(), 24u);
        for (size_t i = 12; i < 24; ++i) {
            EXPECT_NEAR(chips[i]->positionTrack.a.z, P.z, 1e-4f) << angle;
            EXPECT_GE(chips[i]->initial.size.x, 0.07f * 15 - 1e-4f) << "size 15 whatever the scale";
        }
        // The ring chips leave along the direction.
        const D3DXVECTOR3 V(std::sin(angle), 0, std::cos(angle));
        const D3DXVECTOR3 travel = chips[0]->positionTrack.a - chips[0]->initial.position;
        EXPECT_NEAR(D3DXVec3Dot(&travel, &V), D3DXVec3Length(&travel), 1e-3f);
        ASSERT_EQ(Live<efEffect::CHitThrust2>().size(), 1u);
    }
}

TEST_F(CatalogTest, SparkFountainSwirlsFollowItsDurationWithinTheCap) {
    const struct {
        float value;
        size_t swirls;
        bool logged;
    } cases[] = {{0.05f, 0, false},
                 {0.35f, 3, false},
                 {1e9f, 64, true},
                 {std::numeric_limits<float>::quiet_NaN(), 0, false}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        log.clear();
        SEffectRequest q = Request(280, 2);
        q.SetValue(c.value);
        CreateEffect(q);
        EXPECT_EQ(PiecesOf("wind_00").size(), c.swirls) << c.value;
        EXPECT_EQ(PiecesOf("ball_03").size(), 20u);
        EXPECT_EQ(log.contains("asks for"), c.logged) << c.value;
    }
}

TEST_F(CatalogTest, RingColumnsStackBottomToTopWithRisingGlows) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(236, 2));
    EXPECT_EQ(PiecesOf("s_ring0").size(), 50u);
    const std::vector<CBillboard*> middle = PiecesOf("circle_04");
    ASSERT_EQ(middle.size(), 10u);
    EXPECT_FLOAT_EQ(middle[9]->initial.position.y, 8.1f);
    EXPECT_NEAR(middle[9]->time, -0.54, 1e-9);
    EXPECT_FLOAT_EQ(middle[9]->rotationTrack.a, 0.54f + 0.4f);
    EXPECT_EQ(PiecesOf("ball_02").size(), 30u);
    EXPECT_EQ(sounds.Heard(), "ef805 ef071 ef108 ef107");
}

TEST_F(CatalogTest, BubbleSwaysUpAndPopsAlongTheCube) {
    CreateEffect(Request(284, 2));
    const std::vector<CBillboard*> bubbles = PiecesOf("bubble_00");
    ASSERT_EQ(bubbles.size(), 1u);
    const auto* bubble = static_cast<const CBBSprite*>(bubbles[0]);
    EXPECT_EQ(bubble->sheet.ease, &EaseCube);
    EXPECT_EQ(bubble->sheet.mode, 2);
    EXPECT_EQ(bubble->positionTrack.func, &TrackSwayLerp);
    EXPECT_TRUE(Near(bubble->positionTrack.a, P + D3DXVECTOR3(0, 8, 0)));
    const float w = std::fabs(bubble->positionTrack.b.x);
    EXPECT_GE(w, 1.2f - 1e-4f);
    EXPECT_LE(w, 2.0f + 1e-4f);
    // Halfway the sway is (0.2 + 0.4) sin(1.5 pi) = -0.6 of the sway vector.
    D3DXVECTOR3 out;
    const D3DXVECTOR3 start(0, 0, 0), to(0, 4, 0), sway(1, 0, 0);
    const TrackEase linear{&EaseLinear, 0};
    TrackSwayLerp(&out, &start, 0.5, 1.0, &linear, &to, &sway);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(-0.6f, 2, 0)));
}

} // namespace

} // namespace SkillBursts_test
