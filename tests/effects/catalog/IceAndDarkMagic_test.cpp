// Ice needle rows and volleys, blizzards, the black hole, the smoke vortex and the sparkle sphere and halo:
// their counts, placement, timings, ends, colours and the faults guarded against.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/BlackHoleAndSparkles.h"
#include "effects/catalog/Blizzard.h"
#include "effects/catalog/IceNeedles.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>
#include <set>

namespace IceAndDarkMagic_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

// The live effects of the table of one class.
// A held effect driven as its holder drives it: the time first, then the update.
bool Drive(CEffect* held, double dt) {
    held->time += dt;
    return held->Update(dt);
}

SEffectRequest NeedleRequest(float count, float side, float scale = 2) {
    SEffectRequest q;
    q.id = 99;
    q.position = P;
    q.direction.x = side;
    q.scale = D3DXVECTOR3(scale, scale, scale);
    q.SetValue(count);
    return q;
}

TEST_F(CatalogTest, IceNeedleCountsAndSides) {
    const struct {
        float count, side;
        uint32_t steps;
        float direction;
    } cases[] = {
        {0, 1, 1, 1}, {1, 1, 1, 1},   {-1, 1, 1, -1}, {0.9f, 1, 1, 1},
        {3, 1, 3, 1}, {-3, 1, 3, -1}, {-3, -1, 3, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<efEffect::CIceNeedle> row(BuildIceNeedle(NeedleRequest(c.count, c.side)));
        EXPECT_EQ(row->stepTotal, c.steps) << c.count;
        EXPECT_EQ(row->direction, c.direction) << c.count << " " << c.side;
        EXPECT_EQ(row->slot, -1) << "the holder drives it";
    }
}

TEST_F(CatalogTest, IceNeedleStepsGrowAlongTheRowAndEndAfterTheLastShards) {
    effecttest::SoundRecorder sounds;
    std::unique_ptr<efEffect::CIceNeedle> row(BuildIceNeedle(NeedleRequest(3, 1)));
    EXPECT_TRUE(Drive(row.get(), 0));
    EXPECT_EQ(row->steps, 1u) << "the first step at once";
    EXPECT_EQ(Live<CEffectModel>().size(), 5u);
    EXPECT_EQ(PiecesOf("ball_02").size(), 2u);
    EXPECT_EQ(sounds.Heard(), "ef051");
    for (int i = 0; i < 4; ++i)
        Drive(row.get(), 0.1);
    EXPECT_EQ(row->steps, 3u);
    ASSERT_EQ(row->carriers.size(), 3u);
    // Step k stands 1.5 m k further along x (m growing from 2/3 to the full scale), its carrier 0.8 m ahead.
    for (uint32_t k = 0; k < 3; ++k) {
        const float m = 2.0f * ((float)k + 4) / 6;
        EXPECT_NEAR(row->carriers[k]->initial.position.x, 1.5f * m * (float)k + 0.8f * m, 1e-4f) << k;
        EXPECT_NEAR(row->carriers[k]->initial.position.y, 0.3f, 1e-6f);
    }
    const std::vector<CEffectModel*> shards = Live<CEffectModel>();
    ASSERT_EQ(shards.size(), 15u);
    EXPECT_FLOAT_EQ(shards[0]->scaleTrack.a.y, 6.9f * 2 * 4 / 6) << "the middle shard is the tallest";
    // The middle shard stands up the row's axis leaning 0.3 rad away from the side, the others fan out.
    EXPECT_NEAR(shards[0]->rotationAxis.x, 3 / std::sqrt(10.0f) * std::sin(0.3f), 1e-5f);
    EXPECT_LT(shards[1]->rotationAxis.x, shards[0]->rotationAxis.x);
    EXPECT_GT(shards[2]->rotationAxis.x, shards[0]->rotationAxis.x);
    EXPECT_TRUE(shards[0]->tiltToAxis);
    // It lives (3 - 1) x 0.18 + 0.8 s, playing the glitter every update from 0.8 s on.
    sounds.Clear();
    while (Drive(row.get(), 0.02) && row->time < 2) {
        if (row->time < 0.79) {
            EXPECT_EQ(sounds.Heard().find("ef095"), std::string::npos) << row->time;
        }
    }
    EXPECT_NEAR(row->time, 1.16, 0.021);
    EXPECT_NE(sounds.Heard().find("ef095"), std::string::npos);
}

TEST_F(CatalogTest, IceNeedleWithoutSideKeepsEveryStepOnThePoint) {
    std::unique_ptr<efEffect::CIceNeedle> row(BuildIceNeedle(NeedleRequest(4, 0)));
    Drive(row.get(), 0);
    Drive(row.get(), 1.0); // one long frame owes the other three steps
    EXPECT_EQ(row->steps, 4u);
    ASSERT_EQ(row->carriers.size(), 4u);
    EXPECT_EQ(row->carriers[0], nullptr) << "the first step's 0.8 s are over";
    for (size_t k = 1; k < 4; ++k) {
        ASSERT_NE(row->carriers[k], nullptr);
        EXPECT_EQ(row->carriers[k]->initial.position.x, P.x);
    }
    for (const CEffectModel* shard : Live<CEffectModel>())
        EXPECT_EQ(shard->initial.position.x, P.x);
}

TEST_F(CatalogTest, IceNeedleShardsThatCannotBeBuiltAreDroppedAlone) {
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    std::unique_ptr<efEffect::CIceNeedle> row(BuildIceNeedle(NeedleRequest(1, 1)));
    Drive(row.get(), 0);
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_TRUE(Live<CEffectModel>().empty());
    EXPECT_EQ(row->carriers.size(), 1u);
    EXPECT_EQ(PiecesOf("ball_02").size(), 2u) << "the glows stay";
    EXPECT_EQ(PiecesOf("wind_00").size(), 2u) << "so do the swirls";
}

TEST_F(CatalogTest, ShatteredShardsThrowStreaksOnlyWithPower) {
    for (uint32_t power : {0u, 3u}) {
        CEffect::ClearAll();
        SModelParam mp;
        mp.position = P;
        auto* shard = new CEffectModel(0.8, &mp, 5);
        ASSERT_TRUE(shard->model.CreateSphere(4, 2, 0, kEffectPi));
        EXPECT_FALSE(ShatterIceShard(shard, power));
        EXPECT_EQ(PiecesOf("cross_00").size(), power ? 2u : 0u);
        EXPECT_EQ(PiecesOf("ice_01").size(), power ? 4u : 0u);
        for (CBillboard* glint : PiecesOf("ice_01"))
            EXPECT_LE(glint->time, 0.0);
    }
    // A scale below a half gives its shards no power.
    std::unique_ptr<efEffect::CIceNeedle> row(BuildIceNeedle(NeedleRequest(1, 1, 0.4f)));
    Drive(row.get(), 0);
    for (int i = 0; i < 10; ++i)
        Step(0.1);
    EXPECT_TRUE(PiecesOf("cross_00").empty());
}

TEST_F(CatalogTest, Id149MakesEighteenRowsAtSixHeightsAndItsColumn) {
    SEffectRequest q = Request(149, 1);
    CEffect* made = CreateEffect(q);
    std::unique_ptr<efEffect::CIceSpecial> column(dynamic_cast<efEffect::CIceSpecial*>(made));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->slot, -1);
    const std::vector<efEffect::CIceNeedle*> rows = Live<efEffect::CIceNeedle>();
    ASSERT_EQ(rows.size(), 18u);
    std::set<float> heights;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->stepTotal, 1u);
        EXPECT_DOUBLE_EQ(rows[i]->time, -0.04 * (double)(i / 3));
        heights.insert(rows[i]->position.y);
    }
    EXPECT_EQ(heights.size(), 6u);
    EXPECT_FLOAT_EQ(*heights.rbegin(), 30.0f) << "20 x 1.5 above the point";
    EXPECT_FLOAT_EQ(column->height, 30.0f + 22.5f);
    // The column reports its rectangle once its carrier exists and lives 1.2 s.
    std::vector<EffectRect> rects;
    Drive(column.get(), 0);
    column->CollectRects(&rects);
    EXPECT_EQ(rects.size(), 1u);
    EXPECT_TRUE(Drive(column.get(), 1.1));
    EXPECT_FALSE(Drive(column.get(), 0.1));
}

TEST_F(CatalogTest, LogicBlizzardBlowsFourStreaksAndAFlakeEveryHundredth) {
    auto* storm = new efEffect::CBlizzard(&P, 1, 1, 3.0, 0, 8, 12);
    EffectRef<> held(storm);
    EXPECT_TRUE(Pieces().empty()) << "no ring";
    Step(0);
    Step(0.05);
    const std::vector<CBillboard*> streaks = PiecesOf("spark_ball");
    ASSERT_EQ(streaks.size(), 20u);
    EXPECT_EQ(PiecesOf("ball_02").size(), 5u);
    // The first streak of a frame goes left and leans +70 degrees, the second right at -110.
    EXPECT_LT(streaks[0]->initial.position.x, P.x);
    EXPECT_NEAR(streaks[0]->initial.rotation, kEffectPi - 1.91986f, 1e-5f);
    EXPECT_GT(streaks[1]->initial.position.x, P.x);
    EXPECT_NEAR(streaks[1]->initial.rotation, -1.91986f, 1e-5f);
    for (CBillboard* b : streaks) {
        EXPECT_GE(b->initial.color >> 24, 160u);
        EXPECT_LT(b->initial.color >> 24, 240u);
    }
    std::vector<EffectRect> rects;
    storm->CollectRects(&rects);
    EXPECT_TRUE(rects.empty()) << "the logic form has no carrier";
    PieceWatch::Refuse({});
    int frames = 1;
    for (; held && frames < 100; ++frames)
        Step(0.05);
    EXPECT_EQ(frames, 61) << "3 s";
    // About 1,200 streaks and 300 flakes in its 3 s, and the frame that ends it still blows.
    EXPECT_NEAR(25 + PieceWatch::Offered(), 1500 + 25, 10);
}

TEST_F(CatalogTest, BlizzardRingAndDrawingForm) {
    for (uint8_t noRing : {0, 1}) {
        CEffect::ClearAll();
        new efEffect::CBlizzard(&P, 1, noRing, 3.0, 0, 8, 12);
        EXPECT_EQ(PiecesOf("circle_11").size(), noRing ? 0u : 1u);
    }
    // Id 100 hands back the drawing form: its carrier decides its life and holds its rectangle.
    SEffectRequest q = Request(100, 2);
    q.SetValue(0.5f);
    std::unique_ptr<CEffect> drawn(CreateEffect(q));
    auto* storm = dynamic_cast<efEffect::CBlizzard*>(drawn.get());
    ASSERT_NE(storm, nullptr);
    EXPECT_EQ(storm->layer, 5);
    EXPECT_EQ(storm->position.z, 9.0f);
    Drive(storm, 0);
    std::vector<EffectRect> rects;
    storm->CollectRects(&rects);
    EXPECT_EQ(rects.size(), 1u);
    EXPECT_TRUE(Drive(storm, 0.4));
    EXPECT_FALSE(Drive(storm, 0.2));
}

TEST_F(CatalogTest, BlackHoleOpensOnceWhenItsFirstUpdatePassesAHundredth) {
    auto* hole = new efEffect::CBlackHole(&P, 0, 4, 1.0);
    EffectRef<> held(hole);
    Step(0);
    EXPECT_TRUE(Pieces().empty());
    Step(0.3); // one frame well past 0.01 s
    EXPECT_EQ(Outline(Pieces()), "circle_19 circle_02 x2");
    EXPECT_EQ(Live<CThunderBall>().size(), 1u);
    Step(0.3);
    EXPECT_EQ(PiecesOf("circle_19").size(), 1u);
    Step(0.5);
    EXPECT_FALSE(held) << "its carrier's second has passed";
}

TEST_F(CatalogTest, SparkleColoursByKind) {
    const struct {
        int32_t kind;
        D3DCOLOR sphere, halo;
    } cases[] = {
        {0, 0xA0FFFFFF, 0xA06464C8}, {8, 0xA0FFFFFF, 0xA06464C8}, {-1, 0xA0FFFFFF, 0xA06464C8},
        {7, 0xA0FFFFFF, 0xFF3232C8}, {1, 0xE6C83232, 0xE6C83232}, {6, 0xB4C86432, 0xB4C86432},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SparkleSphereColour(c.kind), c.sphere) << c.kind;
        EXPECT_EQ(SparkleHaloColour(c.kind), c.halo) << c.kind;
    }
}

TEST_F(CatalogTest, SparkleSphereRisesRingByRingAndEndsTogether) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(128, 2);
    q.variant = 2;
    CreateEffect(q);
    const std::vector<CBillboard*> points = PiecesOf("ball_02");
    ASSERT_EQ(points.size(), 180u);
    double latest = 0;
    for (CBillboard* b : points) {
        EXPECT_NEAR(b->duration - b->time, 1.6, 1e-9) << "every point ends at 1.6 s";
        EXPECT_EQ(b->initial.color, 0xFF3232C8u);
        latest = std::max(latest, -b->time);
    }
    EXPECT_NEAR(latest, 0.38667, 1e-5);
    EXPECT_LT(points[0]->initial.position.y, points[179]->initial.position.y) << "from the bottom up";
    EXPECT_EQ(PiecesOf("circle_11").size(), 3u);
    EXPECT_EQ(sounds.Heard(), "ef048 ef075b ef228+0.4 ef109b+0.4");
}

TEST_F(CatalogTest, SparkleHaloFacesTheCamera) {
    CreateEffect(Request(690, 3)); // the camera looks down +z: the ring lies in a plane of constant z
    const std::vector<CBillboard*> points = PiecesOf("ball_02");
    ASSERT_EQ(points.size(), 60u);
    for (CBillboard* b : points) {
        EXPECT_NEAR(b->initial.position.z, P.z, 1e-4f);
        const D3DXVECTOR3 d = b->initial.position - P;
        EXPECT_NEAR(D3DXVec3Length(&d), 3.0f, 1e-4f);
    }
}

TEST_F(CatalogTest, SmokeVortexSpiralsInAndUp) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(680, 1));
    EXPECT_EQ(PiecesOf("smoke").size(), 300u);
    EXPECT_EQ(PiecesOf("cross_01").size(), 25u);
    EXPECT_EQ(Live<CEffectModel>().size(), 10u);
    EXPECT_EQ(sounds.Heard(), "ef048 ef075 ef098 ef112 ef077");
    // The vortex track: the whole radius at the start, none and the full height at the end.
    const D3DXVECTOR3 a(0, 6, 5), start(0, 0, 0);
    TrackEase linear{&EaseLinear};
    D3DXVECTOR3 out;
    TrackVortex(&out, &start, 0, 1, &linear, &a, &a);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(0, 0, 6)));
    TrackVortex(&out, &start, 1, 1, &linear, &a, &a);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(0, 5, 0)));
}

TEST_F(CatalogTest, IceEaseCurves) {
    const struct {
        EaseFunc curve;
        double x;
        float y;
    } cases[] = {
        {&EaseSqrtFifth, 0, 0},          {&EaseSqrtFifth, 0.05, 0.5f}, {&EaseSqrtFifth, 0.2, 1},
        {&EaseSqrtTwoFifths, 0.1, 0.5f}, {&EaseSqrtTwoFifths, 0.9, 1}, {&EasePulse10, 0.05, 1},
        {&EasePulse10, 0.1, 0},          {&EaseConstOne, 0.3, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve(c.x), c.y, 1e-5f) << c.x;
}

} // namespace

} // namespace IceAndDarkMagic_test
