// The rune spells through their factory ids: the circles' grow-and-hold turn, the world end's timeline on
// its doubled clock and its dark variant, the holy spiral's rings and crosses, and the pentagram's pillars
// and colours.
#include "effects/EffectModel.h"
#include "effects/catalog/CureRevival.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/RuneMagic.h"
#include "effects/catalog/UpwardBlow.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace RuneMagic_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, RuneCirclesReachTwiceTheSizeAndTheirTurnAtOnePointTwoAndHold) {
    effecttest::SoundRecorder sounds;
    const float S = 3.0f;
    EXPECT_EQ(CreateEffect(Request(415, S)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef096b ef098");
    std::vector<CBillboard*> circles = PiecesOf("magic_01");
    const std::vector<CBillboard*> others = PiecesOf("magic_02");
    circles.insert(circles.end(), others.begin(), others.end());
    ASSERT_EQ(circles.size(), 5u) << "four circles and the flash";
    int turning = 0;
    for (CBillboard* c : circles) {
        if (c->time < 0) { // the flash
            EXPECT_DOUBLE_EQ(c->time, -1.2);
            EXPECT_FLOAT_EQ(c->sizeTrack.a.x, 2.6f * S);
            continue;
        }
        ++turning;
        for (double t : {1.2, 1.5, 1.9}) {
            c->time = t;
            c->Update(0);
            EXPECT_NEAR(c->current.size.x, 2 * S, 1e-4) << t;
            EXPECT_NEAR(std::fabs(c->current.rotation), 4 * kEffectPi, 1e-4) << t;
        }
        c->time = 0.6;
        c->Update(0);
        EXPECT_LT(c->current.size.x, 2 * S);
        EXPECT_EQ(c->depthTest, 0);
    }
    EXPECT_EQ(turning, 4);
}

TEST_F(CatalogTest, WorldEndEmitsSixOrSevenSparksForATenthOfASecond) {
    EXPECT_EQ(CreateEffect(Request(419)), nullptr);
    ASSERT_EQ(Live<efEffect::CWorldEnd>().size(), 1u);
    Step(0);
    size_t before = PiecesOf("ball_02").size();
    for (int frame = 0; frame < 4; ++frame) {
        Step(0.1);
        const size_t now = PiecesOf("ball_02").size();
        EXPECT_TRUE(now - before == 6 || now - before == 7) << frame << ": " << now - before;
        before = now;
    }
    for (const CBillboard* spark : PiecesOf("ball_02")) {
        EXPECT_TRUE(Near(spark->positionTrack.a, P)) << "the sparks converge on the centre";
        EXPECT_EQ(spark->initial.color, 0xC8A0D2F0u);
    }
}

TEST_F(CatalogTest, WorldEndRunsItsFinaleOnTheDoubledClock) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(419));
    EffectRef<efEffect::CWorldEnd> held(Live<efEffect::CWorldEnd>()[0]);
    EXPECT_FLOAT_EQ(held->scale, 1.5f);
    Step(0);
    std::vector<double> rings;
    double burst = -1, fade = -1, t = 0;
    size_t models = 0;
    while (held && t < 5) {
        Step(0.05);
        t += 0.05;
        size_t flat = 0;
        for (const CEffectModel* m : Live<CEffectModel>())
            flat += m->layer == 2 ? 1 : 0;
        for (; models < flat; ++models)
            rings.push_back(t);
        if (burst < 0 && !PiecesOf("ring00").empty())
            burst = t;
        if (fade < 0 && !Live<efEffect::CScreenFade>().empty())
            fade = t;
    }
    EXPECT_FALSE(held);
    EXPECT_NEAR(t, 3.25, 0.051) << "it ends at 6.5 of its own clock";
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_NEAR(rings[0], 1.9, 0.051);
    EXPECT_NEAR(rings[1], 2.0, 0.051);
    EXPECT_NEAR(rings[2], 2.1, 0.051);
    EXPECT_NEAR(burst, 2.25, 0.051);
    EXPECT_NEAR(fade, 2.75, 0.051);
    EXPECT_EQ(PiecesOf("ring00")[0]->initial.color, 0x64FFFFFFu);
    EXPECT_EQ(Live<efEffect::CScreenFade>()[0]->colour, 0xFFFFFFFFu);
}

TEST_F(CatalogTest, DarkWorldEndFlashesBlack) {
    CreateEffect(Request(420));
    EffectRef<efEffect::CWorldEnd> held(Live<efEffect::CWorldEnd>()[0]);
    EXPECT_EQ(held->colour & 0xFFFFFFu, 0x141450u);
    Step(0);
    for (int i = 0; i < 60 && held; ++i)
        Step(0.05);
    ASSERT_EQ(PiecesOf("ring00").size(), 1u);
    EXPECT_EQ(PiecesOf("ring00")[0]->initial.color, 0x64000000u);
    ASSERT_EQ(Live<efEffect::CScreenFade>().size(), 1u);
    EXPECT_EQ(Live<efEffect::CScreenFade>()[0]->colour, 0xFF000000u);
}

TEST_F(CatalogTest, HolySpiralRaisesRingsAndTwinklingCrossesUpItsColumn) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(421, 1.0f)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef109 ef048 ef071 ef075 ef121 ef108+0.3 ef112+0.3")
        << "the cure light sounds first";
    EXPECT_EQ(PiecesOf("wind_00").size(), 200u);
    const std::vector<CBillboard*> crosses = PiecesOf("cross_00");
    ASSERT_EQ(crosses.size(), 1500u);
    for (const CBillboard* c : crosses) {
        EXPECT_LE(c->initial.position.y - P.y, 12.66f);
        EXPECT_GE(c->alphaTrack.a, 0.39f);
        EXPECT_LE(c->alphaTrack.a, 0.79f);
        EXPECT_DOUBLE_EQ(c->speed, 1.5);
        EXPECT_LT(c->positionTrack.a.y, c->initial.position.y) << "it sinks";
    }
    const auto cures = Live<efEffect::CCureBadStatus>();
    ASSERT_EQ(cures.size(), 2u);
    EXPECT_DOUBLE_EQ(cures[1]->time, -0.5);
    EXPECT_FLOAT_EQ(cures[1]->position.y, P.y + 3.6f);
}

TEST_F(CatalogTest, PentagramRunsPillarsAlongItsRaysAndRimFromRedToGreen) {
    effecttest::SoundRecorder sounds;
    const float S = 1.0f;
    EXPECT_EQ(CreateEffect(Request(423, S)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef064 ef109 ef802 ef104 ef064+0.15 ef109+0.15 ef802+0.15 ef104+0.5");
    const auto pillars = Live<efEffect::CUpper>();
    ASSERT_EQ(pillars.size(), 157u);
    int centre = 0;
    for (const efEffect::CUpper* p : pillars)
        centre += Near(p->position, P) ? 1 : 0;
    EXPECT_EQ(centre, 5) << "the rays start on the centre";
    // The rim's 26th pair, half way round: red and green meet at 125.
    const efEffect::CUpper* rim = pillars[55 + 2 * 25];
    EXPECT_EQ(rim->colour, 0xC87D7D32u);
    EXPECT_DOUBLE_EQ(rim->time, -1.0);
    EXPECT_EQ(pillars[55 + 2 * 50 + 1]->colour, 0xC832C832u) << "green at the end of the rim";
    const std::vector<CBillboard*> circle = PiecesOf("magic_00");
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_FLOAT_EQ(circle[0]->initial.size.x, 16 * S);
}

} // namespace

} // namespace RuneMagic_test
