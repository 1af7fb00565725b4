// The money viewer on the headless GL device: the money at the bottom right and, while a change handle
// lives, the change line in the colour of a loss (the box's frame pictures are not part of this test).
#include "app/GdiPlus.h"
#include "camp/counter_viewers.h"
#include "camp/facilities.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/system_hooks.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace CampCounters_gl_test {

namespace {

using namespace quillon;

struct quiet_facility_t : camp::facilitator_t {
    void start(camp::system_t&) override {}
};

class CampCountersGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        GDIPLUS::Initialize();
        scene_system::hooks().play_sound = [](const WCHAR*) {};
        data::init_game_state();
    }
    void TearDown() override {
        scene_system::reset_hooks();
        GDIPLUS::Uninitialize();
        GlDeviceTest::TearDown();
    }
    // Draws the viewer over black and counts the pixels of its box region near the colour.
    size_t Draw(camp::dynamic_money_viewer_t& viewer, uint32_t rgb) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        graphic::draw_context_t root(graphic::identity_matrix());
        viewer.prepare(root);
        viewer.draw(root);
        d->EndScene();
        const std::vector<uint32_t> box = Region(940, 600, 320, 110);
        size_t n = 0;
        for (uint32_t p : box)
            n += scenetest::ColourNear(p & 0xFFFFFF, rgb, 40) ? 1 : 0;
        lit = 0;
        for (uint32_t p : box)
            lit += (p & 0xFFFFFF) != 0;
        return n;
    }
    size_t lit = 0;
};

TEST_F(CampCountersGl, TheChangeLineShowsWhileItsHandleLives) {
    auto system = pre_shared::make_pre_shared<camp::system_t>(
        camp::system_t::setup_t{std::make_shared<quiet_facility_t>(), std::make_shared<camp::camp_io_t>()});
    data::set_ivalue(3, 60);
    camp::dynamic_money_viewer_t viewer(*system);
    const uint32_t loss = 0xFF796A;
    EXPECT_EQ(Draw(viewer, loss), 0u);
    EXPECT_GT(lit, 500u) << "the money";
    {
        auto change = viewer.change(-20);
        EXPECT_GT(Draw(viewer, loss), 20u) << "the change line";
    }
    EXPECT_EQ(Draw(viewer, loss), 0u);
}

} // namespace

} // namespace CampCounters_gl_test
