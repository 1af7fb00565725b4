// Fires, molotovs and the moving fire, the slash hits with their extra bursts, and the ground flames: their
// lives, counts, angles, sounds and the faults guarded against.
#include "effects/Lightning.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/GroundFlames.h"
#include "effects/catalog/SlashHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace FireSlashAndFlames_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

size_t CountOf(const char* type) {
    size_t n = 0;
    for (CEffect* e : CEffectTable::Get().entries)
        if (e && std::string(typeid(*e).name()).find(type) != std::string::npos)
            ++n;
    return n;
}

TEST_F(CatalogTest, FireAndMolotovLiveHalfASecondAndEightTenths) {
    for (bool molotov : {false, true}) {
        EffectRef<> fire(molotov ? (CEffect*)new efEffect::CMolotov(&P, 0.4f, 6, 12, 0x786464C8, 0xC83232C8,
                                                                    1, 0.04, 1.2, 2, 1.8f)
                                 : (CEffect*)new efEffect::CFire(&P, 0.1f, 1.5f, 13, 0xA06464C8, 0xC83232C8,
                                                                 1, 0.035, 1.4, 0.5f, 0.5f));
        Step(0);
        Step(0.05, molotov ? 15 : 9);
        EXPECT_TRUE(fire) << molotov;
        Step(0.06);
        EXPECT_FALSE(fire) << molotov;
        EXPECT_EQ(PiecesOf("circle_18").size(), molotov ? 3u : 2u) << "a ring under every flame";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, FireWithoutEmberIntervalOrFlameSizeMakesOnlySmoke) {
    new efEffect::CFire(&P, 0.1f, 1.5f, 13, 0xA06464C8, 0xC83232C8, 0, 0, 1.4, 0.5f, 0);
    Step(0);
    Step(0.1, 5);
    EXPECT_TRUE(PiecesOf("ball_03").empty()) << "no embers";
    EXPECT_TRUE(PiecesOf("circle_18").empty()) << "no rings";
    EXPECT_EQ(CountOf("CEffectModel"), 0u) << "no cones";
    EXPECT_GE(PiecesOf("smoke_00").size(), 49u) << "smoke every 0.01 s";
}

TEST_F(CatalogTest, MovingFireEndsInTheCallWhosePuffReachesTheEnd) {
    const D3DXVECTOR3 to(10, 0, 10);
    EffectRef<> fire(new efEffect::CMoveFire(&P, &to, 0xA0C85032, 0.1, 1));
    Step(0);
    Step(0.05);
    EXPECT_TRUE(fire);
    Step(0.04);
    Step(0.02);
    EXPECT_TRUE(fire) << "the puff of this call lies at 0.9 of the way";
    Step(0.02);
    EXPECT_FALSE(fire) << "its puff reached the end";
}

TEST_F(CatalogTest, SlashAnglesMirrorAndTheLargestFloatMeansNoStreak) {
    const struct {
        float angle, mirror;
        float degrees;
    } cases[] = {{-30, -1, 30}, {-30, 1, 330}, {90, -1, 270}};
    for (const auto& c : cases) {
        SpawnSlashHit(P, 0, 1, c.angle, c.mirror, 1, 0, 0, 4, 0);
        const auto sparks = PiecesOf("spark_ball");
        ASSERT_EQ(sparks.size(), 3u);
        EXPECT_NEAR(sparks[0]->initial.rotation, c.degrees * 0.017453292f, 1e-5f)
            << c.angle << " " << c.mirror;
        CEffect::ClearAll();
    }
    SpawnSlashHit(P, 1, 1, kNoStreak, kNoStreak, 3, 0, 1, 4, 0);
    EXPECT_TRUE(PiecesOf("spark_ball").empty());
    EXPECT_EQ(PiecesOf("hit1").size(), 2u) << "the rest still runs";
}

TEST_F(CatalogTest, DelayedSlashSoundsAtOnceAndSparksBeforeTheRest) {
    effecttest::SoundRecorder sounds;
    SpawnSlashHit(P, 1, 1, 45, 1, 1, 0, 1, 4, 0.3);
    EXPECT_EQ(sounds.Heard(),
              "ef909 ef933 ef082 ef060+0.4 ef061+0.4 ef063+0.4 ef064+0.4 ef703+0.4 ef704+0.4");
    for (CBillboard* spark : PiecesOf("spark_ball"))
        EXPECT_LE(spark->time, -0.3 + 1e-9);
    EXPECT_NEAR(PiecesOf("spark_ball")[0]->time, -0.3, 1e-9);
    EXPECT_NEAR(PiecesOf("hit1")[0]->time, -0.4, 1e-9);
}

TEST_F(CatalogTest, ExtraBurstOnlyAboveZero) {
    for (float e : {0.0f, -1.0f})
        SpawnSlashHit(P, 1, 1, 45, 1, 1, e, 0, 4, 0);
    EXPECT_EQ(CountOf("CLightningRun"), 0u);
    SpawnSlashHit(P, 1, 1, 45, 1, 1, 0.5f, 0, 4, 0.2);
    EXPECT_EQ(CountOf("CLightningRun"), 30u);
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* bolt = dynamic_cast<CLightningRun*>(e)) {
            EXPECT_LE(bolt->time, -0.2 + 1e-9) << "bolts from d, not d + 0.1";
            EXPECT_GE(bolt->time, -0.5 - 1e-9);
        }
}

TEST_F(CatalogTest, SmokeSpiralIsOneHundredSixtyPuffsTurningWithTheStroke) {
    SpawnSmokeSpiral(P, 0xC8DC4669, 1, 0, 2, 0.1);
    // The puffs' places across the screen (x, y), rounded and sorted.
    auto places = [](float mirror) {
        std::vector<std::pair<float, float>> out;
        for (CBillboard* b : PiecesOf("smoke_00"))
            out.emplace_back(std::round(mirror * b->initial.position.x * 1e3f) / 1e3f,
                             std::round(b->initial.position.y * 1e3f) / 1e3f);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto up = places(1);
    EXPECT_EQ(up.size(), 160u);
    CEffect::ClearAll();
    SpawnSmokeSpiral(P, 0xC8DC4669, 1, kEffectPi, 2, 0.1);
    ASSERT_EQ(PiecesOf("smoke_00").size(), 160u);
    EXPECT_NE(places(1), up) << "a downward stroke turns the arms the other way";
    EXPECT_EQ(places(-1), up) << "the same spiral mirrored";
}

TEST_F(CatalogTest, GroundFlameLightsTenStepsAndFinishesAtOnePointSeven) {
    SEffectRequest q = Request(97);
    q.direction.x = 1;
    q.SetValue(10.0f);
    efEffect::CGroundFlame* wall = CreateGroundFlame(q, 0xC8C85032, 0);
    EXPECT_EQ(wall->slot, -1);
    double t = 0;
    bool running = true;
    while (running && t < 3) {
        wall->time += 0.05;
        t += 0.05;
        running = wall->Update(0.05);
        Step(0.05);
        if (std::fabs(t - 0.95) < 1e-9) {
            EXPECT_EQ(wall->steps, 9u);
        }
        if (std::fabs(t - 1.0) < 1e-9) {
            EXPECT_EQ(wall->steps, 10u) << "the tenth 0.9 s after the first";
        }
    }
    EXPECT_NEAR(t, 1.7, 1e-6) << "finished at 1.7 s";
    delete wall;
}

TEST_F(CatalogTest, GroundFlameWithNegativeCountWalksBackAndAgesEachStep) {
    SEffectRequest q = Request(97);
    q.direction.x = 1;
    q.SetValue(-10.0f);
    efEffect::CGroundFlame* wall = CreateGroundFlame(q, 0xC8C85032, 0);
    EXPECT_EQ(wall->stepTotal, 10u);
    wall->time = 0.35;
    wall->Update(0.35);
    ASSERT_EQ(wall->carriers.size(), 3u) << "steps due at 0.1, 0.2 and 0.3 s";
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(wall->carriers[k]->initial.position.x, -1.5f * (float)k, 1e-4f) << "walks towards -x";
        EXPECT_NEAR(wall->carriers[k]->time, 0.35 - 0.1 * (double)k, 1e-9) << "aged by its own step";
    }
    delete wall;
    SEffectRequest none = Request(97);
    efEffect::CGroundFlame* empty = CreateGroundFlame(none, 0xC8C85032, 0);
    EXPECT_FALSE(empty->Update(0.1)) << "no steps: finished at once";
    delete empty;
}

TEST_F(CatalogTest, FireAndSlashIdsRunThroughTheFactory) {
    const int ids[] = {46,  47,  60,  97,  126, 143, 144, 199, 200, 201, 215, 248, 252, 305,
                       306, 307, 308, 309, 310, 321, 322, 323, 333, 334, 335, 434, 468, 527,
                       528, 529, 530, 531, 532, 533, 534, 610, 611, 675, 676, 677, 731};
    size_t unread = TheEffectCatalog().UnreadCallCount();
    for (int id : ids) {
        SEffectRequest q = Request(id, 2);
        q.target = D3DXVECTOR3(10, 0, 10);
        q.direction.x = -1;
        q.SetValue(3.0f);
        CEffect* main = CreateEffect(q);
        CEffect* held = main && main->slot < 0 ? main : nullptr;
        for (int i = 0; i < 30; ++i) {
            Step(1.0 / 15);
            if (held && !held->Update(1.0 / 15))
                break;
        }
        delete held;
        CEffect::ClearAll();
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << id;
        unread = TheEffectCatalog().UnreadCallCount();
    }
}

} // namespace

} // namespace FireSlashAndFlames_test
