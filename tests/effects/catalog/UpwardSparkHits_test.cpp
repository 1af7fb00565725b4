// The twinkle burst, the upward spark hits and their builders: the burst's timeline, the column of bursts and
// its end, a start delay, the capped twinkle line, the bolts and their delay, and the ids that reach them.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/LightningVoltAndRailgun.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/UpwardSparkHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <limits>

namespace UpwardSparkHits_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, TwinkleBurstPuffsShowersTwiceAndEndsAtNinetyPercent) {
    efEffect::CTwinkleBom* burst = new efEffect::CTwinkleBom(&P, 0x80C86432, 2.2f, 0.4, 2);
    std::vector<double> showers;
    double end = 0;
    for (int i = 1; i <= 50 && end == 0; ++i) {
        const size_t before = PiecesOf("ball_02").size();
        burst->time = i * 0.01;
        if (!burst->Update(0.01))
            end = burst->time;
        const size_t made = PiecesOf("ball_02").size() - before;
        if (made) {
            EXPECT_EQ(made, 20u) << burst->time;
            showers.push_back(burst->time);
        }
        if (i == 1) {
            EXPECT_EQ(PiecesOf("explo_00").size(), 2u) << "the two puffs at once";
        }
    }
    EXPECT_EQ(PiecesOf("explo_00").size(), 2u) << "puffs only once";
    ASSERT_EQ(showers.size(), 2u);
    EXPECT_NEAR(showers[0], 0.24, 0.0101);
    EXPECT_NEAR(showers[1], 0.30, 0.0101);
    EXPECT_NEAR(end, 0.36, 0.0101);
    for (CBillboard* spark : PiecesOf("ball_02"))
        EXPECT_NEAR(spark->duration, 0.24, 1e-9) << "sparks live 0.6 of the burst";
    delete burst;
}

TEST_F(CatalogTest, UpperHitDrivesItsColumnUntilItReachesTheEnd) {
    effecttest::SoundRecorder sounds;
    auto* hit = new efEffect::CUpperHitEx(&P, -1, 4, 1, 1);
    EXPECT_EQ(sounds.Heard(), "ef073 ef060 ef061 ef064 ef933");
    EXPECT_EQ(PiecesOf("ball_02").size(), 24u);
    EXPECT_EQ(PiecesOf("circle_11").size(), 1u);
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 1u) << "smoke only when rising";
    hit->time = 0.2;
    EXPECT_TRUE(hit->Update(0.2));
    std::vector<efEffect::CTwinkleBom*> bursts = Live<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 4u) << "four bursts in one 0.2 s step";
    EXPECT_EQ(PiecesOf("spark_ball").size(), 20u) << "a streak spark per 0.01 s";
    EXPECT_FLOAT_EQ(bursts[0]->position.y, P.y);
    EXPECT_GT(bursts[3]->position.y, bursts[1]->position.y) << "rising";
    EXPECT_LT(bursts[3]->position.x, P.x) << "drifting to the facing side";
    EXPECT_FLOAT_EQ(bursts[0]->size, 3.0f);
    EXPECT_EQ(bursts[0]->colour, 0x80C84146u);
    hit->time = 0.4;
    EXPECT_FALSE(hit->Update(0.2)) << "u reaches 1 at the seventh burst";
    EXPECT_EQ(Live<efEffect::CTwinkleBom>().size(), 7u) << "the call's remaining bursts are not made";
    delete hit;

    CEffect::ClearAll();
    sounds.Clear();
    auto* falling = new efEffect::CUpperHitEx(&P, 1, 4, 0, 0);
    EXPECT_TRUE(Live<efEffect::CSmoke>().empty());
    falling->time = 0.2;
    falling->Update(0.2);
    bursts = Live<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 4u);
    EXPECT_LT(bursts[3]->position.y, P.y) << "falling";
    EXPECT_EQ(bursts[0]->colour, 0x80964B96u) << "purple";
    delete falling;
}

TEST_F(CatalogTest, UpperHitWithAStartDelayWaitsForItsFirstBoundary) {
    EffectRef<efEffect::CUpperHitEx2> hit(new efEffect::CUpperHitEx2(&P, 2, 1));
    hit->time = -0.1;
    Step(0.05, 2);
    EXPECT_TRUE(Live<efEffect::CTwinkleBom>().empty());
    EXPECT_TRUE(PiecesOf("spark_ball").empty());
    Step(0.03);
    EXPECT_TRUE(Live<efEffect::CTwinkleBom>().empty());
    Step(0.03);
    const std::vector<efEffect::CTwinkleBom*> bursts = Live<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 1u) << "the first 0.05 s boundary";
    EXPECT_EQ(bursts[0]->colour, 0x804641C8u) << "blue";
    EXPECT_NEAR(bursts[0]->size, 3.0f - 1.6f * 0.06f, 1e-3f) << "u from the previous frame's time, 0.03 s";
}

TEST_F(CatalogTest, LightningColumnLineIsCappedAndTheVoltAlwaysMade) {
    const struct {
        float length;
        size_t bursts;
        bool logged;
    } cases[] = {{2.9f, 0, false},
                 {9, 3, false},
                 {1e6f, 64, true},
                 {std::numeric_limits<float>::quiet_NaN(), 0, false}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        log.clear();
        SEffectRequest q = Request(136, 2);
        q.direction.x = 1;
        q.SetValue(c.length);
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<efEffect::CTwinkleBom*> bursts = Live<efEffect::CTwinkleBom>();
        EXPECT_EQ(bursts.size(), c.bursts) << c.length;
        EXPECT_EQ(Live<efEffect::CLightningVolt>().size(), 1u) << c.length;
        EXPECT_EQ(log.contains("making 64"), c.logged) << c.length;
        if (c.bursts == 3) {
            EXPECT_DOUBLE_EQ(bursts[2]->time, -0.08);
            EXPECT_FLOAT_EQ(bursts[2]->position.x, 6.0f) << "two thirds along the line";
        }
    }
}

TEST_F(CatalogTest, ThunderUpperHitFansItsBoltsAfterTheDelay) {
    const struct {
        float delay;
        double start;
    } cases[] = {{0.25f, -0.25}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SEffectRequest q = Request(151, 4);
        q.direction.x = 1;
        q.SetValue(9.0f);
        q.SetValue2(c.delay);
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<CLightningRun*> bolts = Live<CLightningRun>();
        ASSERT_EQ(bolts.size(), 11u) << "eight fanned, three upright";
        for (CLightningRun* bolt : bolts) {
            EXPECT_DOUBLE_EQ(bolt->time, c.start);
            EXPECT_TRUE(bolt->endCaps);
            EXPECT_EQ(bolt->from, D3DXVECTOR3(4, 0, 9));
        }
        EXPECT_FALSE(bolts[0]->depthTest);
        EXPECT_TRUE(bolts[8]->depthTest);
        EXPECT_EQ(bolts[8]->to, D3DXVECTOR3(4, 9, 9));
        EXPECT_EQ(bolts[8]->segments, 4);
        EXPECT_LT(bolts[0]->to.x, 4.0f);
        EXPECT_GT(bolts[1]->to.x, 4.0f);
    }
}

TEST_F(CatalogTest, UpwardSparkHitIdsMakeTheirPieces) {
    const struct {
        int id;
        const char* sounds;
        size_t smokes, waves;
        const char* piece;
        size_t pieces;
    } cases[] = {
        {130, "ef061 ef933", 1, 2, "spark_ball", 12}, {150, "ef061 ef933", 1, 2, "spark_ball", 12},
        {132, "ef061 ef933", 0, 2, "spark_ball", 12}, {134, "ef060 ef061 ef803", 1, 0, "stone_01", 12},
        {135, "ef061 ef933", 4, 0, "spark_ball", 12}, {152, "ef061 ef933", 4, 0, "spark_ball", 12},
        {153, "ef061 ef933", 4, 4, "spark_ball", 12},
    };
    effecttest::SoundRecorder sounds;
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id, 2);
        q.SetValue(5.0f);
        EXPECT_EQ(CreateEffect(q), nullptr) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id;
        EXPECT_EQ(sounds.Heard().substr(0, std::string(c.sounds).size()), c.sounds) << c.id;
        EXPECT_EQ(Live<efEffect::CSmoke>().size(), c.smokes) << c.id;
        EXPECT_EQ(Live<CEffectModel>().size(), c.waves) << c.id;
        EXPECT_EQ(PiecesOf(c.piece).size(), c.pieces) << c.id;
    }
    // The hits handed back, by id: rising and orange, falling and orange, falling and purple.
    const struct {
        int id;
        uint8_t rising, orange;
    } hits[] = {{131, 1, 1}, {133, 0, 1}, {156, 0, 0}};
    for (const auto& h : hits) {
        CEffect::ClearAll();
        SEffectRequest q = Request(h.id, 3);
        q.direction.x = -1;
        auto* hit = dynamic_cast<efEffect::CUpperHitEx*>(CreateEffect(q));
        ASSERT_NE(hit, nullptr) << h.id;
        EXPECT_EQ(hit->rising, h.rising) << h.id;
        EXPECT_EQ(hit->orange, h.orange) << h.id;
        EXPECT_FLOAT_EQ(hit->scale, 3.0f);
        EXPECT_FLOAT_EQ(hit->directionFactor, -1.0f);
    }
    for (const int id : {607, 657}) {
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(id, 2)), nullptr) << id;
        const std::vector<efEffect::CUpperHitEx2*> made = Live<efEffect::CUpperHitEx2>();
        ASSERT_EQ(made.size(), 1u) << id;
        EXPECT_EQ(made[0]->blue, id == 657 ? 1 : 0);
    }
}

} // namespace

} // namespace UpwardSparkHits_test
