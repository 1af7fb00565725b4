// The wind swirls (their counts, fainter copies and timing), the circle flicker's delays, the resonance
// pulses in cycle order whatever the frames, and the two impact blows; each through its factory id.
#include "effects/EffectModel.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/SwirlResonance.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>

namespace SwirlResonance_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

std::vector<double> StartDelays(const std::vector<CBillboard*>& pieces) {
    std::vector<double> delays;
    for (const CBillboard* b : pieces)
        delays.push_back(-b->time);
    std::sort(delays.begin(), delays.end());
    return delays;
}

TEST(CatalogTracks, HoldAndTwoStageTracksReachTheirTargetsAndStay) {
    TrackEase linear;
    linear.curve = &EaseLinear;
    D3DXVECTOR2 v;
    const D3DXVECTOR2 from(1, 1), to(3, 5), hold(0.5f, 0);
    TrackLerpVec2Hold(&v, &from, 0.5, 2.0, &linear, &to, &hold); // halfway to the moment it is reached
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 3);
    TrackLerpVec2Hold(&v, &from, 1.9, 2.0, &linear, &to, &hold);
    EXPECT_FLOAT_EQ(v.y, 5) << "held";
    float f;
    const float f0 = 0, f1 = 4, p = 0.2f;
    TrackLerpFloatHold(&f, &f0, 1.0, 2.0, &linear, &f1, &p);
    EXPECT_FLOAT_EQ(f, 4);
    TrackLerpFloatUntil(&f, &f0, 0.2, 2.0, &linear, &f1, &p);
    EXPECT_NEAR(f, 2, 1e-5);
    TrackLerpFloatUntil(&f, &f0, 1.5, 2.0, &linear, &f1, &p);
    EXPECT_FLOAT_EQ(f, 4);
    const D3DXVECTOR2 split(0.2f, 8);
    TrackLerpVec2TwoStage(&v, &from, 0.2, 1.0, &linear, &to, &split);
    EXPECT_FLOAT_EQ(v.x, 3) << "the target at the split";
    TrackLerpVec2TwoStage(&v, &from, 0.6, 1.0, &linear, &to, &split);
    EXPECT_FLOAT_EQ(v.x, 5.5f) << "halfway from the target to the final square";
    EXPECT_FLOAT_EQ(v.y, 6.5f);
}

TEST_F(CatalogTest, WindSwirlsMakeThreePartsAFlashOrTwoWithoutTheOuterCopy) {
    const struct {
        int32_t count;
        float outer;
        size_t pieces;
    } cases[] = {{0, 3.2f, 0}, {-1, 3.2f, 0}, {3, 3.2f, 9}, {5, 3.2f, 15}, {3, 0, 6}, {2, -1, 4}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SpawnWindSwirlBurst(&P, 0xC8C85032, 2.0f, c.count, c.outer);
        EXPECT_EQ(Pieces().size(), c.pieces) << c.count << " " << c.outer;
    }
}

TEST_F(CatalogTest, WindSwirlCopiesFollowWhenTheSwirlHasTurned) {
    SpawnWindSwirlBurst(&P, 0xC8C85032, 2.0f, 2, 3.2f);
    const std::vector<CBillboard*> parts = Pieces();
    ASSERT_EQ(parts.size(), 6u);
    const CBillboard* swirl = parts[0];
    EXPECT_EQ(swirl->initial.color, 0xC8C85032u);
    EXPECT_FLOAT_EQ(swirl->initial.rotation, -0.4f * kEffectPi);
    EXPECT_EQ(swirl->depthTest, 0);
    EXPECT_EQ(parts[1]->initial.color, 0x50C85032u) << "the wide copy's alpha is 0.4 of 0xC8";
    EXPECT_EQ(parts[2]->initial.color, 0x50FFFFFFu);
    EXPECT_FLOAT_EQ(parts[2]->sizeTrack.a.x, 2 * 2.0f * 3.2f);
    EXPECT_DOUBLE_EQ(parts[1]->time, -0.12);
    EXPECT_DOUBLE_EQ(parts[4]->time, -0.17) << "the second flash 0.05 s later";
    // At 0.12 s of its life the swirl has its full size and turn, and keeps them.
    CBillboard* s = parts[0];
    for (double t : {0.12, 0.3, 0.59}) {
        s->time = t;
        s->Update(0);
        EXPECT_NEAR(s->current.size.x, 4.0f, 1e-4) << t;
        EXPECT_NEAR(s->current.rotation, -1.3f * kEffectPi, 1e-4) << t;
    }
}

TEST_F(CatalogTest, WindSwirlPlanesLieFlatInFixedColours) {
    SpawnWindSwirlPlanes(&P, 1.0f, 0);
    const std::vector<CBillboard*> parts = Pieces();
    ASSERT_EQ(parts.size(), 6u) << "always three flashes";
    for (size_t i = 0; i < parts.size(); ++i) {
        ASSERT_NE(dynamic_cast<CPrimitive*>(parts[i]), nullptr);
        EXPECT_EQ(parts[i]->initial.color, i % 2 ? 0x50C85032u : 0xC8C85032u);
    }
}

TEST_F(CatalogTest, CircleFlickerTimesItsSixFlashes) {
    CreateEffect(Request(581, 2.0f));
    const std::vector<double> circles = StartDelays(PiecesOf("circle_02"));
    const std::vector<double> rings = StartDelays(PiecesOf("circle_11"));
    ASSERT_EQ(circles.size(), 3u);
    ASSERT_EQ(rings.size(), 3u);
    const double expected[] = {0, 0.0433333, 0.0866667};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(circles[i], expected[i], 1e-6);
        EXPECT_NEAR(rings[i], 0.104 + expected[i], 1e-6);
    }
    EXPECT_EQ(PiecesOf("circle_11")[0]->initial.color, 0xA0FFFFFFu);
}

TEST_F(CatalogTest, ResonancePulsesRunThroughTheColourCycle) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(585, 2.0f)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef109 ef805 se910 se911 ef060 ef073");
    EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
    auto resonance = Live<efEffect::CResonance>();
    ASSERT_EQ(resonance.size(), 1u);
    EffectRef<efEffect::CResonance> held(resonance[0]);
    Step(0);
    std::vector<double> when;
    double t = 0;
    int32_t index = 0;
    while (held && t < 2) {
        Step(0.01);
        t += 0.01;
        const int32_t now = held ? held->colourIndex : 7;
        for (; index < now; ++index)
            when.push_back(t);
    }
    EXPECT_FALSE(held) << "ends with its seventh pulse";
    ASSERT_EQ(when.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(when[i], 0.09 * (i + 1), 0.0101) << i;
    EXPECT_NEAR(t, 0.63, 0.0101);
}

TEST_F(CatalogTest, ResonanceLongFrameEmitsEveryPulseAndEnds) {
    const D3DXVECTOR3 at(1, 2, 3);
    EffectRef<efEffect::CResonance> held(new efEffect::CResonance(&at, 1.0f));
    Step(0);
    Step(1.0);
    EXPECT_FALSE(held);
    const std::vector<CBillboard*> rings = PiecesOf("circle_18");
    ASSERT_EQ(rings.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rings[i]->initial.color, kResonanceColours[i]) << "in cycle order: " << i;
    std::vector<CEffectModel*> cones = Live<CEffectModel>();
    ASSERT_EQ(cones.size(), 7u);
    EXPECT_EQ(cones[0]->initial.bottomColor, 0x7DC83232u) << "the band's alpha is 0.625 of 0xC8";
    EXPECT_EQ(cones[0]->initial.topColor, 0x00C83232u) << "the band fades upward";
    EXPECT_EQ(rings[6]->colorTrack.a.w, 0x7D / 255.0f) << "the last ring turns to the first colour";
    EXPECT_FLOAT_EQ(rings[6]->colorTrack.a.x, 0xC8 / 255.0f);
}

TEST_F(CatalogTest, ResonanceCountsAPulseWhoseRingIsRefused) {
    EffectRef<efEffect::CResonance> held(new efEffect::CResonance(&P, 1.0f));
    Step(0);
    PieceWatch::Refuse({0});
    Step(0.09);
    EXPECT_TRUE(held);
    EXPECT_EQ(held->colourIndex, 1);
    EXPECT_TRUE(PiecesOf("circle_18").empty());
}

TEST_F(CatalogTest, ImpactBlowsComeTwiceFifteenHundredthsApart) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(586, 2.0f)), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef044+0.1 ef048+0.1 ef044+0.25 ef048+0.25");
    const std::vector<double> flashes = StartDelays(PiecesOf("hit1"));
    ASSERT_EQ(flashes.size(), 4u);
    EXPECT_NEAR(flashes[0], 0.1, 1e-9);
    EXPECT_NEAR(flashes[1], 0.15, 1e-9);
    EXPECT_NEAR(flashes[2], 0.25, 1e-9);
    EXPECT_NEAR(flashes[3], 0.3, 1e-9);
    EXPECT_FLOAT_EQ(PiecesOf("hit1")[0]->sizeTrack.a.x, 2.8f);
}

TEST_F(CatalogTest, SwirlIdsReadEveryArgument) {
    const struct {
        int id;
        size_t swirls;
        D3DCOLOR first;
    } cases[] = {{441, 9, 0xC8C85032}, {442, 15, 0xC8C86432}, {443, 9, 0xC8C85032}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        EXPECT_EQ(CreateEffect(Request(c.id, 1.5f)), nullptr);
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id;
        const std::vector<CBillboard*> swirls = PiecesOf("wind_00");
        ASSERT_EQ(swirls.size(), c.swirls) << c.id;
        EXPECT_EQ(swirls[0]->initial.color, c.first) << c.id;
        EXPECT_FLOAT_EQ(swirls[0]->initial.size.x, 1.5f) << c.id;
    }
    const std::vector<CBillboard*> rings = PiecesOf("circle_04");
    EXPECT_EQ(rings.size(), 0u) << "cleared";
    CEffect::ClearAll();
    CreateEffect(Request(442, 2.0f));
    const std::vector<double> delays = StartDelays(PiecesOf("circle_04"));
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_NEAR(delays[1], 0.08, 1e-9);
    EXPECT_FLOAT_EQ(PiecesOf("circle_04")[0]->sizeTrack.a.x, 7.6f);
    EXPECT_EQ(Live<efEffect::CConcentrate>().size(), 1u);
}

} // namespace

} // namespace SwirlResonance_test
