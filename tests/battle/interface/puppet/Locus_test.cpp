// Locus trails: samples of the two ends that fade and narrow over time, uvs along the trail, the duration,
// the drawing in pass 4 on the recording device, and the puppet that starts, samples, ages and drops its
// trails.
#include "battle/interface/puppet/attachments.h"

#include "tests/battle/interface/puppet/AttachmentFixture.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace Locus_test {

namespace {

using namespace quillon;
using namespace quillon::puppet;
using puppettest::FixedLocater;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class LocusTest : public puppettest::AttachmentWorld {
  protected:
    std::shared_ptr<implement_t::locus_t> Trail(locus_param_t param, int32_t uv_mode = 0,
                                                float uv_scale = 1.0f,
                                                std::shared_ptr<graphic::texture_t> texture = nullptr) {
        return pre_shared::make_pre_shared<implement_t::locus_t>(
            core.get(), std::make_unique<FixedLocater>(first), std::make_unique<FixedLocater>(second),
            std::make_shared<const locus_param_t>(param), std::move(texture), uv_mode, uv_scale);
    }
    static locus_param_t Linear() {
        locus_param_t p;
        p.fade_easing = 0;
        p.shrink_easing = 0;
        p.colour = 0xFF204080;
        return p;
    }
    std::shared_ptr<D3DXVECTOR3> first = Point(0, 0, 0), second = Point(0, 2, 0);
};

TEST_F(LocusTest, ASampleFadesOverTheFadeTime) {
    locus_param_t p = Linear();
    p.fade_time = 0.5;
    auto trail = Trail(p);
    trail->sample(0.0);
    trail->sample(0.0);
    ASSERT_EQ(trail->samples.size(), 1u) << "a first sample even at time 0, no second";
    EXPECT_EQ(trail->coloured[0].colour, 0xFF204080u);
    EXPECT_EQ(trail->white[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(trail->coloured[1].y, 2.0f);
    EXPECT_TRUE(trail->advance(0.25));
    EXPECT_EQ(trail->coloured[0].colour, 0x80204080u) << "half of 255, rounded";
    EXPECT_EQ(trail->white[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(trail->coloured[0].u, 0.0f) << "the only sample's time is 0: u stays 0";
    EXPECT_FALSE(trail->faded());
    EXPECT_TRUE(trail->advance(0.25)) << "the default duration keeps it";
    EXPECT_EQ(trail->coloured[0].colour, 0u);
    EXPECT_TRUE(trail->faded());
    EXPECT_TRUE(trail->advance(0.0));
}

TEST_F(LocusTest, AnEndWidthOfZeroShrinksEachEdgeToItsFirstEnd) {
    locus_param_t p = Linear();
    p.end_width = 0.0f;
    p.shrink_time = 0.5;
    p.fade_time = 10.0;
    auto trail = Trail(p);
    trail->sample(0.0);
    trail->advance(0.25);
    EXPECT_FLOAT_EQ(trail->coloured[1].y, 1.0f);
    EXPECT_FLOAT_EQ(trail->white[1].y, 1.0f);
    trail->advance(0.25);
    EXPECT_FLOAT_EQ(trail->coloured[1].y, 0.0f);
    EXPECT_EQ(trail->coloured[0].y, 0.0f) << "the first end stays";
}

TEST_F(LocusTest, SamplingStopsAtTheDurationAndTheTrailEndsOnceFaded) {
    locus_param_t p = Linear();
    p.duration = 0.3;
    p.fade_time = 0.5;
    auto trail = Trail(p);
    trail->sample(0.0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(trail->advance(0.1));
        second->x += 1.0f;
        trail->sample(0.1);
    }
    EXPECT_EQ(trail->samples.size(), 3u) << "taken at ages 0, 0.1 and 0.2";
    bool alive = true;
    int steps = 0;
    while (alive && steps < 100) {
        alive = trail->advance(0.1);
        ++steps;
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(steps, 2) << "the last sample, taken at age 0.2, has faded out at 0.7";
}

TEST_F(LocusTest, UvsRunAlongTheTrailFromTheOldestToTheNewestSample) {
    locus_param_t p = Linear();
    p.fade_time = 10.0;
    auto trail = Trail(p, 1, 2.0f);
    trail->sample(0.0);
    for (int i = 0; i < 2; ++i) {
        trail->advance(0.1);
        trail->sample(0.1);
    }
    trail->advance(0.05);
    ASSERT_EQ(trail->coloured.size(), 6u);
    EXPECT_EQ(trail->coloured[0].u, 0.0f);
    EXPECT_EQ(trail->coloured[1].v, 1.0f);
    EXPECT_FLOAT_EQ(trail->coloured[2].u, 1.0f);
    EXPECT_FLOAT_EQ(trail->coloured[4].u, 2.0f) << "uv scale 2";
    EXPECT_FLOAT_EQ(trail->white[5].u, 2.0f);
    const struct {
        int32_t mode;
        float u0, v0, u1, v1; // the newest sample's two vertices at scale 1
    } modes[] = {{0, 0, 1, 1, 1}, {1, 1, 0, 1, 1}, {2, 1, 0, 0, 0}, {3, 0, 1, 0, 0}};
    for (const auto& m : modes) {
        auto t = Trail(p, m.mode, 1.0f);
        t->sample(0.0);
        t->advance(0.1);
        t->sample(0.1);
        t->advance(0.05);
        EXPECT_EQ(t->coloured[2].u, m.u0) << m.mode;
        EXPECT_EQ(t->coloured[2].v, m.v0) << m.mode;
        EXPECT_EQ(t->coloured[3].u, m.u1) << m.mode;
        EXPECT_EQ(t->coloured[3].v, m.v1) << m.mode;
    }
}

TEST_F(LocusTest, AnUntexturedTrailDrawsOnceAdditivelyInPassFourAndPutsTheDeviceBack) {
    locus_param_t p = Linear();
    p.fade_time = 10.0;
    auto trail = Trail(p);
    trail->sample(0.0);
    world.device().ClearCalls();
    trail->render(render::param_t{nullptr, 4, 0, 0, 0});
    EXPECT_TRUE(world.device().calls.empty()) << "one sample makes no strip";
    trail->advance(0.1);
    trail->sample(0.1);
    trail->render(render::param_t{nullptr, 3, 0, 0, 0});
    trail->render(render::param_t{nullptr, 4, 0, 0, 1});
    EXPECT_TRUE(world.device().calls.empty()) << "other passes and the skip flag draw nothing";
    const scenetest::DeviceSnapshot before(world.device());
    trail->render(render::param_t{nullptr, 4, 0, 0, 0});
    EXPECT_EQ(world.device().Count("DrawPrimitiveUP(5, 2, 24)"), 1u);
    EXPECT_TRUE(world.device().Called("SetFVF(66)")) << "position and colour";
    EXPECT_TRUE(world.device().Called("SetRenderState(20, 2)")) << "destination blend one";
    EXPECT_TRUE(world.device().Called("SetRenderState(24, 16)")) << "alpha reference 16";
    EXPECT_TRUE(world.device().Called("SetRenderState(22, 1)")) << "no culling";
    EXPECT_TRUE(world.device().Called("SetRenderState(14, 0)")) << "no depth writes";
    EXPECT_TRUE(scenetest::DeviceSnapshot(world.device()) == before) << "every state put back";
}

class PuppetLocusTest : public puppettest::AttachmentWorld {
  protected:
    void SetUp() override {
        AttachmentWorld::SetUp();
        // SLASH plays STAND for a second and starts a trail from TIP to the arm's tip, sampled 120 times a
        // second with half alpha; CUT starts one that lasts 0.2 s.
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"ENEMY\\BEAST": {
            ".l": ["TIP", "arm_tip"], ".r": [0, 1],
            "SLASH": {"aA": [[10, 1, "STAND"]], "bE": [[6, 0, 4294967295, 1e300, 4294901760, 0.5, 0, 0.2,
                                                         0, 0.5, 1.0, 120]]},
            "CUT": {"aA": [[10, 1, "STAND"]], "bE": [[6, 0, 4294967295, 0.2, 4294967295, 1.0, 0, 0.1]]}}}})"));
        puppet = Make('M', u"ENEMY\\BEAST");
    }
    void TearDown() override {
        puppet.reset();
        AttachmentWorld::TearDown();
    }
    std::shared_ptr<implement_t> puppet;
};

TEST_F(PuppetLocusTest, AMotionStartsATrailThatItsSubstepsSampleAndThatLeavesOnceFaded) {
    EXPECT_FALSE(puppet->begin_locus(0xFFFFFFFFu, nullptr)) << "no parameters";
    ASSERT_TRUE(puppet->play_once(narrow_t("SLASH"), -1, false, kNaN).first);
    Step(*puppet, 0.0);
    ASSERT_TRUE(puppet->locus);
    ASSERT_EQ(puppet->locus->trails.size(), 1u);
    implement_t::locus_t& trail = *puppet->locus->trails.front();
    EXPECT_TRUE(trail.ends[0] && trail.ends[1]);
    EXPECT_EQ(trail.coloured.at(0).colour >> 24, 128u) << "alpha 0.5";
    EXPECT_EQ(layer->impl->renders.size() >= 1, true);
    Step(*puppet, 0.1);
    EXPECT_EQ(trail.samples.size(), 13u) << "the first, then 12 substeps of 1/120 s";
    // The motion ends: the trail is no longer sampled and, once faded, leaves the set though its duration
    // has not passed.
    for (int i = 0; i < 12; ++i)
        Step(*puppet, 0.1);
    EXPECT_TRUE(puppet->locus->trails.empty());
}

TEST_F(PuppetLocusTest, ATrailWithADurationStopsSamplingBeforeItsMotionEnds) {
    puppet->play_once(narrow_t("CUT"), -1, false, kNaN);
    Step(*puppet, 0.0);
    ASSERT_EQ(puppet->locus->trails.size(), 1u);
    std::weak_ptr<implement_t::locus_t> trail = puppet->locus->trails.front();
    // Sampled 60 times a second (the default rate) until its age reaches 0.2 s.
    Step(*puppet, 0.1);
    Step(*puppet, 0.1);
    ASSERT_FALSE(trail.expired());
    EXPECT_EQ(trail.lock()->samples.size(), 13u);
    Step(*puppet, 0.1);
    ASSERT_FALSE(trail.expired());
    EXPECT_LE(trail.lock()->samples.size(), 14u) << "no samples past the duration";
    Step(*puppet, 0.1);
    EXPECT_TRUE(trail.expired()) << "faded and past its duration";
}

} // namespace

} // namespace Locus_test
