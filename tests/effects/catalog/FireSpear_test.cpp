// The flying spear: its path through rise, hover and flight, the launch with and without rings, the flame
// ticks counted over the frame before, the landing; the fan's ignition and launch times, the rain's spears
// and swords, and the owned picture's draw putting the device states back.
#include "effects/catalog/FireAndMolotov.h"
#include "effects/catalog/FireSpear.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace FireSpear_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 S(0, 0, 0), M(0, 5, -5), Q(0, 0, 20);

TEST_F(CatalogTest, SpearRisesHoversAndFliesToItsTarget) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CFireSpear> spear(
        new efEffect::CFireSpear(u"spear_n", &S, &M, &Q, 3.0f, 0, 0, 0.5, 0.5, 0.25, -1));
    EXPECT_FLOAT_EQ(spear->rise_end, 0.4f);
    EXPECT_FLOAT_EQ(spear->hover_end, 0.8f);
    EXPECT_TRUE(Near(spear->direction, D3DXVECTOR3(0, -5, 25) / std::sqrt(650.0f)));
    const CPRSprite* sprite = spear->sprite.get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->initial.size.x, 0.14432989f * 3);
    EXPECT_FLOAT_EQ(sprite->initial.size.y, 3);
    EXPECT_TRUE(Near(sprite->facingAxis, spear->direction));
    EXPECT_EQ(sprite->faceCamera, 1);
    EXPECT_EQ(sprite->sheet.frameCount, 8);
    EXPECT_FLOAT_EQ(sprite->sheet.cellWidth, 0.125f);
    EXPECT_DOUBLE_EQ(sprite->sheet.period, 0.7);
    const struct {
        double at;
        D3DXVECTOR3 where;
    } path[] = {{0.25, (S + M) / 2}, {0.5, M}, {0.75, M}, {1.0, M}, {1.125, (M + Q) / 2}};
    Step(0);
    double t = 0;
    for (const auto& p : path) {
        Step(p.at - t);
        t = p.at;
        ASSERT_TRUE(spear) << p.at;
        EXPECT_TRUE(Near(spear->sprite->current.position, p.where, 1e-3f)) << p.at;
    }
    EXPECT_NE(sounds.Heard().find("ef037"), std::string::npos) << "launched";
    EXPECT_EQ(sounds.Heard().find("ef044"), std::string::npos) << "no rings, no ring sound";
    EXPECT_TRUE(PiecesOf("wind_00").empty());
    Step(0.125);
    EXPECT_FALSE(spear) << "ends at the target";
    EXPECT_EQ(sounds.Heard().find("sb020"), std::string::npos) << "lands with nothing";
}

TEST_F(CatalogTest, SpearLaunchRingsSetsAndLandingHit) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CFireSpear> spear(
        new efEffect::CFireSpear(u"spear_n", &S, &M, &Q, 2.0f, 1.5f, 2, 0.5, 0.5, 0.25, -1));
    Step(0);
    Step(0.1, 10);
    ASSERT_TRUE(spear);
    sounds.Clear();
    Step(0.1); // t reaches 1.0, the launch
    EXPECT_EQ(sounds.Heard(), "ef044 ef037");
    const std::vector<CBillboard*> rings = PiecesOf("wind_00");
    ASSERT_EQ(rings.size(), 10u) << "two sets of five";
    for (const CBillboard* r : rings) {
        EXPECT_EQ(r->initial.color, 0x786464C8u) << "not burning";
        const auto* ring = dynamic_cast<const CPrimitive*>(r);
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(Near(ring->facingAxis, spear->direction));
        EXPECT_EQ(ring->axisFlag, 1);
    }
    EXPECT_NEAR(rings[5]->time, -0.1, 1e-9) << "the second set";
    EXPECT_EQ(PiecesOf("circle_04").size(), 2u);
    Step(0.3);
    EXPECT_FALSE(spear);
    EXPECT_NE(sounds.Heard().find("sb020"), std::string::npos) << sounds.Heard();
}

TEST_F(CatalogTest, BurningSpearFlamesTickOverTheFrameBefore) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CFireSpear> spear(
        new efEffect::CFireSpear(u"spear_f", &S, &M, &Q, 4.0f, 0, 0, 0.5, 1.5, 0.25, 0.6));
    EXPECT_EQ(spear->burning, 1);
    Step(0);
    Step(0.1, 5);
    EXPECT_EQ(PieceWatch::Offered(), 0) << "not burning yet";
    sounds.Clear();
    Step(0.1); // t = 0.6: ignites; the frame before, (0.4, 0.5], holds one tick, placed at 0.5
    EXPECT_EQ(sounds.Heard(), "ef063 ef064");
    EXPECT_EQ(PieceWatch::Offered(), 8) << "eight puffs a tick";
    for (const CBillboard* puff : PiecesOf("smoke_00")) {
        EXPECT_EQ(puff->initial.color, 0xC8C85032u);
        EXPECT_NEAR(puff->time, 0.1, 1e-6) << "aged by the time since its tick";
    }
    // Hovering until 2.0 s: at most one tick of 0.15 s a frame.
    int before = PieceWatch::Offered(), hoverTicks = 0;
    for (int frame = 0; frame < 12; ++frame) { // to t = 1.8
        Step(0.1);
        const int made = PieceWatch::Offered() - before;
        EXPECT_TRUE(made == 0 || made == 8) << made;
        hoverTicks += made / 8;
        before = PieceWatch::Offered();
    }
    EXPECT_EQ(hoverTicks, 8) << "the multiples of 0.15 in (0.5, 1.7]";
    Step(0.1, 3); // into the flight
    before = PieceWatch::Offered();
    Step(0.1);
    const int made = PieceWatch::Offered() - before;
    EXPECT_TRUE(made >= 8 * 3 && made <= 8 * 5) << "ticks 0.025 s apart in flight: " << made;
}

TEST_F(CatalogTest, SpearFanIgnitesTogetherAndLaunchesInTurn) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(439, 2.0f);
    q.target = D3DXVECTOR3(0, 0, 40);
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef075 ef109b");
    const std::vector<efEffect::CFireSpear*> spears = Live<efEffect::CFireSpear>();
    ASSERT_EQ(spears.size(), 9u);
    const double e[9] = {0.4, 0.1, 0.3, 0.2, 0.0, 0.35, 0.05, 0.25, 0.15};
    for (int i = 0; i < 9; ++i) {
        const efEffect::CFireSpear* s = spears[i];
        EXPECT_NEAR(s->time, -2 * e[i], 1e-12);
        EXPECT_NEAR(s->ignite - s->time, 1.6, 1e-9) << "ignites 1.6 s after the spawn";
        EXPECT_NEAR(s->hover_end * s->duration - s->time, 2.0 + 2 * e[i], 1e-5) << "launches in turn";
        EXPECT_FLOAT_EQ(s->impact, 2.0f);
        EXPECT_EQ(s->rings, 1);
        // Fanned from -90 to +90 degrees behind the caster: 6.5 out along the turned direction and 5 back.
        const D3DXVECTOR3 off = s->hover - q.position;
        const float a = i * kEffectPi / 8 - kEffectHalfPi;
        EXPECT_NEAR(std::hypot(off.x, off.z + 5), 6.5f, 1e-3f) << i;
        EXPECT_NEAR(-off.x, 6.5f * std::sin(a), 1e-3f) << i;
        EXPECT_GE(off.y, 4.5f - 1e-4f);
        EXPECT_LE(off.y, 6.5f + 1e-4f);
    }
}

TEST_F(CatalogTest, SpearRainAlternatesSpearsAndSwordsAndOnlySpearsLand) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(438, 1.5f)), nullptr);
    const std::vector<efEffect::CFireSpear*> pieces = Live<efEffect::CFireSpear>();
    ASSERT_EQ(pieces.size(), 30u);
    for (int a = 0; a < 30; ++a) {
        const efEffect::CFireSpear* p = pieces[a];
        EXPECT_EQ(p->impact, a % 2 == 0 ? 1.5f : 0.0f);
        EXPECT_EQ(p->rings, a % 2 == 0 ? 1 : 0);
        EXPECT_NEAR(p->time, -0.01 * a, 1e-12);
        EXPECT_FLOAT_EQ(p->start.y, 13);
        EXPECT_FLOAT_EQ(p->hover.y, 13);
        EXPECT_FLOAT_EQ(p->target.y, 0);
    }
    EXPECT_EQ(sounds.Heard(), "ef075 ef109b ef060+1.5 ef061+1.5 ef803+1.5");
    std::vector<D3DXVECTOR3> targets;
    for (const efEffect::CFireSpear* p : pieces)
        targets.push_back(p->target);
    // A landing hit leaves pieces where the spear struck; a sword leaves nothing.
    std::vector<int> hit(30, 0);
    Step(0);
    for (int frame = 0; frame < 20; ++frame) {
        Step(0.1);
        for (const CBillboard* b : Pieces())
            for (int a = 0; a < 30; ++a)
                hit[a] += Near(b->initial.position, targets[a], 1e-3f);
    }
    EXPECT_TRUE(Live<efEffect::CFireSpear>().empty());
    for (int a = 0; a < 30; ++a)
        EXPECT_EQ(hit[a] > 0, a % 2 == 0) << a;
}

TEST_F(CatalogTest, ThrownSpearRowMakesOnePlainSpearWithThreeRingSets) {
    SEffectRequest q = Request(436, 1.0f);
    q.target = D3DXVECTOR3(10, 0, 10);
    EXPECT_EQ(CreateEffect(q), nullptr);
    const std::vector<efEffect::CFireSpear*> spears = Live<efEffect::CFireSpear>();
    ASSERT_EQ(spears.size(), 1u);
    EXPECT_EQ(spears[0]->rings, 3);
    EXPECT_EQ(spears[0]->burning, 0);
    EXPECT_EQ(spears[0]->impact, 0.0f);
    EXPECT_DOUBLE_EQ(spears[0]->duration, 1.25);
    EXPECT_TRUE(Near(spears[0]->hover - D3DXVECTOR3(0, spears[0]->hover.y, 0), D3DXVECTOR3(-5.75f, 0, 10)))
        << "behind the caster";
}

TEST_F(CatalogTest, OwnedPictureIsDrawnUnlitAndDarkensOnLayerSix) {
    device().SetRenderState(D3DRS_LIGHTING, TRUE);
    device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    EffectRef<efEffect::CFireSpear> spear(
        new efEffect::CFireSpear(u"spear_n", &S, &M, &Q, 3.0f, 0, 0, 0.5, 0.5, 0.25, -1));
    spear->time = -0.2;
    Step(0.1);
    device().ClearCalls();
    EXPECT_TRUE(spear->Draw());
    EXPECT_TRUE(device().calls.empty()) << "nothing while it waits for its start";
    Step(0.1);
    for (int layer : {2, 6}) {
        spear->sprite->layer = layer;
        device().ClearCalls();
        EXPECT_TRUE(spear->Draw());
        EXPECT_TRUE(device().Called("SetRenderState(137, 0)")) << "lighting off";
        EXPECT_EQ(device().Called("SetRenderState(19, 1)"), layer == 6) << layer;
        EXPECT_EQ(device().Called("SetRenderState(20, 4)"), layer == 6) << layer;
        DWORD lighting = 0, source = 0, destination = 0;
        device().GetRenderState(D3DRS_LIGHTING, &lighting);
        device().GetRenderState(D3DRS_SRCBLEND, &source);
        device().GetRenderState(D3DRS_DESTBLEND, &destination);
        EXPECT_EQ(lighting, (DWORD)TRUE);
        EXPECT_EQ(source, (DWORD)D3DBLEND_SRCALPHA);
        EXPECT_EQ(destination, (DWORD)D3DBLEND_ONE);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        EXPECT_EQ(std::memcmp(&app()->world, &identity, sizeof identity), 0);
    }
}

} // namespace

} // namespace FireSpear_test
