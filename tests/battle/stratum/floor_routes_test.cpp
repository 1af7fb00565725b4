// The floor model on hand-drawn maps: room bounds and exits, the corridor links, the graph over exits and the
// route query, one-room floors, and holding one floor at a time.
#include "data/GameState.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace floor_routes_test {

using namespace quillon::stratum;
using quillon::horizontal_t;

namespace {

// Three rooms: a corridor from room 0 branches to rooms 1 and 2; room 0's lower door leads into a dead end.
const std::vector<std::string> branch_map = {
    // 0123456789012345
    "################", // 0
    "#11+.....+22####", // 1
    "#11###.###22####", // 2
    "#+####.#########", // 3
    "#.####+#########", // 4
    "#.####33########", // 5
    "#..###33########", // 6
    "################", // 7
};
constexpr grid_no door_0_right = 19, door_0_down = 49, door_1_left = 25, door_2_up = 70;

// One room whose two doors a corridor joins.
const std::vector<std::string> loop_map = {
    // 01234567
    "########", // 0
    "##....##", // 1
    "##+##.##", // 2
    "##11#.##", // 3
    "##11+.##", // 4
    "########", // 5
};

class FloorRoutesTest : public floortest::FloorTest {};

struct link_row {
    int32_t a, b;
    grid_no cell_a, cell_b;
    std::vector<grid_no> cells;
};

std::vector<link_row> link_rows(const floor_t& floor) {
    std::vector<link_row> rows;
    for (const auto& [key, link] : floor.links)
        rows.push_back({link.room_a, link.room_b, link.cell_a, link.cell_b, link.cells});
    return rows;
}

bool operator==(const link_row& x, const link_row& y) {
    return x.a == y.a && x.b == y.b && x.cell_a == y.cell_a && x.cell_b == y.cell_b && x.cells == y.cells;
}

std::ostream& operator<<(std::ostream& out, const link_row& l) {
    out << "(" << l.a << "," << l.b << " " << l.cell_a << "->" << l.cell_b << " [";
    for (grid_no c : l.cells)
        out << c << " ";
    return out << "])";
}

} // namespace

TEST_F(FloorRoutesTest, RoomsGetBoundsAndSortedExits) {
    floor_t& floor = build_picture(branch_map);
    EXPECT_EQ(floor.width, 16);
    EXPECT_EQ(floor.height, 8);
    EXPECT_EQ(grid_width, 16u);
    EXPECT_EQ(grid_cell_count, 128u);
    ASSERT_EQ(floor.room_count, 3);
    EXPECT_EQ(floor.room_bounds(0), (grid_rect{{1, 1}, {3, 3}}));
    EXPECT_EQ(floor.room_bounds(2), (grid_rect{{6, 5}, {8, 7}}));
    EXPECT_EQ(floor.room_bounds(3), (grid_rect{{0, 0}, {0, 0}}));
    EXPECT_EQ(floor.room_bounds(-1), (grid_rect{{0, 0}, {0, 0}}));
    EXPECT_EQ(floor.exits[0], (std::vector<grid_no>{door_0_right, door_0_down}));
    EXPECT_EQ(floor.exits[1], (std::vector<grid_no>{door_1_left}));
    EXPECT_EQ(floor.exits[2], (std::vector<grid_no>{door_2_up}));
}

TEST_F(FloorRoutesTest, BranchesAndDeadEndsBecomeLinksInRoomOrder) {
    floor_t& floor = build_picture(branch_map);
    const std::vector<link_row> expected = {
        {0, -1, door_0_down, 98, {49, 65, 81, 97, 98}},
        {0, 1, door_0_right, door_1_left, {19, 20, 21, 22, 23, 24, 25}},
        {0, 2, door_0_right, door_2_up, {19, 20, 21, 22, 38, 54, 70}},
        {1, 2, door_1_left, door_2_up, {25, 24, 23, 22, 38, 54, 70}},
    };
    EXPECT_EQ(link_rows(floor), expected);
    for (const auto& [key, link] : floor.links) {
        const auto& exits = floor.exits[size_t(link.room_a)];
        EXPECT_TRUE(std::binary_search(exits.begin(), exits.end(), link.cell_a));
        EXPECT_TRUE(std::is_sorted(link.sorted.begin(), link.sorted.end()));
        EXPECT_TRUE(std::is_permutation(link.sorted.begin(), link.sorted.end(), link.cells.begin()));
    }
    // Corridor edges both ways, room edges between exits of one room; none for the dead end.
    std::vector<std::tuple<grid_no, grid_no, int32_t, bool>> edges;
    for (const auto& [from, targets] : floor.graph)
        for (const auto& [to, edge] : targets)
            edges.emplace_back(from, to, edge.cost, edge.path != nullptr);
    const std::vector<std::tuple<grid_no, grid_no, int32_t, bool>> expected_edges = {
        {19, 25, 7, true}, {19, 49, 4, false}, {19, 70, 7, true}, {25, 19, 7, true},
        {25, 70, 7, true}, {49, 19, 4, false}, {70, 19, 7, true}, {70, 25, 7, true}};
    EXPECT_EQ(edges, expected_edges);
}

TEST_F(FloorRoutesTest, ACorridorBackIntoItsRoomIsOneLinkAndTheRoomEdgeWins) {
    floor_t& floor = build_picture(loop_map);
    const std::vector<link_row> expected = {{0, 0, 18, 36, {18, 10, 11, 12, 13, 21, 29, 37, 36}}};
    EXPECT_EQ(link_rows(floor), expected);
    ASSERT_EQ(floor.graph.size(), 2u);
    const edge_t& edge = floor.graph.at(18).at(36);
    EXPECT_EQ(edge.cost, 4);
    EXPECT_EQ(edge.path, nullptr);
    EXPECT_EQ(floor.find_route(26, 35), (std::vector<grid_no>{26, 35}));
}

TEST_F(FloorRoutesTest, RoutesRunOverExitsAndAvoidBlockedCorridors) {
    floor_t& floor = build_picture(branch_map);
    const grid_no room_0 = 17, room_0_corner = 34, room_1 = 26, room_2 = 86, dead_end = 81;
    const struct {
        const char* what;
        grid_no from, to;
        std::vector<grid_no> blocked;
        std::vector<grid_no> route;
    } cases[] = {
        {"one room, across anything", room_0, room_0_corner, {}, {room_0, room_0_corner}},
        {"through the branch", room_0, room_2, {}, {room_0, 19, 70, room_2}},
        {"along the corridor", room_0, room_1, {}, {room_0, 19, 25, room_1}},
        {"a blocked branch cuts room 2 off", room_0, room_2, {38}, {}},
        {"the branch still leads past a block beyond it", room_0, room_2, {23}, {room_0, 19, 70, room_2}},
        {"a block beyond the branch cuts room 1 off", room_2, room_1, {23}, {}},
        {"a block on the way in cuts both corridors", room_0, room_2, {21}, {}},
        {"blocked exits keep their room edges",
         dead_end,
         room_1,
         {door_0_down, room_0_corner},
         {dead_end, 49, 19, 25, room_1}},
        {"from inside a dead end", dead_end, room_1, {}, {dead_end, 49, 19, 25, room_1}},
        {"into a dead end", room_1, 98, {}, {room_1, 25, 19, 49, 98}},
        {"to a wall", room_0, 0, {}, {}},
        {"from a wall", 0, room_0, {}, {}},
        {"from outside the grid", -1, room_0, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floor.find_route(c.from, c.to, c.blocked), c.route) << c.what;
    // The query leaves the graph as it was.
    EXPECT_EQ(floor.graph.size(), 4u);
}

TEST_F(FloorRoutesTest, OneRoomFloorsHaveNoExitsLinksOrEdges) {
    for (int32_t mode : {1, 2, 5}) {
        horizontal_t<int32_t> size{-1, -1};
        ASSERT_TRUE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, mode, 0, &size)) << mode;
        floor_t& floor = *held_floor();
        EXPECT_EQ(size, (horizontal_t<int32_t>{21, 15})) << "no row: the fixed size";
        EXPECT_EQ(floor.width, 25);
        EXPECT_EQ(floor.height, 20);
        EXPECT_EQ(floor.room_count, 1);
        EXPECT_EQ(floor.room_bounds(0), (grid_rect{{2, 2}, {23, 17}}));
        EXPECT_TRUE(floor.exits[0].empty());
        EXPECT_TRUE(floor.links.empty());
        EXPECT_TRUE(floor.graph.empty());
        const grid_no a = cell_index({2, 2}), b = cell_index({22, 16});
        EXPECT_EQ(floor.find_route(a, b), (std::vector<grid_no>{a, b}));
        EXPECT_TRUE(floor.find_route(a, 0).empty());
        EXPECT_EQ(cell_at({2, 1}).kind, ROGUE::cell_wall);
        EXPECT_EQ(cell_at({2, 17}).kind, ROGUE::cell_wall);
        EXPECT_EQ(cell_at({22, 16}), ROGUE::room_cell(1, 1));
        release_floor();
    }
}

TEST_F(FloorRoutesTest, OnlyOneFloorIsHeldAtATime) {
    floor_t& first = build_picture(loop_map);
    EXPECT_FALSE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, 1, 0));
    EXPECT_FALSE(build_floor({}, nullptr, nullptr, floortest::picture_recipe(branch_map)));
    EXPECT_EQ(held_floor(), &first);
    EXPECT_EQ(grid_width, 8u);
    release_floor();
    EXPECT_EQ(held_floor(), nullptr);
    EXPECT_EQ(&cell_at({1, 1}), &outside_cell());
    // A failing recipe holds nothing and keeps the grid size.
    EXPECT_THROW(build_floor({}, nullptr, nullptr,
                             [](ROGUE::CRogueMap&) { throw std::domain_error("rouge map error."); }),
                 std::domain_error);
    EXPECT_EQ(held_floor(), nullptr);
    EXPECT_EQ(grid_width, 8u);
    EXPECT_THROW(build_floor({}, nullptr, nullptr, floor_recipe_t{}), std::bad_function_call);
}

TEST_F(FloorRoutesTest, TheGameStateResetClearsTheGridSize) {
    install_floor_services();
    build_picture(loop_map);
    release_floor();
    quillon::data::run_reset_hook(quillon::data::reset_hook_t::clear_grid_cache_value);
    EXPECT_EQ(grid_width, 0u);
    EXPECT_EQ(grid_height, 0u);
    EXPECT_EQ(grid_cell_count, 0u);
    quillon::data::set_reset_hook(quillon::data::reset_hook_t::clear_grid_cache_value, nullptr);
}

} // namespace floor_routes_test
