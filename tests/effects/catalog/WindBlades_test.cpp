// Wind blades and slash strikes: the blade's flight, the strike's colours and timing at the target, the
// delayed wind burst that comes once, the streaking slash's angle, and the rows' sizes and flight times.
#include "effects/catalog/WindBlades.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>
#include <limits>

namespace WindBlades_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);
const D3DXVECTOR3 T(20, 0, 10);

SEffectRequest Thrown(int id, float s, float flight) {
    SEffectRequest q;
    q.id = id;
    q.position = P;
    q.scale = D3DXVECTOR3(s, s, s);
    q.target = T;
    q.SetValue(flight);
    return q;
}

TEST_F(CatalogTest, BladeFliesToItsTargetSpinningOverItsLife) {
    CPrimitive* blade = SpawnWindBlade(P, T, 0xC86464C8, 0.5, 0.1, 3.0f);
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(TextureName(blade), "wind_00");
    EXPECT_DOUBLE_EQ(blade->duration, 0.5);
    EXPECT_DOUBLE_EQ(blade->time, -0.1);
    EXPECT_TRUE(Near(blade->positionTrack.a, T));
    EXPECT_FLOAT_EQ(blade->initial.rotation, kEffectPi);
    EXPECT_FLOAT_EQ(blade->rotationTrack.a, -15.707963f);
    EXPECT_EQ(blade->depthTest, 0);
    PieceWatch::Refuse({0});
    EXPECT_EQ(SpawnWindBlade(P, T, 0xC86464C8, 0.5, 0, 3.0f), nullptr);
}

TEST_F(CatalogTest, BladeStrikeBurstsAtTheTargetWhenTheBladeArrives) {
    const struct {
        uint8_t tinted;
        D3DCOLOR blade, ring;
    } cases[] = {{1, 0xC86464C8, 0x645A5AE6}, {0, 0xC8C86496, 0x64C86496}};
    for (const auto& c : cases) {
        effecttest::SoundRecorder sounds;
        SpawnBladeStrike(P, T, c.tinted, 0, 0.4, 2.0f);
        const std::vector<CBillboard*> blades = PiecesOf("wind_00");
        ASSERT_EQ(blades.size(), 1u);
        EXPECT_EQ(blades[0]->initial.color, c.blade);
        EXPECT_TRUE(Near(blades[0]->initial.size.x, 3.0f));
        const std::vector<CBillboard*> rings = PiecesOf("circle_30");
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0]->initial.color, c.ring);
        EXPECT_TRUE(Near(rings[0]->initial.position, T));
        EXPECT_DOUBLE_EQ(rings[0]->time, -0.4);
        EXPECT_DOUBLE_EQ(rings[1]->time, -0.45);
        EXPECT_EQ(sounds.Heard(), "ef907 ef061+0.4 ef044+0.4 sb020+0.4");
        CEffect::ClearAll();
    }
    // The slash variant: a gold blade and the slash hit, no violet rings.
    SpawnBladeStrike(P, T, 1, 1, 0.4, 2.0f);
    ASSERT_EQ(PiecesOf("wind_00").size(), 1u);
    EXPECT_EQ(PiecesOf("wind_00")[0]->initial.color, 0xC8969632u);
    EXPECT_TRUE(PiecesOf("circle_30").empty());
}

TEST_F(CatalogTest, ThreeBladesFlyAndTheBurstComesOnceAfterTheFlight) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Thrown(64, 0, 0.3f));
    const std::vector<CBillboard*> blades = PiecesOf("wind_00");
    ASSERT_EQ(blades.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(blades[i]->time, -0.1 * i, 1e-12) << "0.1 s apart";
        EXPECT_NEAR(blades[i]->duration, 0.3, 1e-6);
        EXPECT_TRUE(Near(blades[i]->initial.size.x, 4.0f)) << "0.8 x 5 for a size of 0";
    }
    EXPECT_EQ(sounds.Heard(), "ef907 ef907+0.1 ef907+0.2");
    ASSERT_EQ(Live<efEffect::CReppa>().size(), 1u);
    EXPECT_TRUE(Near(Live<efEffect::CReppa>()[0]->position, T));
    Step(0.1, 2);
    EXPECT_TRUE(PiecesOf("circle_04").empty()) << "not before the blades arrive";
    Step(0.11);
    EXPECT_TRUE(Live<efEffect::CReppa>().empty());
    EXPECT_EQ(PiecesOf("circle_11").size(), 3u);
    EXPECT_EQ(PiecesOf("circle_04").size(), 2u);
    EXPECT_EQ(PiecesOf("circle_30").size(), 3u);
    Step(0.01, 3);
    EXPECT_EQ(PiecesOf("circle_11").size(), 3u) << "once";
    CEffect::ClearAll();
    // A size of 0 on the burst alone is 5; a flight time that is no number is no flight.
    CreateEffect(Thrown(635, 0, 0));
    ASSERT_EQ(Live<efEffect::CReppa>().size(), 1u);
    EXPECT_FLOAT_EQ(Live<efEffect::CReppa>()[0]->size, 5.0f);
    CEffect::ClearAll();
    CreateEffect(Thrown(64, 1, std::numeric_limits<float>::quiet_NaN()));
    ASSERT_EQ(Live<efEffect::CReppa>().size(), 1u);
    EXPECT_DOUBLE_EQ(Live<efEffect::CReppa>()[0]->time, 0);
    EXPECT_DOUBLE_EQ(PiecesOf("wind_00")[0]->duration, 0);
}

TEST_F(CatalogTest, BladeRowsPassTheirSizesAndTints) {
    // 627 with size 0 strikes as with size 5.
    SeedDraws();
    CreateEffect(Thrown(627, 0, 0.2f));
    const std::vector<CBillboard*> zero = Pieces();
    std::vector<D3DXVECTOR2> sizes;
    for (const CBillboard* b : zero)
        sizes.push_back(b->initial.size);
    CEffect::ClearAll();
    SeedDraws();
    CreateEffect(Thrown(627, 5, 0.2f));
    const std::vector<CBillboard*> five = Pieces();
    ASSERT_EQ(five.size(), sizes.size());
    for (size_t i = 0; i < five.size(); ++i)
        EXPECT_TRUE(Near(five[i]->initial.size.x, sizes[i].x) && Near(five[i]->initial.size.y, sizes[i].y));
    CEffect::ClearAll();
    // 63 is tinted; 399 and 587 are not and strike at size 5 whatever the request's.
    const struct {
        int id;
        D3DCOLOR blade;
    } cases[] = {{63, 0xC86464C8}, {399, 0xC8C86496}, {587, 0xC8C86496}};
    for (const auto& c : cases) {
        CreateEffect(Thrown(c.id, 2, 0.2f));
        const std::vector<CBillboard*> blades = PiecesOf("wind_00");
        ASSERT_FALSE(blades.empty()) << c.id;
        EXPECT_EQ(blades[0]->initial.color, c.blade) << c.id;
        const std::vector<CBillboard*> rings = PiecesOf("circle_30");
        ASSERT_FALSE(rings.empty()) << c.id;
        EXPECT_TRUE(Near(rings[0]->sizeTrack.a.x, c.id == 63 ? 5.6f : 14.0f)) << c.id;
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, SlashStreakShootsThroughThePointAtItsAngle) {
    const struct {
        float degrees, mirror;
        D3DXVECTOR3 along;
    } cases[] = {
        {-90, -1, {1, 0, 0}}, {-90, 1, {-1, 0, 0}}, {0, 1, {0, 1, 0}}, {30, -1, {-0.5f, 0.8660254f, 0}}};
    for (const auto& c : cases) {
        effecttest::SoundRecorder sounds;
        SpawnSlashStreak(P, 2.0f, c.degrees, c.mirror, 1.0f, 0.2);
        const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
        ASSERT_EQ(streaks.size(), 1u);
        auto* streak = static_cast<CPrimitive*>(streaks[0]);
        EXPECT_TRUE(Near(streak->facingAxis, c.along)) << c.degrees << " " << c.mirror;
        EXPECT_TRUE(Near(streak->initial.position, P - 15.0f * c.along)) << "D = 5 (S + e)";
        EXPECT_TRUE(Near(streak->positionTrack.a, P + 15.0f * c.along));
        EXPECT_EQ(streak->axisFlag, 1);
        EXPECT_EQ(streak->faceCamera, 1);
        EXPECT_DOUBLE_EQ(streak->time, -0.2);
        const std::vector<CBillboard*> flashes = PiecesOf("hit1");
        ASSERT_EQ(flashes.size(), 2u);
        EXPECT_NEAR(flashes[1]->time, -0.35, 1e-12) << "0.1 s after the streak, 0.05 s apart";
        EXPECT_EQ(sounds.Heard(), "ef908+0.3 ef703+0.3");
        CEffect::ClearAll();
    }
    // Nine slashes around the point, 0.15 s apart.
    CreateEffect(Request(597, 1));
    const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
    EXPECT_EQ(streaks.size(), 9u);
    EXPECT_EQ(PiecesOf("hit1").size(), 18u);
    EXPECT_NEAR(streaks[8]->time, -1.2, 1e-12);
    CEffect::ClearAll();
    // The knife ring scatters its flashes.
    CreateEffect(Request(724, 1));
    Step(0);
    Step(0.8);
    EXPECT_FALSE(Pieces().empty());
}

} // namespace

} // namespace WindBlades_test
