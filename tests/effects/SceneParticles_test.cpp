// Ambient scene particles on the recording device: settings and their defaults, emission counts per rate
// (and their limits), pre-warming, reuse of dead particles, the scene camera blend, inactive and invisible
// managers, the batched draw, and the manager's lifetime.
#include "effects/SceneParticles.h"
#include "tests/support/effects/EffectFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace SceneParticles_test {

namespace {

using effecttest::EffectTest;

class SceneParticlesTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        GetSceneSettings() = SceneSettings();
        GetSceneCamera() = SceneCamera();
    }
    void TearDown() override {
        SceneRelease();
        GetSceneSettings() = SceneSettings();
        GetSceneCamera() = SceneCamera();
        EffectTest::TearDown();
    }
    // A started manager (no texture file exists, so it draws untextured).
    CSceneMgr* Started(bool prewarm = false) {
        SceneExec(prewarm);
        return CSceneMgr::Get();
    }
    static size_t Live(const CSceneMgr* m) {
        size_t n = 0;
        for (const CBillboard* p : m->particles)
            if (p && (p->flags & BILLBOARD_IN_MANAGER))
                ++n;
        return n;
    }
    // One update of the manager's clock, as the effect table runs it.
    static void Step(CSceneMgr* m, double dt) {
        m->time += dt;
        m->Update(dt);
    }
};

TEST_F(SceneParticlesTest, InfoPicksTheKindsAreaAndTexture) {
    const SceneSettings& s = GetSceneSettings();
    EXPECT_EQ(s.kind, 5u);
    SceneSetInfo(1, nullptr, 1, 1, 1);
    EXPECT_EQ(s.textureName, "firefly");
    EXPECT_EQ(s.halfWidth, 50.0f);
    EXPECT_EQ(s.halfDepth, 50.0f);
    EXPECT_EQ(s.top, 20.0f);
    EXPECT_EQ(s.bottom, -20.0f);
    SceneSetArea(30, 10, -5);
    EXPECT_EQ(s.halfWidth, 30.0f);
    EXPECT_EQ(s.halfDepth, 30.0f);
    EXPECT_EQ(s.top, 10.0f);
    EXPECT_EQ(s.bottom, -5.0f);

    const struct {
        int kind;
        const char* name;
        const char* want;
        float top;
    } cases[] = {{0, "*anything", "ball_02", 50},
                 {2, "", "ball_02", 50},
                 {3, "snow", "snow", 50},
                 {1, "*", "firefly", 20}};
    for (const auto& c : cases) {
        SceneSetInfo(c.kind, c.name, 2, 3, 4);
        EXPECT_EQ(s.textureName, c.want) << c.kind;
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.speed, 2.0f);
        EXPECT_EQ(s.size, 3.0f);
        EXPECT_EQ(s.rate, 4.0);
    }
    // Other kinds leave the area alone.
    SceneSetArea(7, 1, -1);
    SceneSetInfo(9, nullptr, 1, 1, 1);
    EXPECT_EQ(s.kind, 9u);
    EXPECT_EQ(s.halfWidth, 7.0f);
}

TEST_F(SceneParticlesTest, ManagerIsTheScenariosEffectOnLayerFive) {
    CSceneMgr* m = Started();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layer, 5);
    EXPECT_EQ(m->drawMask, kEffectMaskScenario);
    EXPECT_EQ(m->timeGroup, kEffectMaskScenario);
    EXPECT_TRUE(m->active);
    EXPECT_TRUE(m->visible);
    SceneExec(false);
    EXPECT_EQ(CSceneMgr::Get(), m) << "at most one manager";
    SceneRelease();
    EXPECT_EQ(CSceneMgr::Get(), nullptr);
    // The table's clear deletes it too and the pointer follows.
    Started();
    CEffect::ClearAll();
    EXPECT_EQ(CSceneMgr::Get(), nullptr);
}

TEST_F(SceneParticlesTest, EmissionFollowsTheRate) {
    // Streaks live about |top - bottom| / speed / 100 seconds: slowed down so that none dies in the second.
    const struct {
        int kind;
        double rate;
        float speed;
        size_t perSecond;
    } cases[] = {{0, 1, 1, 20},   {0, 2, 1, 40},       {1, 1, 1, 10},
                 {2, 0.5, 1, 10}, {3, 0.1, 0.25f, 20}, {5, 1, 1, 0}};
    for (const auto& c : cases) {
        SceneSetInfo(c.kind, nullptr, c.speed, 1, c.rate);
        CSceneMgr* m = Started();
        Step(m, 1.0);
        EXPECT_EQ(Live(m), c.perSecond) << "kind " << c.kind << " rate " << c.rate;
        SceneRelease();
    }
}

TEST_F(SceneParticlesTest, RatesThatMakeNoSenseEmitNothingAndFloodsAreCapped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
        SceneSetInfo(0, nullptr, 1, 1, rate);
        CSceneMgr* m = Started();
        Step(m, 1.0);
        EXPECT_EQ(m->particles.size(), 0u) << rate;
        SceneRelease();
    }
    SceneSetInfo(3, nullptr, 1, 1, 1e9);
    CSceneMgr* m = Started();
    Step(m, 1.0);
    EXPECT_EQ(m->particles.size(), 1024u);
    EXPECT_TRUE(log.contains("CSceneMgr::Update")) << log.text();
}

TEST_F(SceneParticlesTest, PrewarmEmitsTwicePerCallForKindZero) {
    SceneSetInfo(0, nullptr, 1, 1, 1);
    CSceneMgr* m = Started(true);
    EXPECT_EQ(m->time, 0.0) << "pre-warming does not move the clock";
    EXPECT_EQ(m->particles.size(), 300u);
    EXPECT_EQ(Live(m), 300u);
    // The first particle aged 0.1 s in each of the 150 calls.
    EXPECT_NEAR(m->particles[0]->time, 15.0, 1e-9);
    EXPECT_NEAR(m->particles[299]->time, 0.1, 1e-9);
}

TEST_F(SceneParticlesTest, DeadParticlesAreReusedSoTheVectorStopsGrowing) {
    SceneSetInfo(1, nullptr, 1, 1, 1); // fireflies live 2 to 5 s, one is born every 0.1 s
    CSceneMgr* m = Started();
    for (int i = 0; i < 200; ++i)
        Step(m, 0.1);
    const size_t peak = m->particles.size();
    EXPECT_LE(peak, 60u);
    for (int i = 0; i < 300; ++i)
        Step(m, 0.1);
    EXPECT_LE(m->particles.size(), std::max<size_t>(peak, 60));
    EXPECT_GT(Live(m), 20u);
    for (const CBillboard* p : m->particles) {
        ASSERT_NE(p, nullptr);
        const float alpha = (float)(p->initial.color >> 24);
        EXPECT_GE(alpha, 160.0f);
        EXPECT_LT(alpha, 255.0f);
    }
}

TEST_F(SceneParticlesTest, CameraBlendsOverActiveUpdatesAndStaysWhileInactive) {
    SceneSetInfo(5, nullptr, 1, 1, 1);
    CSceneMgr* m = Started();
    SceneSetCamera(2, 90, 0, 0);
    const SceneCamera& c = GetSceneCamera();
    EXPECT_EQ(c.from[0], 0.0f);
    EXPECT_NEAR(c.to[0], kEffectHalfPi, 1e-6f);
    const D3DMATRIX viewBefore = app()->view;
    Step(m, 1.0);
    // Halfway: the look-at point is the third column of the blended rotation, 45 degrees off +z toward -x.
    // The device camera keeps the scene camera's vectors; its matrices are put back.
    EXPECT_NEAR(app()->lookAt.x, -0.70710677f, 1e-5f);
    EXPECT_NEAR(app()->lookAt.z, 0.70710677f, 1e-5f);
    EXPECT_EQ(std::memcmp(&app()->view, &viewBefore, sizeof viewBefore), 0);
    Step(m, 5.0);
    EXPECT_EQ(c.blendElapsed, 2.0) << "clamped to the blend time";
    EXPECT_NEAR(app()->lookAt.x, -1.0f, 1e-5f);

    // Inactive: no blending; the draw shows the last blend position.
    SceneSetCamera(2, 0, 0, 0);
    m->active = false;
    Step(m, 1.0);
    EXPECT_EQ(c.blendElapsed, 0.0);
    ASSERT_TRUE(m->Draw());
    EXPECT_NEAR(app()->lookAt.x, -1.0f, 1e-5f) << "blend 0 of 2 s: still the old orientation";
    // A blend time of 0 jumps.
    SceneSetCamera(0, 0, 0, 0);
    m->Draw();
    EXPECT_NEAR(app()->lookAt.z, 1.0f, 1e-5f);
    SceneSetFov(90);
    EXPECT_NEAR(c.fieldOfView, kEffectHalfPi, 1e-6f);
}

TEST_F(SceneParticlesTest, DrawBatchesVisibleParticlesInQuadsOf256) {
    SceneSetInfo(0, nullptr, 1, 1, 3); // 900 particles, about half of them in front of the camera
    CSceneMgr* m = Started(true);
    size_t inFront = 0;
    for (const CBillboard* p : m->particles)
        if (p->current.position.z > 1.001f)
            ++inFront;
    ASSERT_GT(inFront, 256u) << "enough for two batches";
    device().ClearCalls();
    ASSERT_TRUE(m->Draw());
    const std::vector<std::string> draws = CallsOf({"DrawIndexedPrimitiveUP"});
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], "DrawIndexedPrimitiveUP(4, 0, 1024, 512, 101, 32)");
    EXPECT_TRUE(device().Called("SetFVF(452)"));
    unsigned rest = 0, triangles = 0;
    ASSERT_EQ(std::sscanf(draws[1].c_str(), "DrawIndexedPrimitiveUP(4, 0, %u, %u", &rest, &triangles), 2);
    EXPECT_NEAR((double)(1024 + rest), 4.0 * (double)inFront, 8.0);
    EXPECT_EQ(triangles, rest / 2);

    // Invisible: nothing; kind 5: an empty batch draws nothing.
    m->visible = false;
    device().ClearCalls();
    m->Draw();
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
    EXPECT_EQ(device().Count("SetFVF"), 0u);
}

TEST_F(SceneParticlesTest, WobbleTrackSwaysAroundTheStraightPath) {
    const D3DXVECTOR3 start(0, 10, 0), target(0, 0, 0), wobble(kEffectPi, 2, 0);
    TrackEase linear{&EaseLinear};
    D3DXVECTOR3 out;
    ASSERT_TRUE(TrackLerpWobble(&out, &start, 0.0, 1.0, &linear, &target, &wobble));
    EXPECT_NEAR(out.x, 2.0f, 1e-5f) << "cos 0 x amplitude along the heading";
    EXPECT_NEAR(out.y, 10.0f, 1e-5f);
    ASSERT_TRUE(TrackLerpWobble(&out, &start, 0.5, 1.0, &linear, &target, &wobble));
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 5.0f + 2.0f, 1e-5f) << "sin(pi/2) x amplitude upward";
}

} // namespace

} // namespace SceneParticles_test
