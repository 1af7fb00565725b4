// Thunder storms and strikes, the lightning volt, the railgun, the thunder beam and the planet spark with its
// thunder bombs: placement, counts, timings, ends, colours and the faults guarded against.
#include "effects/Beam.h"
#include "effects/Lightning.h"
#include "effects/catalog/LightningVoltAndRailgun.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/ThunderBeam.h"
#include "effects/catalog/ThunderStrikes.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace ThunderAndLightning_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

bool Drive(CEffect* held, double dt) {
    held->time += dt;
    return held->Update(dt);
}

// The lightning strips of the table that are exactly of the class (not the runs).
std::vector<CLightningVolt*> Bolts() {
    std::vector<CLightningVolt*> out;
    for (CLightningVolt* v : Live<CLightningVolt>())
        if (typeid(*v) == typeid(CLightningVolt))
            out.push_back(v);
    return out;
}

TEST_F(CatalogTest, ThunderStormStrikesEveryFreeCellOnceAndGlowsAtOddCounts) {
    auto* storm = new efEffect::CThunder(&P, 0.9f, 0.95f, 40);
    EffectRef<> held(storm);
    Step(0);
    for (int i = 0; i < 40 && held; ++i)
        Step(0.01);
    EXPECT_FALSE(held) << "ends with the 35th strike";
    const std::vector<CThunderBall*> balls = Live<CThunderBall>();
    ASSERT_EQ(balls.size(), 35u);
    std::set<std::pair<int, int>> cells;
    for (CThunderBall* ball : balls) {
        const D3DXVECTOR3 offset = ball->centre - P;
        const int row = (int)std::lround(offset.x / 6 + 2.5f), column = (int)std::lround(offset.z / 6 + 2.5f);
        EXPECT_NEAR(offset.x, ((float)row - 2.5f) * 6, 1e-4f);
        EXPECT_NEAR(offset.z, ((float)column - 2.5f) * 6, 1e-4f);
        EXPECT_FALSE(row == 3 && column == 3) << "the taken centre cell, offset (3, 0, 3)";
        cells.insert({row, column});
    }
    EXPECT_EQ(cells.size(), 35u);
    EXPECT_EQ(PiecesOf("circle_11").size(), 17u);
    // Three bolts per strike drop the height of 40 (the thunder balls' own short bolts aside).
    std::vector<CLightningVolt*> bolts;
    for (CLightningVolt* bolt : Bolts())
        if (Near(bolt->from.y - bolt->to.y, 40))
            bolts.push_back(bolt);
    ASSERT_EQ(bolts.size(), 105u);
    EXPECT_FLOAT_EQ(bolts[0]->width, 1.2f * 0.9f);
    EXPECT_FLOAT_EQ(bolts[1]->width, 0.6f * 0.9f);
    EXPECT_FALSE(bolts[0]->texture) << "the storm keeps the default strip texture";
}

TEST_F(CatalogTest, ThunderStormDropsTheRestOfAFrameOnceTheFieldIsFull) {
    EffectRef<> held(new efEffect::CThunder(&P, 0.65f, 0.65f, 40));
    Step(0);
    Step(1.0); // a hundred intervals in one frame
    EXPECT_FALSE(held);
    EXPECT_EQ(Live<CThunderBall>().size(), 35u);
}

TEST_F(CatalogTest, ThunderVoltWaitsForItsDelayBehindAGroundGlow) {
    for (double delay : {0.0, 0.5}) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        auto* volt = new efEffect::CThunderVolt(&P, 0, delay, 0, 3);
        EffectRef<> held(volt);
        EXPECT_EQ(PiecesOf("ball_02").size(), delay > 0 ? 1u : 0u) << delay;
        for (CLightningVolt* bolt : Bolts())
            EXPECT_DOUBLE_EQ(bolt->time, -delay);
        EXPECT_EQ(sounds.Heard(), delay > 0 ? "ef153+0.5 ef931+0.5" : "ef153 ef931");
        std::vector<EffectRect> rects;
        volt->CollectRects(&rects);
        EXPECT_EQ(rects.size(), delay > 0 ? 0u : 1u) << "no rectangle before the strike";
        Step(0);
        int frames = 0;
        while (held && frames < 100) {
            Step(0.05);
            ++frames;
        }
        EXPECT_NEAR(frames * 0.05, delay + 1.0, 0.051) << delay;
    }
}

TEST_F(CatalogTest, Id679PutsItsSixteenStrikesOnTheSamePointsEveryTime) {
    quillon::Xorshift::global_state = {1, 2, 3, 4};
    const quillon::Xorshift::global_state_t before = quillon::Xorshift::global_state;
    std::vector<D3DXVECTOR3> first;
    for (int run = 0; run < 2; ++run) {
        CEffect::ClearAll();
        SEffectRequest q = Request(679, 2);
        q.SetValue(0.25f);
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<efEffect::CThunderVolt*> volts = Live<efEffect::CThunderVolt>();
        ASSERT_EQ(volts.size(), 16u);
        for (size_t i = 0; i < volts.size(); ++i) {
            const D3DXVECTOR3 d = volts[i]->position - P;
            EXPECT_LE(D3DXVec3Length(&d), 5 * 2 + 1e-4f);
            EXPECT_FLOAT_EQ(volts[i]->size, 2 * 2.0f / 3);
            EXPECT_DOUBLE_EQ(volts[i]->delay, 0.25);
            EXPECT_LE(volts[i]->time, 0.0);
            EXPECT_GT(volts[i]->time, -1.2);
            if (run == 0)
                first.push_back(volts[i]->position);
            else
                EXPECT_TRUE(Near(volts[i]->position, first[i]));
        }
        const quillon::Xorshift::global_state_t after = quillon::Xorshift::global_state;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "the generator is left as it was";
    }
}

TEST_F(CatalogTest, ThunderBallAndItsIds) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(489, 1));
    const std::vector<CThunderBall*> balls = Live<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_FLOAT_EQ(balls[0]->size, 3 * 1.5f + 5.5f);
    EXPECT_EQ(sounds.Heard(), "ef153");
}

TEST_F(CatalogTest, LightningVoltLivesTwoHundredthsPerUnitOfLength) {
    SEffectRequest q = Request(103, 2);
    q.SetValue(50.0f);
    std::unique_ptr<CEffect> held(CreateEffect(q));
    auto* volt = dynamic_cast<efEffect::CLightningVolt*>(held.get());
    ASSERT_NE(volt, nullptr);
    EXPECT_EQ(volt->slot, -1);
    // Eight fanned runs and the volt's three, all textured.
    EXPECT_EQ(Live<CLightningRun>().size(), 11u);
    // Not in the table: the frames pass it by until its holder drives it.
    Step(0);
    Step(0.5, 3);
    EXPECT_DOUBLE_EQ(volt->carrier->time, 0.0);
    Drive(volt, 0);
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(Drive(volt, 0.05)) << i;
    EXPECT_FALSE(Drive(volt, 0.06)) << "1 s";
}

TEST_F(CatalogTest, LightningVoltShootsAlongItsYawWithHalfItsLengthInSegments) {
    const struct {
        float yaw, length;
        D3DXVECTOR3 end;
        int segments; // -1: the strip's own count
    } cases[] = {
        {0, 7.9f, D3DXVECTOR3(0, 0, 17.9f), 3},
        {kEffectHalfPi, 10, D3DXVECTOR3(10, 0, 10), 5},
        {0, 1.5f, D3DXVECTOR3(0, 0, 11.5f), -1},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        std::unique_ptr<efEffect::CLightningVolt> volt(
            new efEffect::CLightningVolt(&P, 1, 0, 0, c.yaw, c.length));
        const std::vector<CLightningRun*> runs = Live<CLightningRun>();
        ASSERT_EQ(runs.size(), 3u);
        for (CLightningRun* run : runs) {
            EXPECT_TRUE(Near(run->to, c.end, 1e-4f)) << c.length;
            EXPECT_TRUE(run->endCaps);
            if (c.segments >= 0)
                EXPECT_EQ(run->segments, c.segments) << c.length;
            else
                EXPECT_GT(run->segments, 0) << "0 lets the strip count its own";
        }
        EXPECT_FLOAT_EQ(runs[0]->width, 0.35f);
        EXPECT_FLOAT_EQ(runs[1]->width, 0.15f);
        // Its rectangle is the carrier's made twice as tall.
        Drive(volt.get(), 0);
        std::vector<EffectRect> rects;
        volt->CollectRects(&rects);
        ASSERT_EQ(rects.size(), 1u);
        float r[4];
        volt->carrier->GetScreenRect(r);
        EXPECT_NEAR(rects[0].bottom - rects[0].top, 2 * (r[3] - r[1]), 1e-3f);
        EXPECT_FLOAT_EQ(rects[0].left, r[0]);
    }
}

TEST_F(CatalogTest, RailgunRoundsFollowItsDurationUpToACap) {
    const struct {
        float duration;
        size_t rounds;
        bool logged;
    } cases[] = {{0.1f, 1, false}, {1.0f, 4, false}, {-3.0f, 1, false}, {1000.0f, 64, true}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        log.clear();
        SEffectRequest q = Request(104, 1);
        q.direction.x = 1;
        q.SetValue(c.duration);
        std::unique_ptr<CEffect> held;
        CEffect* made = CreateEffect(q);
        EXPECT_NE(dynamic_cast<efEffect::CRailgun*>(made), nullptr);
        EXPECT_EQ(Live<CLightningRun>().size(), 8 * c.rounds) << c.duration;
        EXPECT_EQ(log.contains("effect 104"), c.logged) << c.duration;
    }
}

TEST_F(CatalogTest, RailgunSidesAndColours) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float facing, third;
        float rotation;
        const char* beam;
        bool forward; // the strips reach forward along x
    } cases[] = {
        {-1, 0, 90.0f * 0.017453292f, "beam_02", true},
        {0, 0, -90.0f * 0.017453292f, "beam_02", false},
        {1, nan, -90.0f * 0.017453292f, "beam_00", true},
        {1, 2, -90.0f * 0.017453292f, "beam_00", true},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SEffectRequest q = Request(104, 1);
        q.direction.x = c.facing;
        q.SetValue(0.5f);
        q.SetValue2(c.third);
        CreateEffect(q);
        std::vector<CBillboard*> beams = PiecesOf(c.beam);
        ASSERT_EQ(beams.size(), 1u) << c.facing << " " << c.third;
        EXPECT_FLOAT_EQ(beams[0]->initial.rotation, c.rotation);
        for (CLightningRun* run : Live<CLightningRun>())
            EXPECT_EQ(std::fabs(run->to.x - P.x) > 1e-4f, c.forward) << c.facing;
    }
}

TEST_F(CatalogTest, RailgunPuffsEveryTwentiethUntilNineTenths) {
    auto* railgun = new efEffect::CRailgun(&P, 1, 0, 1.0, 1, 150);
    EffectRef<> held(railgun);
    Step(0);
    PieceWatch::Refuse({}); // counts from here: only the muzzle rings are handed over
    int puffs = 0;
    double lastPuff = 0;
    while (held) {
        Step(0.01);
        if (PieceWatch::Offered() > puffs && held)
            lastPuff = railgun->time;
        puffs = PieceWatch::Offered();
    }
    EXPECT_NEAR((double)puffs, 18, 1);
    EXPECT_LE(lastPuff, 0.9 + 0.011);
}

TEST_F(CatalogTest, ThunderBeamAddsOnePointAtTheEndInTheUpdateThatReachesIt) {
    auto* beam = new efEffect::CThunderBeam(&P, 0, 0, 0, 1.0, 0.4f, 20);
    EffectRef<efEffect::CThunderBeam> held(beam);
    EXPECT_EQ(Live<CEffectBeam>().size(), 0u) << "its trails are out of the table";
    Step(0);
    Step(0.03, 33); // 0.99 s
    const int before = beam->trails[0]->PointCount();
    Step(0.12); // to 1.11 s: several intervals past the end
    EXPECT_EQ(beam->trails[0]->PointCount(), before + 2);
    EXPECT_TRUE(Near(beam->trails[0]->points[beam->trails[0]->lastIndex], beam->ArmPoint(1, false)));
    EXPECT_TRUE(Near(beam->trails[1]->points[beam->trails[1]->lastIndex], beam->ArmPoint(1, true)));
    const D3DXVECTOR3 end = beam->ArmPoint(1, false) - P;
    EXPECT_NEAR(D3DXVec3Length(&end), 20, 1e-4f);
    // It ends once both ribbons and their head glows are gone, never before 1.5 D.
    while (held && beam->time < 5)
        Step(0.05);
    EXPECT_FALSE(held);
}

TEST_F(CatalogTest, ThunderBeamEndsNoSoonerThanItsHeadGlows) {
    auto* beam = new efEffect::CThunderBeam(&P, 0, 1, 1, 0.4, 0.4f, 10);
    EffectRef<efEffect::CThunderBeam> held(beam);
    Step(0);
    double last = 0;
    while (held && last < 5) {
        last = beam->time;
        Step(0.05);
    }
    EXPECT_GE(last + 0.05, 1.5 * 0.4);
    EXPECT_FALSE(held);
}

TEST_F(CatalogTest, ThunderBeamsEarlyStripsReachThroughTheCentre) {
    auto* beam = new efEffect::CThunderBeam(&P, 0, 0, 0, 1.0, 0.4f, 20);
    EffectRef<> held(beam);
    Step(0);
    Step(0.07); // the first crackle at tau = 0
    const std::vector<CLightningVolt*> strips = Bolts();
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_TRUE(Near(strips[0]->from, P));
    // The arm leaves the centre toward +z; the strip's end, at negative progress, lies beyond it toward -z.
    EXPECT_GT(beam->ArmPoint(0.01f, false).z, P.z);
    EXPECT_LT(strips[0]->to.z, P.z);
    EXPECT_LT(strips[0]->via.z, P.z + 6 * 0.4f + 1e-4f);
    EXPECT_EQ(PiecesOf("ball_02").size(), 10u) << "five spark pairs";
}

TEST_F(CatalogTest, ThunderBeamWithoutRadiusStaysOnItsCentre) {
    auto* beam = new efEffect::CThunderBeam(&P, 0, 0, 0, 1.0, 0.4f, 0);
    EffectRef<efEffect::CThunderBeam> held(beam);
    Step(0);
    Step(0.1, 12);
    ASSERT_TRUE(held);
    for (CEffectBeam* trail : beam->trails)
        for (int i = 0; i < trail->PointCount(); ++i)
            EXPECT_TRUE(Near(trail->points[i], P));
    for (CBillboard* spark : PiecesOf("ball_02"))
        EXPECT_TRUE(Near(spark->initial.position, P));
}

TEST_F(CatalogTest, PlanetSparkUnwindsFourBeamsThenBurstsOnceAndEnds) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(105, 1);
    std::unique_ptr<CEffect> held(CreateEffect(q));
    auto* spark = dynamic_cast<efEffect::CPlanetThunderSpark*>(held.get());
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->slot, -1);
    EXPECT_EQ(Live<efEffect::CThunderBeam>().size(), 1u);
    Drive(spark, 0);
    Drive(spark, 0.5); // passes two 0.2 s marks, makes one beam
    EXPECT_EQ(Live<efEffect::CThunderBeam>().size(), 2u);
    for (int i = 0; i < 3; ++i)
        Drive(spark, 0.2);
    const std::vector<efEffect::CThunderBeam*> beams = Live<efEffect::CThunderBeam>();
    ASSERT_EQ(beams.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(beams[i]->startAngle, 0.17453292f * (float)i, 1e-6f);
        EXPECT_EQ(beams[i]->blue, 0);
        EXPECT_EQ(beams[i]->radius, 20.0f);
    }
    EXPECT_TRUE(Live<efEffect::CThunderBomb>().empty());
    sounds.Clear();
    EXPECT_TRUE(Drive(spark, 0.4)); // 1.5 s
    EXPECT_EQ(Live<efEffect::CThunderBomb>().size(), 2u);
    EXPECT_EQ(Live<efEffect::CExplode>().size(), 2u);
    EXPECT_EQ(sounds.Heard(), "ef146b ef153 ef931 ef803");
    EXPECT_TRUE(Drive(spark, 1.0));
    EXPECT_EQ(Live<efEffect::CExplode>().size(), 2u) << "the burst happens once";
    EXPECT_FALSE(Drive(spark, 0.8)) << "3.2 s";
}

TEST_F(CatalogTest, ThunderBombSparksStartOrangeRedThenTurnYellowAtAlternatingSizes) {
    auto* bomb = new efEffect::CThunderBomb(&P, 2);
    EffectRef<> held(bomb);
    Step(0);
    Step(0.02); // four spark intervals
    const std::vector<CBillboard*> sparks = PiecesOf("ball_02");
    ASSERT_EQ(sparks.size(), 4u);
    const D3DCOLOR rgb[4] = {0xC85032, 0xC85032, 0x969632, 0x969632};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sparks[k]->initial.color & 0xFFFFFF, rgb[k]) << k;
        EXPECT_EQ(sparks[k]->depthTest, 0);
        const float z = sparks[k]->initial.size.x;
        EXPECT_TRUE(k % 2 ? z >= 2 && z < 4 : z >= 1 && z < 2) << k << " " << z;
    }
    Step(0.1, 7);
    EXPECT_FALSE(held) << "0.7 s";
}

TEST_F(CatalogTest, IdsOfIceAndThunderMakeTheirEffectsAndHandBackTheirMainOnes) {
    const struct {
        int id;
        float value;
        bool returns;
    } cases[] = {
        {99, 2, true},      {145, -2, true},    {149, 0, true},     {100, 1, true},  {102, 0.2f, true},
        {103, 20, true},    {104, 0.5f, true},  {384, 0.5f, false}, {105, 0, true},  {107, 1, true},
        {128, 0, false},    {680, 0, false},    {690, 0, false},    {683, 0, false}, {684, 0, false},
        {699, 0, false},    {700, 0, false},    {538, 0, false},    {539, 0, false}, {540, 0, false},
        {342, 0.1f, false}, {343, 0.1f, false}, {679, 0.1f, false}, {489, 0, false}, {510, 0, false},
        {242, 0, false},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id, 1.5f);
        q.SetValue(c.value);
        q.direction.x = 0.5f;
        CEffect* made = CreateEffect(q);
        EXPECT_EQ(made != nullptr, c.returns) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id << ": an argument went unread";
        EXPECT_TRUE(!Pieces().empty() || LiveEffects() > 0 || made) << c.id << " makes nothing";
        // Everything ends within a few seconds, the handed-back effects driven as their holders would.
        EffectRef<> main(made);
        if (made && made->slot < 0)
            made->Register(1);
        Step(0);
        for (int i = 0; i < 100 && (main || !Pieces().empty()); ++i)
            Step(0.1);
        EXPECT_FALSE(main) << c.id;
        EXPECT_TRUE(Pieces().empty()) << c.id;
    }
}

TEST_F(CatalogTest, ThunderEaseCurves) {
    const struct {
        EaseFunc curve;
        double x;
        float y;
    } cases[] = {
        {&EaseSqrtFirst15, 0, 0},          {&EaseSqrtFirst15, 0.05, 0.57735f},
        {&EaseSqrtFirst15, 0.15, 1},       {&EaseRiseHoldFall, 0.25, 0.5f},
        {&EaseRiseHoldFall, 0.7, 1},       {&EaseRiseHoldFall, 0.925, 0.5f},
        {&EaseFlashHoldFall, 0.025, 0.5f}, {&EaseFlashHoldFall, 0.5, 1},
        {&EaseFlashHoldFall, 0.95, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve(c.x), c.y, 1e-5f) << c.x;
}

} // namespace

} // namespace ThunderAndLightning_test
