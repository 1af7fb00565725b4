// The battle cursor: the pointer's ray onto the ground plane, its grid cell, the offset and compass direction
// from the player, the pointer read once per input step, and the three developer-overlay lines.
#include "battle/control/btCursor.h"

#include "app/MainWindow.h"
#include "battle/stratum/grid.h"
#include "scene/has_3d.h"
#include "scene/input_info.h"
#include "scene/nodes.h"
#include "scene/system_hooks.h"
#include "tests/support/battle/FakeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace btCursor_test {

namespace {

using namespace quillon;
using battle::cursor_t;
using battle::turn_numbers_t;

// A camera looking straight down, a 1024-unit square of the ground filling the 1280 x 720 view: world x to
// the right, world z up the screen, the near plane at height 512 and the far plane at -512. Every entry is a
// power of two, so that the ray's points come out exact.
D3DXMATRIX TopDown() {
    return D3DXMATRIX(1.0f / 512, 0, 0, 0,   // x
                      0, 0, -1.0f / 1024, 0, // y: the depth
                      0, 1.0f / 512, 0, 0,   // z
                      0, 0, 0.5f, 1);
}

// A camera looking along world x (its rays never meet the ground): screen x is world z, screen y world y.
D3DXMATRIX Level() {
    return D3DXMATRIX(0, 0, 1.0f / 1024, 0, //
                      0, 1.0f / 512, 0, 0,  //
                      1.0f / 512, 0, 0, 0,  //
                      0, 0, 0.5f, 1);
}

class Cursor : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_view = core::view_snapshot;
        saved_screen = g_screen;
        g_screen.width = 1280;
        g_screen.height = 720;
        core::view_snapshot.stored_viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
        core::view_snapshot.stored_view_projection = TopDown();
        stratum::set_grid_size(20, 10);
        player = battletest::MakeUnit(0x10000001, 10);
        player->area = {{10, 4}, {11, 5}};
    }
    void TearDown() override {
        core::view_snapshot = saved_view;
        g_screen = saved_screen;
        stratum::clear_grid_size();
        scene_system::reset_hooks();
    }
    // The pixel whose ray meets the top-down camera's ground at (x, z).
    static D3DXVECTOR2 Over(float x, float z) {
        return D3DXVECTOR2((x / 512.0f + 1.0f) * 640.0f, (1.0f - z / 512.0f) * 360.0f);
    }
    cursor_t Pick(D3DXVECTOR2 pointer, bool with_player = true, bool in_view = true) {
        cursor_t c;
        battle::pick_grid_cell(c, pointer, in_view, with_player ? player.get() : nullptr);
        return c;
    }
    static std::u16string Cell(const cursor_t& c, turn_numbers_t turn = {1, 2, 3, 0}) {
        std::u16string out = u"> ";
        battle::describe_cell(out, c, turn);
        return out;
    }
    static std::u16string Point(const cursor_t& c) {
        std::u16string out;
        battle::describe_point(out, c);
        return out;
    }
    static std::u16string Screen(const cursor_t& c) {
        std::u16string out;
        battle::describe_screen(out, c);
        return out;
    }

    core::view_snapshot_t saved_view;
    ScreenState saved_screen;
    std::shared_ptr<battletest::FakeUnit> player;
};

constexpr int32_t unset = stratum::unset_coord;

} // namespace

// Grid x = W/2 + x/5 and grid y = H - 1 - (H/2 + z/5) on a 20 x 10 floor; the player stands on (10, 4).
TEST_F(Cursor, PointerToGroundCellOffsetAndDirection) {
    struct Case {
        float x, z; // where the pointer meets the ground
        float gx, gy;
        int32_t cx, cy;
        float ox, oy;
        int32_t ocx, ocy;
        int32_t direction;
        const char* what;
    } cases[] = {
        {0, 0, 10, 4, 10, 4, 0, 0, 0, 0, -1, "the player's exact centre"},
        {-37.5f, 0, 2.5f, 4, 2, 4, -7.5f, 0, -8, 0, 6, "2.5 rounds to 2"},
        {0, 2.5f, 10, 3.5f, 10, 4, 0, -0.5f, 0, 0, 0, "3.5 rounds to 4: the player's cell, above its centre"},
        {1.25f, -1.25f, 10.25f, 4.25f, 10, 4, 0.25f, 0.25f, 0, 0, 3, "inside the player's cell, down right"},
        {-2.5f, 0, 9.5f, 4, 10, 4, -0.5f, 0, 0, 0, 6, "9.5 rounds to 10: the player's cell, left"},
        {0, 5, 10, 3, 10, 3, 0, -1, 0, -1, 0, "north"},
        {5, 5, 11, 3, 11, 3, 1, -1, 1, -1, 1, "north-east"},
        {5, 0, 11, 4, 11, 4, 1, 0, 1, 0, 2, "east"},
        {5, -5, 11, 5, 11, 5, 1, 1, 1, 1, 3, "south-east"},
        {0, -5, 10, 5, 10, 5, 0, 1, 0, 1, 4, "south"},
        {-5, -5, 9, 5, 9, 5, -1, 1, -1, 1, 5, "south-west"},
        {-5, 0, 9, 4, 9, 4, -1, 0, -1, 0, 6, "west"},
        {-5, 5, 9, 3, 9, 3, -1, -1, -1, -1, 7, "north-west"},
        {5, 10, 11, 2, 11, 2, 1, -2, 1, -2, 1, "27 degrees: north-east"},
        {5, 15, 11, 1, 11, 1, 1, -3, 1, -3, 0, "18 degrees: north"},
        {10, 5, 12, 3, 12, 3, 2, -1, 2, -1, 1, "63 degrees: north-east"},
        {15, 5, 13, 3, 13, 3, 3, -1, 3, -1, 2, "72 degrees: east"},
        {-15, -5, 7, 5, 7, 5, -3, 1, -3, 1, 6, "252 degrees: west"},
        {-5, -15, 9, 7, 9, 7, -1, 3, -1, 3, 4, "198 degrees: south"},
        {-52.5f, 27.5f, -0.5f, -1.5f, 0, -2, -10.5f, -5.5f, -10, -6, 7, "off the floor: negative cells"},
    };
    for (const Case& c : cases) {
        const cursor_t got = Pick(Over(c.x, c.z));
        EXPECT_EQ(got.hit.x, c.x) << c.what;
        EXPECT_EQ(got.hit.y, 0.0f) << c.what;
        EXPECT_EQ(got.hit.z, c.z) << c.what;
        EXPECT_EQ(got.grid, (stratum::float_point{c.gx, c.gy})) << c.what;
        EXPECT_EQ(got.cell, (stratum::grid_point{c.cx, c.cy})) << c.what;
        EXPECT_EQ(got.centre, (stratum::float_point{10, 4})) << c.what;
        EXPECT_EQ(got.offset, (stratum::float_point{c.ox, c.oy})) << c.what;
        EXPECT_EQ(got.offset_cells, (stratum::grid_point{c.ocx, c.ocy})) << c.what;
        EXPECT_EQ(got.direction, c.direction) << c.what;
        EXPECT_EQ(std::isnan(got.angle), c.direction == -1) << c.what;
    }
    // The bearing on the player's own cell is the float one: down right is exactly 135 degrees.
    EXPECT_FLOAT_EQ(Pick(Over(1.25f, -1.25f)).angle, 2.3561945f);
}

TEST_F(Cursor, WithoutAPlayerThereIsNoBearing) {
    const cursor_t c = Pick(Over(5, 5), false);
    EXPECT_EQ(c.cell, (stratum::grid_point{11, 3}));
    EXPECT_TRUE(std::isnan(c.centre.x) && std::isnan(c.centre.y));
    EXPECT_EQ(c.offset, (stratum::float_point{0, 0}));
    EXPECT_EQ(c.offset_cells, (stratum::grid_point{0, 0}));
    EXPECT_TRUE(std::isnan(c.angle));
    EXPECT_EQ(c.direction, -1);
    EXPECT_EQ(Cell(c), u"> grid(9,1) internal(11,3:71) offset(0,0) dir(Unknown) turn(1:2:3)");
}

TEST_F(Cursor, ARayAlongTheGroundTakesItsFarPoint) {
    core::view_snapshot.stored_view_projection = Level();
    // Screen x 640 + 160 is world z 128; screen y 180 is world y 256; the far plane is x = 512.
    const cursor_t c = Pick(D3DXVECTOR2(800.0f, 180.0f));
    EXPECT_EQ(c.hit, D3DXVECTOR3(512.0f, 256.0f, 128.0f));
    EXPECT_FLOAT_EQ(c.grid.x, 10.0f + 512.0f / 5.0f);
    EXPECT_FLOAT_EQ(c.grid.y, 9.0f - (5.0f + 128.0f / 5.0f));
    EXPECT_EQ(c.cell, (stratum::grid_point{112, -22}));
    EXPECT_EQ(c.direction, 2) << "far east, a little north";
}

TEST_F(Cursor, AViewWithoutInverseLeavesEveryCoordinateUnset) {
    core::view_snapshot.stored_view_projection = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const cursor_t c = Pick(Over(5, 5));
    EXPECT_TRUE(std::isnan(c.hit.x) && std::isnan(c.grid.x) && std::isnan(c.grid.y));
    EXPECT_EQ(c.cell, stratum::unset_point);
    EXPECT_EQ(c.offset_cells, stratum::unset_point);
    EXPECT_EQ(c.direction, -1);
    EXPECT_EQ(Cell(c), u"> grid(-2147483648,-2147483648) internal(-2147483648,-2147483648:-1) "
                       u"offset(-2147483648,-2147483648) dir(Unknown) turn(1:2:3)");
    EXPECT_EQ(Point(c), u"grid(nan,nan) internal(nan,nan:-1) offset(nan,nan) dir(nan)");
    EXPECT_EQ(Screen(c), u"On Screen world(nan,nan,nan) screen(646.25,356.484)");
}

TEST_F(Cursor, InsideIsTheViewOrTheScreen) {
    struct Case {
        D3DXVECTOR2 pointer;
        bool in_view, inside;
        const char* screen;
    } cases[] = {
        {{-10.5f, 300.5f}, false, false, "OffScreen"}, {{1280.5f, 10.5f}, false, false, "OffScreen"},
        {{10.5f, 720.0f}, false, false, "OffScreen"},  {{0.0f, 0.0f}, false, true, "on screen"},
        {{1279.5f, 719.5f}, false, true, "on screen"}, {{-10.5f, 300.5f}, true, true, "On Screen"},
    };
    for (const Case& c : cases) {
        const cursor_t got = Pick(c.pointer, true, c.in_view);
        EXPECT_EQ(got.in_view, c.in_view);
        EXPECT_EQ(got.inside, c.inside) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(Screen(got).substr(0, 9), std::u16string(c.screen, c.screen + 9));
        EXPECT_EQ(got.mouse, c.pointer);
    }
    // The ray still meets the ground outside the screen.
    const cursor_t outside = Pick({-160.0f, 360.0f}, true, false);
    EXPECT_FALSE(outside.inside);
    EXPECT_EQ(outside.cell, (stratum::grid_point{-118, 4}));
}

TEST_F(Cursor, TheOverlayLines) {
    const cursor_t west = Pick(Over(-37.5f, 0));
    EXPECT_EQ(Cell(west), u"> grid(0,2) internal(2,4:82) offset(-8,0) dir(West) turn(1:2:3)");
    EXPECT_EQ(Cell(west, {7, 0, 12, 5}),
              u"> grid(0,2) internal(2,4:82) offset(-8,0) dir(West) turn(7:0:12-5)");
    EXPECT_EQ(Cell(west, {0, 1, 2, -3}),
              u"> grid(0,2) internal(2,4:82) offset(-8,0) dir(West) turn(0:1:2--3)");
    EXPECT_EQ(Point(west), u"grid(0.5,2) internal(2.5,4:82) offset(-7.5,0) dir(270)");
    EXPECT_EQ(Screen(west), u"On Screen world(-37.5,0,0) screen(593.125,360)");

    const cursor_t centre = Pick(Over(0, 0));
    EXPECT_EQ(Cell(centre), u"> grid(8,2) internal(10,4:90) offset(0,0) dir(Unknown) turn(1:2:3)");
    EXPECT_EQ(Point(centre), u"grid(8,2) internal(10,4:90) offset(0,0) dir(nan)");

    // Off the floor the index is -1; a cell past the last column is outside too.
    EXPECT_EQ(Cell(Pick(Over(-52.5f, 27.5f))),
              u"> grid(-2,-4) internal(0,-2:-1) offset(-10,-6) dir(NW) turn(1:2:3)");
    EXPECT_EQ(Cell(Pick(Over(50, 0))), u"> grid(18,2) internal(20,4:-1) offset(10,0) dir(East) turn(1:2:3)");
    EXPECT_EQ(Point(Pick(Over(42.5f, -22.5f))),
              u"grid(16.5,6.5) internal(18.5,8.5:178) offset(8.5,4.5) dir(116.565)");
}

TEST_F(Cursor, ThePointerIsReadOncePerInputStep) {
    POINT at{100, 200};
    auto& hooks = scene_system::hooks();
    static POINT* shared;
    shared = &at;
    hooks.cursor_position = [](POINT* p) {
        *p = *shared;
        return true;
    };
    input_info::input_inf_t summary;
    summary.step_counter = 5;
    inputter::state_t state;
    state.input_summary = &summary;
    cursor_t c;
    battle::pick_grid_cell(c, state, player);
    EXPECT_EQ(c.mouse, D3DXVECTOR2(100.5f, 200.5f));
    EXPECT_EQ(summary.cursor.read_stamp, 5);
    at = POINT{300, 400};
    battle::pick_grid_cell(c, state, player);
    EXPECT_EQ(c.mouse, D3DXVECTOR2(100.5f, 200.5f)) << "the same step";
    summary.step_counter = 6;
    battle::pick_grid_cell(c, state, nullptr);
    EXPECT_EQ(c.mouse, D3DXVECTOR2(300.5f, 400.5f));
    EXPECT_EQ(c.inside, true);
    EXPECT_EQ(c.direction, -1);

    // Without an input summary the pointer is unknown.
    state.input_summary = nullptr;
    battle::pick_grid_cell(c, state, player);
    EXPECT_TRUE(std::isnan(c.mouse.x));
    EXPECT_FALSE(c.inside);
    EXPECT_EQ(c.cell, stratum::unset_point);
}

TEST_F(Cursor, TheGroundPlaneIsMadeOnce) {
    const D3DXPLANE& plane = battle::ground_plane();
    EXPECT_EQ(&plane, &battle::ground_plane());
    EXPECT_EQ(plane, D3DXPLANE(0, 1, 0, 0));
}

} // namespace btCursor_test
