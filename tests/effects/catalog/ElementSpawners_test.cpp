// Ice crystal clusters and towers, thunder fields and storms, the fire tornado and blast, and the smoke
// screen: their cells and counts, ring alphas, timings, sounds, the capped storm grid and the camera
// fallback of the smoke wall.
#include "app/D3DApplication.h"
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/ElementSpawners.h"
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireStormAndGodPower.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"
#include "tests/support/qlib/LogCapture.h"

#include <cmath>
#include <limits>

namespace ElementSpawners_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

std::vector<CLightningVolt*> Bolts() {
    std::vector<CLightningVolt*> out;
    for (CLightningVolt* v : Live<CLightningVolt>())
        if (typeid(*v) == typeid(CLightningVolt))
            out.push_back(v);
    return out;
}

TEST_F(CatalogTest, ThunderFieldMakesItsCellsOnTheSquareOrTheDiamond) {
    const struct {
        int32_t n;
        uint8_t diamond;
        size_t cells;
        uint32_t ringAlpha;
    } cases[] = {{1, 1, 1, 0xB4}, {3, 1, 13, 0x60}, {3, 0, 25, 0x60}, {4, 1, 25, 0x40}, {7, 0, 169, 0x20}};
    for (const auto& c : cases) {
        SpawnThunderField(P, c.n, 2.0f, 1, c.diamond, 0.5f, 5.0f, 0, 0.25);
        const std::vector<CBillboard*> rings = PiecesOf("circle_11");
        ASSERT_EQ(rings.size(), c.cells) << "n " << c.n;
        EXPECT_EQ(rings[0]->initial.color, c.ringAlpha << 24 | 0x6464C8u) << "n " << c.n;
        EXPECT_DOUBLE_EQ(rings[0]->time, -0.25);
        EXPECT_EQ(Bolts().size(), c.cells * (c.diamond ? 3 : 2));
        EXPECT_EQ(Live<CThunderBall>().size(), c.cells);
        CEffect::ClearAll();
    }
    EXPECT_EQ(ThunderRingAlpha(0), 0u);
    EXPECT_EQ(ThunderRingAlpha(64), 0x20u) << "the table's last alpha beyond it";
}

TEST_F(CatalogTest, ThunderFieldBoltsFallFromFortyUnitsAndTheBallsSitOnTheirCells) {
    SpawnThunderField(P, 2, 2.0f, 0, 1, 1.0f, 3.0f, 1, 0.4);
    const std::vector<CLightningVolt*> bolts = Bolts();
    ASSERT_EQ(bolts.size(), 15u);
    // Cells row by row along +z: the first is (0, -1).
    const D3DXVECTOR3 first = P + D3DXVECTOR3(0, 0, -3);
    EXPECT_TRUE(Near(bolts[0]->from, first + D3DXVECTOR3(0, 40, 0)));
    EXPECT_TRUE(Near(bolts[0]->via, first + D3DXVECTOR3(0, 20, 0)));
    EXPECT_TRUE(Near(bolts[0]->to, first));
    EXPECT_TRUE(Near(bolts[0]->width, 1.6f) && Near(bolts[1]->width, 0.8f)) << "0.8 s, then 0.4 s";
    for (CLightningVolt* bolt : bolts) {
        EXPECT_TRUE(bolt->endCaps);
        EXPECT_DOUBLE_EQ(bolt->time, -0.4);
    }
    // Centre only: one ball, of 5 s^2 x f.
    const std::vector<CThunderBall*> balls = Live<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_TRUE(Near(balls[0]->centre, P));
    EXPECT_TRUE(Near(balls[0]->size, 20.0f));
    EXPECT_FALSE(balls[0]->recolor) << "not blue";
}

TEST_F(CatalogTest, StormRowsCapTheirGridAndSoundEvenWithoutCells) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int id;
        float value;
        uint32_t diamond;
        size_t cells;
        const char* sounds;
    } cases[] = {{52, 0.5f, 0, 0, "ef153 ef931 ef930b@95"},
                 {52, nan, 1, 0, "ef153 ef931 ef930b@95"},
                 {54, 0.9f, 0, 0, "ef153 ef931 ef930 ef803"},
                 {52, 3.7f, 1, 13, "ef153 ef931 ef930b@95"},
                 {54, 7.0f, 0, 169, "ef153 ef931 ef930 ef803"}};
    for (const auto& c : cases) {
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(c.id, 1.0f);
        q.SetValue(c.value);
        q.value2 = c.diamond;
        CreateEffect(q);
        EXPECT_EQ(PiecesOf("circle_11").size(), c.cells) << c.id << " " << c.value;
        EXPECT_EQ(sounds.Heard(), c.sounds) << c.id << " " << c.value;
        CEffect::ClearAll();
    }
    // A huge grid from request data is cut to 64 (127 x 127 cells) with one log line.
    effecttest::RecordingCatalog recording;
    SetEffectCatalog(&recording);
    testsupport::LogCapture log;
    SEffectRequest q = Request(52, 1.0f);
    q.SetValue(1e9f);
    CreateEffect(q);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0], "SpawnEffect51(P, 64, 1, 0)");
    EXPECT_TRUE(log.contains("effect 52 asks for 1000000000 effects; making 64"));
    const std::string text = log.text();
    EXPECT_EQ(text.find("effect 52"), text.rfind("effect 52")) << "logged once";
}

TEST_F(CatalogTest, IceCrystalsStandOnTheirNineSpotsWhateverTheSpread) {
    for (float spread : {4.0f, 9.0f}) {
        effecttest::SoundRecorder sounds;
        SeedDraws();
        EXPECT_DOUBLE_EQ(SpawnIceCrystals(P, 0.5f, 1.0f, 0, 1.0f, spread, 0.3), 0.8);
        const std::vector<CEffectModel*> crystals = Live<CEffectModel>();
        ASSERT_EQ(crystals.size(), 9u);
        EXPECT_TRUE(Near(crystals[1]->position, P + D3DXVECTOR3(0, 0, spread)));
        EXPECT_TRUE(Near(crystals[5]->position, P + D3DXVECTOR3(spread / 2, 0, -spread / 2)));
        for (size_t i = 0; i < crystals.size(); ++i) {
            EXPECT_TRUE(Near(crystals[i]->scaleTrack.a.y, 12.0f)) << "24 s, whatever the spread";
            EXPECT_NEAR(crystals[i]->duration, 0.8 - 0.01 * i, 1e-12);
            EXPECT_DOUBLE_EQ(crystals[i]->time, -0.3);
        }
        // The centre grows straight up; the others lean out by their offset.
        EXPECT_TRUE(Near(crystals[0]->rotationAxis, D3DXVECTOR3(0, 1, 0)));
        EXPECT_GT(crystals[3]->rotationAxis.x, 0.0f);
        EXPECT_EQ(PiecesOf("wind_00").size(), 9u * 4u) << "two pairs of swirls each";
        EXPECT_EQ(PiecesOf("ball_02").size(), 9u * 3u);
        EXPECT_EQ(sounds.Heard(), "ef376+0.3 ef051+0.3 ef095+1.1 ef376+1.1");
        CEffect::ClearAll();
    }
    // No wind, no swirls.
    SpawnIceCrystals(P, 0.5f, 0, 0.7853982f, 1.0f, 4, 0);
    EXPECT_TRUE(PiecesOf("wind_00").empty());
}

TEST_F(CatalogTest, IceTowerStacksFiveClustersATenthOfASecondApart) {
    effecttest::SoundRecorder sounds;
    SpawnIceTower(P, 1.0f, 0.2);
    const std::vector<CEffectModel*> crystals = Live<CEffectModel>();
    ASSERT_EQ(crystals.size(), 45u);
    for (int level = 0; level < 5; ++level) {
        EXPECT_TRUE(Near(crystals[9 * level]->position, P + D3DXVECTOR3(0, 4.0f * level, 0)));
        EXPECT_NEAR(crystals[9 * level]->time, -(0.2 + 0.1 * level), 1e-12);
    }
    EXPECT_TRUE(Near(crystals[0]->scaleTrack.a.y, 18.0f)) << "the base level is half as big again";
    EXPECT_TRUE(Near(crystals[9]->scaleTrack.a.y, 12.0f));
    EXPECT_NE(sounds.Heard().find("ef806+1 ef803+1"), std::string::npos) << "after the first level closes";
}

TEST_F(CatalogTest, SpiralRiseTurnsThreeHalfTurnsAsItRises) {
    const D3DXVECTOR3 start(1, 2, 3), data(0.5f, 2.0f, 10.0f);
    const TrackEase ease{&EaseLinear, 0};
    D3DXVECTOR3 out;
    EXPECT_TRUE(TrackSpiralRise(&out, &start, 0, 1, &ease, &data, nullptr));
    EXPECT_TRUE(Near(out, start + D3DXVECTOR3(2 * std::sin(0.5f), 0, 2 * std::cos(0.5f))));
    TrackSpiralRise(&out, &start, 0.5, 1, &ease, &data, nullptr);
    const float phi = 0.5f + 3 * kEffectPi * 0.25f;
    EXPECT_TRUE(Near(out, start + D3DXVECTOR3(2 * std::sin(phi), 2.5f, 2 * std::cos(phi))));
    EXPECT_TRUE(TrackSpiralRise(&out, &start, 2, 1, &ease, &data, nullptr)) << "always running";
}

TEST_F(CatalogTest, FireTornadoContractsItsRingsThenLightsItsFires) {
    effecttest::SoundRecorder sounds;
    SpawnFireTornado(P, 2.0f);
    const std::vector<CEffectModel*> rings = Live<CEffectModel>();
    ASSERT_EQ(rings.size(), 5u);
    EXPECT_DOUBLE_EQ(rings[4]->time, -0.4);
    EXPECT_TRUE(Near(rings[0]->initial.scale, D3DXVECTOR3(6, 0, 6)));
    EXPECT_TRUE(Near(rings[0]->scaleTrack.a, D3DXVECTOR3(0, 0, 0)));
    const std::vector<CBillboard*> smoke = PiecesOf("smoke_00");
    ASSERT_EQ(smoke.size(), 60u);
    EXPECT_NEAR(smoke[19]->time, -0.68, 1e-12);
    EXPECT_TRUE(Near(smoke[20]->positionTrack.a, D3DXVECTOR3(kEffectTwoPi / 3, 1.8f, 10)));
    const std::vector<efEffect::CMolotov*> fires = Live<efEffect::CMolotov>();
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_DOUBLE_EQ(fires[0]->time, -0.6);
    EXPECT_TRUE(Near(fires[0]->spot.smokeSize, 0.875f));
    ASSERT_EQ(Live<efEffect::CFireStorm>().size(), 1u);
    EXPECT_DOUBLE_EQ(Live<efEffect::CFireStorm>()[0]->time, -0.6);
    EXPECT_EQ(sounds.Heard(), "ef048 ef075 ef063+0.6 ef064+0.6 ef704+0.6");
    CEffect::ClearAll();
    // The fire tornado row with its opening burst takes 6 for a size of 0.
    CreateEffect(Request(601, 0));
    EXPECT_TRUE(Near(Live<CEffectModel>()[0]->initial.scale.x, 18.0f));
    EXPECT_EQ(PiecesOf("circle_11").size(), 2u);
}

TEST_F(CatalogTest, FireStormBlastIsBlueAndAtOnce) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(730, 5));
    ASSERT_EQ(Live<efEffect::CMolotov>().size(), 1u);
    EXPECT_EQ(Live<efEffect::CMolotov>()[0]->spot.fireColour, 0x786464C8u);
    ASSERT_EQ(Live<efEffect::CFireStorm>().size(), 1u);
    EXPECT_EQ(sounds.Heard(), "ef063 ef064 ef704");
}

TEST_F(CatalogTest, SmokeScreenFacesTheCameraAndLiesFlatWhenLookedDownOn) {
    const struct {
        D3DXVECTOR3 view;
        D3DXVECTOR3 towardCamera;
    } cases[] = {{{0, 0, 1}, {0, 0, -1}}, {{0, -1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, -1, 0}}};
    ASSERT_NE(app(), nullptr);
    const D3DXVECTOR3 saved = app()->viewDirection;
    for (const auto& c : cases) {
        app()->viewDirection = c.view;
        CreateEffect(Request(4));
        EXPECT_EQ(Live<efEffect::CSmokeBall>().size(), 1u);
        const std::vector<CBillboard*> puffs = PiecesOf("smoke_00");
        ASSERT_EQ(puffs.size(), 600u);
        // Every puff lies on the disc 10 units toward the camera.
        for (const CBillboard* puff : puffs) {
            const D3DXVECTOR3 p = puff->initial.position - P;
            EXPECT_NEAR(D3DXVec3Dot(&p, &c.towardCamera), 10.0f, 1e-3f);
        }
        EXPECT_NEAR(puffs[599]->time, -(0.5 + 0.005 * 199), 1e-12) << "the rim comes last";
        EXPECT_EQ(puffs[0]->depthTest, 0);
        CEffect::ClearAll();
    }
    app()->viewDirection = saved;
}

} // namespace

} // namespace ElementSpawners_test
