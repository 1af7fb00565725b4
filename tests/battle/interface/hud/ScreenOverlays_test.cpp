// The screen overlays on the HUD test core with a 3D layer: the sight with its holders, fades, size classes
// and grid; the HUD's dimming of the status panels and the footers' loss tokens; the darkness with its light
// slot and ambient colour; and the miasma picture's opacity by level.
#include "app/Startup.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/field_services.h"
#include "scene/has_3d.h"
#include "scene/screen_geometry.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/HudFixture.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/widget/image_box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ScreenOverlays_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class ScreenOverlaysTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        SetConfig({});
        auto set = std::make_unique<info::deviltry_set_t>();
        set->max_cost = 300;
        battle::deviltry_sets().all = std::move(set);
        saved_picture = g_picture;
    }
    void TearDown() override {
        g_picture = saved_picture;
        battle::deviltry_sets().all.reset();
        btConfig::reset();
        HudTest::TearDown();
    }
    void SetConfig(const std::map<uint32_t, std::string>& entries) {
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(entries)));
        btConfig::reset();
    }
    void StepFor(double seconds, double dt = 0.05) {
        const int n = int(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            Step(dt);
    }
    core::field_view_t& Working() { return *layer->impl->view->working; }
    core::field_view_t& Loaded() { return *layer->impl->view->loaded; }

    testsupport::FakeDataFiles files;
    PicturePlacement saved_picture;
};

// ---- the sight ----

TEST_F(ScreenOverlaysTest, OneSightPerSizeClassStaysUntilAllItsHoldersAreGone) {
    cockpit_t& c = Cockpit();
    auto first = std::make_shared<int32_t>(0), second = std::make_shared<int32_t>(0);
    c.show_scope(1, first, false);
    std::weak_ptr<scope_t> sight = c.scope_overlay;
    c.show_scope(1, second, false);
    EXPECT_EQ(c.scope_overlay.lock(), sight.lock()) << "the same class keeps one sight";
    EXPECT_EQ(sight.lock()->holders.size(), 2u);
    EXPECT_EQ(sight.lock()->fade, 0.0);
    Step(0.1);
    EXPECT_NEAR(sight.lock()->fade, 0.3, 1e-12);
    StepFor(0.3, 0.1);
    EXPECT_EQ(sight.lock()->fade, 1.0) << "full after a third of a second";
    first.reset();
    StepFor(0.5);
    EXPECT_EQ(sight.lock()->fade, 1.0) << "one holder still lives";
    second.reset();
    Step(0.1);
    ASSERT_FALSE(sight.expired());
    EXPECT_NEAR(sight.lock()->fade, 0.7, 1e-12);
    StepFor(0.3, 0.1);
    Step(0.0001);
    EXPECT_TRUE(sight.expired()) << "faded out and removed";

    // Another class replaces it: the old one fades out while the new one, made at once, shows fully.
    auto holder = std::make_shared<int32_t>(0);
    c.show_scope(0, holder, false);
    std::weak_ptr<scope_t> old = c.scope_overlay;
    c.show_scope(2, holder, true);
    EXPECT_NE(c.scope_overlay.lock(), old.lock());
    EXPECT_TRUE(old.lock()->holders.empty());
    EXPECT_EQ(c.scope_overlay.lock()->fade, 1.0);
}

TEST_F(ScreenOverlaysTest, SizeClassesBeyondTheTableTakeItsEnds) {
    const double s = screen_geometry::interface_scale();
    const struct {
        int32_t kind;
        float width, height, anchor;
    } cases[] = {
        {-1, float(80 * s), float(80 * s), 0.43f},
        {0, float(80 * s), float(80 * s), 0.43f},
        {1, float(140 * s), float(140 * s), 0.4475f},
        {2, 1.1f * float(200 * s), 0.966f * float(200 * s), 0.465f},
        {3, 1.2f * float(260 * s), 0.933f * float(260 * s), 0.4825f},
        {4, 1.3f * float(320 * s), 0.9f * float(320 * s), 0.5f},
        {5, 1.3f * float(320 * s), 0.9f * float(320 * s), 0.5f},
    };
    for (const auto& c : cases) {
        scope_t sight(Presentation().implement, c.kind, false);
        EXPECT_EQ(sight.half_width, c.width) << c.kind;
        EXPECT_EQ(sight.half_height, c.height) << c.kind;
        EXPECT_EQ(sight.anchor_y, c.anchor) << c.kind;
        EXPECT_EQ(sight.anchor_x, 0.5f);
    }
}

TEST_F(ScreenOverlaysTest, TheVeilReachesTheInterfaceEdgesOnAWideWindowAndTheHoleFollowsItsOffset) {
    g_picture.rect = RECT{280, 0, 1560, 720}; // a 21:9 client of 1840 x 720
    scope_t sight(Presentation().implement, 0, true);
    const scope_t::grid_t& g = sight.grid;
    EXPECT_EQ(g[0].x, 279.5f);
    EXPECT_EQ(g[3].x, 1559.5f);
    EXPECT_EQ(g[0].y, -0.5f);
    EXPECT_EQ(g[12].y, 719.5f);
    const float cx = 280.0f + 640.0f, cy = 720.0f * 0.43f;
    EXPECT_EQ(g[1].x, std::nearbyint(cx - sight.half_width) - 0.5f);
    EXPECT_EQ(g[2].x, std::nearbyint(cx + sight.half_width) - 0.5f);
    EXPECT_EQ(g[4].y, std::nearbyint(cy - sight.half_height) - 0.5f);
    EXPECT_EQ(g[5].u, 0.0f);
    EXPECT_EQ(g[6].u, 1.0f);
    EXPECT_EQ(g[10].v, 1.0f);
    // Moved by an offset the hole leaves the edges where they are (or widens past them).
    scope_t::grid_t moved = g;
    sight.build_grid(moved, D3DXVECTOR2(-2000.0f, 30.0f));
    EXPECT_EQ(moved[1].x, std::nearbyint(cx - 2000.0f - sight.half_width) - 0.5f);
    EXPECT_EQ(moved[0].x, moved[1].x);
    EXPECT_EQ(moved[3].x, 1559.5f);
    EXPECT_EQ(moved[5].y, g[5].y + 30.0f);
    // Each of the nine cells is two triangles.
    EXPECT_EQ(scope_t::indices()[0], 0);
    EXPECT_EQ(scope_t::indices()[2], 5);
    EXPECT_EQ(scope_t::indices()[53], 10);
}

// ---- the HUD's dimming ----

TEST_F(ScreenOverlaysTest, TheLossDimsThePanelsAndFadesThemBackInHalfASecond) {
    cockpit_t& c = Cockpit();
    c.make_drawers(1, 12, cockpit_stats_t{50, 2, 40}, cockpit_stats_t{100, 5, 100}, 3);
    c.show_loss(false, false);
    EXPECT_TRUE(c.loss_overlay.expired()) << "off without an overlay does nothing";
    EXPECT_EQ(c.loss_level(), 1.0);
    c.show_loss(true, true);
    std::weak_ptr<loss_t> loss = c.loss_overlay;
    ASSERT_FALSE(loss.expired());
    Step(0.01);
    EXPECT_EQ(c.loss_level(), 0.0) << "a jump dims within one step";
    EXPECT_EQ(c.pc_drawer->loss, 0.0);
    EXPECT_EQ(c.mp_drawer->loss, 0.0);
    EXPECT_EQ(c.tp_drawer->loss, 0.0);
    c.add_valet_panel(21, 3, true, 10, 20);
    // Switched off: back in 0.5 s, then the overlay is gone and the level reads 1 again.
    c.show_loss(false, false);
    StepFor(0.25);
    EXPECT_NEAR(c.loss_level(), 0.5, 1e-9);
    EXPECT_NEAR(c.pc_drawer->loss, 0.5, 1e-9);
    EXPECT_NEAR(c.find_valet_panel(21)->loss, 0.5, 1e-9);
    // Switched on again while fading back: the same overlay dims again.
    c.show_loss(true, false);
    EXPECT_EQ(c.loss_overlay.lock(), loss.lock());
    c.show_loss(false, true);
    Step(0.01);
    EXPECT_TRUE(loss.expired());
    EXPECT_EQ(c.loss_level(), 1.0);
    EXPECT_EQ(c.pc_drawer->loss, 1.0);
}

// ---- the darkness ----

class DarknessTest : public ScreenOverlaysTest {
  protected:
    void SetUp() override {
        ScreenOverlaysTest::SetUp();
        Presentation();
        Loaded().ambient_colour() = 0xFF808040;
        Working().ambient_colour() = 0xFF808040;
    }
    std::shared_ptr<dark_t> Dark() { return Cockpit().dark_overlay.lock(); }
};

TEST_F(DarknessTest, ALevelFadesInHoldsAndFadesOutFromItsTarget) {
    cockpit_t& c = Cockpit();
    c.set_darkness(7, 0.5f);
    std::weak_ptr<dark_t> dark = c.dark_overlay;
    StepFor(0.375, 0.125);
    EXPECT_EQ(Dark()->level, 0.25);
    StepFor(0.5);
    EXPECT_EQ(Dark()->level, 0.5);
    EXPECT_EQ(Dark()->state, 1);
    ASSERT_GE(Dark()->light_slot, 0);
    const int32_t slot = Dark()->light_slot;
    EXPECT_EQ(Working().light_used()[slot], 1);
    EXPECT_EQ(Working().lights()[slot].Ambient.r, -0.5f);
    EXPECT_EQ(Working().lights()[slot].Diffuse.g, -0.5f);
    EXPECT_EQ(Working().lights()[slot].Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(Working().ambient_colour(), 0xFF404020u) << "half of the base colour, rounded";
    const cockpit_t::darkness_light_t light = c.darkness_light();
    EXPECT_TRUE(light.active);
    EXPECT_EQ(light.slot, slot);
    EXPECT_EQ(light.ambient, 0xFF808040u);
    StepFor(2.0);
    EXPECT_EQ(Dark()->level, 0.5) << "held while on";
    c.set_darkness(7, 0.0f);
    EXPECT_FALSE(c.darkness) << "the last key deletes the map";
    Step(0.05);
    EXPECT_EQ(Dark()->level, 0.5) << "the fade-out starts from the level held";
    StepFor(0.75, 0.125);
    EXPECT_EQ(Dark()->level, 0.25);
    EXPECT_EQ(Working().ambient_colour(), 0xFF606030u) << "from the base colour, never compounding";
    StepFor(0.8);
    StepFor(0.1);
    EXPECT_TRUE(dark.expired());
    EXPECT_EQ(Working().light_used()[slot], 0);
    EXPECT_EQ(Working().ambient_colour(), 0xFF808040u);
    EXPECT_FALSE(c.darkness_light().active);
}

TEST_F(DarknessTest, SwitchedOffDuringItsFadeInItFadesFromTheFullTarget) {
    cockpit_t& c = Cockpit();
    c.set_darkness(7, 0.5f);
    StepFor(0.25);
    c.set_darkness(7, 0.0f);
    Step(0.0001);
    EXPECT_NEAR(Dark()->level, 0.5, 1e-3);
    StepFor(0.75);
    EXPECT_NEAR(Dark()->level, 0.25, 1e-3);
}

TEST_F(DarknessTest, TheHighestKeyWinsAndEachChangeStartsANewDarkness) {
    cockpit_t& c = Cockpit();
    c.set_darkness(1, 0.2f);
    std::weak_ptr<dark_t> first = c.dark_overlay;
    c.set_darkness(2, 0.6f);
    EXPECT_FALSE(first.lock()->active);
    EXPECT_EQ(Dark()->target, double(0.6f));
    c.set_darkness(2, 0.0f);
    EXPECT_EQ(Dark()->target, double(0.2f));
    EXPECT_TRUE(c.darkness);
    StepFor(3.0);
    EXPECT_TRUE(first.expired());
}

TEST_F(DarknessTest, WithEveryLightSlotBusyTheAmbientStillScalesAndIsRestored) {
    for (int i = 0; i < 8; ++i)
        Working().light_used()[i] = 1;
    cockpit_t& c = Cockpit();
    c.set_darkness(3, 0.1f);
    StepFor(1.0);
    EXPECT_EQ(Dark()->light_slot, -1);
    EXPECT_EQ(Working().ambient_colour(), 0xFF73733Au) << "90 % of the base colour";
    EXPECT_FALSE(c.darkness_light().active);
    c.set_darkness(3, 0.0f);
    StepFor(2.0);
    EXPECT_EQ(Working().ambient_colour(), 0xFF808040u);
}

// ---- the miasma ----

TEST_F(ScreenOverlaysTest, MiasmaLevelsTakeTheirConfiguredOpacity) {
    SetConfig({{53, "3"}, {55, "0.2"}, {58, "0.5"}, {61, "1.0"}});
    cockpit_t& c = Cockpit();
    c.show_miasma(1, false);
    std::shared_ptr<miasma_t> miasma = c.miasma_overlay.lock();
    ASSERT_TRUE(miasma);
    EXPECT_EQ(miasma->opacity.target, 127);
    Step(0.01);
    EXPECT_NEAR(miasma->image->alpha(), 127.0 / 255.0, 1e-12) << "the first level shows at once";
    c.show_miasma(5, false);
    EXPECT_EQ(miasma->opacity.target, 255) << "past the count: the last level";
    Step(0.1);
    const double eased = miasma->image->alpha();
    EXPECT_GT(eased, 127.0 / 255.0);
    EXPECT_LT(eased, 1.0) << "later levels ease in";
    c.show_miasma(-1, true);
    EXPECT_EQ(miasma->image->alpha(), 1.0) << "a negative level is the last, a jump at once";
    c.show_miasma(0, true);
    EXPECT_EQ(c.miasma_overlay.lock(), miasma) << "one miasma for the battle";
    EXPECT_NEAR(miasma->image->alpha(), 51.0 / 255.0, 1e-12);

    SetConfig({{55, "0.4"}});
    c.show_miasma(3, true);
    EXPECT_EQ(miasma->opacity.target, 102) << "without a count, level 0";
}

} // namespace

} // namespace ScreenOverlays_test
