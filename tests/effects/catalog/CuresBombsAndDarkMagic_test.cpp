// The cures (sparkle rates and layers, the revival's rounds and end, the fortune's tints, the twinkle spray,
// the light rain), the lime bomb (its timeline, flames, glows and meteors), the sheena bomb (its flames and
// crystals) and dark magic with the fatal hit.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/BlackHoleAndSparkles.h"
#include "effects/catalog/ChantAura.h"
#include "effects/catalog/CureRevival.h"
#include "effects/catalog/DarkMagic.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/LimeBomb.h"
#include "effects/catalog/SheenaBomb.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"
#include "tests/support/qlib/LogCapture.h"

#include <algorithm>
#include <limits>

namespace CuresBombsAndDarkMagic_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

size_t Count(const std::string& texture) {
    return PiecesOf(texture).size();
}

// ---- Cures ----

TEST_F(CatalogTest, CureSparklesTripleOnASpreadAndDarkOnesGoLow) {
    effecttest::SoundRecorder sounds;
    struct Case {
        D3DCOLOR colour;
        float spread;
        size_t pairs; // per step crossed
        int layer;
    };
    const Case cases[] = {{0x78FFFFFF, 1.0f, 1, 5}, {0x78FFFFFF, 3.0f, 3, 5}, {0x78000000, 1.0f, 1, 2}};
    for (const Case& c : cases) {
        sounds.Clear();
        auto* cure = new efEffect::CCureBadStatus(4, &P, c.colour, c.spread);
        EffectRef<CEffect> ref(cure);
        EXPECT_EQ(sounds.Heard(), "ef109");
        Step(0);
        Step(0.03); // one step of 0.4/17 s crossed
        EXPECT_EQ(Count("cross_00"), c.pairs) << c.spread;
        EXPECT_EQ(Count("ball_03"), c.pairs);
        for (CBillboard* b : Pieces())
            EXPECT_EQ(b->layer, c.layer);
        Step(0.03, 12);
        EXPECT_TRUE(ref) << "still sparkling at 0.39 s";
        Step(0.03);
        EXPECT_FALSE(ref) << "ended by 7/17 s";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, RevivalBurstsItsRoundsAtTwelveTenthsAndEndsWithItsTenthSwirl) {
    effecttest::SoundRecorder sounds;
    struct Case {
        int32_t rounds;
        float glow;
        size_t twinkles;
        const char* heard;
    };
    const Case cases[] = {{0, 0, 0, "ef107"}, {2, 1.5f, 5, "ef107 ef108 ef112"}};
    for (const Case& c : cases) {
        sounds.Clear();
        auto* revival = new efEffect::CRevival(1, &P, c.rounds, c.glow, true);
        EffectRef<CEffect> ref(revival);
        EXPECT_EQ(Count("effect01"), 2u) << "the curtain";
        Step(0);
        Step(0.0625, 16);
        EXPECT_NEAR((double)Count("cross_00"), 50.0, 1.0) << "a falling cross per 0.02 s until 1.0 s";
        Step(0.1);
        EXPECT_EQ(Count("cross_01"), 0u);
        Step(0.1);
        EXPECT_EQ(Count("cross_01"), c.twinkles) << "at 1.2 s";
        EXPECT_EQ(sounds.Heard(), c.heard);
        EXPECT_EQ(revival->swirls, 1);
        Step(0.1, 8);
        EXPECT_EQ(revival->swirls, 9);
        Step(0.1);
        EXPECT_FALSE(ref) << "the tenth swirl round ends it";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, RevivalRoundsFromTheRequestAreCapped) {
    effecttest::SoundRecorder sounds;
    testsupport::LogCapture log;
    SEffectRequest q = Request(25, 1);
    q.SetValue(1e9f);
    CreateEffect(q);
    std::vector<efEffect::CRevival*> made = Live<efEffect::CRevival>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->rounds, kRowCountCap);
    EXPECT_FLOAT_EQ(made[0]->glow, 1.0f);
    EXPECT_TRUE(made[0]->blue);
    Step(0);
    Step(1.19);
    Step(0.02);
    EXPECT_EQ(Count("cross_01"), 1u + 2 * kRowCountCap) << "the glow and two twinkles a round";
    const std::string text = log.text();
    EXPECT_NE(text.find("25"), std::string::npos) << text;
    CEffect::ClearAll();
    sounds.Clear();
    q.SetValue(std::numeric_limits<float>::quiet_NaN());
    CreateEffect(q);
    made = Live<efEffect::CRevival>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->rounds, 0);
    Step(0);
    Step(1.2);
    EXPECT_EQ(sounds.Heard(), "ef107");
}

TEST_F(CatalogTest, FortuneTintsSaturateAndItEndsAfterItsColumns) {
    auto* fortune = new efEffect::CFortune(&P, 0xFFFFFFFF, 0x80FFFFFF, 0.2, 4);
    EffectRef<CEffect> ref(fortune);
    Step(0);
    Step(0.02);
    EXPECT_EQ(Count("effect01"), 2u);
    const std::vector<CBillboard*> crosses = PiecesOf("cross_00");
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0]->initial.color, 0xC8FFFFFFu) << "1.3 clamps to 255";
    Step(0.02, 18);
    EXPECT_TRUE(ref) << "crosses fall until 0.4 s however short its columns";
    Step(0.02);
    EXPECT_FALSE(ref);
    // Three fortunes in a row for the fortune id.
    CreateEffect(Request(728, 2));
    std::vector<efEffect::CFortune*> three = Live<efEffect::CFortune>();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three[1]->time, -0.3);
    EXPECT_DOUBLE_EQ(three[2]->time, -0.6);
    EXPECT_EQ(three[2]->color2, 0x503232C8u);
}

TEST_F(CatalogTest, TwinkleSprayFliesTowardTheViewer) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(590, 2));
    const std::vector<CBillboard*> sparks = PiecesOf("cross_00");
    ASSERT_EQ(sparks.size(), 32u);
    for (const CBillboard* s : sparks) {
        EXPECT_LE(s->positionTrack.a.z, P.z + 1e-4f) << "the camera looks along +z";
        EXPECT_EQ(s->alphaTrack.ease.curve, &EaseFlicker);
    }
    EXPECT_EQ(Count("circle_11"), 1u);
    EXPECT_EQ(sounds.Heard(), "ef906 se070+0.08");
}

TEST_F(CatalogTest, CureRainFallsBeforeItsLateSparkle) {
    CreateEffect(Request(28, 8));
    const std::vector<CBillboard*> drops = PiecesOf("ball_02");
    ASSERT_EQ(drops.size(), 60u);
    EXPECT_DOUBLE_EQ(drops[59]->time, -0.59);
    const std::vector<efEffect::CCureBadStatus*> cures = Live<efEffect::CCureBadStatus>();
    ASSERT_EQ(cures.size(), 1u);
    EXPECT_DOUBLE_EQ(cures[0]->time, -0.6);
    EXPECT_FLOAT_EQ(cures[0]->spread, 8.0f);
    EXPECT_FLOAT_EQ(cures[0]->unit, 0.5f);
}

// ---- Lime bomb ----

TEST_F(CatalogTest, LimeBombFlashesThenBurstsIntoThirtyThreeFlames) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(211, 5)); // the size is not read
    ASSERT_EQ(Live<efEffect::CAria>().size(), 1u);
    const std::vector<efEffect::CLimeBomb*> bombs = Live<efEffect::CLimeBomb>();
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_FLOAT_EQ(bombs[0]->size, 17.0f);
    EffectRef<CEffect> bomb(bombs[0]);
    Step(0);
    EXPECT_EQ(Count("s_ring0"), 1u);
    Step(0.25, 2);
    EXPECT_EQ(Count("s_ring0"), 1u);
    Step(0.125);
    EXPECT_EQ(Count("s_ring0"), 2u) << "the flash at 0.6 s";
    EXPECT_TRUE(Live<efEffect::CLimeBombFire>().empty());
    sounds.Clear();
    Step(0.375);
    EXPECT_FALSE(bomb) << "it ends with its burst at 0.9 s";
    const std::vector<efEffect::CLimeBombFire*> fires = Live<efEffect::CLimeBombFire>();
    ASSERT_EQ(fires.size(), 33u);
    int loud = 0, central = 0;
    for (const efEffect::CLimeBombFire* f : fires) {
        loud += f->loud;
        central += f->central;
        if (!f->central) {
            EXPECT_GE(f->duration, 0.9);
            EXPECT_LT(f->duration, 2.1);
        }
    }
    EXPECT_EQ(loud, 17);
    EXPECT_EQ(central, 1);
    EXPECT_TRUE(fires.back()->central);
    EXPECT_FLOAT_EQ(fires.back()->size, 5.1f);
    EXPECT_EQ(sounds.Heard(), "ef063 ef064 ef077");
}

TEST_F(CatalogTest, LimeFlamePuffsPerStepAndGlowsOnceBeforeItsEnd) {
    auto* fire = new efEffect::CLimeBombFire(&P, 1, 0, 1, 0.9, 1.0);
    EffectRef<CEffect> ref(fire);
    Step(0);
    Step(0.125);
    EXPECT_EQ(Count("ball_02"), 2u) << "one puff per 0.05 s crossed";
    Step(0.25);
    EXPECT_EQ(Count("ball_03"), 0u);
    Step(0.0625);
    EXPECT_EQ(Count("ball_03"), 1u) << "the glow at 0.4 s, 0.5 s before the end";
    Step(0.25);
    EXPECT_EQ(Count("ball_03"), 1u) << "only once";
    EXPECT_TRUE(Live<efEffect::CLimeBombMeteo>().empty());
    Step(0.25);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Live<efEffect::CLimeBombMeteo>().size(), 1u) << "its meteor at its end";
    EXPECT_EQ(Count("ball_05"), 4u) << "and its scatter";
    // The central flame never puffs.
    CEffect::ClearAll();
    new efEffect::CLimeBombFire(&P, 1, 1, 1, 2.0, 1.0);
    Step(0);
    Step(0.125, 4);
    EXPECT_EQ(Count("ball_02"), 0u);
}

TEST_F(CatalogTest, LimeMeteorsExplodeByKindAndEndAfterTheirImpact) {
    effecttest::SoundRecorder sounds;
    struct Case {
        uint8_t central, loud;
        size_t explosions, bursts, stones;
        const char* heard; // launch and impact
    };
    const Case cases[] = {{1, 1, 1, 0, 0, "ef933 ef929b ef078b ef079"},
                          {0, 1, 0, 1, 2, "ef933 ef060 ef061"},
                          {0, 0, 0, 1, 2, ""}};
    for (const Case& c : cases) {
        sounds.Clear();
        auto* meteor = new efEffect::CLimeBombMeteo(&P, 30, c.central, c.loud, 1.0, 1.0f);
        EffectRef<CEffect> ref(meteor);
        ASSERT_TRUE(meteor->beam);
        EXPECT_EQ(meteor->beam->PointCount(), 1);
        EXPECT_FLOAT_EQ(meteor->beam->points[0].y, c.central ? 30.0f : 0.0f);
        Step(0);
        Step(0.125, 3);
        EXPECT_EQ(meteor->beam->PointCount(), c.central ? 1 : 4) << "the central one waits at the top";
        EXPECT_EQ(Count("effect06"), 0u);
        Step(0.125, 4);
        EXPECT_GT(Count("effect06"), 0u) << "streaks on the way down";
        EXPECT_TRUE(Live<efEffect::CExplode>().empty());
        Step(0.125);
        Step(0); // the explosion's first update
        EXPECT_EQ(Live<efEffect::CExplosion>().size(), c.explosions);
        EXPECT_EQ(Live<efEffect::CExplode>().size(), c.bursts);
        EXPECT_EQ(Count("stone_01"), c.stones);
        EXPECT_EQ(Count("circle_11"), c.central ? 2u : 1u) << "the spread ring, and the explosion's flash";
        EXPECT_EQ(sounds.Heard(), c.heard);
        Step(0.125, 4);
        EXPECT_TRUE(ref);
        Step(0.125);
        EXPECT_FALSE(ref) << "0.6 s after the impact";
        CEffect::ClearAll();
    }
}

// ---- Sheena bomb ----

TEST_F(CatalogTest, SheenaBombBurstsIntoFlamesAndSevenCrystals) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(212, 1));
    EXPECT_EQ(Count("s_ring0"), 3u);
    Step(0);
    Step(0.9);
    EXPECT_EQ(Live<efEffect::CSheenaBombFire>().size(), 32u);
    EXPECT_TRUE(Live<efEffect::CLimeBombFire>().empty());
    const std::vector<efEffect::CCrushIce*> crystals = Live<efEffect::CCrushIce>();
    ASSERT_EQ(crystals.size(), 7u);
    const double shows[] = {0.9, 1.08, 1.26, 1.44, 1.62, 1.86, 2.46};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(0.9 - crystals[i]->time, shows[i], 1e-9) << i;
        EXPECT_NEAR(shows[i] + crystals[i]->duration, 3.0, 1e-9) << i;
        EXPECT_EQ(crystals[i]->last, i == 6);
    }
    EXPECT_TRUE(Near(crystals[6]->axis, D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(Near(crystals[6]->position, P));
    EXPECT_FLOAT_EQ(crystals[6]->size, 10.2f);
    // The outer ones stand half the radius from the centre, tilted by their angle.
    D3DXVECTOR3 tilt(-0.5f, 2, -0.8660254f);
    D3DXVec3Normalize(&tilt, &tilt);
    EXPECT_TRUE(Near(crystals[0]->axis, tilt));
    EXPECT_TRUE(Near(crystals[0]->position, P - 8.5f * D3DXVECTOR3(0.5f, 0, 0.8660254f), 1e-3f));
}

TEST_F(CatalogTest, CrushIceGrowsOnceAndTheLastEndsWithItsSounds) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 up(0, 1, 0);
    struct Case {
        float size;
        const char* closing;
    };
    const Case cases[] = {{0.5f, "ef095 ef376"}, {1.0f, "ef095 ef376 ef806 ef803"}};
    for (const Case& c : cases) {
        auto* ice = new efEffect::CCrushIce(&P, &up, c.size, 1, 0.5);
        EffectRef<CEffect> ref(ice);
        Step(0);
        sounds.Clear();
        Step(0.2);
        EXPECT_EQ(ice->state, 1u);
        EXPECT_EQ(Live<CEffectModel>().size(), 1u) << "made once in a long frame";
        EXPECT_EQ(sounds.Heard(), "ef376 ef051");
        Step(0.2);
        EXPECT_EQ(Live<CEffectModel>().size(), 1u);
        sounds.Clear();
        Step(0.1);
        EXPECT_FALSE(ref);
        EXPECT_EQ(sounds.Heard(), c.closing);
        CEffect::ClearAll();
    }
}

// ---- Dark magic and the fatal hit ----

TEST_F(CatalogTest, DarkMagicCollapsesIntoBlackHolesOnTheDiscFacingTheCamera) {
    effecttest::SoundRecorder sounds;
    struct Case {
        int id;
        size_t holes;
        const char* collapse;
    };
    const Case cases[] = {{345, 1, "ef098 ef153 ef073"}, {346, 17, "ef098 ef153 ef073 ef931 ef077b"}};
    for (const Case& c : cases) {
        CreateEffect(Request(c.id, 1));
        EXPECT_EQ(Count("ball_05") + Count("ball_03"), 64u) << "glows and motes";
        Step(0);
        Step(0.5);
        EXPECT_TRUE(Live<efEffect::CBlackHole>().empty());
        sounds.Clear();
        Step(0.5);
        EXPECT_TRUE(Live<efEffect::CDarkMagic>().empty());
        const std::vector<efEffect::CBlackHole*> holes = Live<efEffect::CBlackHole>();
        ASSERT_EQ(holes.size(), c.holes) << c.id;
        for (const efEffect::CBlackHole* h : holes) {
            EXPECT_NEAR(h->position.z, P.z, 1e-4f) << "the camera looks along +z";
            EXPECT_LE(std::hypot(h->position.x, h->position.y), 2.5f + 1e-4f);
        }
        EXPECT_FLOAT_EQ(holes.back()->size, 2.5f);
        EXPECT_EQ(holes.back()->duration, 2.0);
        EXPECT_EQ(sounds.Heard(), c.collapse);
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, FatalHitCrossFlickersThreeTimes) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(330, 1));
    const std::vector<efEffect::CFatalHit*> cross = Live<efEffect::CFatalHit>();
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross[0]->colour >> 24, 120u);
    EXPECT_FLOAT_EQ(cross[0]->length, 6.0f);
    const std::vector<CBillboard*> stars = PiecesOf("hit1");
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[0]->initial.color >> 24, 160u);
    EXPECT_EQ(sounds.Heard(), "sb021 sb023");
    EffectRef<CEffect> ref(cross[0]);
    Step(0);
    const size_t before = Count("ball_03");
    Step(0.13);
    EXPECT_FALSE(ref) << "three ticks in one frame end it";
    EXPECT_EQ(Count("ball_03"), before + 6);
    // The gold hit adds a thunder ball.
    CreateEffect(Request(394, 1));
    EXPECT_EQ(Live<CThunderBall>().size(), 1u);
}

TEST_F(CatalogTest, VioletBurstMotesKeepTheirSizeWhateverTheScale) {
    for (float s : {1.0f, 4.0f}) {
        CreateEffect(Request(678, s));
        const std::vector<CBillboard*> motes = PiecesOf("ball_02");
        ASSERT_EQ(motes.size(), 32u);
        for (const CBillboard* m : motes) {
            EXPECT_LE(m->sizeTrack.a.x, 1.2f + 1e-4f);
            const D3DXVECTOR3 reach = m->positionTrack.a - P;
            EXPECT_LE(D3DXVec3Length(&reach), 0.72f * s + 1e-4f);
        }
        EXPECT_EQ(Count("circle_11"), 6u);
        EXPECT_EQ(Count("circle_30"), 3u);
        CEffect::ClearAll();
    }
}

} // namespace

} // namespace CuresBombsAndDarkMagic_test
