// The poison cloud, rising glows, bubble carpet, twister, failed item, blindness and lowered-state rain, and
// the camera-plane slashes and the knife throw: phases, counts, colours, timings and sounds.
#include "effects/catalog/SlashKnife.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "effects/catalog/StatusClouds.h"
#include "effects/catalog/StatusDowns.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <limits>
#include <memory>

namespace StatusAndSlashes_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

// One update of an effect whose clock moves from `from` to `to`.
bool Frame(CEffect& e, double from, double to) {
    e.time = to;
    return e.Update(to - from);
}

TEST_F(CatalogTest, PoisonCloudPuffsBeforeSixTenthsAndBubblesFromThem) {
    auto* cloud = new efEffect::CBatPoison(1, 0.6f, &P, 0xA0C86496, 0x78C86496, 5);
    EXPECT_TRUE(Frame(*cloud, 0, 0));
    EXPECT_TRUE(Pieces().empty()) << "dt 0 makes nothing";
    EXPECT_TRUE(Frame(*cloud, 0.0, 0.13)); // three 0.04 s steps
    EXPECT_EQ(PiecesOf("smoke_00").size(), 9u) << "three bursts of three puffs";
    EXPECT_TRUE(Frame(*cloud, 0.55, 0.59));
    EXPECT_EQ(PiecesOf("smoke_00").size(), 12u);
    EXPECT_TRUE(PiecesOf("bubble_00").empty());
    EXPECT_TRUE(Frame(*cloud, 0.59, 0.61)); // the step of 0.6
    EXPECT_EQ(PiecesOf("smoke_00").size(), 12u);
    ASSERT_EQ(PiecesOf("bubble_00").size(), 1u);
    const CBillboard* bubble = PiecesOf("bubble_00")[0];
    EXPECT_EQ(bubble->initial.color, 0x78C86496u);
    EXPECT_EQ(bubble->depthTest, 0);
    EXPECT_EQ(static_cast<const CBBSprite*>(bubble)->sheet.frameCount, 4);
    EXPECT_TRUE(Frame(*cloud, 1.15, 1.19));
    EXPECT_FALSE(Frame(*cloud, 1.19, 1.2));
    delete cloud;
}

TEST_F(CatalogTest, PoisonIdsPickTheirCloudsAndSounds) {
    const struct {
        int id;
        size_t clouds;
        const char* heard;
    } cases[] = {{34, 1, "ef072 ef098"},
                 {583, 2, "ef807z ef063 ef064 ef098 ef103"},
                 {29, 1, "ef072 ef807z"},
                 {30, 1, "ef072 ef807z ef098"},
                 {32, 1, "ef072 ef807z ef098"}, // a sound requested twice in a frame plays once
                 {31, 0, "ef072 ef807z ef098 ef077b"},
                 {363, 0, "ef072 ef098 ef077b"}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        sounds.Clear();
        EXPECT_EQ(CreateEffect(Request(c.id, 3)), nullptr);
        EXPECT_EQ(Live<efEffect::CBatPoison>().size(), c.clouds) << c.id;
        EXPECT_EQ(sounds.Heard(), c.heard) << c.id;
    }
    CreateEffect(Request(583, 3));
    const std::vector<efEffect::CBatPoison*> clouds = Live<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    EXPECT_EQ(clouds[0]->layer, 2);
    EXPECT_EQ(clouds[0]->smokeColor, 0xA0000000u);
    EXPECT_FLOAT_EQ(clouds[1]->size, 1.0f);
}

TEST_F(CatalogTest, RisingGlowsStartAtSixtyPercentOfTheAlpha) {
    SpawnRisingGlows(&P, 0xC8C83232, 2, 5, 0.3);
    const std::vector<CBillboard*> glows = PiecesOf("ball_02");
    ASSERT_EQ(glows.size(), 30u);
    EXPECT_EQ(glows[0]->initial.color, 0x78C83232u);
    EXPECT_EQ(glows[0]->colorTrack.func, &TrackLerpColor);
    EXPECT_NEAR(glows[0]->time, -0.3, 1e-9);
    EXPECT_NEAR(glows[29]->time, -0.59, 1e-9);
    EXPECT_EQ(glows[0]->positionTrack.ease.curve, &EaseSquare);
}

TEST_F(CatalogTest, BubbleCloudWithoutBubblesStillSmokes) {
    SpawnBubbleCloud(P, 0xA0C86432, 3, 0);
    EXPECT_TRUE(PiecesOf("bubble_00").empty());
    EXPECT_EQ(PiecesOf("smoke").size(), 2u) << "the puff pair";
    const std::vector<efEffect::CSmoke*> smokes = Live<efEffect::CSmoke>();
    ASSERT_EQ(smokes.size(), 4u);
    for (efEffect::CSmoke* smoke : smokes)
        EXPECT_DOUBLE_EQ(smoke->time, 0.4);
    CEffect::ClearAll();
    SpawnBubbleCloud(P, 0xA0C86432, 3, 60);
    const std::vector<CBillboard*> bubbles = PiecesOf("bubble_00");
    ASSERT_EQ(bubbles.size(), 60u);
    EXPECT_TRUE(Near(bubbles[0]->initial.position.x, P.x) && Near(bubbles[0]->initial.position.z, P.z))
        << "the first bubble at the centre";
    EXPECT_NEAR(bubbles[59]->time, -1.18, 1e-9);
}

TEST_F(CatalogTest, TwisterOrbitsItsRingsAndSounds) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(35, 2));
    EXPECT_EQ(sounds.Heard(), "ef073 ef810 ef098") << "the entry's second requests merge in the same frame";
    const std::vector<CBillboard*> rings = PiecesOf("wind_00");
    ASSERT_EQ(rings.size(), 120u);
    EXPECT_EQ(rings[0]->positionTrack.func, &TrackOrbit);
    const CBillboard* top = rings[1]; // f = 0 at the top of the 5.5 high twister
    EXPECT_FLOAT_EQ(top->initial.position.y, 5.5f);
    EXPECT_NEAR(rings[2]->positionTrack.b.x - rings[2]->positionTrack.a.x,
                4 * kEffectTwoPi * rings[2]->duration, 1e-4);
}

TEST_F(CatalogTest, FailedItemSmokesForOneAndAFifthSecondsAndSoundsOnce) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(364, 3));
    ASSERT_EQ(Live<efEffect::CBatFailItem>().size(), 1u);
    EXPECT_EQ(Live<efEffect::CBatFailItem>()[0]->secondColor, 0x78C86432u);
    Step(0);
    Step(0.005);
    EXPECT_EQ(sounds.Heard(), "");
    Step(0.005, 2);
    EXPECT_EQ(sounds.Heard(), "ef072 ef103 ef098");
    Step(0.1, 12);
    EXPECT_EQ(sounds.Heard(), "ef072 ef103 ef098");
    EXPECT_TRUE(Live<efEffect::CBatFailItem>().empty());
}

TEST_F(CatalogTest, BlindnessMakesOneBurstPerFrameTenInAll) {
    CreateEffect(Request(365, 2));
    EffectRef<efEffect::CBatBlind> blind(Live<efEffect::CBatBlind>()[0]);
    Step(0);
    EXPECT_EQ(blind->bursts, 1) << "the first burst at once";
    Step(0.35);
    EXPECT_EQ(blind->bursts, 2) << "one burst however many steps";
    Step(0.1, 7);
    EXPECT_EQ(blind->bursts, 9);
    Step(0.1);
    EXPECT_FALSE(blind);
    EXPECT_TRUE(PiecesOf("bubble_00").empty());
}

TEST_F(CatalogTest, DownerRainsSixtyStreaksAndEnds) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(38, 2));
    EXPECT_EQ(sounds.Heard(), "ef064 ef098");
    EffectRef<efEffect::CDowner> downer(Live<efEffect::CDowner>()[0]);
    EXPECT_FLOAT_EQ(downer->radius, 3.0f);
    Step(0);
    Step(1.0);
    EXPECT_FALSE(downer);
    const std::vector<CBillboard*> streaks = PiecesOf("ball_02");
    ASSERT_EQ(streaks.size(), 60u);
    const auto* streak = static_cast<const CPrimitive*>(streaks[0]);
    EXPECT_EQ(streak->layer, 2);
    EXPECT_EQ(streak->axisFlag, 1);
    EXPECT_EQ(streak->faceCamera, 1);
    EXPECT_LT(streak->positionTrack.a.y, 0.0f) << "into the ground";
    CEffect::ClearAll();
    CreateEffect(Request(391, 2));
    EXPECT_EQ(PiecesOf("cross_01").size(), 40u);
    EXPECT_EQ(Live<efEffect::CDowner>()[0]->color, 0xC86464C8u);
}

// ---- Slashes ----

class SlashTest : public CatalogTest {
  protected:
    void LookAlong(const D3DXVECTOR3& direction) {
        Look(P - 10 * direction, P);
        CEffectView::Get()->Update();
    }
};

TEST_F(SlashTest, FlashesRunDiagonallyInTheCameraPlaneAndTheirStreaksWait) {
    const struct {
        D3DXVECTOR3 look;
        float sign; // of the flashes' x offset
    } cases[] = {{D3DXVECTOR3(0, 0, 1), 1}, {D3DXVECTOR3(0, 0, -1), -1}, {D3DXVECTOR3(0, -1, 0), 1}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        LookAlong(c.look);
        SEffectRequest q = Request(176, 2);
        q.SetValue(0.4f * kEffectPi); // the flashes stand on a vertical line
        CreateEffect(q);
        const std::vector<CBillboard*> stars = PiecesOf("hit1");
        ASSERT_EQ(stars.size(), 3u);
        // The first flash sits K below the point, the last K above it.
        EXPECT_TRUE(Near(stars[0]->initial.position, P - D3DXVECTOR3(0, 1.2f, 0), 1e-3f));
        EXPECT_TRUE(Near(stars[2]->initial.position, P + D3DXVECTOR3(0, 1.2f, 0), 1e-3f));
        (void)c.sign;
    }
    CEffect::ClearAll();
    LookAlong(D3DXVECTOR3(0, 0, 1));
    SEffectRequest q = Request(176, 2);
    CreateEffect(q); // angle 0: 72 degrees from the vertical
    const std::vector<CBillboard*> stars = PiecesOf("hit1");
    ASSERT_EQ(stars.size(), 3u);
    const D3DXVECTOR3 D(std::sin(-0.4f * kEffectPi), std::cos(-0.4f * kEffectPi), 0);
    EXPECT_TRUE(Near(stars[0]->initial.position, P - 1.2f * D, 1e-3f));
    LookAlong(D3DXVECTOR3(0, 0, -1));
    CEffect::ClearAll();
    CreateEffect(q);
    const D3DXVECTOR3 mirrored(-D.x, D.y, 0);
    EXPECT_TRUE(Near(PiecesOf("hit1")[0]->initial.position, P - 1.2f * mirrored, 1e-3f))
        << "upright, not upside down";
    EXPECT_DOUBLE_EQ(SpawnSlashFlashes(P, 0x8CDC4669, 0xC8DC4669, 1, 0), 0.025);
}

TEST_F(SlashTest, SlashIdsMakeTheirStreakSetsAfterTheMiddleFlash) {
    const struct {
        int id;
        const char* heard;
    } cases[] = {{175, "sb020"}, {176, "sb020 sb023"}, {622, "sb020 sb023"}};
    WatchingCatalog catalog({CatalogOp::SpawnEffect175});
    SetEffectCatalog(&catalog);
    for (const auto& c : cases) {
        effecttest::SoundRecorder sounds;
        sounds.Clear();
        CreateEffect(Request(c.id, 2));
        EXPECT_EQ(sounds.Heard(), c.heard) << c.id;
    }
    EXPECT_EQ(catalog.calls[0],
              "SpawnEffect175(P, 2, 0, 0x8CDC4669, 0xC8DC4669, 0x8CC86432, 0x00000000, 4, 0.8)");
    EXPECT_EQ(catalog.calls[2],
              "SpawnEffect175(P, 2, 0, 0x8C6464C8, 0xC86464C8, 0x8C87CDEB, 0xF03232C8, 8, 1.1)");
}

TEST_F(SlashTest, SpiralSlashUnwindsFourArmsOfSparks) {
    LookAlong(D3DXVECTOR3(0, -0.6f, 0.8f));
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(624, 1));
    const std::vector<CBillboard*> sparks = PiecesOf("smoke_00");
    ASSERT_EQ(sparks.size(), 160u);
    EXPECT_NEAR(sparks[0]->time, -0.1, 1e-6);
    EXPECT_NEAR(sparks[159]->time, -(0.5 * 39 / 40 + 0.1), 1e-6);
    // The arms lie in the plane facing the camera.
    const D3DXVECTOR3 look(0, -0.6f, 0.8f);
    for (size_t i = 4; i < sparks.size(); i += 37) {
        const D3DXVECTOR3 off = sparks[i]->initial.position - P;
        EXPECT_NEAR(D3DXVec3Dot(&off, &look), 0.0f, 1e-3f) << i;
    }
    EXPECT_EQ(sounds.Heard(), "sb020 sb023 ef063 ef064");
}

TEST_F(SlashTest, KnifeBurstComesAFifteenthLateAheadAlongTheAngle) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(206, 2);
    q.direction.x = kEffectHalfPi;
    CreateEffect(q);
    EXPECT_EQ(sounds.Heard(), "ef907");
    ASSERT_EQ(PiecesOf("wind_00").size(), 1u);
    const CBillboard* blade = PiecesOf("wind_00")[0];
    EXPECT_EQ(blade->anchorTrack.func, &TrackAnchorArc);
    EXPECT_FLOAT_EQ(blade->initial.rotation, kEffectPi);
    const std::vector<efEffect::CKnifeSkill04*> bursts = Live<efEffect::CKnifeSkill04>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_TRUE(Near(bursts[0]->position, P + D3DXVECTOR3(1.6f, 0, 0)));
    EXPECT_DOUBLE_EQ(bursts[0]->time, -0.15);
    Step(0);
    Step(0.1);
    EXPECT_EQ(PiecesOf("circle_30").size(), 0u);
    Step(0.06);
    EXPECT_EQ(PiecesOf("circle_30").size(), 3u);
    EXPECT_TRUE(Live<efEffect::CKnifeSkill04>().empty());
    EXPECT_EQ(sounds.Heard(), "ef907 ef909 ef933 ef044 ef703");
    // The anchor circles: a quarter of the way round it stands half a size to the side.
    D3DXVECTOR2 anchor;
    const D3DXVECTOR2 angles(kEffectHalfPi, 5 * kEffectHalfPi), radius(0.5f, 0.5f);
    const TrackEase linear{&EaseLinear, 0};
    TrackAnchorArc(&anchor, &angles, 0.25, 1.0, &linear, &radius, nullptr);
    EXPECT_NEAR(anchor.x, 0.0f, 1e-5f);
    EXPECT_NEAR(anchor.y, 0.5f, 1e-5f);
}

} // namespace

namespace {

TEST_F(SlashTest, KnifeFlurriesAndScattersCountTheirSlashes) {
    const struct {
        int id;
        float value, value2, scale;
        size_t slashes;
        bool logged;
    } cases[] = {{228, 0, 0, 2, 2, false},    {228, 3, 0.1f, 2, 3, false},
                 {229, 1e9f, 0, 2, 64, true}, {229, std::numeric_limits<float>::quiet_NaN(), 0, 2, 6, false},
                 {230, 0, 0, 2, 16, false},   {207, 0, 0, 2, 16, false},
                 {66, 0, 0, 2, 16, false},    {389, 0, 0, 2, 24, false}};
    for (const auto& c : cases) {
        WatchingCatalog catalog({CatalogOp::CKnifeSkill});
        SetEffectCatalog(&catalog);
        CEffect::ClearAll();
        log.clear();
        SEffectRequest q = Request(c.id, c.scale);
        q.SetValue(c.value);
        q.SetValue2(c.value2);
        CreateEffect(q);
        EXPECT_EQ(catalog.calls.size(), c.slashes) << c.id << " " << c.value;
        EXPECT_EQ(PiecesOf("hit1").size(), 2 * c.slashes);
        EXPECT_EQ(log.contains("asks for"), c.logged) << c.id;
        if (c.id == 66 || c.id == 389) {
            // The size 8 whatever the request's scale, the slashes three quarters as opaque.
            EXPECT_NE(catalog.calls[0].find(", 60, 0x786464C8, "), std::string::npos) << catalog.calls[0];
        }
        SetEffectCatalog(&TheEffectCatalog());
    }
    WatchingCatalog catalog({CatalogOp::CKnifeSkill});
    SetEffectCatalog(&catalog);
    SEffectRequest q = Request(228, 2);
    q.SetValue(2.0f);
    q.SetValue2(-1.0f); // a negative interval takes the default
    CreateEffect(q);
    ASSERT_EQ(catalog.calls.size(), 2u);
    EXPECT_EQ(catalog.calls[1], "efEffect::CKnifeSkill((0, 0, 10), 15, 0x786464C8, 2.35619, 0.7, 0, 0.2)");
}

} // namespace

} // namespace StatusAndSlashes_test
