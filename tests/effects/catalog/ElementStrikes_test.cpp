// Element strike rows: the row's places, sizes and waves along x for each level, the spacing's floor, the
// strikes each element builds, the row sounds, and the elements and levels outside the table.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/ElementStrikes.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/WindEffects.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>

namespace ElementStrikes_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(2, 3, 10);

// The fires' places along x, in the order they were made.
std::vector<float> FireXs() {
    std::vector<float> xs;
    for (const efEffect::CFire* fire : Live<efEffect::CFire>()) {
        EXPECT_FLOAT_EQ(fire->spot.position.y, P.y) << "the row keeps y";
        EXPECT_FLOAT_EQ(fire->spot.position.z, P.z) << "the row keeps z";
        xs.push_back(fire->spot.position.x - P.x);
    }
    return xs;
}

TEST_F(CatalogTest, StrikeRowsSpreadAlongXInWavesForEachLevel) {
    const struct {
        int32_t level;
        float size;
        std::vector<float> xs;
    } cases[] = {
        {1, 1, {0}},
        {0, 1, {0}},
        {2, 1, {0, 4, -4, 8, -8}},
        {3, 1, {0, 4, -4, 8, -8, 12, -12}},
        {5, 1, {0, 4, -4, 8, -8, 12, -12}},
        {3, 10, {0, 10, -10, 20, -20, 30, -30}},
    };
    for (const auto& c : cases) {
        SpawnElementStrike(P, 1, c.size, c.level);
        EXPECT_EQ(FireXs(), c.xs) << "level " << c.level << " size " << c.size;
        CEffect::ClearAll();
    }
    // Waves 0.18 s apart, each shrinking by a tenth of the size.
    SpawnElementStrike(P, 1, 10, 3);
    const std::vector<efEffect::CFire*> fires = Live<efEffect::CFire>();
    ASSERT_EQ(fires.size(), 7u);
    const double delays[] = {0, 0.18, 0.18, 0.36, 0.36, 0.54, 0.54};
    const float sizes[] = {10, 9, 9, 8, 8, 7, 7};
    for (size_t i = 0; i < fires.size(); ++i) {
        EXPECT_DOUBLE_EQ(fires[i]->time, -delays[i]);
        EXPECT_FLOAT_EQ(fires[i]->spot.smokeSize, 0.8f * sizes[i] + 0.1f) << "flame size b = 0.8 s + 0.1";
    }
}

// The sounds heard at once (the delayed ones left out).
std::string Immediate(const std::string& heard) {
    std::string out;
    size_t start = 0;
    while (start < heard.size()) {
        size_t end = heard.find(' ', start);
        if (end == std::string::npos)
            end = heard.size();
        const std::string cue = heard.substr(start, end - start);
        if (cue.find('+') == std::string::npos)
            out += (out.empty() ? "" : " ") + cue;
        start = end + 1;
    }
    return out;
}

TEST_F(CatalogTest, StrikeRowsPlayTheirElementsRowSounds) {
    // The first strike's own sounds, then the row's from level 2 and 3.
    const struct {
        int id;
        const char* heard;
    } cases[] = {
        {638, "ef063 ef064"},
        {639, "ef063 ef064 ef704"},
        {640, "ef063 ef064 ef704 ef703 ef077@90"},
        {614, "ef105 ef933 ef060 ef061 ef082 ef077@90"},
        {652, "ef933 ef810 ef121 ef077@90"},
        {646, "ef153 ef931 ef930b@95 ef803"},
        {649, "ef060 ef061 ef073 ef810 ef803 ef806 ef077@90"},
        {643, "ef376 ef051 ef806 ef803 ef382@90"},
    };
    for (const auto& c : cases) {
        effecttest::SoundRecorder sounds;
        sounds.Clear();
        CreateEffect(Request(c.id, 1));
        EXPECT_EQ(Immediate(sounds.Heard()), c.heard) << c.id;
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, StrikeRowsOfUnknownElementsMakeAndPlayNothing) {
    for (int32_t element : {0, 5, 8, -1}) {
        effecttest::SoundRecorder sounds;
        const size_t before = LiveEffects();
        SpawnElementStrike(P, element, 4, 3);
        EXPECT_EQ(LiveEffects(), before) << element;
        EXPECT_TRUE(Pieces().empty()) << element;
        EXPECT_EQ(sounds.Heard(), "") << element;
    }
}

TEST_F(CatalogTest, EachElementBuildsItsOwnStrike) {
    // Ripple: three light pillar bursts 0.09 s apart, each with its sound.
    effecttest::SoundRecorder sounds;
    StrikeRipple(P, 2, 0.1);
    const std::vector<CBillboard*> swirls = PiecesOf("wind_00");
    ASSERT_EQ(swirls.size(), 18u) << "six swirls a burst";
    EXPECT_NEAR(swirls[12]->time, -(0.28 + 0.25), 1e-9);
    EXPECT_EQ(sounds.Heard(), "ef105+0.1 ef105+0.19 ef105+0.28");
    CEffect::ClearAll();
    // Wind: a strong wind burst of 1.1 s + 0.3 at 0.6 strength.
    StrikeWind(P, 2, 0.2);
    const std::vector<efEffect::CWindSonic*> winds = Live<efEffect::CWindSonic>();
    ASSERT_EQ(winds.size(), 1u);
    EXPECT_FLOAT_EQ(winds[0]->scale, 2.5f);
    EXPECT_EQ(winds[0]->alpha, 153u);
    EXPECT_DOUBLE_EQ(winds[0]->time, -0.2);
    CEffect::ClearAll();
    // Thunder: five cells in a plus, spacing 2c, one ball in the middle, not blue.
    StrikeThunder(P, 1, 0);
    EXPECT_EQ(PiecesOf("circle_11").size(), 5u);
    ASSERT_EQ(Live<CThunderBall>().size(), 1u);
    EXPECT_TRUE(Near(Live<CThunderBall>()[0]->centre, P));
    EXPECT_FALSE(Live<CThunderBall>()[0]->recolor);
    CEffect::ClearAll();
    // Rock: five spikes in a plus.
    WatchingCatalog crush({CatalogOp::CCrush});
    SetEffectCatalog(&crush);
    StrikeCrush(P, 2, 0.36);
    EXPECT_EQ(crush.calls.size(), 5u);
    CEffect::ClearAll();
    // Ice: nine crystals.
    StrikeIce(P, 2, 0);
    EXPECT_EQ(Live<CEffectModel>().size(), 9u);
}

} // namespace

} // namespace ElementStrikes_test
