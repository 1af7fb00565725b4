// Concentrate bursts: the default size, the strong burst's pairs and longer strokes, the strokes' timing,
// the forms of the rings, the blue series and the palette explosion, and the rows that pass size 7.
#include "effects/catalog/ConcentrateBursts.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace ConcentrateBursts_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

size_t Count(const std::string& texture) {
    return PiecesOf(texture).size();
}

// The strokes: the "ball_03" pieces turned by -0.1 rad (the sparks share the texture).
std::vector<CBillboard*> Strokes() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : PiecesOf("ball_03"))
        if (b->initial.rotation == -0.1f)
            out.push_back(b);
    return out;
}

TEST_F(CatalogTest, StrongConcentrateBurstsPairTheirPartsAndLengthenTheStrokes) {
    effecttest::SoundRecorder sounds;
    struct Case {
        bool strong, vertical;
        size_t pairs;
        float length;
        D3DCOLOR stroke;
    };
    const Case cases[] = {{false, false, 1, 7.5f, 0x78C85032}, {true, true, 2, 10.0f, 0x5AC85032}};
    for (const Case& c : cases) {
        sounds.Clear();
        SpawnConcentrateBurst(&P, c.strong, 1, c.vertical);
        EXPECT_EQ(Count("circle_30"), 3 * c.pairs);
        EXPECT_EQ(Count("ball_02"), 32 * c.pairs) << "the motes";
        const std::vector<CBillboard*> strokes = Strokes();
        ASSERT_EQ(strokes.size(), 3 * c.pairs);
        for (size_t i = 0; i < strokes.size(); ++i) {
            const CBillboard* s = strokes[i];
            EXPECT_NEAR(s->time, -0.04 * (double)(i / c.pairs + 1), 1e-9) << "at 0.04, 0.08 and 0.12 s";
            EXPECT_EQ(s->initial.color, c.stroke);
            EXPECT_FLOAT_EQ(c.vertical ? s->sizeTrack.a.y : s->sizeTrack.a.x, c.length);
            EXPECT_FLOAT_EQ(c.vertical ? s->sizeTrack.a.x : s->sizeTrack.a.y, 0);
        }
        const std::vector<efEffect::CConcentrate*> light = Live<efEffect::CConcentrate>();
        ASSERT_EQ(light.size(), 1u);
        EXPECT_FLOAT_EQ(light[0]->length, 7.0f);
        EXPECT_EQ(sounds.Heard(), "ef909 ef933 ef044 ef703 sb022");
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, ConcentrateIdsTakeSevenForAScaleOfZero) {
    struct Case {
        int id;
        size_t lights; // the gathering lights made
        float longest; // their greatest length (7 s or 9 s)
    };
    const Case cases[] = {{87, 1, 49}, {387, 2, 63}, {602, 2, 63}, {634, 2, 63}, {456, 1, 49}, {457, 2, 63}};
    for (const Case& c : cases) {
        CreateEffect(Request(c.id, c.id >= 456 && c.id <= 457 ? 2.0f : 0.0f));
        const std::vector<efEffect::CConcentrate*> light = Live<efEffect::CConcentrate>();
        ASSERT_EQ(light.size(), c.lights) << c.id;
        float longest = 0;
        for (const efEffect::CConcentrate* l : light)
            longest = std::max(longest, l->length);
        EXPECT_FLOAT_EQ(longest, c.longest) << c.id;
        CEffect::ClearAll();
    }
    // The heavy burst's fans: eight pairs, 0.025 s apart, then its upright burst.
    CreateEffect(Request(602, 1));
    EXPECT_EQ(Count("circle_02"), 4u);
    const std::vector<CBillboard*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 6u);
    EXPECT_FLOAT_EQ(strokes[0]->sizeTrack.a.y, 10.0f) << "upright";
}

TEST_F(CatalogTest, BlueSeriesAndPaletteExplosionKeepTheirPartsAtSizeZero) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(566, 0));
    EXPECT_EQ(Count("hit2"), 8u * 16u);
    EXPECT_EQ(Live<efEffect::CConcentrate>().size(), 16u);
    const std::vector<CBillboard*> streaks = PiecesOf("hit2");
    EXPECT_LE(streaks.back()->time, -0.7);
    EXPECT_GT(streaks.back()->time, -0.74 - 1e-9);
    EXPECT_EQ(sounds.Heard(), "ef026@95 ef300");
    CEffect::ClearAll();
    sounds.Clear();
    SpawnPaletteExplosion(&P, 2, 1, 0.25);
    const std::vector<CBillboard*> rings = PiecesOf("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->initial.color, 0x6464FA14u) << "green for a palette outside 1, 4, 5, 7";
    EXPECT_DOUBLE_EQ(rings[1]->time, -0.33);
    const std::vector<efEffect::CExplosion*> explosions = Live<efEffect::CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->palette, 2);
    EXPECT_DOUBLE_EQ(explosions[0]->time, -0.25);
}

} // namespace

} // namespace ConcentrateBursts_test
