// The energy spheres: the gold galaxy ball's timetable (motes, discharge, the crackle's end), its glow
// layers made once, the two strike rings, the schemes' thunder balls; the energy ball's rates whatever the
// frame rate and its fallback colours; the magma blobs' alpha.
#include "effects/Lightning.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/EnergySpheres.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace EnergySpheres_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, GoldGalaxyBallKeepsItsTimetable) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(667, 1.0f)), nullptr);
    std::vector<CBillboard*> motes;
    for (CBillboard* b : PiecesOf("ball_05"))
        if (b->duration < 0.5)
            motes.push_back(b);
    ASSERT_EQ(motes.size(), 100u);
    for (size_t i = 0; i < motes.size(); ++i) {
        EXPECT_NEAR(motes[i]->time, -(double)i * 2.0 / 150, 1e-9);
        EXPECT_NEAR(motes[i]->duration, 0.7 * 2.0 / 3, 1e-9);
        EXPECT_TRUE(Near(motes[i]->positionTrack.a, P + D3DXVECTOR3(0, 12, 0)));
    }
    ASSERT_EQ(Live<efEffect::CGalaxyBall>().size(), 1u);
    efEffect::CGalaxyBall* ball = Live<efEffect::CGalaxyBall>()[0];
    EXPECT_NEAR(ball->time, -0.7 * 2.0 / 3, 1e-9);
    EXPECT_EQ(ball->blue, 0);
    // The discharge at 1.8 s: sixteen strikes of three bolts within the next 0.2 s.
    const std::vector<CLightningVolt*> volts = Live<CLightningVolt>();
    ASSERT_EQ(volts.size(), 48u);
    for (const CLightningVolt* v : volts) {
        EXPECT_LE(v->time, -1.8 + 1e-9);
        EXPECT_GE(v->time, -2.0);
    }
    const std::vector<CThunderBall*> balls = Live<CThunderBall>();
    ASSERT_EQ(balls.size(), 16u);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 2; ++j) {
            const CThunderBall* b = balls[2 * i + j];
            const D3DXVECTOR3 off = b->centre - P;
            EXPECT_NEAR(std::hypot(off.x, off.z), j == 0 ? 10.0f : 20.0f, 1e-4f);
            const float phi = (i + 0.5f * j) * kEffectPi / 4, R = j == 0 ? 10.0f : 20.0f;
            EXPECT_TRUE(Near(off, D3DXVECTOR3(R * std::cos(phi), 0, R * std::sin(phi)), 1e-3f))
                << "the outer ring turned by pi/8";
            EXPECT_FALSE(b->recolor) << "gold";
        }
    const std::string heard = sounds.Heard();
    EXPECT_EQ(heard.rfind("ef075 ef104 ef077 ", 0), 0u) << heard;
    EXPECT_NE(heard.find("ef146b+1.8 ef930+1.8 ef931+1.8 ef933+1.8"), std::string::npos) << heard;
}

TEST_F(CatalogTest, GalaxyBallLayersOnceAndCrackleStopsBeforeTheFade) {
    const D3DXVECTOR3 G(0, 12, 10);
    for (double jump : {0.005, 0.5}) {
        EffectRef<efEffect::CGalaxyBall> ball(new efEffect::CGalaxyBall(2.0, &G, 5.0f, 0, 0));
        Step(0);
        Step(jump);
        Step(jump);
        Step(0.3);
        EXPECT_EQ(PiecesOf("galaxy01").size(), 3u) << jump;
        EXPECT_EQ(PiecesOf("circle_02").size(), 1u) << jump;
        for (const CBillboard* b : PiecesOf("galaxy01")) {
            EXPECT_EQ(b->depthTest, 0);
            EXPECT_EQ(b->sizeTrack.func, &TrackLerpVec2Hold);
        }
        CEffect::ClearAll();
    }
    // The crackle stops at 0.98 x 2.0 - 0.2 = 1.76 s of the ball's time.
    EffectRef<efEffect::CGalaxyBall> ball(new efEffect::CGalaxyBall(2.0, &G, 5.0f, 1, 0));
    Step(0);
    Step(0.01, 175);
    EXPECT_GT(Live<CLightningVolt>().size(), 0u) << "crackling until then";
    Step(0.01, 10); // past 1.80, where the next tick of the full-grown crackle would fall
    size_t made = 0;
    for (const CLightningVolt* v : Live<CLightningVolt>())
        made += v->time < 0.1; // the volts made in the last 0.1 s
    EXPECT_EQ(made, 0u) << "silent after 1.76 s";
    Step(0.3);
    EXPECT_FALSE(ball) << "ends at its duration";
}

TEST_F(CatalogTest, EnergyBallStreamsFiftyMotesAndFourLayerSetsASecond) {
    for (double fps : {30.0, 144.0}) {
        efEffect::CEnergyBall energy(&P, 2.0f, 4);
        EXPECT_FALSE(energy.flags & EFFECT_REGISTERED);
        energy.Update(0);
        // Two seconds (the summed frame times may fall just short of the last tick).
        const int frames = 2 * (int)fps;
        for (int i = 0; i < frames; ++i) {
            energy.time += 1.0 / fps;
            EXPECT_TRUE(energy.Update(1.0 / fps));
        }
        EXPECT_NEAR((double)PiecesOf("ball_05").size(), 100, 1) << fps;
        EXPECT_NEAR((double)PiecesOf("galaxy01").size() / 3, 8, 1) << fps;
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, EnergyBallRowHandsBackAnUnregisteredBallInItsKindsColours) {
    const struct {
        int32_t kind;
        D3DCOLOR mote, layer1;
    } cases[] = {{1, 0xC6C85032, 0xB4C85032}, {4, 0xB4C86432, 0xB4FFD700}, {5, 0xC6C86496, 0xB4C86496},
                 {7, 0xB46464C8, 0xB487CDEB}, {0, 0xB432C832, 0xB464FA14}, {2, 0xB432C832, 0xB464FA14},
                 {3, 0xB432C832, 0xB464FA14}, {6, 0xB432C832, 0xB464FA14}};
    for (const auto& c : cases) {
        SEffectRequest q = Request(685, 2.0f);
        q.variant = c.kind;
        CEffect* made = CreateEffect(q);
        auto* energy = dynamic_cast<efEffect::CEnergyBall*>(made);
        ASSERT_NE(energy, nullptr);
        EXPECT_FALSE(energy->flags & EFFECT_REGISTERED);
        EXPECT_EQ(energy->kind, c.kind);
        const EnergyBallColours colours = EnergyBallKindColours(c.kind);
        EXPECT_EQ(colours.mote, c.mote) << c.kind;
        EXPECT_EQ(colours.layers[1], c.layer1) << c.kind;
        const D3DXVECTOR3 moved(5, 5, 5);
        energy->SetPosition(&moved);
        EXPECT_TRUE(Near(energy->position, moved));
        delete made;
    }
}

TEST_F(CatalogTest, MagmaBlobsKeepTheirAlphaWithinRange) {
    SEffectRequest q = Request(687, 3.0f);
    CEffect* made = CreateEffect(q);
    auto* magma = dynamic_cast<efEffect::CMagma*>(made);
    ASSERT_NE(magma, nullptr);
    EXPECT_FALSE(magma->flags & EFFECT_REGISTERED);
    magma->Update(0);
    for (int i = 0; i < 30; ++i) {
        magma->time += 0.1;
        EXPECT_TRUE(magma->Update(0.1));
    }
    const std::vector<CBillboard*> blobs = PiecesOf("ball_02");
    EXPECT_EQ(PieceWatch::Offered(), 30 * 10);
    ASSERT_FALSE(blobs.empty());
    for (const CBillboard* b : blobs) {
        EXPECT_GE(b->initial.color >> 24, 140u);
        EXPECT_LE(b->initial.color >> 24, 254u);
        EXPECT_EQ(b->initial.color & 0xFFFFFFu, 0xC86432u);
        EXPECT_EQ(b->positionTrack.b, D3DXVECTOR3(0, -30, 0));
    }
    delete made;
}

} // namespace

} // namespace EnergySpheres_test
