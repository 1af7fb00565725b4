// The fire storm's winds, smoke and pillars and its end, the god power's column, hit, sparks and rings, and
// the smoke lift.
#include "effects/EffectModel.h"
#include "effects/catalog/FireStormAndGodPower.h"
#include "effects/catalog/ThrustHits.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace FireStormAndGodPower_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, FireStormWindTotalFollowsItsSize) {
    struct Case {
        float size;
        int32_t winds;
    };
    for (const Case& c : {Case{0.02f, 0}, Case{1, 36}, Case{-1, 0}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.size);
        const D3DXVECTOR3 P(0, 0, 10);
        efEffect::CFireStorm storm(&P, 0, c.size);
        storm.Unregister();
        EXPECT_EQ(storm.windTotal, c.winds);
    }
}

TEST_F(CatalogTest, FireStormOfNoWindsEndsAtFourTenths) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CFireStorm> storm(new efEffect::CFireStorm(&P, 0, 0.02f));
    Step(0);
    EXPECT_EQ(sounds.Heard(), "ef077 ef933 ef803 ef063 ef064 ef072");
    EXPECT_EQ(Live<CEffectModel>().size(), 3u) << "the shock waves";
    Step(0.1, 3);
    EXPECT_TRUE(storm);
    EXPECT_TRUE(PiecesOf("wind_00").empty());
    Step(0.1);
    EXPECT_FALSE(storm);
    EXPECT_EQ(PiecesOf("ball_05").size(), 4u) << "a pillar every 0.1 s";
}

TEST_F(CatalogTest, FireStormWindsFivePerMarkUntilTheTotal) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CFireStorm> storm(new efEffect::CFireStorm(&P, 1, 1));
    Step(0);
    Step(0.05); // two marks: ten winds of three sheets
    EXPECT_EQ(storm->winds, 10);
    EXPECT_EQ(PiecesOf("wind_00").size(), 30u);
    EXPECT_EQ(PiecesOf("smoke_00").size(), 6u);
    Step(0.2); // ten more marks would be fifty, but the total is 36
    EXPECT_EQ(storm->winds, 36);
    EXPECT_EQ(storm->pillars, 2);
    Step(0.25);
    ASSERT_TRUE(storm);
    EXPECT_EQ(storm->pillars, 5) << "0.5 s";
    Step(0.05);
    EXPECT_FALSE(storm) << "36 x 0.004 + 0.4 s";
}

TEST_F(CatalogTest, FireStormRowsUseTheirSizes) {
    struct Case {
        int id;
        float size;
    };
    for (const Case& c : {Case{210, 1}, Case{569, 1}, Case{47, 1.6f}}) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(c.id, 7)), nullptr);
        const std::vector<efEffect::CFireStorm*> storms = Live<efEffect::CFireStorm>();
        ASSERT_EQ(storms.size(), 1u);
        EXPECT_FLOAT_EQ(storms[0]->size, c.size);
        EXPECT_EQ(storms[0]->blue, 0);
    }
}

TEST_F(CatalogTest, GodPowerColumnThenHitSparksAndRings) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(193, 2);
    q.direction.x = 0;
    CreateEffect(q);
    EffectRef<efEffect::CGodPower> power(Live<efEffect::CGodPower>()[0]);
    EXPECT_DOUBLE_EQ(power->columnTime, 0.3);
    EXPECT_EQ(Live<CEffectModel>().size(), 2u);
    EXPECT_EQ(sounds.Heard(), "ef109+0.15 ef70z+0.15");
    Step(0);
    Step(0.25);
    EXPECT_TRUE(Live<efEffect::CHitThrust2>().empty());
    Step(0.1);
    EXPECT_EQ(Live<efEffect::CHitThrust2>().size(), 1u) << "the hit at the column's end";
    EXPECT_EQ(PiecesOf("spark_ball").size(), 24u);
    EXPECT_EQ(power->sparks, 5) << "the marks since the frame's start";
    Step(0.5);
    EXPECT_FALSE(power);
}

TEST_F(CatalogTest, GodPowerUpwardsStartsItsRingsAtThePositionAndNoColumnNoHit) {
    const D3DXVECTOR3 P(0, 0, 10), up(0, 3, 0);
    EffectRef<efEffect::CGodPower> power(new efEffect::CGodPower(&P, &up, 0, 1));
    EXPECT_TRUE(Near(power->direction, D3DXVECTOR3(0, 1, 0)));
    Step(0);
    Step(0.15);
    const std::vector<CEffectModel*> rings = Live<CEffectModel>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(Near(rings[0]->initial.position, P));
    Step(0.5);
    EXPECT_FALSE(power);
    EXPECT_TRUE(Live<efEffect::CHitThrust2>().empty()) << "a column time of 0 is never crossed";
}

TEST_F(CatalogTest, GodPowerRowsPickTheirColumns) {
    CreateEffect(Request(67, 2));
    const std::vector<efEffect::CGodPower*> powers = Live<efEffect::CGodPower>();
    ASSERT_EQ(powers.size(), 1u);
    EXPECT_DOUBLE_EQ(powers[0]->columnTime, 0.9) << "six cones straight up";
    EXPECT_TRUE(Near(powers[0]->direction, D3DXVECTOR3(0, 1, 0)));
}

TEST_F(CatalogTest, SmokeLiftRisesAndStretches) {
    CBillboard* smoke = SpawnSmokeLift(D3DXVECTOR3(0, 0, 10), 0x64C85032, 0.4, 2, 5, 4);
    ASSERT_NE(smoke, nullptr);
    const float z = smoke->initial.size.x;
    EXPECT_GE(z, 0.8f);
    EXPECT_LT(z, 1.2f);
    EXPECT_TRUE(Near(smoke->positionTrack.a, D3DXVECTOR3(0, 5, 10)));
    EXPECT_FLOAT_EQ(smoke->sizeTrack.a.y, 2.4f * z * 4);
    EXPECT_EQ(smoke->depthTest, 1);
}

} // namespace

} // namespace FireStormAndGodPower_test
