// The tornadoes and the wind burst, fire shots, fireballs and breath fans, the fire burst and the aura
// rings: their counts, timings, ends, colours and the faults guarded against.
#include "effects/catalog/FireBurstAndAuras.h"
#include "effects/catalog/FireShots.h"
#include "effects/catalog/WindEffects.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cfloat>
#include <cmath>

namespace WindAndFire_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

TEST_F(CatalogTest, TornadoStacksItsSheetsFiveAtATimeAndEndsPastTwoThirds) {
    auto* tornado = new efEffect::CTornado(&P, 10.8f, 36);
    EffectRef<> held(tornado);
    EXPECT_EQ(tornado->sheetTotal, 216u);
    Step(0);
    Step(1.0 / 75);
    EXPECT_EQ(tornado->sheets, 5u);
    // A long frame owes many crossings but never more than the total.
    Step(0.1);
    EXPECT_LE(tornado->sheets, 216u);
    Step(0.1, 10);
    EXPECT_EQ(PiecesOf("wind_00").size(), 216u) << "never more than the total";
    EXPECT_FALSE(held) << "all sheets out and past 2/3 s";
}

TEST_F(CatalogTest, TornadoEndsAtItsFirstUpdatePastTwoThirds) {
    auto* tornado = new efEffect::CTornado(&P, 10.8f, 36);
    EffectRef<efEffect::CTornado> held(tornado);
    Step(0);
    for (int i = 0; i < 50; ++i)
        Step(1.0 / 75); // 0.6667 s
    EXPECT_EQ(tornado->sheets, 216u) << "the last five at 0.5867 s";
    EXPECT_TRUE(held);
    Step(0.01);
    EXPECT_FALSE(held);
}

TEST_F(CatalogTest, WindBurstWavesAtFourAndSixTenthsThenEnds) {
    for (uint8_t strong : {0, 1}) {
        effecttest::SoundRecorder sounds;
        EffectRef<> burst(new efEffect::CWindSonic(&P, strong, 0.0f, 0, 1.0f));
        Step(0);
        int waves = 0;
        for (int i = 0; i < 70 && burst; ++i) {
            sounds.Clear();
            Step(0.01);
            if (sounds.Heard().find("ef810") != std::string::npos) {
                ++waves;
                EXPECT_NEAR(burst ? burst->time : 0.6, waves == 1 ? 0.4 : 0.6, 0.006);
                EXPECT_EQ(sounds.Heard().find("ef044") != std::string::npos, strong != 0);
            }
        }
        EXPECT_EQ(waves, 2);
        EXPECT_FALSE(burst);
        EXPECT_EQ(PiecesOf("wind_00").empty(), strong == 0) << "wind flashes only when strong";
        for (CBillboard* swirl : PiecesOf("wind_03"))
            EXPECT_EQ(swirl->initial.color >> 24, 0u) << "alpha 0 makes alpha bytes 0";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, MovingTornadoWithoutDirectionOnlyNarrowsAndShrinksItsRectangle) {
    auto* tornado = new efEffect::CMoveTornado(&P, 5.0, 0, 0, 4);
    EffectRef<> held(tornado);
    EXPECT_EQ(PiecesOf("wind_00").size(), 120u);
    Step(0);
    Step(0.1, 15);
    const CBillboard* carrier = tornado->carrier;
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(Near(carrier->current.position, D3DXVECTOR3(0, 0, 9)));
    EXPECT_LT(carrier->current.size.x, 1.2f * 4);
    float r[4];
    carrier->GetScreenRect(r);
    std::vector<EffectRect> rects;
    tornado->CollectRects(&rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].left, r[0] + 0.2f * (r[2] - r[0]), 1e-4f);
    EXPECT_NEAR(rects[0].right, r[2] - 0.2f * (r[2] - r[0]), 1e-4f);
    Step(0.1, 16);
    EXPECT_FALSE(held) << "ends with its carrier after 3 s";
}

TEST_F(CatalogTest, FireShotDefaultsToOneSecondAndTwentyUnitsASecond) {
    auto* shot = new efEffect::CFireShoot(&P, 0xC8C85032, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(shot->flight.flightTime, 1.0);
    EXPECT_TRUE(Near(shot->flight.end, D3DXVECTOR3(20, 0, 9)));
    auto* left = new efEffect::CFireShoot(&P, 0xC8C85032, 10, 2, 0, 0, -1, 1);
    EXPECT_TRUE(Near(left->flight.end, D3DXVECTOR3(-20, 0, 9), 1e-3f));
}

TEST_F(CatalogTest, FallingFireballMeetsTheGround) {
    const D3DXVECTOR3 high(0, 10, 0);
    auto* ball = new efEffect::CFireBall(&high, 0xC8C85032, -1, 0, 1, 1);
    EXPECT_TRUE(Near(ball->flight.end, D3DXVECTOR3(10, 0, -1), 1e-4f));
    EXPECT_NEAR(ball->flight.flightTime, 0.70710678, 1e-6);
}

TEST_F(CatalogTest, FireballDropsOnePuffPerStepItsFramesStraddle) {
    const D3DXVECTOR3 high(0, 10, 0);
    new efEffect::CFireBall(&high, 0xC8C85032, -1, 0, 1, 1);
    Step(0);
    const size_t heads = PiecesOf("smoke").size();
    Step(0.026);
    EXPECT_EQ(PiecesOf("smoke").size(), heads + 1);
    Step(0.1); // 0.126 s: past 0.05, 0.075, 0.1 and 0.125
    EXPECT_EQ(PiecesOf("smoke").size(), heads + 5);
}

TEST_F(CatalogTest, BreathFanMakesFiveLinesOfStreamsCappedForHugeSpans) {
    const struct {
        double span;
        size_t streams;
    } cases[] = {{0.1, 5}, {1.0, 25}, {1e6, 320}, {NAN, 5}};
    for (const auto& c : cases) {
        SEffectRequest q = Request(462);
        q.target = D3DXVECTOR3(0, 0, 60);
        BuildFireBreath(q, 1, c.span);
        size_t streams = 0;
        double latest = 0;
        for (CEffect* e : CEffectTable::Get().entries)
            if (auto* s = dynamic_cast<efEffect::CFireBreath*>(e)) {
                ++streams;
                latest = std::min(latest, s->time);
                EXPECT_NEAR(s->flightTime, 0.5, 1e-6);
            }
        EXPECT_EQ(streams, c.streams) << c.span;
        EXPECT_NEAR(latest, -0.2 * (double)(c.streams / 5 - 1), 1e-9) << "streams 0.2 s apart";
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, AuraRingsMakeTenPointsInTheirColours) {
    const D3DXVECTOR3 c(0, 0, 10);
    SpawnSparkleRing(&c, 3, 1);
    EXPECT_EQ(PiecesOf("ball_02").size(), 20u) << "two sparks per point";
    CEffect::ClearAll();
    const struct {
        int32_t element;
        D3DCOLOR colour;
        int layer;
    } elements[] = {{0, 0x32FFFFFF, 5},  {8, 0x32FFFFFF, 5}, {11, 0x32FFFFFF, 5},
                    {12, 0x3C000000, 2}, {2, 0x503232C8, 5}, {7, 0x503232C8, 5}};
    for (const auto& e : elements) {
        SpawnElementAuraSparks(&c, e.element, 3, 1);
        const auto sparks = PiecesOf("ball_02");
        ASSERT_EQ(sparks.size(), 10u) << e.element;
        EXPECT_EQ(sparks[0]->initial.color, e.colour) << e.element;
        EXPECT_EQ(sparks[0]->layer, e.layer) << e.element;
        CEffect::ClearAll();
    }
    for (int32_t index : {0, 8, -1}) {
        SpawnPulseAuraSparks(&c, index, 3, 1);
        EXPECT_EQ(PiecesOf("ball_02").size(), index == 0 ? 10u : 0u) << index;
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, FireBurstLandsIntoEightFlamesAQuarterPiApart) {
    SEffectRequest q = Request(121);
    q.position = D3DXVECTOR3(0, 9, 10);
    q.SetValue(0.5f); // straight down
    q.SetValue2(0.0f);
    efEffect::CFireBurst* burst = BuildFireBurst(q, 0xC8C85032);
    EXPECT_EQ(burst->timeGroup, kEffectGroupInterface) << "value2 0: the interface group";
    EXPECT_EQ(burst->slot, -1) << "held outside the table";
    EXPECT_EQ(effectInterfaceFlag, 0);
    for (int i = 0; i < 40 && burst->carrier; ++i)
        EXPECT_TRUE(burst->Update(0.02));
    ASSERT_EQ(burst->flames.size(), 8u);
    float first = std::atan2(burst->flames[0]->positionTrack.a.y - burst->flames[0]->initial.position.y,
                             burst->flames[0]->positionTrack.a.x - burst->flames[0]->initial.position.x);
    EXPECT_TRUE(Near(first, 0, 1e-4f) || Near(first, kEffectPi / 8, 1e-4f)) << first;
    for (int i = 1; i < 8; ++i) {
        const CBillboard* f = burst->flames[i];
        const D3DXVECTOR3 d = f->positionTrack.a - f->initial.position;
        EXPECT_NEAR(D3DXVec3Length(&d), 30, 1e-3f);
        float a = std::atan2(d.y, d.x) - first;
        while (a < 0)
            a += kEffectTwoPi;
        EXPECT_NEAR(a, (float)i * kEffectPi / 4, 1e-4f);
    }
    for (int i = 0; i < 100; ++i)
        if (!burst->Update(0.02))
            break;
    EXPECT_FALSE(burst->Update(0.02)) << "over once its flames have ended";
    delete burst;
}

TEST_F(CatalogTest, WindAndFireIdsRunThroughTheFactory) {
    const int ids[] = {57,  58,  59,  96,  110, 111, 114, 115, 116, 117, 118, 119, 120, 121, 142,
                       158, 216, 339, 340, 341, 462, 464, 570, 571, 572, 573, 574, 689, 701};
    size_t unread = TheEffectCatalog().UnreadCallCount();
    for (int id : ids) {
        SEffectRequest q = Request(id, 2);
        q.position = D3DXVECTOR3(0, 6, 10);
        q.target = D3DXVECTOR3(10, 0, 10);
        q.direction.x = -1;
        q.SetValue(0.3f);
        q.SetValue2(NAN);
        CEffect* main = CreateEffect(q);
        // A main effect outside the table is its caller's to drive and delete.
        CEffect* held = main && main->slot < 0 ? main : nullptr;
        for (int i = 0; i < 30; ++i) {
            Step(1.0 / 15);
            if (held && !held->Update(1.0 / 15))
                break;
        }
        delete held;
        CEffect::ClearAll();
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << id;
        unread = TheEffectCatalog().UnreadCallCount();
    }
}

} // namespace

} // namespace WindAndFire_test
