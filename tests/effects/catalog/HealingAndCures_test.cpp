// The healing's spiral, burst and twinkle waves, the point cure's rings and burst, and the directional
// impact's cones and rings.
#include "effects/EffectModel.h"
#include "effects/catalog/HealingAndCures.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace HealingAndCures_test {

namespace {

using namespace catalogtest;

// The healing rows by their waves and twinkle: what the burst plays and whether a large twinkle shows, and
// how long the waves keep it.
TEST_F(CatalogTest, HealingBurstsThenRunsItsWaves) {
    struct Case {
        int id;
        const char* burstSound; // "" for none
        size_t largeTwinkles;
        int waves;
    };
    const Case cases[] = {{91, "", 0, 0}, {21, "ef108", 0, 4}, {22, "ef112", 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        const size_t crosses = PiecesOf("cross_00").size(), twinkles = PiecesOf("cross_01").size();
        SEffectRequest q = Request(c.id, 2);
        q.SetValue(3.0f);
        CreateEffect(q);
        ASSERT_EQ(Live<efEffect::CHealing>().size(), 1u);
        EffectRef<efEffect::CHealing> heal(Live<efEffect::CHealing>()[0]);
        EXPECT_EQ(sounds.Heard(), "ef071");
        Step(0);
        Step(0.1);
        EXPECT_EQ(PiecesOf("cross_00").size() - crosses, 30u) << "two crosses per 1/150 s";
        Step(0.36);
        sounds.Clear();
        Step(0.01); // 0.47 s: the burst
        EXPECT_EQ(sounds.Heard(), c.burstSound);
        EXPECT_EQ(PiecesOf("cross_01").size() - twinkles, c.largeTwinkles);
        if (c.waves == 0) {
            EXPECT_FALSE(heal) << "no waves: it ends with the burst";
            continue;
        }
        const size_t spiral = PiecesOf("cross_00").size();
        Step(0.05, c.waves - 1); // the wave clock starts at the burst frame's 0.01 s
        EXPECT_TRUE(heal);
        EXPECT_EQ(PiecesOf("cross_01").size() - twinkles, c.largeTwinkles + 2u * (c.waves - 1));
        EXPECT_EQ(PiecesOf("cross_00").size(), spiral) << "the spiral is over once the waves run";
        Step(0.05);
        EXPECT_FALSE(heal) << "the last wave ends it";
    }
}

TEST_F(CatalogTest, HealingWithAlphaZeroEndsWithoutBurst) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CHealing> heal(BuildVioletHealing(&P, 2));
    EXPECT_FLOAT_EQ(heal->twinkleSize, 7.2f);
    EXPECT_FLOAT_EQ(heal->height, 4);
    Step(0);
    Step(0.2);
    heal->SetAlpha(0);
    sounds.Clear();
    Step(0.3);
    EXPECT_FALSE(heal);
    EXPECT_EQ(sounds.Heard(), "");
    EXPECT_TRUE(PiecesOf("cross_01").empty());
}

// A frame over several 1/150 s steps places its crosses from the frame's start, u never beyond 1: the last
// crosses of a long frame stand together at the top of the spiral.
TEST_F(CatalogTest, HealingSpiralStepsFromTheFrameStart) {
    const D3DXVECTOR3 P(0, 0, 10);
    new efEffect::CHealing(&P, 1.0f, 0xC86464C8, 0, 0, 0, 3, 4);
    Step(0);
    Step(0.605);
    const std::vector<CBillboard*> crosses = PiecesOf("cross_00");
    ASSERT_EQ(crosses.size(), 2u * 90 + 32);
    EXPECT_TRUE(Near(crosses[0]->initial.position, P + D3DXVECTOR3(-3, 0, 0))) << "u 0: the full radius";
    const CBillboard* last = crosses[2 * 90 - 1];
    EXPECT_TRUE(Near(last->initial.position, P + D3DXVECTOR3(0, 4, 0), 1e-3f)) << "u 1: the centre on top";
}

TEST_F(CatalogTest, PointCureRingsStopAtThreeTenthsAndBurstPastFourTenths) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(214, 2);
    CEffect* returned = CreateEffect(q);
    ASSERT_NE(returned, nullptr) << "the factory hands the cure back";
    EffectRef<efEffect::CPointCure> cure(dynamic_cast<efEffect::CPointCure*>(returned));
    ASSERT_TRUE(cure);
    EXPECT_TRUE(Near(cure->position, D3DXVECTOR3(0, 2, 10))) << "one size above the position";
    EXPECT_EQ(sounds.Heard(), "ef70z");
    Step(0);
    Step(0.25);
    EXPECT_EQ(PiecesOf("wind_00").size(), 8u);
    const auto* ring = static_cast<const CPrimitive*>(PiecesOf("wind_00")[0]);
    EXPECT_EQ(ring->axisFlag, 1);
    EXPECT_NEAR(D3DXVec3Length(&ring->facingAxis), 1.0f, 1e-5f);
    Step(0.1); // 0.35 s: the marks of 0.27 and 0.3 pass, but the time has reached 0.3
    EXPECT_EQ(PiecesOf("wind_00").size(), 8u);
    sounds.Clear();
    Step(0.2); // 0.55 s: jumps past the burst
    EXPECT_FALSE(cure);
    EXPECT_EQ(PiecesOf("ball_03").size(), 32u);
    EXPECT_EQ(PiecesOf("cross_01").size(), 2u) << "the full cure adds a second cross";
    EXPECT_EQ(PiecesOf("circle_30").size(), 1u);
    EXPECT_EQ(sounds.Heard(), "ef014+0.1");
}

TEST_F(CatalogTest, DirImpactEndsWithItsEighthCone) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(553, 2);
    q.direction.x = 0;
    CreateEffect(q);
    EXPECT_EQ(sounds.Heard(), "ef073 ef044");
    EffectRef<efEffect::CDirImpact> impact(Live<efEffect::CDirImpact>()[0]);
    EXPECT_TRUE(Near(impact->direction, D3DXVECTOR3(0, 0, 1)));
    EXPECT_FLOAT_EQ(impact->size, 15);
    EXPECT_EQ(Live<CEffectModel>().size(), 1u) << "the first cone";
    Step(0);
    Step(0.15);
    EXPECT_EQ(impact->cones, 3);
    EXPECT_EQ(impact->rings, 2);
    EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
    Step(0.2);
    EXPECT_FALSE(impact) << "the long frame makes the rest and ends with the eighth";
    EXPECT_EQ(Live<CEffectModel>().size(), 1u + 8 + 4);
}

TEST_F(CatalogTest, DirImpactEndsAtOnceWithoutMeshes) {
    CreateEffect(Request(553, 2));
    EffectRef<efEffect::CDirImpact> impact(Live<efEffect::CDirImpact>()[0]);
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    Step(0);
    Step(0.05);
    EXPECT_FALSE(impact);
    device().Fail("CreateVertexBuffer", D3D_OK);
}

} // namespace

} // namespace HealingAndCures_test
