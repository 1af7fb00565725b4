// The blob shadow: its darkness and passes from the size and the darkness percent, one append to the scene's
// round shadow per batch revision, the point under its anchors, and the puppet that places it each frame.
#include "battle/interface/puppet/attachments.h"

#include "tests/battle/interface/puppet/AttachmentFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Shadow_test {

namespace {

using namespace quillon;
using namespace quillon::puppet;
using puppettest::FixedLocater;

class ShadowTest : public puppettest::AttachmentWorld {
  protected:
    std::unique_ptr<implement_t::shadow_t> Shadow(float darkness, float size,
                                                  std::vector<std::shared_ptr<D3DXVECTOR3>> anchors = {},
                                                  D3DXVECTOR3 offset = D3DXVECTOR3(0, 0, 0)) {
        std::vector<std::unique_ptr<locater_t>> ends;
        for (auto& a : anchors)
            ends.push_back(std::make_unique<FixedLocater>(a));
        return std::make_unique<implement_t::shadow_t>(core.get(), offset, std::move(ends), darkness, size);
    }
    // The quad's centre on the ground.
    static D3DXVECTOR3 Centre(const implement_t::shadow_t& s) {
        D3DXVECTOR3 sum(0, 0, 0);
        for (const auto& v : s.vertices)
            sum += D3DXVECTOR3(v.x, v.y, v.z);
        return sum / 4.0f;
    }
};

TEST_F(ShadowTest, SizeAndDarknessMakeTheAlphaAndThePasses) {
    const struct {
        float darkness;
        int32_t alpha;
        float scale, size; // scale x size is what counts
        uint32_t byte;
        int32_t passes;
        size_t indices;
    } cases[] = {
        {60, 255, 2, 4, 229, 1, 6},   // factor min(1.5, 2) x 0.6 = 0.9
        {200, 255, 1, 8, 191, 4, 24}, // factor 3.0: 765 in four passes
        {100, 255, 1, 1, 127, 2, 12}, // a full 255 needs a second pass
        {60, 9, 1, 8, 8, 1, 0},       // 8 or less is not drawn
        {60, 0, 1, 8, 0, 1, 0},
    };
    for (const auto& c : cases) {
        auto shadow = Shadow(c.darkness, c.size);
        shadow->round->vertices.clear();
        shadow->round->indices.clear();
        shadow->set_alpha(c.alpha);
        shadow->place(D3DXVECTOR3(10, 3, 20), c.scale);
        EXPECT_EQ(shadow->colour >> 24, c.byte) << c.darkness << "% at " << c.alpha;
        EXPECT_EQ(shadow->colour & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(shadow->passes, c.passes) << c.darkness << "% at " << c.alpha;
        ASSERT_EQ(shadow->round->indices.size(), c.indices) << c.darkness << "% at " << c.alpha;
        if (c.indices) {
            ASSERT_EQ(shadow->round->vertices.size(), 4u);
            EXPECT_EQ(shadow->round->vertices[0].diffuse, shadow->colour);
            // Every pass draws the same four vertices.
            EXPECT_EQ(shadow->round->indices.back(), 2u);
        }
    }
}

TEST_F(ShadowTest, TheRoundShadowIsSharedKeptByTheCoreAndDrawnByTheLayer) {
    auto first = Shadow(100, 2), second = Shadow(100, 2);
    ASSERT_TRUE(first->round);
    EXPECT_EQ(first->round, second->round) << "one batch for every shadow";
    EXPECT_EQ(core->kept.size(), 1u);
    ASSERT_EQ(layer->impl->shadows.size(), 1u);
    EXPECT_EQ(layer->impl->shadows[0].lock(), first->round);
    std::shared_ptr<core::ROUND_SHADOW::shadow_t> round = first->round;
    first->set_alpha(200);
    second->set_alpha(200);
    first->place(D3DXVECTOR3(0, 0, 0), 1.0f);
    second->place(D3DXVECTOR3(5, 0, 0), 1.0f);
    EXPECT_EQ(round->vertices.size(), 8u);
    EXPECT_EQ(round->indices[6], 4u) << "the second quad's indices follow the first's vertices";
    first->place(D3DXVECTOR3(1, 0, 0), 1.0f);
    EXPECT_EQ(round->vertices.size(), 8u) << "once per batch revision";
    round->draw(render::param_t{nullptr, 0, 1, 0, 0}); // drawn and emptied
    EXPECT_TRUE(round->vertices.empty());
    first->place(D3DXVECTOR3(1, 0, 0), 1.0f);
    EXPECT_EQ(round->vertices.size(), 4u) << "the next frame's batch";
}

TEST_F(ShadowTest, TheQuadLiesFlatUnderItsAnchorsCentre) {
    const float size = 2.0f;
    const struct {
        const char* what;
        std::vector<std::shared_ptr<D3DXVECTOR3>> anchors;
        D3DXVECTOR3 expected;
    } cases[] = {
        {"no anchor: the puppet", {}, {10, 0.2f, 20}},
        {"one anchor", {Point(1, 9, 2)}, {1, 0.2f, 2}},
        {"two: the midpoint", {Point(0, 9, 0), Point(4, 0, -2)}, {2, 0.2f, -1}},
        {"three: the bounding sphere's centre",
         {Point(0, 0, 0), Point(6, 0, 0), Point(0, 0, 9)},
         {2, 0.2f, 3}},
    };
    for (const auto& c : cases) {
        auto shadow = Shadow(100, size, c.anchors);
        shadow->set_alpha(255);
        shadow->place(D3DXVECTOR3(10, 3, 20), 1.5f);
        const D3DXVECTOR3 centre = Centre(*shadow);
        EXPECT_NEAR(centre.x, c.expected.x, 1e-5) << c.what;
        EXPECT_FLOAT_EQ(centre.y, 0.2f) << c.what;
        EXPECT_NEAR(centre.z, c.expected.z, 1e-5) << c.what;
        // A quad of 1.5 x 2 = 3 units a side.
        EXPECT_FLOAT_EQ(shadow->vertices[1].x - shadow->vertices[0].x, 3.0f) << c.what;
        if (!c.anchors.empty()) {
            EXPECT_EQ(shadow->last_position.y, 3.0f) << "the higher of the puppet's y and 1";
        }
    }
    // An offset moves the quad across and up.
    auto moved = Shadow(100, size, {}, D3DXVECTOR3(1, 0.5f, -1));
    moved->set_alpha(255);
    moved->place(D3DXVECTOR3(10, 0, 20), 1.0f);
    EXPECT_NEAR(Centre(*moved).x, 11.0f, 1e-5);
    EXPECT_NEAR(Centre(*moved).y, 0.7f, 1e-5);
    EXPECT_NEAR(Centre(*moved).z, 19.0f, 1e-5);
}

TEST_F(ShadowTest, ThePuppetPlacesItsShadowEachFrameAndCopiesIt) {
    auto puppet = Make('M', u"ENEMY\\BEAST", 2.0f);
    puppet->set_shadow(D3DXVECTOR3(0, 0, 0), 0.0f, 60.0f);
    EXPECT_FALSE(puppet->shadow) << "no size, no shadow";
    puppet->set_shadow(D3DXVECTOR3(0, 0, 0), 4.0f, 60.0f);
    ASSERT_TRUE(puppet->shadow);
    puppet->position = D3DXVECTOR3(7, 0, 8);
    puppet->prepare_body();
    implement_t::shadow_t& shadow = *puppet->shadow;
    EXPECT_EQ(shadow.position, D3DXVECTOR3(7, 0, 8));
    EXPECT_EQ(shadow.position_scale, 2.0f);
    EXPECT_EQ(shadow.colour >> 24, 229u) << "scale 2 x size 4 = 8";
    EXPECT_EQ(shadow.round->vertices.size(), 4u);
    // Faded out: no quad for the batch.
    shadow.round->draw(render::param_t{nullptr, 0, 2, 0, 0});
    std::shared_ptr<double> fade = std::make_shared<double>(0.0);
    puppet->fade_sources = std::make_unique<std::vector<std::weak_ptr<const double>>>();
    puppet->fade_sources->push_back(fade);
    puppet->prepare_body();
    EXPECT_EQ(shadow.colour >> 24, 0u);
    EXPECT_TRUE(shadow.round->vertices.empty());
    // A copy makes its own shadow with the same offset, size and darkness.
    auto copy = pre_shared::make_pre_shared<implement_t>(*puppet, puppet->holder->clone());
    ASSERT_TRUE(copy->shadow);
    EXPECT_NE(copy->shadow.get(), puppet->shadow.get());
    EXPECT_EQ(copy->shadow->size, 4.0f);
    EXPECT_EQ(copy->shadow->darkness_percent, 60.0f);
    // Without a core there is no shadow.
    auto loose = puppettest::MakeBodyOf('M', u"ENEMY\\BEAST");
    loose->set_shadow(D3DXVECTOR3(0, 0, 0), 4.0f, 60.0f);
    EXPECT_FALSE(loose->shadow);
}

} // namespace

} // namespace Shadow_test
