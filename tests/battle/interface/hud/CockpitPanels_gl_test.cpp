// The cockpit's panels on the headless GL device: with no picture rows (only the untextured parts show) the
// player's HP gauge in its black frame, a caption band with its text, two valet panels' gauges in their rows
// and the DP panel standing at the top of the valet column, compared by rule and with a reference picture;
// then the same cockpit with the demo's picture rows, faces and glyph sets.
#include "app/ImageTables.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/FileName.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "ui/widget/image_text.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace CockpitPanels_gl_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class CockpitGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        auto set = std::make_unique<info::deviltry_set_t>();
        set->max_cost = 300;
        battle::deviltry_sets().all = std::move(set);
        core = pre_shared::make_pre_shared<scenetest::test_core>(5.0);
        cockpit = std::make_shared<cockpit_t>(nullptr);
        cockpit->core = core.get();
    }
    void TearDown() override {
        cockpit.reset();
        core.reset();
        battle::deviltry_sets().all.reset();
        GlDeviceTest::TearDown();
    }
    void Step(double dt) {
        inputter::state_t step;
        step.running = step.accepts_input = true;
        step.dt = step.running_dt = dt;
        core->advancers->sort_if_stale();
        core->advancers->for_each(step);
    }
    void Draw() {
        const graphic::draw_context_t root(graphic::identity_matrix());
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
        d->BeginScene();
        {
            graphic::flat_state_t flat;
            core->drawers->sort_if_stale();
            core->drawers->for_each(root);
            core->drawers->draw_all(root);
        }
        d->EndScene();
    }

    std::shared_ptr<scenetest::test_core> core;
    std::shared_ptr<cockpit_t> cockpit;
};

TEST_F(CockpitGlTest, TheWholeCockpitDrawsItsGaugesFramesAndBand) {
    cockpit->make_drawers(1, 7, cockpit_stats_t{60, 3, 40}, cockpit_stats_t{100, 5, 100}, 2);
    auto owner = std::make_shared<int>(0);
    cockpit->caption(u"B2F", wstring_t(), owner, false);
    cockpit->add_valet_panel(501, 3, true, 10, 20);
    cockpit->add_valet_panel(502, 4, true, 20, 20);
    cockpit->set_dp(250, true);
    for (int i = 0; i < 40; ++i)
        Step(0.05);
    ASSERT_TRUE(cockpit->dp_drawer.lock());
    EXPECT_EQ(cockpit->dp_drawer.lock()->stage_of(shown_of(cockpit->dp_drawer.lock()->dp)), 2);
    Draw();
    // The player's gauge: green to 60 % of (136..252) at y 23..27 under the panel's (0, 10), its frame black.
    EXPECT_TRUE(scenetest::ColourNear(Pixel(140, 35), 0x36c100, 2)) << std::hex << Pixel(140, 35);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(240, 35), 0x000000, 2)) << "past the value the frame shows";
    EXPECT_TRUE(scenetest::ColourNear(Pixel(300, 35), 0x808080, 1));
    // The first valet's gauge at half (76..148, 19..21 under (0, 78)); the second one full.
    EXPECT_TRUE(scenetest::ColourNear(Pixel(80, 98), 0x36c100, 2)) << std::hex << Pixel(80, 98);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(140, 98), 0x000000, 2)) << std::hex << Pixel(140, 98);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(140, 124), 0x36c100, 2)) << std::hex << Pixel(140, 124);
    // The caption band: dark blue at 0xc8 over grey at its middle, fading out toward its ends.
    const uint32_t band = Pixel(700, 60);
    EXPECT_LT(band & 0xFF, 0x80u) << std::hex << band;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(900, 60), 0x808080, 1)) << "past the narrow band's end";
    testsupport::ExpectGolden("battle", "cockpit_panels.png", Region(0, 0, 640, 180), 640, 180);
}

// The demo's tables and pictures from the game folder, unloaded again afterwards.
class CockpitPicturesGlTest : public CockpitGlTest {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("VELMORRA_PROGRAM_DIR"))
            saved_ = old;
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        Unload();
        CockpitGlTest::SetUp();
    }
    void TearDown() override {
        CockpitGlTest::TearDown();
        Unload();
        if (saved_.empty())
            unsetenv("VELMORRA_PROGRAM_DIR");
        else
            setenv("VELMORRA_PROGRAM_DIR", saved_.c_str(), 1);
    }
    static void Unload() {
        for (const info::table_entry_t& entry : info::master_tables())
            entry.table().invalidate();
        image_table().invalidate();
        charcode_table().invalidate();
        widget::release_character_sets();
        btConfig::reset();
    }

  private:
    std::string saved_;
};

TEST_F(CockpitPicturesGlTest, TheWholeCockpitShowsItsPictureRowsFacesAndNumbers) {
    ASSERT_TRUE(image_table().find(1100)) << "the demo's cockpit rows";
    cockpit->make_drawers(2, 12, cockpit_stats_t{70, 3, 40}, cockpit_stats_t{100, 5, 100}, 3);
    auto owner = std::make_shared<int>(0);
    cockpit->caption(u"B3F", wstring_t(), owner, false);
    cockpit->add_valet_panel(1, 8, true, 30, 40);
    cockpit->add_valet_panel(3, 5, true, 12, 20);
    cockpit->set_dp(250, true);
    for (int i = 0; i < 40; ++i)
        Step(0.05);
    Draw();
    // The HP gauge stands where it stood without pictures, now inside the panel's picture.
    EXPECT_TRUE(scenetest::ColourNear(Pixel(140, 35), 0x36c100, 2)) << std::hex << Pixel(140, 35);
    const std::vector<uint32_t> shot = Region(0, 0, 1280, 180);
    // The pictures cover much of the grey the bare panels leave.
    size_t grey = 0;
    for (uint32_t p : shot)
        grey += scenetest::ColourNear(p & 0xFFFFFF, 0x808080, 1) ? 1 : 0;
    EXPECT_LT(grey, shot.size() * 3 / 4) << grey << " grey pixels of " << shot.size();
    testsupport::ExpectGolden("battle", "cockpit_pictures.png", shot, 1280, 180);
}

} // namespace

} // namespace CockpitPanels_gl_test
