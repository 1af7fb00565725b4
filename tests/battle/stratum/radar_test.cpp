// The radar without a device: the floor stays usable with no textures, and where the picture is drawn at
// either placement and screen scale.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "battle/stratum/radar.h"
#include "scene/core.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

namespace radar_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

class RadarPlacementTest : public floortest::FloorTest {
  protected:
    void TearDown() override {
        set_screen(1280, 720);
        FloorTest::TearDown();
    }
    static void set_screen(int w, int h) {
        g_screen.width = w;
        g_screen.height = h;
        g_picture = ComputePicturePlacement(w, h);
        core::reset_layout_matrix();
    }
};

} // namespace

TEST_F(RadarPlacementTest, WithoutTexturesTheRadarDrawsNothingAndKeepsItsFlags) {
    ASSERT_TRUE(build_floor({}, nullptr, nullptr, floortest::picture_recipe({"####", "#11#", "####"})));
    floor_t& floor = *held_floor();
    EXPECT_EQ(floor.map.radar.picture, nullptr);
    EXPECT_EQ(floor.map.radar.px, 8);
    battle::radar_draw(1.0f, true);
    battle::radar_visit({1, 1}, 1);
    battle::radar_reveal_all();
    battle::radar_device_event(1);
    EXPECT_EQ(floor.map.cells[5].radar, radar_known);
    EXPECT_FALSE(battle::radar_create(4, false));
    EXPECT_EQ(floor.map.radar.px, 4);
}

TEST_F(RadarPlacementTest, ThePictureSitsAtTheCornerOrInTheMiddleScaledByZoomAndScreen) {
    ASSERT_TRUE(build_floor({}, nullptr, nullptr, floortest::picture_recipe({"#####", "#111#", "#####"})));
    const ROGUE::CRogueMap& map = held_floor()->map; // 5 x 3 cells: drawn one screen pixel a cell at zoom 1
    const struct {
        int screen_w, screen_h;
        float zoom;
        bool centred;
        std::array<float, 4> dest;
    } cases[] = {
        {1280, 720, 1.0f, false, {1275, 717, 1280, 720}},
        {1280, 720, 8.0f, true, {620, 348, 660, 372}},
        {1280, 720, 16.0f, false, {1200, 672, 1280, 720}},
        {1920, 1080, 8.0f, false, {1860, 1044, 1920, 1080}},
        {1920, 1080, 8.0f, true, {930, 522, 990, 558}},
    };
    for (const auto& c : cases) {
        set_screen(c.screen_w, c.screen_h);
        EXPECT_EQ(radar_destination(map, c.zoom, c.centred), c.dest)
            << c.screen_w << " zoom " << c.zoom << " centred " << c.centred;
    }
}

} // namespace radar_test
