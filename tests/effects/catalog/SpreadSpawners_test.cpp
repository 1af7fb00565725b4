// The thirteen spread, wave and smoke spawners: what each hands to the managers (texture, layer, sizes,
// curve, fade, depth test), the ground waves as model effects (and a mesh that cannot be built), where the
// puff pair puts its second puff, and the edge cases of their lives and facing.
#include "effects/EffectModel.h"
#include "effects/catalog/CatalogSpawners.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <functional>

namespace SpreadSpawners_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(1, 2, 10);
constexpr D3DCOLOR kColour = 0x80112233;

struct SpawnerCase {
    const char* name;
    std::function<void()> spawn;
    const char* texture;
    int layer;
    size_t pieces;
    float start, end; // widths; with `relative` the end is a factor of the (random) start
    bool relative;
    EaseFunc curve;
    float p1, p2;
    uint8_t depth;
};

TEST_F(CatalogTest, EachSpawnerMakesItsPieces) {
    const D3DXVECTOR3 along(1, 0, 0);
    const SpawnerCase cases[] = {
        {"SpawnSpreadBillboard", [] { SpawnSpreadBillboard(u"circle_04", P, 0.5, 2, kColour, 3); },
         "circle_04", 3, 1, 0, 2, false, &EaseRoot4, 0, 0.7f, 0},
        {"SpawnSpreadBillboardSqrt", [] { SpawnSpreadBillboardSqrt(u"circle_11", P, 0.5, 2, kColour, 4); },
         "circle_11", 4, 1, 0, 2, false, &EaseSqrt, 0, 0.7f, 0},
        {"SpawnSpreadPlane", [] { SpawnSpreadPlane(u"circle_11", P, 0.5, 2, kColour, 6); }, "circle_11", 6, 1,
         0, 2, false, &EaseRoot4, 0, 0.7f, 1},
        {"SpawnSpreadPlaneSqrt", [] { SpawnSpreadPlaneSqrt(u"circle_04", P, 0.5, 2, kColour); }, "circle_04",
         5, 1, 0, 2, false, &EaseSqrt, 0, 0.7f, 1},
        {"SpawnBallStreak", [&] { SpawnBallStreak(P, kColour, 2, 3, along, 4, 0.5); }, "ball_03", 2, 1, 1.4f,
         2, false, &EaseSqrt, 0.1f, 0.8f, 1},
        {"SpawnSparkBall", [] { SpawnSparkBall(P, kColour, 0.5, 2, 3, 0.5f, 2.7f); }, "spark_ball", 5, 1,
         1.4f, 2, false, &EaseSqrt, 0.1f, 0.8f, 0},
        {"SpawnSparkBallShrink", [] { SpawnSparkBallShrink(P, kColour, 2, 3, 0.5f, 2.7f, 0.5); },
         "spark_ball", 5, 1, 2, 0.8f, false, &EaseSqrt, 0.2f, 0.9f, 0},
        {"SpawnFlatFireRing", [] { EXPECT_TRUE(SpawnFlatFireRing(P, 0.5, 1, 3, kColour, 2, 0)); },
         "circle_18", 2, 1, 1, 3, false, &EaseLinear, 0, 0.7f, 0},
        {"SpawnSmokePuff", [] { SpawnSmokePuff(P, kColour, 2); }, "smoke", 2, 1, 0, 2, true, &EaseLinear,
         0.15f, 0.7f, 1},
        {"SpawnSmokePuffPair", [] { EXPECT_TRUE(SpawnSmokePuffPair(P, kColour, 2, nullptr, 0)); }, "smoke", 2,
         2, 0, 2, true, &EaseLinear, 0.15f, 0.7f, 1},
        {"SpawnSmokeBurst", [] { EXPECT_TRUE(SpawnSmokeBurst(P, kColour, 2, nullptr, 0, 1)); }, "smoke_00", 2,
         3, 0, 2.4f, true, &EaseLinear, 0.2f, 0.7f, 0},
    };
    for (const SpawnerCase& c : cases) {
        CEffect::ClearAll();
        c.spawn();
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(pieces.size(), c.pieces) << c.name;
        for (CBillboard* b : pieces) {
            EXPECT_EQ(TextureName(b), c.texture) << c.name;
            EXPECT_EQ(b->layer, c.layer) << c.name;
            if (!c.relative) {
                EXPECT_FLOAT_EQ(b->initial.size.x, c.start) << c.name;
            }
            EXPECT_FLOAT_EQ(b->sizeTrack.a.x, c.relative ? c.end * b->initial.size.x : c.end) << c.name;
            EXPECT_EQ(b->sizeTrack.ease.curve, c.curve) << c.name;
            EXPECT_FLOAT_EQ(b->alphaTrack.a, c.p1) << c.name;
            EXPECT_FLOAT_EQ(b->alphaTrack.b, c.p2) << c.name;
            EXPECT_EQ(b->depthTest, c.depth) << c.name;
        }
    }
}

TEST_F(CatalogTest, SparkBallsShowTheFirstQuarterOfTheirSheet) {
    SpawnSparkBall(P, kColour, 0.5, 2, 3, 0.5f, 2.7f);
    SpawnSparkBallShrink(P, kColour, 2, 3, 0.5f, 2.7f, 0.5);
    const std::vector<CBillboard*> sparks = Pieces();
    ASSERT_EQ(sparks.size(), 2u);
    EXPECT_EQ(sparks[0]->initial.uv, D3DXVECTOR4(0, 0, 0.25f, 1));
    EXPECT_EQ(sparks[0]->anchorTrack.a, D3DXVECTOR2(0, 2.7f)) << "stretches away from its start";
    EXPECT_EQ(sparks[1]->initial.uv, D3DXVECTOR4(0, 1, 0.25f, 0)) << "flipped";
    EXPECT_EQ(sparks[1]->anchorTrack.a, D3DXVECTOR2(0, 0.4f));
    EXPECT_EQ(sparks[1]->anchorTrack.ease.curve, &EaseSquare);
}

TEST_F(CatalogTest, BallStreakTravelsAlongItsDirection) {
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive* streak = SpawnBallStreak(P, kColour, 1, 2, up, 5, 0.5);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->faceCamera, 1);
    EXPECT_EQ(streak->facingAxis, up);
    EXPECT_TRUE(Near(streak->positionTrack.a, P + D3DXVECTOR3(0, 5, 0)));
}

TEST_F(CatalogTest, SpreadPlaneLiesFlatUnlessGivenAnAxis) {
    CPrimitive* flat = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.5, 2, kColour);
    const D3DXVECTOR3 axis(0, 0, 1);
    CPrimitive* upright = SpawnSpreadPlaneSqrt(u"circle_11", P, 0.5, 2, kColour, &axis);
    ASSERT_TRUE(flat && upright);
    EXPECT_EQ(flat->axisFlag, 0);
    EXPECT_EQ(flat->facingAxis, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(upright->axisFlag, 1);
    EXPECT_EQ(upright->facingAxis, axis);
}

TEST_F(CatalogTest, ABillboardOfNoDurationEndsInItsFirstUpdate) {
    ASSERT_NE(SpawnSpreadBillboardSqrt(u"circle_11", P, 0, 2, kColour, 5), nullptr);
    Step(0);
    EXPECT_TRUE(Pieces().empty());
}

TEST_F(CatalogTest, PuffPairPutsItsSecondPuffBesideTheFirst) {
    SeedDraws(3);
    const quillon::Xorshift::global_state_t start = quillon::Xorshift::global_state;
    // The draws in their order: the first puff's size and life, then the angle, distance and size factors.
    catalogkit::R();
    EffectRandom();
    const float a = kEffectTwoPi * catalogkit::RPrime();
    const float k = 0.7f - 0.2f * catalogkit::R();
    const float f = 0.5f + 0.2f * catalogkit::R();
    quillon::Xorshift::global_state = start;
    ASSERT_TRUE(SpawnSmokePuffPair(P, kColour, 2, nullptr, -0.25));
    const std::vector<CBillboard*> puffs = Pieces();
    ASSERT_EQ(puffs.size(), 2u);
    EXPECT_TRUE(Near(puffs[0]->initial.position, D3DXVECTOR3(1, 2.5f, 10))) << "a quarter of the size above";
    EXPECT_TRUE(
        Near(puffs[1]->initial.position, D3DXVECTOR3(1 + std::cos(a) * k * 2, 2, 10 + std::sin(a) * k * 2)));
    EXPECT_GE(puffs[1]->initial.size.x, 0.4f * f * 2);
    EXPECT_LT(puffs[1]->initial.size.x, 0.6f * f * 2);
    EXPECT_EQ(puffs[0]->time, -0.25);
    EXPECT_EQ(puffs[1]->time, -0.25);
}

TEST_F(CatalogTest, PuffPairAnswersTrueEvenWhenNoPuffIsAdded) {
    PieceWatch::Refuse({0, 1});
    EXPECT_TRUE(SpawnSmokePuffPair(P, kColour, 2, nullptr, 0));
    EXPECT_TRUE(Pieces().empty());
}

TEST_F(CatalogTest, SmokeBurstPushesItsPuffsOutwardsAndUp) {
    const D3DXVECTOR3 drift(0, 0, 3);
    SpawnSmokeBurst(P, kColour, 2, &drift, -0.5, 2.0);
    const std::vector<CBillboard*> puffs = Pieces();
    ASSERT_EQ(puffs.size(), 3u);
    for (CBillboard* b : puffs) {
        EXPECT_EQ(b->current.color >> 24, 0u) << "appears from nothing";
        EXPECT_EQ(b->positionTrack.func, &TrackBallistic);
        EXPECT_GE(b->positionTrack.b.y, 0.0f);
        EXPECT_LE(b->duration, 0.6) << "lives divided by the divisor";
        EXPECT_EQ(b->time, -0.5);
    }
    // Each puff is thrown a third of a turn from the last; the drift is added to every throw.
    const D3DXVECTOR3 a = puffs[0]->positionTrack.a - drift, b = puffs[1]->positionTrack.a - drift;
    const float turn = std::acos(D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b)));
    EXPECT_NEAR(turn, 2.0944f, 1e-3f);
}

TEST_F(CatalogTest, GroundWavesAreModelEffectsThatWidenFlat) {
    const size_t before = LiveEffects();
    CEffectModel* wave = SpawnCylinderWave(P, 0x3C6464C8, 0.7, 3, 0x4664FA14, 1.0f);
    CEffectModel* facing = SpawnCylinderWaveNoDepth(P, 0x3C6464C8, 0.7, 3, 0x4664FA14, 2.0f);
    ASSERT_TRUE(wave && facing);
    EXPECT_EQ(LiveEffects(), before + 2);
    EXPECT_EQ(wave->layer, 5);
    EXPECT_EQ(wave->scale, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(wave->scaleTrack.a, D3DXVECTOR3(3, 0, 3));
    EXPECT_EQ(wave->scaleTrack.ease.curve, &EaseSqrt);
    EXPECT_EQ(wave->uv, D3DXVECTOR4(0, 0, 8, 1));
    EXPECT_EQ(wave->model.segments, 32u);
    EXPECT_TRUE(wave->depthTest);
    EXPECT_FALSE(wave->faceCamera);
    EXPECT_FALSE(facing->depthTest);
    EXPECT_TRUE(facing->faceCamera);
    EXPECT_EQ(facing->uv, D3DXVECTOR4(0, 0, 8, 2));
    Step(0);
    Step(0.35);
    EXPECT_GT(wave->scale.x, 0.0f);
    EXPECT_EQ(wave->scale.y, 0.0f);
    Step(0.4);
    EXPECT_EQ(LiveEffects(), before) << "both end after 0.7 s";
}

TEST_F(CatalogTest, AWaveWhoseMeshCannotBeBuiltIsNotMade) {
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    const size_t before = LiveEffects();
    EXPECT_EQ(SpawnCylinderWave(P, 0x3C6464C8, 0.7, 3, 0x4664FA14, 1.0f), nullptr);
    EXPECT_EQ(SpawnCylinderWaveNoDepth(P, 0x3C6464C8, 0.7, 3, 0x4664FA14, 1.0f), nullptr);
    EXPECT_EQ(LiveEffects(), before);
}

} // namespace

} // namespace SpreadSpawners_test
