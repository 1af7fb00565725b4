// The wave impact, the downward smash, the orange hit rings and the rose burst: counts, timings, sizes and
// sounds.
#include "effects/EffectModel.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/WaveImpacts.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace WaveImpacts_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, Id552MakesExactlyTwoWavesATenthApart) {
    for (double frame : {0.05, 0.5}) {
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(552, 2)), nullptr);
        EXPECT_EQ(Live<CEffectModel>().size(), 1u) << "the first wave at once";
        Step(0);
        for (int i = 0; i < 10; ++i)
            Step(frame);
        EXPECT_TRUE(Live<efEffect::CWaveImpact>().empty()) << frame;
        size_t waves = 0;
        for (CEffectModel* m : Live<CEffectModel>())
            waves += m->duration == 0.4;
        EXPECT_LE(waves, 2u) << frame;
    }
    // Counted at a steady rate before the first wave ends.
    CEffect::ClearAll();
    CreateEffect(Request(552, 2));
    Step(0);
    Step(0.05, 4);
    EXPECT_EQ(Live<CEffectModel>().size(), 2u);
    EXPECT_EQ(Live<CEffectModel>()[1]->initial.bottomColor & 0xFFFFFF, 0xC86432u);
}

TEST_F(CatalogTest, DownwardSmashStreaksOnlyFromScaleTwoAndAHalf) {
    const struct {
        float requestScale;
        bool large;
    } cases[] = {{4.9f, false}, {5.0f, true}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        CreateEffect(Request(608, c.requestScale));
        const std::vector<efEffect::CDownHitEx*> smashes = Live<efEffect::CDownHitEx>();
        ASSERT_EQ(smashes.size(), 1u);
        EXPECT_FLOAT_EQ(smashes[0]->scale, c.requestScale / 2);
        EXPECT_EQ(sounds.Heard().find("ef803") != std::string::npos, c.large);
        EXPECT_EQ(sounds.Heard().find("ef078b") != std::string::npos, c.large);
        EXPECT_EQ(Live<efEffect::CExplode>().size(), 1u);
        EffectRef<> held(smashes[0]);
        const size_t hitPieces = PiecesOf("ball_03").size(); // the fire hit's, made with the smash
        Step(0);
        Step(0.01);
        EXPECT_EQ(PiecesOf("ball_03").size() - hitPieces, c.large ? 1u : 0u);
        EXPECT_EQ((bool)held, c.large);
        if (!c.large)
            continue;
        Step(0.01, 23); // 0.24 s
        const size_t streaks = PiecesOf("ball_03").size();
        Step(0.02); // time - dt reaches 0.25 in the next call
        Step(0.02);
        const size_t later = PiecesOf("ball_03").size();
        EXPECT_LE(later, streaks + 2) << "no streaks once time - dt has reached 0.25";
        Step(0.1, 3);
        EXPECT_FALSE(held) << "0.5 s";
    }
}

TEST_F(CatalogTest, OrangeHitRingsOfSizeZeroActAsSixWithTheOuterRingLate) {
    EXPECT_EQ(CreateEffect(Request(633, 0)), nullptr);
    const std::vector<efEffect::CDownHitEx*> smashes = Live<efEffect::CDownHitEx>();
    ASSERT_EQ(smashes.size(), 1u);
    EXPECT_FLOAT_EQ(smashes[0]->scale, 3.0f);
    double latest = 0;
    for (CBillboard* b : Pieces())
        latest = std::max(latest, -b->time);
    EXPECT_NEAR(latest, 0.45, 0.06) << "the outer ring's hits start 0.45 s late";
}

TEST_F(CatalogTest, RoseBurstOfSizeZeroStaysOnItsPoint) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(555, 0)), nullptr);
    for (CBillboard* spark : PiecesOf("ball_02")) {
        EXPECT_TRUE(Near(spark->initial.position, P));
        EXPECT_LE(spark->time, 0.0);
        EXPECT_GE(spark->time, -0.2);
    }
    EXPECT_EQ(PiecesOf("hit1").size(), 2u);
    EXPECT_EQ(PiecesOf("circle_30").size(), 3u);
    EXPECT_NE(sounds.Heard().find("ef061 sb006 sb023"), std::string::npos);
}

} // namespace

} // namespace WaveImpacts_test
