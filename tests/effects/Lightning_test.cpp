// Lightning strips and beam trails on the recording device: path generation and its limits, bolt sizing
// from the path, fading and travelling windows, the strip split where the path passes behind the camera,
// the bolt emitter's spawn count, and the trail's point list, ageing, fading and head billboards.
#include "effects/Beam.h"
#include "effects/Billboard.h"
#include "effects/Lightning.h"
#include "effects/VertexMgr.h"
#include "tests/support/effects/EffectFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace Lightning_test {

namespace {

using effecttest::EffectTest;

class LightningTest : public EffectTest {
  protected:
    // The screen vertices of the last strip draw.
    std::vector<SScreenVertex> LastStrip() {
        const auto& bytes = device().lastVertices;
        std::vector<SScreenVertex> v(bytes.size() / sizeof(SScreenVertex));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(SScreenVertex));
        return v;
    }
    size_t EffectsOf(const std::function<bool(CEffect*)>& is) {
        size_t n = 0;
        for (CEffect* e : CEffectTable::Get().entries)
            if (e && is(e))
                ++n;
        return n;
    }
};

const D3DXVECTOR3 kFrom(-6, 0, 10), kVia(0, 0, 10), kTo(6, 0, 10);

TEST_F(LightningTest, GenerateClampsTheSegmentsAndRunsThroughAllThreePoints) {
    CEffectThunder bolt(&kFrom, &kVia, &kTo, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(bolt.layer, 5);
    EXPECT_FALSE(bolt.Draw()) << "no path yet";
    const struct { int asked, got; } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {40, 32}, {8, 8}};
    for (const auto& c : cases) {
        bolt.segments = c.asked;
        const float vStep = bolt.vNext - bolt.vStart;
        ASSERT_TRUE(bolt.Generate());
        EXPECT_EQ(bolt.segments, c.got);
        EXPECT_EQ(bolt.builtCount, c.got);
        EXPECT_NEAR(bolt.vNext - bolt.vStart, vStep, 1e-5f) << "the texture moves, its step stays";
        const int n = c.got;
        EXPECT_EQ(bolt.bolt[0], kFrom);
        EXPECT_EQ(bolt.bolt[n], kTo);
        for (int i = 1; i < n; ++i) {
            const D3DXVECTOR3 off = bolt.bolt[i] - bolt.base[i];
            EXPECT_LE(D3DXVec3Length(&off), 0.5f + 1e-5f) << "displaced by at most the amplitude";
        }
    }
    // The smooth path passes the middle point at its middle.
    EXPECT_NEAR(bolt.base[4].x, 0.0f, 1e-5f);
    EXPECT_NEAR(bolt.base[2].x, -3.0f, 1e-5f);
}

TEST_F(LightningTest, BoltsTakeTheirSizeFromThePathUnlessGiven) {
    const D3DXVECTOR3 a(0, 0, 0), b(5, 0, 0), c(10, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const D3DXVECTOR3 far(inf, 0, 0);
    const struct {
        const D3DXVECTOR3* to;
        float width, amplitude;
        int segments;
        float wantAmplitude;
        int wantSegments;
    } cases[] = {
        {&c, 1.0f, 0, 0, 1.0f, 2},    {&c, 0.5f, 0, 0, 0.5f, 4},   {&c, 1.0f, 3, 7, 3.0f, 7},
        {&c, 0.0f, 0, 0, 0.0f, 1},    {&far, 1.0f, 0, 0, 0.0f, 1}, {&c, 0.0f, 2, 5, 2.0f, 5},
        {&c, 0.01f, 0, 0, 0.01f, 32},
    };
    for (const auto& k : cases) {
        CLightningVolt volt(&a, &b, k.to, k.width, k.amplitude, k.segments, 1.0);
        EXPECT_FLOAT_EQ(volt.amplitude, k.wantAmplitude) << k.width;
        EXPECT_EQ(volt.segments, k.wantSegments) << k.width;
        EXPECT_GE(volt.lastVisible, volt.segments) << "the drawn range is limited to the path";
        EXPECT_EQ(volt.builtCount, volt.segments);
    }
}

TEST_F(LightningTest, VoltFadesFreezesAndEnds) {
    CLightningVolt volt(&kFrom, &kVia, &kTo, 1.0f, 0, 0, 2.0);
    volt.time = 0;
    ASSERT_TRUE(volt.Update(0));
    EXPECT_EQ(volt.color >> 24, 255u);
    EXPECT_EQ(volt.endColor >> 24, 255u);
    EXPECT_EQ(volt.color & 0xFFFFFF, 0xFFA0FFu);
    volt.time = 1.0;
    ASSERT_TRUE(volt.Update(0.01));
    EXPECT_EQ(volt.color >> 24, 127u);
    EXPECT_NE(volt.interval, 0.0);
    volt.time = 1.7;
    ASSERT_TRUE(volt.Update(0.01));
    EXPECT_EQ(volt.interval, 0.0) << "the last fifth keeps its shape";
    const D3DXVECTOR3 shape = volt.bolt[1];
    volt.time = 1.9;
    ASSERT_TRUE(volt.Update(0.2));
    EXPECT_EQ(volt.bolt[1], shape);
    volt.time = 2.0;
    EXPECT_TRUE(volt.Update(0.1));
    volt.time = 2.01;
    EXPECT_FALSE(volt.Update(0.01));
}

TEST_F(LightningTest, IntervalRegeneratesOncePerTick) {
    CEffectThunder bolt(&kFrom, &kVia, &kTo, 1.0f, 1.0f, 0.25f);
    bolt.segments = 4;
    bolt.Generate();
    const float v = bolt.vStart;
    bolt.time = 0.2;
    bolt.Update(0.1);
    EXPECT_EQ(bolt.vStart, v);
    bolt.time = 0.3;
    bolt.Update(0.1);
    EXPECT_NE(bolt.vStart, v);
    bolt.interval = 0;
    const float frozen = bolt.vStart;
    bolt.time = 10;
    bolt.Update(5);
    EXPECT_EQ(bolt.vStart, frozen);
}

TEST_F(LightningTest, RunWindowTravelsAlongThePath) {
    CLightningRun* run = CLightningRun::Create(u"missing", &kFrom, &kVia, &kTo, 1.0f, 0.0f, 10, 0.5f, 1.0);
    EXPECT_TRUE(run->endCaps);
    const struct {
        double time;
        int first, last;
    } cases[] = {{0.0, 0, 0}, {0.25, 0, 3}, {0.5, 2, 7}, {1.0, 10, 10}};
    for (const auto& c : cases) {
        run->time = c.time;
        ASSERT_TRUE(run->Update(0));
        EXPECT_EQ(run->firstVisible, c.first) << c.time;
        EXPECT_EQ(run->lastVisible, c.last) << c.time;
        device().ClearCalls();
        run->Draw();
        EXPECT_EQ(device().Count("DrawPrimitiveUP"), c.first == c.last ? 0u : 1u) << c.time;
    }
    // Points 2 to 7 drawn: the first and last pair are zero-width caps in the end colour.
    run->time = 0.5;
    run->Update(0);
    run->Draw();
    const std::vector<SScreenVertex> v = LastStrip();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].x, v[1].x);
    EXPECT_EQ(v[0].diffuse, run->endColor);
    EXPECT_FLOAT_EQ(v[0].u, 0.125f);
    EXPECT_NE(v[2].y, v[3].y) << "inner points have width";
    EXPECT_EQ(v[2].diffuse, run->color);
    EXPECT_EQ(v[11].x, v[10].x);
    run->time = 1.01;
    EXPECT_FALSE(run->Update(0));
    delete run;
}

TEST_F(LightningTest, APointBehindTheCameraSplitsTheStrip) {
    CEffectThunder bolt(&kFrom, &kVia, &kTo, 1.0f, 0.0f, 0.0f);
    bolt.segments = 4;
    bolt.lastVisible = 4;
    ASSERT_TRUE(bolt.Generate());
    device().renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    device().ClearCalls();
    ASSERT_TRUE(bolt.Draw());
    EXPECT_EQ(CallsOf({"DrawPrimitiveUP"}), (std::vector<std::string>{"DrawPrimitiveUP(5, 8, 32)"}));
    EXPECT_TRUE(device().Called("SetFVF(452)"));
    // Width follows perspective: the view's scale is 0.5625 x 640 = 360 pixels per unit at distance 1, so a
    // width of 1 at distance 10 is 36 pixels each side.
    const std::vector<SScreenVertex> v = LastStrip();
    EXPECT_NEAR(std::fabs(v[4].y - v[5].y), 72.0f, 0.5f);

    bolt.bolt[2] = D3DXVECTOR3(0, 0, -5);
    device().ClearCalls();
    ASSERT_TRUE(bolt.Draw());
    EXPECT_EQ(CallsOf({"DrawPrimitiveUP"}),
              (std::vector<std::string>{"DrawPrimitiveUP(5, 2, 32)", "DrawPrimitiveUP(5, 2, 32)"}));
    // Single points around a hidden one draw nothing.
    bolt.bolt[1] = bolt.bolt[3] = D3DXVECTOR3(0, 0, -5);
    device().ClearCalls();
    ASSERT_TRUE(bolt.Draw());
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 0u);
    EXPECT_EQ(device().renderStates[D3DRS_ZENABLE], (DWORD)D3DZB_TRUE);

    // A segment count changed without a new path draws nothing.
    bolt.segments = 6;
    EXPECT_FALSE(bolt.Draw());
}

TEST_F(LightningTest, ThunderBallStopsAtItsSpawnCount) {
    const D3DXVECTOR3 centre(0, 0, 10);
    CThunderBall* ball = CThunderBall::Create(&centre, 9.0f, 1.0f, false, 1.0);
    EXPECT_EQ(ball->layer, kEffectLogicLayer);
    EXPECT_FLOAT_EQ(ball->step, 0.5f);
    auto isVolt = [](CEffect* e) { return dynamic_cast<CLightningVolt*>(e) != nullptr; };
    ball->time = 0.3075;
    ASSERT_TRUE(ball->Update(0.3075)); // 20 spawns
    EXPECT_EQ(ball->spawnCount, 20u);
    EXPECT_EQ(EffectsOf(isVolt), 20u);
    ASSERT_NE(CVertexMgr::ForLayer(5), nullptr);
    EXPECT_EQ(CVertexMgr::ForLayer(5)->LiveCount(), 40u) << "two sparks per bolt";
    ball->time = 0.6075;
    EXPECT_FALSE(ball->Update(0.3)) << "the 35th spawn ends it";
    EXPECT_EQ(ball->spawnCount, 35u);
    EXPECT_EQ(EffectsOf(isVolt), 35u);
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* volt = dynamic_cast<CLightningVolt*>(e)) {
            EXPECT_TRUE(volt->endCaps);
            EXPECT_FALSE(volt->depthTest);
            EXPECT_GE(volt->segments, 5);
            EXPECT_LE(volt->segments, 8);
            EXPECT_EQ(volt->from, centre);
        }
    delete ball;

    // Sizes or durations that are not finite positive numbers end at once and make nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float size;
        double duration;
    } bad[] = {{nan, 1.0}, {0.0f, 1.0}, {1.0f, -1.0}, {1.0f, std::numeric_limits<double>::infinity()}};
    for (const auto& b : bad) {
        CThunderBall* broken = CThunderBall::Create(&centre, b.size, 1.0f, true, b.duration);
        broken->time = 1.0;
        EXPECT_FALSE(broken->Update(1.0));
        EXPECT_EQ(broken->spawnCount, 0u);
        delete broken;
    }
    EXPECT_EQ(EffectsOf(isVolt), 35u);
}

// A missing picture is looked for once, not on every update: by a volt at its first update (one log line
// for five updates), by a thunder ball once for all the bolts and sparks it makes.
TEST_F(LightningTest, AMissingPictureIsLookedForOnce) {
    auto lines = [this](const std::string& name) { // the failed loads of the picture
        size_t n = 0;
        std::istringstream text(log.text());
        for (std::string line; std::getline(text, line);)
            n += line.find("Acquire") != std::string::npos && line.find(name) != std::string::npos;
        return n;
    };
    CLightningVolt volt(&kFrom, &kVia, &kTo, 1.0f, 0.5f, 4, 1.0);
    for (int i = 0; i < 5; ++i) {
        volt.time += 0.05;
        ASSERT_TRUE(volt.Update(0.05));
    }
    EXPECT_FALSE(volt.texture);
    EXPECT_EQ(lines("thunder_00"), 1u);

    const D3DXVECTOR3 centre(0, 0, 10);
    for (const bool recolor : {false, true}) {
        log.clear();
        CThunderBall* ball = CThunderBall::Create(&centre, 9.0f, 1.0f, recolor, 1.0);
        ball->time = 0.3075;
        ASSERT_TRUE(ball->Update(0.3075));
        CEffect::UpdateAll(0.05);
        EXPECT_EQ(lines(recolor ? "thunder_00" : "thunder_04"), 1u) << recolor;
        EXPECT_EQ(lines("ball_02"), 1u) << recolor;
        delete ball;
    }
}

// ---- Beams ----

TEST_F(LightningTest, BeamKeepsTheNewest129PointsAndStartsItsTailFullyAged) {
    CEffectBeam beam(0xFFFFFFFF, false, 1.0, 1.0f, 0.0f);
    EXPECT_EQ(beam.layer, 5);
    const D3DXVECTOR3 first(0, 0, 10);
    beam.AddPoint(&first);
    EXPECT_EQ(beam.PointCount(), 1);
    EXPECT_EQ(beam.ages[0], 1.0);
    EXPECT_EQ(beam.lengths[0], 0.0f);
    for (int i = 1; i < 200; ++i) {
        const D3DXVECTOR3 p((float)i, 0, 10);
        beam.AddPoint(&p);
    }
    EXPECT_EQ(beam.PointCount(), 129);
    EXPECT_EQ(beam.points[0].x, 71.0f);
    EXPECT_EQ(beam.points[128].x, 199.0f);
    EXPECT_EQ(beam.ages[0], 0.0) << "an ordinary point now";
    // One texture repeat per two widths of trail (u span 1): 0.5 per unit.
    EXPECT_FLOAT_EQ(beam.lengths[128] - beam.lengths[127], 0.5f);
    const D3DXVECTOR3 moved(199, 2, 10);
    beam.SetLastPoint(&moved);
    EXPECT_FLOAT_EQ(beam.lengths[128] - beam.lengths[127], std::sqrt(5.0f) * 0.5f);
}

TEST_F(LightningTest, BeamFinishesTheUpdateAfterItsNewestPointAgesOut) {
    CEffectBeam beam(0xFFFFFFFF, false, 1.0, 1.0f, 2.0f);
    EXPECT_TRUE(beam.Update(0.5)) << "a beam without points does not finish";
    const D3DXVECTOR3 a(0, 0, 10), b(1, 0, 10);
    beam.AddPoint(&a);
    beam.AddPoint(&b);
    EXPECT_TRUE(beam.Update(0.5));
    EXPECT_FLOAT_EQ(beam.lengths[1], 0.5f + 1.0f) << "scrolled by rate x dt";
    EXPECT_TRUE(beam.Update(0.5)); // reaches 1.0 here
    EXPECT_FALSE(beam.expired);
    EXPECT_FALSE(beam.Update(0.5));
    EXPECT_TRUE(beam.expired);
    // A head billboard keeps it alive until the billboard finishes.
    SBillboardParam p(0.0f, D3DXVECTOR3(0, 0, 10), D3DXVECTOR2(1, 1), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
    beam.primitives.push_back(new CBillboard(1.0, &p, 5));
    beam.time = 0.5;
    EXPECT_TRUE(beam.Update(0.5));
    beam.time = 5;
    EXPECT_FALSE(beam.Update(4.5));
    EXPECT_TRUE(beam.primitives.empty());
}

TEST_F(LightningTest, BeamStripNarrowsOrFadesWithAge) {
    CEffectBeam beam(0xC0FFFFFF, false, 1.0, 1.0f, 0.0f);
    const D3DXVECTOR3 a(-2, 0, 10), b(0, 0, 10), c(2, 0, 10);
    beam.AddPoint(&a);
    beam.AddPoint(&b);
    beam.AddPoint(&c);
    beam.ages[1] = 0.5;
    device().ClearCalls();
    ASSERT_TRUE(beam.Draw());
    EXPECT_EQ(CallsOf({"DrawPrimitiveUP"}), (std::vector<std::string>{"DrawPrimitiveUP(5, 4, 32)"}));
    std::vector<SScreenVertex> v = LastStrip();
    EXPECT_EQ(v[0].y, v[1].y) << "the tail has no width";
    EXPECT_NEAR(std::fabs(v[2].y - v[3].y), 36.0f, 0.5f) << "half aged, half width";
    EXPECT_NEAR(std::fabs(v[4].y - v[5].y), 72.0f, 0.5f);

    // Fading through alpha: at time D / 4 a new point shows half the colour's alpha.
    CEffectBeam fading(0xC0FFFFFF, true, 1.0, 1.0f, 0.0f);
    fading.AddPoint(&a);
    fading.AddPoint(&b);
    fading.time = 0.25;
    ASSERT_TRUE(fading.Draw());
    v = LastStrip();
    EXPECT_EQ(v[2].diffuse, 0x60FFFFFFu);
    EXPECT_NEAR(std::fabs(v[2].y - v[3].y), 72.0f, 0.5f) << "full width";
    EXPECT_EQ(v[0].diffuse >> 24, 0u) << "the aged tail is transparent";

    // A point behind the camera splits the strip.
    CEffectBeam split(0xFFFFFFFF, true, 1.0, 1.0f, 0.0f);
    const D3DXVECTOR3 pts[5] = {{-2, 0, 10}, {-1, 0, 10}, {0, 0, -5}, {1, 0, 10}, {2, 0, 10}};
    for (const D3DXVECTOR3& p : pts)
        split.AddPoint(&p);
    device().ClearCalls();
    split.Draw();
    EXPECT_EQ(CallsOf({"DrawPrimitiveUP"}),
              (std::vector<std::string>{"DrawPrimitiveUP(5, 2, 32)", "DrawPrimitiveUP(5, 2, 32)"}));
}

TEST_F(LightningTest, BeamHeadIsDrawnTwiceTheSecondTimeBrighterAndSmaller) {
    CEffectBeam beam(0xFFFFFFFF, false, 1.0, 1.0f, 0.0f);
    const D3DXVECTOR3 p(0, 0, 10);
    beam.AddPoint(&p);
    SBillboardParam param(0.0f, D3DXVECTOR3(5, 5, 5), D3DXVECTOR2(2, 2), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
    auto* head = new CBillboard(1.0, &param, 5);
    beam.primitives.push_back(head);
    beam.primitives.push_back(nullptr);
    device().ClearCalls();
    ASSERT_TRUE(beam.Draw());
    EXPECT_EQ(CallsOf({"DrawPrimitiveUP", "SetTextureStageState(0, 1, 6)"}),
              (std::vector<std::string>{"DrawPrimitiveUP(5, 2, 32)", "SetTextureStageState(0, 1, 6)",
                                        "DrawPrimitiveUP(5, 2, 32)"}));
    const std::vector<SScreenVertex> v = LastStrip();
    ASSERT_EQ(v.size(), 4u);
    float left = v[0].x, right = v[0].x;
    for (const SScreenVertex& each : v) {
        left = std::min(left, each.x);
        right = std::max(right, each.x);
    }
    // At the newest point (screen centre), half extent 2 at distance 10: 2 x 72 pixels, times 0.75.
    EXPECT_NEAR(right - left, 108.0f, 0.5f);
    EXPECT_NEAR((left + right) / 2, 640.0f, 0.5f);
    EXPECT_EQ(head->current.size.x, 2.0f) << "size restored";
}

} // namespace

} // namespace Lightning_test
