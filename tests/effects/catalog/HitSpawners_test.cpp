// The spark, streak, flash and hit spawners: the pieces of each glow, ring and flash, the three spark
// bursts (sizes, lift, gravity, sound), the four streak fans (directions, counts, timing), and the rule
// that a refused piece takes only the draws made before it.
#include "effects/catalog/CatalogSpawners.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <functional>

namespace HitSpawners_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

// How many program-wide draws lead from `from` to the current state.
int DrawsSince(quillon::Xorshift::global_state_t from) {
    const quillon::Xorshift::global_state_t now = quillon::Xorshift::global_state;
    quillon::Xorshift::global_state = from;
    for (int n = 0; n < 100000; ++n) {
        const quillon::Xorshift::global_state_t& s = quillon::Xorshift::global_state;
        if (s.x == now.x && s.y == now.y && s.z == now.z && s.w == now.w)
            return n;
        quillon::Xorshift::global_rand();
    }
    quillon::Xorshift::global_state = now;
    return -1;
}

TEST_F(CatalogTest, ShineFlashIsThreeGlowsFadingTowardsTheTarget) {
    SpawnShineFlash(P, 0x00C86432, 2, 0x00C83232, 0.3, 0.1);
    const std::vector<CBillboard*> glows = Pieces();
    ASSERT_EQ(Outline(glows), "shine_00 x2 ball_03");
    const float sizes[] = {1.2f, 2.8f, 0.8f};
    const D3DCOLOR colours[] = {0xC8C86432, 0x64C86432, 0xF0C86432};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(glows[i]->initial.size.x, sizes[i]);
        EXPECT_EQ(glows[i]->initial.color, colours[i]);
        EXPECT_EQ(glows[i]->colorTrack.a, D3DXVECTOR4(200 / 255.0f, 50 / 255.0f, 50 / 255.0f, 0));
        EXPECT_EQ(glows[i]->duration, 0.3);
        EXPECT_EQ(glows[i]->time, -0.1);
        EXPECT_EQ(glows[i]->layer, 5);
        EXPECT_EQ(glows[i]->depthTest, 0);
    }
    EXPECT_EQ(glows[1]->initial.rotation, 0.1f);
}

TEST_F(CatalogTest, ImpactGlowAndDoubleRingGrowFromNothing) {
    SpawnImpactGlow(P, 0xDCC83232, 2, 0);
    const std::vector<CBillboard*> glows = Pieces();
    ASSERT_EQ(Outline(glows), "ball_02 x2 hit1");
    EXPECT_FLOAT_EQ(glows[0]->sizeTrack.a.x, 0.8f);
    EXPECT_FLOAT_EQ(glows[1]->sizeTrack.a.x, 1.8f);
    EXPECT_FLOAT_EQ(glows[2]->sizeTrack.a.x, 2.4f);
    EXPECT_EQ(glows[0]->initial.size, D3DXVECTOR2(0, 0));

    CEffect::ClearAll();
    CBillboard* second = SpawnDoubleRing(P, 0xC9C85032, 2, 0.1);
    const std::vector<CBillboard*> rings = Pieces();
    ASSERT_EQ(Outline(rings), "circle_11 x2");
    EXPECT_EQ(second, rings[1]);
    EXPECT_EQ(rings[0]->initial.color, 0x64C85032u) << "alpha halved";
    EXPECT_FLOAT_EQ(rings[0]->sizeTrack.a.x, 3);
    EXPECT_DOUBLE_EQ(rings[0]->time, -0.1);
    EXPECT_DOUBLE_EQ(rings[1]->time, -0.15);
}

TEST_F(CatalogTest, HitBurstIsTwoShineFlashesAndItsRings) {
    EXPECT_EQ(SpawnHitBurst(P, 0xF0C83232, 2, 0, 1.4f, 0), nullptr) << "no rings, nothing to hand back";
    EXPECT_EQ(Outline(Pieces()), "shine_00 x2 ball_03 shine_00 x2 ball_03");

    CEffect::ClearAll();
    CBillboard* last = SpawnHitBurst(P, 0xF0C83232, 2, 2, 1.0f, 0.1);
    const std::vector<CBillboard*> pieces = Pieces();
    ASSERT_EQ(Outline(pieces), "shine_00 x2 ball_03 shine_00 x2 ball_03 circle_11 x2 circle_30 x2");
    EXPECT_EQ(last, pieces.back());
    EXPECT_FLOAT_EQ(pieces[0]->initial.size.x, 0.6f * 3) << "first flash 1.5 x size";
    EXPECT_FLOAT_EQ(pieces[3]->initial.size.x, 0.6f * 4) << "second flash 2 x size";
    EXPECT_FLOAT_EQ(pieces[6]->sizeTrack.a.x, 3);
    EXPECT_FLOAT_EQ(pieces[8]->sizeTrack.a.x, 5.6f);
    EXPECT_EQ(pieces[6]->initial.color, 0x78C83232u);
    EXPECT_EQ(pieces[6]->duration, 0.3);
    EXPECT_DOUBLE_EQ(pieces[6]->time, -0.1);
    EXPECT_DOUBLE_EQ(pieces[7]->time, -0.15);
    EXPECT_DOUBLE_EQ(pieces[9]->time, -0.15);
}

TEST_F(CatalogTest, ImpactFlashStretchesItsGlowsAndAddsAStar) {
    const struct {
        float stretch;
        bool star;
        const char* outline;
        float k;
    } cases[] = {
        {0.8f, false, "ball_03 ball_02 x2 hit1", 1.0f}, // below 1 keeps k 1
        {1.0f, true, "ball_03 ball_02 x2 hit1 hit2 x2", 1.0f},
        {2.0f, true, "ball_03 ball_02 x2 hit1 hit2 x2", 1.3f},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SpawnImpactFlash(P, 0x8C5A5AE6, 2, 0.5f, 0xC85A5AE6, c.stretch, c.star, 0.05);
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(Outline(pieces), c.outline) << c.stretch;
        EXPECT_FLOAT_EQ(pieces[0]->initial.size.x, 0.6f * c.stretch);
        EXPECT_EQ(pieces[0]->sizeTrack.a, D3DXVECTOR2(0, 10)) << "the core line lengthens as it narrows";
        EXPECT_FLOAT_EQ(pieces[1]->sizeTrack.a.x, 0.8f * c.k);
        EXPECT_FLOAT_EQ(pieces[1]->sizeTrack.a.y, 0.8f * c.stretch);
        for (CBillboard* b : pieces) {
            EXPECT_EQ(b->initial.rotation, 0.5f);
            EXPECT_EQ(b->duration, 0.2);
        }
        if (c.star) {
            EXPECT_EQ(pieces[4]->initial.anchor, D3DXVECTOR2(0, 2.5f));
            EXPECT_EQ(pieces[5]->initial.anchor, D3DXVECTOR2(0, 3.0f));
            EXPECT_EQ(pieces[4]->initial.color, 0x645A5AE6u);
            EXPECT_DOUBLE_EQ(pieces[5]->time, -0.1);
        }
    }
}

TEST_F(CatalogTest, SparkBurstsThrowSixteenSparks) {
    const struct {
        const char* name;
        std::function<void()> spawn;
        const char* outline;
        float minSize, maxSize, lift, gravity, speed, radius;
    } cases[] = {
        {"SpawnSparkBurst", [] { SpawnSparkBurst(P, 0xC8C86432, 2, 0); }, "ball_03 x16 shine_00 x2 ball_03",
         0.2f, 0.5f, 3.6f, 20, 2.5f, 2},
        {"SpawnElementSparkBurst", [] { SpawnElementSparkBurst(P, 0xC86464C8, 2, 0x6464C8, 0x003232C8); },
         "ball_03 x16 shine_00 x2 ball_03", 0.25f, 0.5f, 3.6f, 20, 2.5f, 2},
        // Scale 1: the spark size factor is clamped up to 1.5 and gravity is 33 - 30.
        {"SpawnSparkBurstScaled", [] { SpawnSparkBurstScaled(P, 0xC8C86432, 1); }, "ball_03 x16", 0.075f,
         0.18f, 3, 3, 3, 1},
        // The distance takes the scale unclamped.
        {"SpawnSparkBurstScaled 6", [] { SpawnSparkBurstScaled(P, 0xC8C86432, 6); }, "ball_03 x16", 0.225f,
         0.54f, 18, 33, 3, 6},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        c.spawn();
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(Outline(pieces), c.outline) << c.name;
        for (size_t i = 0; i < 16; ++i) {
            CBillboard* spark = pieces[i];
            EXPECT_GE(spark->initial.size.x, c.minSize) << c.name;
            EXPECT_LT(spark->initial.size.x, c.maxSize) << c.name;
            EXPECT_EQ(spark->positionTrack.func, &TrackBallistic) << c.name;
            EXPECT_EQ(spark->positionTrack.b, D3DXVECTOR3(0, -c.gravity, 0)) << c.name;
            // The throw is the lift plus speed x distance along a unit direction, the distance 0.6 to 1.2
            // radii.
            const D3DXVECTOR3 throwing = spark->positionTrack.a - D3DXVECTOR3(0, c.lift, 0);
            EXPECT_GE(D3DXVec3Length(&throwing), c.speed * 0.6f * c.radius - 1e-4f) << c.name;
            EXPECT_LT(D3DXVec3Length(&throwing), c.speed * 1.2f * c.radius) << c.name;
        }
    }
}

TEST_F(CatalogTest, ElementSparkBurstSoundsSofterForSmallRadii) {
    effecttest::SoundRecorder sounds;
    SpawnElementSparkBurst(P, 0xC86464C8, 3, 0x6464C8, 0x003232C8);
    EXPECT_EQ(sounds.Heard(), "sb002");
    sounds.Clear();
    SpawnElementSparkBurst(P, 0xC86464C8, 3.5f, 0x6464C8, 0x003232C8);
    EXPECT_EQ(sounds.Heard(), "sb000");
}

TEST_F(CatalogTest, StreakFansShootOutInTheirPlanes) {
    const struct {
        const char* name;
        std::function<void(int)> spawn;
        const char* texture;
        int axisComponent; // the component of the direction that stays 0, or -1
        double spread, delay;
    } cases[] = {
        {"SpawnHitStreaksDelayed", [](int n) { SpawnHitStreaksDelayed(P, 0xF0C83232, 2, n, 1.0f, 1.0, 0.1); },
         "hit2", 1, 1.0, 0.1},
        {"SpawnHitStreakFan", [](int n) { SpawnHitStreakFan(P, 0xF0C83232, 2, n, 0.5f, 0.8, 0); }, "hit2", 2,
         0.8, 0},
        {"SpawnHitStreaksN", [](int n) { SpawnHitStreaksN(P, 0x8CC86432, 0.15f, 2, n, 0.6, 0.2); }, "ball_03",
         -1, 0.6, 0.2},
    };
    for (const auto& c : cases) {
        for (int none : {0, -1}) {
            CEffect::ClearAll();
            c.spawn(none);
            EXPECT_TRUE(Pieces().empty()) << c.name << " count " << none;
        }
        CEffect::ClearAll();
        c.spawn(7);
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(pieces.size(), 7u) << c.name;
        for (CBillboard* b : pieces) {
            auto* streak = static_cast<CPrimitive*>(b);
            EXPECT_EQ(TextureName(b), c.texture) << c.name;
            EXPECT_EQ(streak->axisFlag, 1) << c.name;
            EXPECT_EQ(streak->faceCamera, 1) << c.name;
            EXPECT_NEAR(D3DXVec3Length(&streak->facingAxis), 1.0f, 1e-5f) << c.name;
            if (c.axisComponent >= 0) {
                EXPECT_EQ((&streak->facingAxis.x)[c.axisComponent], 0.0f) << c.name;
            }
            EXPECT_FLOAT_EQ(b->sizeTrack.a.x, b->initial.size.x / 3) << c.name << ": narrows to a third";
            EXPECT_DOUBLE_EQ(b->duration, 0.35 * c.spread) << c.name;
            EXPECT_LE(b->time, -c.delay) << c.name;
            EXPECT_GE(b->time, -(0.05 * c.spread + c.delay)) << c.name;
            // It slides away from the hit point, against its direction.
            const D3DXVECTOR3 moved = b->positionTrack.a - P;
            EXPECT_LT(D3DXVec3Dot(&moved, &streak->facingAxis), 0.0f) << c.name;
        }
    }
    CEffect::ClearAll();
    SpawnHitStreaks(P, 0xC8C86432, 0.1f, 2, 1.0, 0);
    EXPECT_EQ(Outline(Pieces()), "hit2 x12");
}

TEST_F(CatalogTest, PlanarStreaksTurnTheirQuadBySameAngleAsTheirDirection) {
    SpawnHitStreaksDelayed(P, 0xF0C83232, 2, 3, 1.0f, 1.0, 0);
    for (CBillboard* b : Pieces()) {
        const auto* streak = static_cast<CPrimitive*>(b);
        const float a = b->initial.rotation;
        EXPECT_TRUE(Near(streak->facingAxis, D3DXVECTOR3(std::sin(a), 0, std::cos(a))));
        const float L = b->sizeTrack.a.y;
        EXPECT_GE(L, 1.6f);
        EXPECT_LT(L, 2.4f);
        EXPECT_FLOAT_EQ(b->initial.size.x, 0.21f * L);
    }
}

TEST_F(CatalogTest, ARefusedPieceTakesOnlyTheDrawsBeforeIt) {
    const struct {
        const char* name;
        std::function<void()> spawn;
        int afterHandOver; // draws a piece makes once it was handed over
    } cases[] = {
        // Life (two draws), size; then distance, yaw, pitch.
        {"spark", [] { SpawnSparkBurst(P, 0xC8C86432, 2, 0); }, 3},
        // Rotation, width, reach; then distance, yaw, pitch, start (two draws).
        {"streak", [] { SpawnHitStreaks(P, 0xC8C86432, 0.1f, 2, 1.0, 0); }, 5},
        // Rotation, length; then distance, start (two draws).
        {"planar streak", [] { SpawnHitStreakFan(P, 0xF0C83232, 2, 12, 0.5f, 0.8, 0); }, 3},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SeedDraws(11);
        quillon::Xorshift::global_state_t start = quillon::Xorshift::global_state;
        c.spawn();
        const int all = DrawsSince(start);
        const size_t made = Pieces().size();
        CEffect::ClearAll();
        SeedDraws(11);
        start = quillon::Xorshift::global_state;
        PieceWatch::Refuse({2, 5});
        c.spawn();
        EXPECT_EQ(DrawsSince(start), all - 2 * c.afterHandOver) << c.name;
        EXPECT_EQ(Pieces().size(), made - 2) << c.name;
        PieceWatch::Refuse({});
    }
}

} // namespace

} // namespace HitSpawners_test
