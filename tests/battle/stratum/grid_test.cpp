// Grid geometry: indexes, points, centres, world positions, rounding, directions and the lookups on the held
// floor.
#include "battle/stratum/grid.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grid_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

class GridTest : public floortest::FloorTest {};

} // namespace

TEST_F(GridTest, IndexesAndPointsFollowTheGridSize) {
    set_grid_size(21, 15);
    EXPECT_EQ(grid_cell_count, 315u);
    const struct {
        grid_point p;
        grid_no index;
    } cases[] = {{{0, 0}, 0},   {{20, 0}, 20}, {{0, 1}, 21},  {{20, 14}, 314},   {{21, 0}, -1},
                 {{-1, 3}, -1}, {{3, 15}, -1}, {{3, -1}, -1}, {unset_point, -1}, {{unset_coord, 2}, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(cell_index(c.p), c.index) << c.p.x << "," << c.p.y;
        EXPECT_EQ(cell_index_of(c.p.x, c.p.y), c.index);
        if (c.index >= 0) {
            EXPECT_EQ(cell_point(c.index), c.p);
        }
    }
    for (grid_no outside : {-1, 315, 1000})
        EXPECT_EQ(cell_point(outside), unset_point);
    // A new size changes every conversion at once.
    set_grid_size(10, 10);
    EXPECT_EQ(cell_index({3, 2}), 23);
    EXPECT_EQ(cell_point(23), (grid_point{3, 2}));
}

TEST_F(GridTest, WorldPositionsFlipTheRowsAroundTheGridCentre) {
    set_grid_size(21, 15);
    const struct {
        float_point p;
        float x, z;
    } cases[] = {{{0, 0}, -52.5f, 32.5f}, {{20, 14}, 47.5f, -37.5f}, {{10.5f, 7}, 0.0f, -2.5f}};
    for (const auto& c : cases) {
        D3DXVECTOR3 w = grid_to_world(c.p);
        EXPECT_EQ(w.x, c.x);
        EXPECT_EQ(w.y, 0.0f);
        EXPECT_EQ(w.z, c.z);
    }
    EXPECT_EQ(grid_to_world_raised({0, 0}, 3.0f).y, 3.0f);
    EXPECT_EQ(grid_to_world_raised({0, 0}, NAN).y, 0.0f);
    D3DXVECTOR3 outside = cell_to_world(-1);
    EXPECT_TRUE(std::isnan(outside.x) && std::isnan(outside.z));
    EXPECT_EQ(outside.y, 0.0f);
    EXPECT_EQ(cell_to_world(22).x, -47.5f);
    EXPECT_EQ(rect_to_world({{0, 0}, {2, 2}}).x, -50.0f);
}

TEST_F(GridTest, RoundingSendsExactHalvesToTheEvenNeighbour) {
    const struct {
        float v;
        int32_t r;
    } cases[] = {{0.5f, 0},         {1.5f, 2},  {2.5f, 2},    {-2.5f, -2}, {-0.5f, 0},  {-1.5f, -2},
                 {0.49f, 0},        {0.51f, 1}, {-0.51f, -1}, {3.0f, 3},   {-7.2f, -7}, {1e10f, unset_coord},
                 {NAN, unset_coord}};
    for (const auto& c : cases)
        EXPECT_EQ(round_half_even_f(c.v), c.r) << c.v;
    EXPECT_EQ(to_grid_point({2.5f, -2.5f}), (grid_point{2, -2}));
    EXPECT_EQ(to_grid_point({NAN, 1.0f}), (grid_point{unset_coord, 1}));
    float_point f = to_float_point({unset_coord, 4});
    EXPECT_TRUE(std::isnan(f.x));
    EXPECT_EQ(f.y, 4.0f);
}

TEST_F(GridTest, CentresOfRectanglesAndPairs) {
    EXPECT_EQ(cell_center({{4, 7}, {5, 8}}), (float_point{4.0f, 7.0f}));
    EXPECT_EQ(cell_center({{0, 0}, {2, 2}}), (float_point{0.5f, 0.5f}));
    EXPECT_EQ(cell_center({{1, 1}, {4, 2}}), (float_point{2.0f, 1.0f}));
    grid_rect unset = cell_rect(unset_point);
    EXPECT_EQ(unset.high, (grid_point{unset_high, unset_high}));
    float_point u = cell_center(unset);
    EXPECT_TRUE(std::isnan(u.x) && std::isnan(u.y));
    EXPECT_EQ(cell_rect({3, 4}), (grid_rect{{3, 4}, {4, 5}}));

    const grid_rect a{{0, 0}, {1, 1}}, b{{2, 0}, {3, 1}};
    EXPECT_EQ(pair_center(a, a), (float_point{0.0f, 0.0f}));
    EXPECT_EQ(pair_center(a, b), (float_point{1.0f, 0.0f}));
    EXPECT_EQ(pair_center({{0, 0}, {2, 2}}, {{0, 0}, {2, 2}}), (float_point{0.5f, 0.5f}));
}

TEST_F(GridTest, DirectionsTurnAndComeFromVectorsAndAngles) {
    const struct {
        int32_t d, t, r;
    } turns[] = {{7, 1, 0}, {0, -1, 7}, {8, 0, -1}, {-1, 1, -1}, {3, 13, 0}, {2, -10, 0}};
    for (const auto& c : turns)
        EXPECT_EQ(turn_direction(c.d, c.t), c.r) << c.d << "+" << c.t;

    const struct {
        float_point v;
        int32_t d;
    } vectors[] = {{{0, 0}, -1}, {{1, -1}, 1}, {{-1, -1}, 7}, {{0, -1}, 0},    {{1, 0}, 2},   {{0, 1}, 4},
                   {{-1, 0}, 6}, {{-1, 1}, 5}, {{1, 1}, 3},   {{5, -0.1f}, 2}, {{NAN, 1}, -1}};
    for (const auto& c : vectors)
        EXPECT_EQ(dir8_from_vector(c.v), c.d) << c.v.x << "," << c.v.y;

    // Every direction's own offset and unit vector lead back to it; a world vector of the same heading
    // agrees.
    set_grid_size(9, 9);
    for (int32_t d = 0; d < 8; ++d) {
        grid_point o = direction_offset(d);
        EXPECT_EQ(dir8_from_vector(to_float_point(o)), d);
        float_point u = direction_vector(d);
        EXPECT_NEAR(std::hypot(u.x, u.y), 1.0f, 1e-6f);
        EXPECT_EQ(dir8_from_vector(u), d);
        D3DXVECTOR3 toward = grid_to_world(to_float_point(o));
        D3DXVECTOR3 centre = grid_to_world({0, 0});
        EXPECT_EQ(dir8_from_angle(world_yaw({toward.x - centre.x, 0, toward.z - centre.z})), d);
    }
    EXPECT_EQ(direction_offset(8), (grid_point{0, 0}));
    EXPECT_EQ(direction_vector(-1), (float_point{0, 0}));
    EXPECT_TRUE(std::isnan(world_yaw({0, 5, 0})));
    EXPECT_EQ(dir8_from_angle(NAN), -1);
}

TEST_F(GridTest, CellAndRoomLookupsReadTheHeldFloor) {
    EXPECT_EQ(cell_at({0, 0}), outside_cell());
    build_picture({"#####", "#11+#", "#####"});
    EXPECT_EQ(cell_at({1, 1}).kind, ROGUE::cell_room);
    EXPECT_EQ(cell_link_at({2, 1}), 0);
    EXPECT_EQ(cell_link_at({3, 1}), -1); // the door is a passage
    EXPECT_EQ(cell_link_at({0, 0}), -1);
    EXPECT_EQ(room_of_cell(cell_index({1, 1})), 0);
    const ROGUE::SCell& outside = cell_at({5, 1});
    EXPECT_EQ(&outside, &outside_cell());
    EXPECT_EQ(outside.room, -1);
    EXPECT_EQ(outside.kind, ROGUE::cell_wall);
    EXPECT_EQ(&cell_at({-1, 0}), &outside_cell());
    EXPECT_EQ(room_at(0), (std::vector<grid_no>{8}));
    EXPECT_TRUE(room_at(1).empty());
    EXPECT_TRUE(room_at(-1).empty());
}

} // namespace grid_test
