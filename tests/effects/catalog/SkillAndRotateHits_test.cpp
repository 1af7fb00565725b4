// The skill streaks and hits, the rotating hit with its wind rings, the lunge cones and the burst ring: their
// counts and timings, the sizes that stand for 0, the cones a device refuses, and the ids that reach them.
#include "effects/EffectModel.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace SkillAndRotateHits_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, SkillStreakLineEndsWithItsThirdStreakEvenInOneLongFrame) {
    const struct {
        double dt;
        int calls;
        std::vector<int> refused;
    } cases[] = {{0.01, 14, {}}, {1.0, 1, {}}, {1.0, 1, {0, 1}}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        EffectRef<efEffect::CIbukiSkill1> line(new efEffect::CIbukiSkill1(&P, 0x786464C8, -0.1f, 70));
        Step(0);
        PieceWatch::Refuse(c.refused);
        Step(c.dt, c.calls);
        EXPECT_FALSE(line) << c.dt;
        EXPECT_EQ(PieceWatch::Offered(), 3) << "never a fourth streak";
        const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
        ASSERT_EQ(streaks.size(), 3 - c.refused.size()) << "a refused streak still counts";
        EXPECT_FLOAT_EQ(streaks[0]->initial.rotation, -0.1f);
        EXPECT_FLOAT_EQ(streaks[0]->sizeTrack.a.x, 70.0f) << "opens to its length";
        EXPECT_FLOAT_EQ(streaks[0]->sizeTrack.a.y, 0.0f) << "while it flattens";
    }
}

TEST_F(CatalogTest, RotateHitSpinsTwoConesAndRingsUntilItsDuration) {
    EffectRef<efEffect::CRotateHit> hit(new efEffect::CRotateHit(&P, 0xC86464C8, 0.3, 10));
    const std::vector<CEffectModel*> cones = Live<CEffectModel>();
    ASSERT_EQ(cones.size(), 2u);
    EXPECT_FLOAT_EQ(cones[0]->angleTrack.a, 0.94247788f);
    EXPECT_FLOAT_EQ(cones[1]->angleTrack.a, -0.94247788f);
    for (CEffectModel* cone : cones) {
        EXPECT_EQ(cone->topColor, 0xFF6464C8u);
        EXPECT_EQ(cone->bottomColor, 0x326464C8u);
        EXPECT_EQ(cone->scaleTrack.a, D3DXVECTOR3(14, 1.5f, 14));
        EXPECT_DOUBLE_EQ(cone->duration, 0.6);
    }
    hit->time = 0.26;
    EXPECT_TRUE(hit->Update(0.26));
    EXPECT_EQ(PiecesOf("wind_00").size(), 10u) << "one ring per 0.025 s";
    hit->time = 0.31;
    EXPECT_FALSE(hit->Update(0.05)) << "reaches its 0.3 s";
    const std::vector<CBillboard*> rings = PiecesOf("wind_00");
    EXPECT_EQ(rings.size(), 12u) << "that call's rings included";
    for (CBillboard* ring : rings) {
        const uint32_t alpha = ring->initial.color >> 24;
        EXPECT_GE(alpha, 100u);
        EXPECT_LT(alpha, 150u);
        EXPECT_EQ(ring->initial.color & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_FLOAT_EQ(ring->initial.position.y, 1.0f) << "a unit above the point";
        EXPECT_GE(ring->sizeTrack.a.x, 8.0f);
        EXPECT_LT(ring->sizeTrack.a.x, 17.0f);
        EXPECT_GE(ring->duration, 0.35);
        EXPECT_LT(ring->duration, 0.5);
    }

    for (const double none : {0.0, -1.0}) {
        CEffect::ClearAll();
        EffectRef<efEffect::CRotateHit> brief(new efEffect::CRotateHit(&P, 0xC86464C8, none, 10));
        Step(0.1);
        EXPECT_FALSE(brief) << none;
        EXPECT_TRUE(PiecesOf("wind_00").empty()) << "ends before any ring";
    }
}

TEST_F(CatalogTest, ConesWhoseMeshCannotBeBuiltGoAtOnce) {
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    EffectRef<efEffect::CRotateHit> hit(new efEffect::CRotateHit(&P, 0xC86464C8, 0.3, 10));
    SpawnLungeCones(P, D3DXVECTOR3(0, 0, 2), 0);
    delete BuildLungeRotateHit(P, 0);
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_TRUE(Live<CEffectModel>().empty());
    ASSERT_TRUE(hit);
    Step(0);
    Step(0.05);
    EXPECT_EQ(PiecesOf("wind_00").size(), 2u) << "the rings go on";
}

TEST_F(CatalogTest, WindRingLiesAcrossItsAxisOnlyWhenGivenOne) {
    const D3DXVECTOR3 side(1, 0, 0);
    CPrimitive* across = SpawnWindRing(0.5f, 0x64FFFFFF, &side, 0.4, P, 1, 6);
    CPrimitive* flat = SpawnWindRing(0.5f, 0x64FFFFFF, nullptr, 0.4, P, 1, 6);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(across->axisFlag, 1);
    EXPECT_EQ(across->facingAxis, side);
    EXPECT_EQ(flat->axisFlag, 0);
    EXPECT_EQ(flat->facingAxis, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(flat->sizeTrack.a, D3DXVECTOR2(6, 6));
    EXPECT_EQ(flat->depthTest, 1);
    PieceWatch::Refuse({0});
    EXPECT_EQ(SpawnWindRing(0, 0, nullptr, 0.4, P, 1, 6), nullptr);
}

TEST_F(CatalogTest, SkillHitSizesOfZeroStandForSixAndTwelve) {
    const struct {
        bool large;
        float size;
        const char* ring;
        float ringSize;
    } cases[] = {{false, 0, "circle_30", 9},
                 {false, 4, "circle_30", 6},
                 {false, -2, "circle_30", -3},
                 {true, 0, "circle_04", 48},
                 {true, 3, "circle_04", 12}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        efEffect::CIbukiSkill1* line =
            c.large ? BuildIbukiSkillHitLarge(P, 0, c.size) : BuildIbukiSkillHit(P, 0, c.size);
        ASSERT_NE(line, nullptr);
        EXPECT_FLOAT_EQ(line->length, c.large ? 80.0f : 40.0f);
        EXPECT_FLOAT_EQ(line->rotation, -0.1f);
        EXPECT_EQ(line->colour, 0x78C85032u);
        const std::vector<CBillboard*> rings = PiecesOf(c.ring);
        ASSERT_FALSE(rings.empty()) << c.size;
        EXPECT_FLOAT_EQ(rings.front()->sizeTrack.a.x, c.ringSize) << c.large << " " << c.size;
    }
    // The gold form makes a slash hit in place of the rings and fans, in gold.
    CEffect::ClearAll();
    efEffect::CIbukiSkill1* gold = BuildIbukiSkillHit(P, 1, 6);
    EXPECT_EQ(gold->colour, 0x78969632u);
    EXPECT_TRUE(PiecesOf("circle_30").empty());
}

TEST_F(CatalogTest, BurstRingWalksItsSquareTwiceThenSpins) {
    for (const uint8_t variant : {0, 1}) {
        CEffect::ClearAll();
        WatchingCatalog watching({CatalogOp::SpawnEffect409});
        SetEffectCatalog(&watching);
        effecttest::SoundRecorder sounds;
        efEffect::CRotateHit* hit = BuildRotateBurstRing(P, variant);
        ASSERT_EQ(watching.calls.size(), 16u);
        const std::string flag = variant ? "1" : "0";
        EXPECT_EQ(watching.calls[0], "SpawnEffect409((5, 0, 10), 0, 3, 6, " + flag + ", 0.3, 0)");
        EXPECT_EQ(watching.calls[9], "SpawnEffect409((5, 0, 5), 0, 3, 6, " + flag + ", 0.3, -0.18)");
        EXPECT_EQ(watching.calls[15], "SpawnEffect409((5, 0, 15), 0, 3, 6, " + flag + ", 0.3, -0.3)");
        EXPECT_EQ(sounds.Heard(), "ef060 ef061 ef073 ef810");
        EXPECT_EQ(hit->colour, variant ? 0xC8C86432u : 0xC86464C8u) << "orange with the variant";
        EXPECT_FLOAT_EQ(hit->scale, 12.0f);
        SetEffectCatalog(nullptr);
        InstallEffectCatalog();
    }
}

TEST_F(CatalogTest, LungeConesAndSpikesTravelAlongTheYaw) {
    effecttest::SoundRecorder sounds;
    SpawnLungeCones(P, D3DXVECTOR3(0, 0, 2), 0.05);
    std::vector<CEffectModel*> cones = Live<CEffectModel>();
    ASSERT_EQ(cones.size(), 2u);
    EXPECT_TRUE(Near(cones[0]->initial.position, P + D3DXVECTOR3(0, 0, 7.5f))) << "the direction normalised";
    EXPECT_TRUE(Near(cones[0]->positionTrack.a, P + D3DXVECTOR3(0, 0, 30)));
    EXPECT_EQ(cones[0]->scaleTrack.a, D3DXVECTOR3(0, -30, 0));
    EXPECT_DOUBLE_EQ(cones[0]->time, -0.05);
    EXPECT_DOUBLE_EQ(cones[1]->time, -0.15);
    EXPECT_EQ(cones[0]->topColor >> 24, 0u);
    EXPECT_EQ(cones[0]->bottomColor >> 24, 150u);
    EXPECT_TRUE(cones[0]->tiltToAxis);
    EXPECT_EQ(sounds.Heard(), "ef044+0.05");

    CEffect::ClearAll();
    sounds.Clear();
    efEffect::CRotateHit* hit = BuildLungeRotateHit(P, (float)M_PI / 2);
    cones = Live<CEffectModel>();
    ASSERT_EQ(cones.size(), 6u) << "four spikes and the hit's two cones";
    EXPECT_TRUE(Near(cones[0]->initial.position, P + D3DXVECTOR3(6, 0, 0))) << "yaw pi/2 along +x";
    EXPECT_TRUE(Near(cones[3]->positionTrack.a, P + D3DXVECTOR3(18, 0, 0)));
    EXPECT_EQ(cones[3]->scaleTrack.a, D3DXVECTOR3(3.6f, -6, 3.6f));
    EXPECT_DOUBLE_EQ(cones[3]->time, -0.24);
    EXPECT_EQ(sounds.Heard(), "ef073 ef810 ef703 ef044");
    EXPECT_EQ(hit->colour, 0xC8C83232u);
    EXPECT_FLOAT_EQ(hit->scale, 12.0f);
}

TEST_F(CatalogTest, SkillAndRotateHitIdsMakeTheirEffectsAndReturnNull) {
    const struct {
        int id;
        size_t lines, rotateHits;
        float rotateScale;
        D3DCOLOR rotateColour;
        const char* sounds;
    } cases[] = {
        {541, 1, 0, 0, 0, ""},
        {542, 1, 0, 0, 0, ""},
        {543, 1, 0, 0, 0, ""},
        {547, 1, 0, 0, 0, "ef061 sb006"},
        {549, 0, 1, 9, 0xC8C83232, "ef073 ef810"},
        {551, 0, 1, 9, 0xC8C83232, "ef073 ef810 ef044+0.05"},
        {544, 0, 1, 12, 0xC86464C8, "ef060 ef061 ef073 ef810"},
        {600, 0, 1, 12, 0xC8C86432, "ef060 ef061 ef073 ef810"},
        {554, 0, 1, 12, 0xC8C83232, "ef073 ef810 ef703 ef044"},
        {546, 0, 1, 15, 0xC86464C8, ""},
        {550, 0, 1, 15, 0xC8C83232, ""},
    };
    effecttest::SoundRecorder sounds;
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        EXPECT_EQ(CreateEffect(Request(c.id, 2)), nullptr) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id << ": an argument went unread";
        EXPECT_EQ(Live<efEffect::CIbukiSkill1>().size(), c.lines) << c.id;
        const std::vector<efEffect::CRotateHit*> hits = Live<efEffect::CRotateHit>();
        ASSERT_EQ(hits.size(), c.rotateHits) << c.id;
        if (!hits.empty()) {
            EXPECT_FLOAT_EQ(hits[0]->scale, c.rotateScale) << c.id;
            EXPECT_EQ(hits[0]->colour, c.rotateColour) << c.id;
            EXPECT_DOUBLE_EQ(hits[0]->duration, 0.3) << c.id;
        }
        const std::string heard = sounds.Heard();
        EXPECT_EQ(heard.substr(0, std::string(c.sounds).size()), c.sounds) << c.id << ": " << heard;
    }
}

} // namespace

} // namespace SkillAndRotateHits_test
