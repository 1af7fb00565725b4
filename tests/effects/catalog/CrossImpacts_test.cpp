// The cross impacts' rings and timing, the spray's thirty pieces (their cells, start times and the
// collapse onto a vertical for radius 0), the Bezier track, the rising streaks, and the pillar's climbing
// rings.
#include "effects/catalog/CrossImpacts.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>
#include <set>

namespace CrossImpacts_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, CrossImpactsStrikeTwelveGroupsInThreeWideningRings) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(401, 1.0f)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef044 sb001 sb022 ef703");
    // Each group's impact flash has one "hit1" glow at its point with its delay.
    std::map<std::pair<int, int>, int> flashes;
    std::map<int, int> byDelay;
    for (const CBillboard* b : PiecesOf("hit1")) {
        const D3DXVECTOR3 off = b->initial.position - P;
        const int dx = (int)std::lround(off.x), dz = (int)std::lround(off.z);
        ++flashes[{dx, dz}];
        const int delay = (int)std::lround(-b->time * 10);
        const int ring = std::abs(dx) == 10 || std::abs(dz) == 10 ? 2 : (dx != 0 && dz != 0 ? 1 : 0);
        EXPECT_EQ(delay, ring) << dx << "," << dz;
        ++byDelay[delay];
    }
    const std::set<std::pair<int, int>> want = {{5, 0}, {-5, 0},  {0, 5},  {0, -5},  {5, -5}, {-5, 5},
                                                {5, 5}, {-5, -5}, {10, 0}, {-10, 0}, {0, 10}, {0, -10}};
    std::set<std::pair<int, int>> got;
    for (const auto& [point, n] : flashes) {
        got.insert(point);
        EXPECT_EQ(n, 1) << point.first << "," << point.second;
    }
    EXPECT_EQ(got, want);
    for (int ring = 0; ring < 3; ++ring)
        EXPECT_EQ(byDelay[ring], 4) << ring;
}

TEST_F(CatalogTest, ArcingPiecesTakeOneCellOfTheSecondRowAndSetOffWithinAFewTenths) {
    const D3DXVECTOR3 at(3, 1, -2);
    for (float radius : {4.0f, 0.0f}) {
        SpawnArcingPieces(&at, 0.6f, radius, 2.0f, 1.5, 0.3);
        const std::vector<CBillboard*> pieces = PiecesOf("kyper0");
        ASSERT_EQ(pieces.size(), 30u);
        for (const CBillboard* b : pieces) {
            const D3DXVECTOR4 uv = b->initial.uv;
            EXPECT_FLOAT_EQ(uv.y, 0.25f);
            EXPECT_FLOAT_EQ(uv.w, 0.5f);
            EXPECT_FLOAT_EQ(uv.z - uv.x, 0.25f);
            const float cell = uv.x / 0.25f;
            EXPECT_FLOAT_EQ(cell, std::round(cell));
            EXPECT_GE(cell, 0);
            EXPECT_LE(cell, 3);
            EXPECT_LE(b->time, -0.3);
            EXPECT_GE(b->time, -0.9);
            EXPECT_GE(b->duration, 0.8 * 1.5);
            EXPECT_LT(b->duration, 1.2 * 1.5);
            EXPECT_EQ(b->positionTrack.func, &TrackBezierVec3);
            const D3DXVECTOR3 p0 = b->initial.position, p1 = b->positionTrack.a, p2 = b->positionTrack.b;
            EXPECT_GE(p0.y - at.y, 1.4f * 2.0f - 1e-4f);
            EXPECT_LE(p0.y - at.y, 1.6f * 2.0f + 1e-4f);
            EXPECT_FLOAT_EQ(p1.y, at.y);
            EXPECT_LT(p2.y, p0.y) << "lands lower than it started";
            if (radius == 0) {
                for (const D3DXVECTOR3& q : {p0, p1, p2}) {
                    EXPECT_FLOAT_EQ(q.x, at.x);
                    EXPECT_FLOAT_EQ(q.z, at.z);
                }
            } else {
                EXPECT_GT(std::hypot(p2.x - at.x, p2.z - at.z), std::hypot(p0.x - at.x, p0.z - at.z));
            }
        }
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, BezierTrackRunsFromItsStartThroughThePullToItsEnd) {
    const D3DXVECTOR3 p0(0, 4, 0), p1(2, 0, 6), p2(8, 2, -4);
    TrackEase linear;
    linear.curve = &EaseLinear;
    const struct {
        double t;
        D3DXVECTOR3 want;
    } cases[] = {{0, p0}, {1, 0.25f * p0 + 0.5f * p1 + 0.25f * p2}, {2, p2}};
    for (const auto& c : cases) {
        D3DXVECTOR3 out;
        EXPECT_TRUE(TrackBezierVec3(&out, &p0, c.t, 2.0, &linear, &p1, &p2));
        EXPECT_TRUE(Near(out, c.want)) << c.t;
    }
}

TEST_F(CatalogTest, RisingStreaksShootUpAndOutFromTheirRing) {
    SpawnRisingStreaks(&P, 0.4f, 2.0f, 0.5);
    const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
    ASSERT_EQ(streaks.size(), 30u);
    for (const CBillboard* b : streaks) {
        const auto* streak = dynamic_cast<const CPrimitive*>(b);
        ASSERT_NE(streak, nullptr);
        const D3DXVECTOR3 p0 = b->initial.position, p1 = b->positionTrack.a;
        const float r0 = std::hypot(p0.x - P.x, p0.z - P.z);
        EXPECT_GE(r0, 0.9f * 2.0f - 1e-4f);
        EXPECT_LE(r0, 2.0f + 1e-4f);
        EXPECT_NEAR(std::hypot(p1.x - P.x, p1.z - P.z), 1.25f * r0, 1e-4f);
        D3DXVECTOR3 along;
        const D3DXVECTOR3 rise = p1 - p0;
        D3DXVec3Normalize(&along, &rise);
        EXPECT_TRUE(Near(streak->facingAxis, along));
        EXPECT_EQ(streak->axisFlag, 1);
        EXPECT_EQ(streak->faceCamera, 1);
        EXPECT_LE(b->time, -0.5);
        EXPECT_GE(b->time, -1.1);
    }
}

TEST_F(CatalogTest, WhirlwindPillarRingsClimbOverASecondEachLevelTwice) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(466, 2.0f)), nullptr);
    EXPECT_EQ(PiecesOf("kyper0").size(), 90u);
    const std::vector<CBillboard*> rings = PiecesOf("wind_00");
    std::vector<const CBillboard*> pillar;
    for (const CBillboard* b : rings)
        if (b->initial.color == 0x3CFFFFFFu && b->duration == 0.5)
            pillar.push_back(b);
    ASSERT_EQ(pillar.size(), 40u);
    const float H = 1.1f * 2.0f + 3.3f;
    for (int c = 0; c < 20; ++c)
        for (int j = 0; j < 2; ++j) {
            const CBillboard* ring = pillar[2 * c + j];
            EXPECT_NEAR(ring->time, -(c / 20.0 + 0.3 * j), 1e-6);
            EXPECT_NEAR(ring->initial.position.y, P.y + c / 20.0f * H, 1e-4f);
            EXPECT_FLOAT_EQ(std::fabs(ring->rotationTrack.a) >= 0.5f, true);
        }
    EXPECT_NEAR(pillar.back()->time, -1.25, 1e-6);
    EXPECT_NEAR(pillar[38]->time, -0.95, 1e-6);
    EXPECT_NE(sounds.Heard().find("ef073+0.2 ef810+0.2 ef098+0.2 ef703+0.2"), std::string::npos)
        << sounds.Heard();
}

} // namespace

} // namespace CrossImpacts_test
