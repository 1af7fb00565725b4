// The laser's rings and cones along its beam and its end, the last curse's doubled clock, gathering,
// implosion and end, the musical note's cell, and the light pillar's pulse cones and swirls.
#include "effects/EffectModel.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/LaserAndLastCurse.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace LaserAndLastCurse_test {

namespace {

using namespace catalogtest;

// Two rings and cones per frame at a steady 10 fps (0.1 s over the 0.05 s rule).
TEST_F(CatalogTest, LaserSendsTwoRingsAFrameAtTenFramesASecond) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CLaser> laser(new efEffect::CLaser(&P, 1, 0, 200, 2.0));
    std::vector<CBillboard*> beams = PiecesOf("beam_02");
    ASSERT_EQ(beams.size(), 1u);
    auto* beam = dynamic_cast<CPrimitive*>(beams[0]);
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(Near(beam->facingAxis, D3DXVECTOR3(1, 0, 0))) << "the quad lies along the beam";
    EXPECT_NEAR(beam->initial.uv.w, 200 * 0.25f, 1e-3f);
    Step(0);
    for (int frame = 0; frame < 3; ++frame) {
        const int offered = PieceWatch::Offered();
        Step(0.1);
        EXPECT_EQ(PieceWatch::Offered() - offered, 2);
    }
    EXPECT_EQ(Live<CEffectModel>().size(), PiecesOf("circle_02").size()) << "a cone with every ring";
}

TEST_F(CatalogTest, LaserStopsSendingAtNineTenthsAndEndsAtItsDuration) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CLaser> laser(new efEffect::CLaser(&P, 1, 0, 200, 1.0));
    Step(0);
    Step(0.05, 17); // 0.85 s
    const int before = PieceWatch::Offered();
    Step(0.05); // 0.9 s: the last ring
    EXPECT_EQ(PieceWatch::Offered(), before + 1);
    Step(0.05); // 0.95 s
    EXPECT_EQ(PieceWatch::Offered(), before + 1);
    EXPECT_TRUE(laser);
    Step(0.05); // 1.0 s
    EXPECT_FALSE(laser);
}

TEST_F(CatalogTest, LaserRowShinesAndFiresAlongTheYaw) {
    SEffectRequest q = Request(220, 2);
    q.direction.x = kEffectPi / 2;
    CreateEffect(q);
    const std::vector<efEffect::CLaser*> lasers = Live<efEffect::CLaser>();
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_TRUE(Near(lasers[0]->direction, D3DXVECTOR3(0, 0, 1)));
    EXPECT_FLOAT_EQ(lasers[0]->width, 2);
    EXPECT_FLOAT_EQ(lasers[0]->length, 200);
    EXPECT_DOUBLE_EQ(lasers[0]->duration, 2.0);
}

// Effect time runs at twice the frame time.
TEST_F(CatalogTest, LastCurseGathersImplodesOnceBurstsAndEndsAfterThreeAndAQuarterSeconds) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(221, 10));
    ASSERT_EQ(Live<efEffect::CLastCurse>().size(), 1u);
    EffectRef<efEffect::CLastCurse> curse(Live<efEffect::CLastCurse>()[0]);
    EXPECT_FLOAT_EQ(curse->k, 1);
    Step(0);
    Step(0.24); // 0.48
    EXPECT_EQ(PiecesOf("ball_03").size(), 0u);
    EXPECT_GT(PiecesOf("ball_02").size(), 10u) << "gathering motes";
    Step(0.02); // 0.52: the two glows
    EXPECT_EQ(PiecesOf("ball_03").size(), 2u);
    const size_t motesAndFlames = PiecesOf("ball_02").size();
    sounds.Clear();
    Step(0.25); // 1.02: phase 1 and its flames in this call
    EXPECT_EQ(curse->phase, 1);
    EXPECT_EQ(sounds.Heard(), "ef104");
    const size_t flames = PiecesOf("ball_02").size() - motesAndFlames;
    EXPECT_GE(flames, 2u) << "motes and the first two flames";
    Step(0.99); // 3.0
    const size_t models = Live<CEffectModel>().size();
    Step(0.44); // 3.88: over 3.8
    Step(0.04); // 3.96: over 3.9
    Step(0.01); // 3.98
    Step(0.02); // 4.02: over 4.0
    EXPECT_EQ(Live<CEffectModel>().size(), models + 3);
    EffectRef<CEffect> curseAlive(curse.get());
    CEffect::ClearAll();
    ASSERT_FALSE(curseAlive);

    // A frame that jumps over 3.8 and 3.9 makes one ring.
    CreateEffect(Request(221, 10));
    EffectRef<efEffect::CLastCurse> second(Live<efEffect::CLastCurse>()[0]);
    Step(0);
    Step(1.5); // 3.0
    const size_t before = Live<CEffectModel>().size();
    Step(0.46); // 3.92
    EXPECT_EQ(Live<CEffectModel>().size(), before + 1);
    Step(0.05); // 4.02
    EXPECT_EQ(Live<CEffectModel>().size(), before + 2);
    sounds.Clear();
    Step(0.25); // 4.52: the burst
    EXPECT_EQ(sounds.Heard(), "ef929 ef078 ef079");
    EXPECT_EQ(Live<efEffect::CExplode>().size(), 1u);
    Step(0.5); // 5.52: the fade
    EXPECT_EQ(Live<efEffect::CScreenFade>().size(), 1u);
    Step(0.47); // 6.46
    EXPECT_TRUE(second);
    Step(0.03); // 6.52
    EXPECT_FALSE(second) << "3.25 s of frames and a little";
}

TEST_F(CatalogTest, MusicNoteShowsTheCellOfItsIndex) {
    SpawnMusicNote(D3DXVECTOR3(0, 0, 10), 5, 1);
    std::vector<CBillboard*> notes = PiecesOf("musical01");
    ASSERT_EQ(notes.size(), 1u);
    const D3DXVECTOR4 uv = notes[0]->initial.uv;
    EXPECT_TRUE(Near(uv.x, 0.25f) && Near(uv.y, 0.25f) && Near(uv.z, 0.5f) && Near(uv.w, 0.5f));
    EXPECT_EQ(notes[0]->layer, 2);
    // The row: a negative index picks one of the first twelve cells.
    for (int i = 0; i < 20; ++i) {
        SEffectRequest q = Request(618);
        q.SetValue(-1.0f);
        CreateEffect(q);
    }
    notes = PiecesOf("musical01");
    ASSERT_EQ(notes.size(), 21u);
    for (CBillboard* b : notes) {
        EXPECT_LT(b->initial.uv.y, 0.75f - 1e-4f + (b == notes[0] ? 1 : 0));
        EXPECT_LT(b->initial.position.z, 10.0f + 1e-4f) << "before the position, towards the viewer";
    }
}

TEST_F(CatalogTest, PulseConeDrawsBothFacesOnlyOnLayerTwo) {
    const D3DXVECTOR3 P(0, 0, 10);
    for (int layer : {2, 5}) {
        CEffectModel* cone = SpawnPulseCone(P, 0xFF5AC8FF, 1, 8, 1, layer, 0.5, 0.2);
        ASSERT_NE(cone, nullptr);
        EXPECT_EQ(cone->cullBack, layer != 2);
        EXPECT_DOUBLE_EQ(cone->time, -0.2);
        EXPECT_TRUE(Near(cone->scaleTrack.a, D3DXVECTOR3(1, 8, 1)));
    }
}

TEST_F(CatalogTest, LightPillarRowMakesFourColumnsSparksAndSixSwirls) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(715, 2));
    EXPECT_EQ(sounds.Heard(), "ef105");
    EXPECT_EQ(Live<CEffectModel>().size(), 4u);
    const std::vector<CBillboard*> swirls = PiecesOf("wind_00");
    ASSERT_EQ(swirls.size(), 6u);
    EXPECT_NEAR(swirls[0]->time, -0.25, 1e-9);
    EXPECT_NEAR(swirls[5]->time, -0.65, 1e-9);
}

} // namespace

} // namespace LaserAndLastCurse_test
