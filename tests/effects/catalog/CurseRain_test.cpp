// The curse rain: 700 drops whatever the frame lengths, 350 a second, their slant and landing disc, the
// splash that follows each drop as it lands, and the row's queued sounds.
#include "effects/EffectModel.h"
#include "effects/catalog/CurseRain.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace CurseRain_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, CurseRainMakesSevenHundredDropsWhateverTheFrames) {
    for (double frame : {1.0 / 60, 1.0 / 7, 5.0}) {
        PieceWatch::Refuse({});
        auto* rain = new efEffect::CCurseRain(&P, 0.5f, 0);
        EffectRef<efEffect::CCurseRain> held(rain);
        Step(0);
        EXPECT_EQ(rain->count, 0) << "nothing in the first update";
        int frames = 0;
        while (held && frames < 1000) {
            const int32_t before = held->count;
            Step(frame);
            ++frames;
            if (held && frame < 0.02) {
                EXPECT_TRUE(held->count - before == 5 || held->count - before == 6) << held->count - before;
            }
        }
        EXPECT_FALSE(held) << "ends with its last drop";
        EXPECT_EQ(PieceWatch::Offered(), 700 * 11) << "a drop, six swirls and four droplets each; " << frame;
        if (frame < 0.02) {
            EXPECT_NEAR(frames, 120, 1) << "two seconds";
        }
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, CurseRainDropsLandWithinTheDiscFromUpTheSlant) {
    new efEffect::CCurseRain(&P, 1.0f, 0);
    Step(0);
    Step(0.1, 3);
    const std::vector<CBillboard*> drops = PiecesOf("hit2");
    ASSERT_EQ(drops.size(), 105u);
    for (const CBillboard* drop : drops) {
        const D3DXVECTOR3 landing = drop->positionTrack.a;
        EXPECT_LE(std::hypot(landing.x - P.x, landing.z - P.z), 22.0f + 1e-4f);
        EXPECT_FLOAT_EQ(landing.y, P.y);
        EXPECT_TRUE(Near(drop->initial.position - landing, D3DXVECTOR3(9.2705f, 28.5317f, 0), 1e-3f));
    }
}

TEST_F(CatalogTest, CurseRainDropSplashesAsItLands) {
    const D3DXVECTOR3 L(3, 1, 4);
    SpawnCurseRainDrop(&L, 30, 10, 1.6f * kEffectPi, 0.75, 0.1);
    const std::vector<CBillboard*> drop = PiecesOf("hit2");
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_TRUE(Near(drop[0]->initial.position - L, D3DXVECTOR3(-9.2705f, 28.5317f, 0), 1e-3f)) << "mirrored";
    EXPECT_DOUBLE_EQ(drop[0]->duration, 0.75);
    EXPECT_DOUBLE_EQ(drop[0]->time, -0.1);
    EXPECT_EQ(drop[0]->depthTest, 0);
    const std::vector<CBillboard*> swirls = PiecesOf("wind_00");
    const std::vector<CBillboard*> droplets = PiecesOf("ball_03");
    ASSERT_EQ(swirls.size(), 6u);
    ASSERT_EQ(droplets.size(), 4u);
    for (const CBillboard* b : swirls)
        EXPECT_DOUBLE_EQ(b->time, -0.85) << "when the drop lands";
    for (const CBillboard* b : droplets) {
        EXPECT_DOUBLE_EQ(b->time, -0.85);
        EXPECT_LE(b->initial.color >> 24, 130u);
        EXPECT_EQ(b->initial.color & 0xFFFFFFu, 0u) << "black";
    }
    EXPECT_EQ(Live<CEffectModel>().size(), 4u) << "the ripples";
    for (const CEffectModel* ripple : Live<CEffectModel>())
        EXPECT_NEAR(ripple->time, -0.85, 1e-12);
}

TEST_F(CatalogTest, CurseRainRowQueuesItsSoundsAndHandsBackNothing) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(422, 1)), nullptr);
    ASSERT_EQ(Live<efEffect::CCurseRain>().size(), 1u);
    EXPECT_FLOAT_EQ(Live<efEffect::CCurseRain>()[0]->scale, 1.0f);
    const std::string heard = sounds.Heard();
    size_t cues = heard.empty() ? 0 : 1;
    for (char ch : heard)
        cues += ch == ' ';
    EXPECT_EQ(cues, 89u) << heard;
    EXPECT_EQ(heard.rfind("ef940 ef077 ef077+1 ef077+2 ef807z+0.75", 0), 0u) << heard;
}

} // namespace

} // namespace CurseRain_test
