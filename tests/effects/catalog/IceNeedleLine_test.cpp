// The ice needle line's steps, sounds and end, the third thrust hit's cones and rings, the spark shower's
// colours and the builders' calls.
#include "effects/EffectModel.h"
#include "effects/catalog/IceNeedleLine.h"
#include "effects/catalog/ThrustHits.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace IceNeedleLine_test {

namespace {

using namespace catalogtest;

size_t ModelsOf(double duration) {
    size_t n = 0;
    for (CEffectModel* m : Live<CEffectModel>())
        n += m->duration == duration;
    return n;
}

// Id 190 takes a step per five of the scale (at least one) and ends 0.5 s after its last step, playing the
// shatter sounds in every update from 0.5 s on.
TEST_F(CatalogTest, IceNeedleLineStepsAndEnds) {
    struct Case {
        float scale;
        int32_t steps;
    };
    for (const Case& c : {Case{4, 1}, Case{-3, 1}, Case{15, 3}}) {
        SCOPED_TRACE(c.scale);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        EXPECT_EQ(CreateEffect(Request(190, c.scale)), nullptr);
        ASSERT_EQ(Live<efEffect::CIceNeedle2>().size(), 1u);
        EffectRef<efEffect::CIceNeedle2> line(Live<efEffect::CIceNeedle2>()[0]);
        EXPECT_EQ(line->stepTotal, c.steps);
        EXPECT_FLOAT_EQ(line->size, (float)c.steps * 0.5f + 3);
        Step(0);
        Step(0.45);
        EXPECT_EQ(line->steps, c.steps);
        EXPECT_EQ(ModelsOf(0.5), 2u * c.steps) << "two shards a step";
        sounds.Clear();
        const double end = (c.steps - 1) * 0.05 + 0.5;
        Step(0.05);
        EXPECT_EQ(sounds.Heard(), "ef095 ef376");
        EXPECT_EQ((bool)line, end > 0.5 + 1e-9);
        if (!line)
            continue;
        sounds.Clear();
        Step(0.05);
        EXPECT_EQ(sounds.Heard(), "ef095 ef376") << "again, not once";
        Step(end - 0.55);
        EXPECT_FALSE(line);
    }
}

TEST_F(CatalogTest, HitThrust3LaunchesOnceAndCountsItsRingsPerCall) {
    const D3DXVECTOR3 P(0, 0, 10), d(0, 0, 1);
    EffectRef<efEffect::CHitThrust3> hit(new efEffect::CHitThrust3(&P, &d, 0, 1));
    Step(0);
    Step(0.1); // past 0.005 s in one frame: the launch cones; two ring marks
    EXPECT_EQ(ModelsOf(0.3), 2u) << "the launch cones";
    EXPECT_EQ(hit->rings, 2);
    Step(0.005, 2);
    EXPECT_EQ(ModelsOf(0.3), 2u) << "never again";
    Step(0.0);
    hit->rings = 3;
    Step(0.07); // 0.18 s: two marks with three rings out
    EXPECT_EQ(hit->rings, 5) << "the count is tested once per call";
    Step(0.2);
    EXPECT_FALSE(hit);
}

TEST_F(CatalogTest, HitThrust3RunningConesTakeThePalette) {
    const D3DXVECTOR3 P(0, 0, 10), d(1, 0, 0);
    for (uint8_t blue : {0, 1}) {
        SCOPED_TRACE(blue);
        CEffect::ClearAll();
        new efEffect::CHitThrust3(&P, &d, blue, 1);
        Step(0);
        Step(0.05);
        std::vector<CEffectModel*> running;
        for (CEffectModel* m : Live<CEffectModel>())
            if (m->duration == 0.225)
                running.push_back(m);
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0]->initial.topColor & 0xFFFFFF, blue ? 0x6464C8u : 0xC86432u);
        EXPECT_TRUE(Near(running[0]->rotationAxis, d));
    }
}

TEST_F(CatalogTest, SparkShowerIsWhiteForZeroElseKeepsTheRgb) {
    for (D3DCOLOR colour : {0x00000000u, 0x12C83232u}) {
        SCOPED_TRACE(colour);
        const size_t before = PiecesOf("spark_ball").size();
        SpawnSparkShower(D3DXVECTOR3(0, 0, 10), colour, 2);
        const std::vector<CBillboard*> sparks = PiecesOf("spark_ball");
        ASSERT_EQ(sparks.size() - before, 24u);
        for (size_t i = before; i < sparks.size(); ++i) {
            const D3DCOLOR c = sparks[i]->initial.color;
            EXPECT_EQ(c & 0xFFFFFF, colour == 0 ? 0xFFFFFFu : 0xC83232u);
            EXPECT_GE(c >> 24, 160u);
            EXPECT_LT(c >> 24, 240u);
            EXPECT_LE(sparks[i]->time, 0);
            EXPECT_GT(sparks[i]->time, -0.2);
        }
    }
}

TEST_F(CatalogTest, ThrustBuildersMakeTheirHits) {
    struct Case {
        int id;
        uint8_t blue;
        const char* sounds;
        size_t sparks;
    };
    const Case cases[] = {
        {90, 0, "ef704 ef044", 0},
        {189, 0, "ef704 ef044", 0},
        {191, 1, "ef704 ef933 ef061 ef806", 24},
        {666, 1, "ef704 ef933 ef061 ef806", 24},
        {665, 1, "ef704 ef044", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        const size_t before = PiecesOf("spark_ball").size();
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(c.id, 4);
        q.direction = D3DXVECTOR3(0.5f, 0, 0.8f); // a yaw of 0.5, or the whole direction
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<efEffect::CHitThrust3*> hits = Live<efEffect::CHitThrust3>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->blue, c.blue);
        EXPECT_FLOAT_EQ(hits[0]->size, 2);
        EXPECT_NEAR(hits[0]->direction.z, c.id == 666 || c.id == 665 ? 0.8f : 0.87758255f, 1e-6f);
        EXPECT_EQ(sounds.Heard().substr(0, std::string(c.sounds).size()), c.sounds);
        EXPECT_EQ(PiecesOf("spark_ball").size() - before, c.sparks);
    }
}

TEST_F(CatalogTest, Id385ShowersWhiteAndRedSparks) {
    CreateEffect(Request(385, 2));
    const std::vector<CBillboard*> sparks = PiecesOf("spark_ball");
    ASSERT_EQ(sparks.size(), 48u);
    EXPECT_EQ(sparks[0]->initial.color & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(sparks[47]->initial.color & 0xFFFFFF, 0xC83232u);
    EXPECT_EQ(Live<efEffect::CHitThrust3>().size(), 1u);
}

} // namespace

} // namespace IceNeedleLine_test
