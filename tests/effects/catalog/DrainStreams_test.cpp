// Drain streams: arrival, steering, the ribbon's points and sparks per call, the beam they do not own, the
// builders' streams and palettes; and the rising spark field.
#include "effects/catalog/DrainStreams.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace DrainStreams_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, StreamStartingOnItsTargetArrivesAtOnceAndItsGlowFades) {
    const D3DXVECTOR3 P(0, 0, 10);
    auto* drain = new efEffect::CDrain(&P, &P, 1, 0, efEffect::CDrain::kMagenta, 1.0);
    EffectRef<efEffect::CDrain> held(drain);
    Step(0.1);
    EXPECT_FALSE(held) << "arrived in its first call";
    const std::vector<CEffectBeam*> beams = Live<CEffectBeam>();
    ASSERT_EQ(beams.size(), 1u) << "the ribbon outlives the stream";
    ASSERT_EQ(beams[0]->primitives.size(), 1u);
    CBillboard* glow = beams[0]->primitives[0];
    EXPECT_NEAR(glow->duration, 0.3, 1e-9) << "e (0 in the first call) + the trail's life";
    EXPECT_FLOAT_EQ(glow->alphaTrack.b, 0) << "fading from the moment of arrival";
    EXPECT_EQ(beams[0]->uRight, 0.25f);
    EXPECT_FALSE(beams[0]->fadeAlpha);
}

// Once the steering has reached 1 the head flies straight at the target, 60 units a second.
TEST_F(CatalogTest, StreamSteersOntoItsTargetFasterWithRateTwo) {
    for (double rate : {1.0, 2.0}) {
        SCOPED_TRACE(rate);
        CEffect::ClearAll();
        const D3DXVECTOR3 A(0, 0, 10), B(200, 0, 10);
        auto* drain = new efEffect::CDrain(&A, &B, 1, 1, efEffect::CDrain::kBlue, rate);
        drain->launch = D3DXVECTOR3(0, 1, 0);
        EffectRef<efEffect::CDrain> held(drain);
        while (held && drain->time < 0.5 - 1e-9)
            Step(0.05);
        ASSERT_TRUE(held);
        const D3DXVECTOR3 before = drain->head;
        Step(0.01);
        const D3DXVECTOR3 moved = drain->head - before, toTarget = B - before;
        D3DXVECTOR3 u;
        D3DXVec3Normalize(&u, &toTarget);
        if (rate == 2.0) {
            EXPECT_TRUE(Near(moved, 0.6f * u, 1e-3f)) << "no launch left";
        } else {
            EXPECT_GT(moved.y - 0.6f * u.y * 0.5f, 0.05f) << "still partly on its launch";
        }
    }
}

TEST_F(CatalogTest, StreamAddsOnePointAndAtMostOneSparkPerCall) {
    const D3DXVECTOR3 A(0, 0, 10), B(1000, 0, 10);
    EffectRef<efEffect::CDrain> held(new efEffect::CDrain(&A, &B, 1, 0, efEffect::CDrain::kMagenta, 1.0));
    Step(0.001);
    ASSERT_EQ(Live<CEffectBeam>().size(), 1u);
    CEffectBeam* beam = Live<CEffectBeam>()[0];
    const int points = beam->PointCount();
    const size_t sparks = PiecesOf("ball_02").size();
    Step(0.5); // thirty ticks of 1/60 s and more than twenty of 1/45 s in one call
    EXPECT_EQ(beam->PointCount(), points + 1);
    EXPECT_EQ(PiecesOf("ball_02").size(), sparks + 1);
}

TEST_F(CatalogTest, StreamSeesItsBeamGoneOnceTheTableDeletedIt) {
    const D3DXVECTOR3 A(0, 0, 10), B(1000, 0, 10);
    auto* drain = new efEffect::CDrain(&A, &B, 1, 0, efEffect::CDrain::kMagenta, 1.0);
    EffectRef<efEffect::CDrain> held(drain);
    Step(0.01);
    ASSERT_TRUE(drain->beam);
    delete drain->beam.get();
    EXPECT_FALSE(drain->beam);
    Step(0.01);
    EXPECT_TRUE(drain->beam) << "a new ribbon in the next call";
}

TEST_F(CatalogTest, DrainRowsStartTheirStreamsATenthApartInTheirPalette) {
    struct Case {
        int id;
        size_t streams;
        D3DCOLOR beam;
        float k; // at scale 2
        const char* sounds;
    };
    const Case cases[] = {
        {72, 3, 0xC8B428B4, 0.6f, "ef048 ef104 ef048+0.1 ef048+0.2"},
        {315, 3, 0xC82828B4, 0.2f, "ef048 ef104 ef048+0.1 ef048+0.2"},
        {81, 3, 0xC82828B4, 0.6f, "ef048 ef098 ef103 ef048+0.1 ef048+0.2"},
        {567, 3, 0xC828B428, 0.6f, "ef048 ef098 ef103 ef048+0.1 ef048+0.2"},
        {155, 6, 0xC8B428B4, 0.3f, "ef048 ef098 ef103 ef048+0.1 ef048+0.2 ef048+0.3 ef048+0.4 ef048+0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(c.id, 2);
        q.target = D3DXVECTOR3(5, 0, 10);
        CreateEffect(q);
        const std::vector<efEffect::CDrain*> streams = Live<efEffect::CDrain>();
        ASSERT_EQ(streams.size(), c.streams);
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_NEAR(streams[i]->time, -0.1 * (double)i, 1e-9);
            EXPECT_EQ(streams[i]->beamColour, c.beam);
            EXPECT_FLOAT_EQ(streams[i]->size, c.k);
            EXPECT_GT(streams[i]->launch.y, 0) << "every stream first rises";
            EXPECT_DOUBLE_EQ(streams[i]->steerRate, c.id == 155 ? 2.0 : 1.0);
        }
        EXPECT_EQ(sounds.Heard(), c.sounds);
    }
}

TEST_F(CatalogTest, SparkFieldRisesFromADiscOfTheScale) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 P(0, 0, 10);
    SpawnRisingSparkField(&P, 0xC8643296, 2, 5);
    const std::vector<CBillboard*> sparks = PiecesOf("ball_02");
    ASSERT_EQ(sparks.size(), 120u);
    EXPECT_EQ(sounds.Heard(), "ef077b");
    const uint32_t alpha = (uint32_t)((double)(200 * 200 / 255) * 0.6);
    for (size_t i = 0; i < sparks.size(); ++i) {
        EXPECT_EQ(sparks[i]->initial.color, alpha << 24 | 0x643296u);
        const D3DXVECTOR3 off = sparks[i]->initial.position - P;
        EXPECT_LE(D3DXVec3Length(&off), 2 + 1e-4f);
        EXPECT_NEAR(sparks[i]->time, -0.01 * (double)i, 1e-9);
    }
}

} // namespace

} // namespace DrainStreams_test
