// The webs, the poison spiral facing the camera and the ring stacks: counts, delays, turns, curves and
// sounds.
#include "effects/catalog/StatusClouds.h"
#include "effects/catalog/WebsSpirals.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace WebsSpirals_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, WebFlashesFiveWebsWithItsSounds) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(93, 2));
    const std::vector<CBillboard*> webs = PiecesOf("s_spiderweb");
    ASSERT_EQ(webs.size(), 5u);
    EXPECT_NEAR(webs[4]->time, -0.28, 1e-9);
    EXPECT_EQ(sounds.Heard(), "ef044 ef048 ef044+0.14 ef044+0.28");
}

TEST_F(CatalogTest, PoisonSpiralWindsInAndItsCloudsStartWhenItHasRun) {
    CreateEffect(Request(94, 2));
    const std::vector<CBillboard*> puffs = PiecesOf("smoke_00");
    ASSERT_EQ(puffs.size(), 800u);
    EXPECT_NEAR(puffs.back()->time, -0.9 * 199 / 200, 1e-6) << "the last step waits almost the whole spiral";
    const std::vector<efEffect::CBatPoison*> clouds = Live<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    EXPECT_DOUBLE_EQ(clouds[0]->time, -0.9);
    EXPECT_EQ(clouds[0]->layer, 2);
    EXPECT_EQ(clouds[1]->smokeColor, 0xA0643296u);
}

TEST_F(CatalogTest, PoisonSpiralFacesTheCamera) {
    const struct {
        D3DXVECTOR3 eye;
        float startZ; // of the first step's offset (radius 8 along the turned +z)
    } cases[] = {{D3DXVECTOR3(0, 30, 10), -8}, {D3DXVECTOR3(0, -30, 10), 8}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        Look(c.eye, P);
        SpawnPoisonSpiral(&P, 2, 8, kEffectTwoPi, 0.9);
        const std::vector<CBillboard*> puffs = PiecesOf("smoke_00");
        ASSERT_FALSE(puffs.empty());
        // The first step sits at the full radius, flat in the ground plane either way.
        EXPECT_NEAR(puffs[0]->initial.position.y, 0.0f, 1e-4f);
        EXPECT_NEAR(puffs[0]->initial.position.z - P.z, c.startZ, 1e-3f) << c.eye.y;
    }
}

TEST_F(CatalogTest, RingStacksSpiralShrinkOrPulse) {
    const struct {
        int id;
        const char* outline;
        const char* heard;
    } cases[] = {
        {388, "circle_17 x3", "ef075 ef075b+0.15 ef075b+0.3 ef098+1.3 ef103+1.3"},
        {653, "circle_17 circle_11 circle_17 circle_11 circle_17 circle_11", "ef098 ef103+0.42"},
        {663, "circle_17 circle_11 circle_17 circle_11 circle_17 circle_11", "ef098 se027+0.28 se027+0.84"}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        sounds.Clear();
        CreateEffect(Request(c.id, 4));
        EXPECT_EQ(Outline(Pieces()), c.outline) << c.id;
        EXPECT_EQ(sounds.Heard(), c.heard) << c.id;
        EXPECT_FLOAT_EQ(Pieces()[2]->initial.position.y, c.id == 388 ? 2.0f : 1.0f);
    }
    CEffect::ClearAll();
    CreateEffect(Request(388, 4));
    const CBillboard* ring = Pieces()[1];
    EXPECT_EQ(ring->positionTrack.func, &TrackSpiralIn);
    EXPECT_TRUE(Near(ring->positionTrack.a, D3DXVECTOR3(8, kEffectTwoPi / 3, kEffectTwoPi)));
    D3DXVECTOR3 out;
    const TrackEase hold{&EaseHoldFall, 0};
    TrackSpiralIn(&out, &P, 0.1, 1.0, &hold, &ring->positionTrack.a, nullptr);
    EXPECT_TRUE(Near(out,
                     P + D3DXVECTOR3(8 * std::sin(kEffectTwoPi / 3 + kEffectTwoPi), 0,
                                     8 * std::cos(kEffectTwoPi / 3 + kEffectTwoPi)),
                     1e-3f));
}

TEST(RingCurves, PulseHoldIsContinuous) {
    EXPECT_FLOAT_EQ(EasePulseHold(0.2), 0.0f);
    EXPECT_NEAR(EasePulseHold(0.6), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(EasePulseHold(0.4), 1.0f);
    EXPECT_FLOAT_EQ(EasePulseHold(0.8), 1.0f);
    EXPECT_FLOAT_EQ(EasePulseHold(0.95), 1.0f);
    EXPECT_FLOAT_EQ(EaseHoldFall(0.4), 0.5f);
    EXPECT_FLOAT_EQ(EaseLateRise65(0.65), 0.0f);
    EXPECT_FLOAT_EQ(EaseLateRise30(1.0), 1.0f);
}

} // namespace

} // namespace WebsSpirals_test
