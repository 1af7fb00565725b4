// The floor generator: the block layout searches on hand-made layouts, the block picture, the recipe's seed
// handling, parameter rows that cannot be met, and the layout rules over many seeds.
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace generator_test {

using namespace quillon;
using namespace quillon::stratum;
using namespace ROGUE;

namespace {

class GeneratorTest : public floortest::FloorTest {};

// A block layout from kind letters ('r' room of rectangle 1.., given per block by digits, 'j' junction, 'v'
// void): each row a string of kind-digit pairs such as "r1j0v0".
CRogueMap layout(const std::vector<std::string>& rows) {
    CRogueMap map;
    map.nr = int32_t(rows.size());
    map.nc = int32_t(rows[0].size() / 2);
    std::map<int32_t, SRect> found;
    for (int32_t y = 0; y < map.nr; ++y)
        for (int32_t x = 0; x < map.nc; ++x) {
            char kind = rows[size_t(y)][size_t(2 * x)];
            int32_t rect = rows[size_t(y)][size_t(2 * x + 1)] - '0';
            if (kind == 'r') {
                map.blocks.emplace_back(block_room, rect);
                auto [it, fresh] = found.emplace(rect, SRect{x, y, 1, 1});
                if (!fresh) {
                    it->second.w = std::max(it->second.w, x - it->second.x + 1);
                    it->second.h = std::max(it->second.h, y - it->second.y + 1);
                }
            } else {
                map.blocks.emplace_back(kind == 'j' ? block_junction : block_void, -1);
            }
        }
    for (auto& [rect, r] : found)
        map.rects.push_back(r);
    return map;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The default row's layout rules on one generated floor; false with a message at the first broken rule.
::testing::AssertionResult follows_layout_rules(floor_t& floor) {
    const CRogueMap& map = floor.map;
    if (map.W < 55 || map.W > 70 || map.H < 55 || map.H > 70)
        return ::testing::AssertionFailure() << "grid " << map.W << " x " << map.H;
    // Room cells fill exactly their room's rectangle, and cells of two rooms never touch, not even at a
    // corner.
    for (int32_t y = 0; y < map.H; ++y)
        for (int32_t x = 0; x < map.W; ++x) {
            const SCell& c = map.cells[size_t(x + y * map.W)];
            if (c.kind != cell_room)
                continue;
            const SRect& r = map.room_rects[size_t(c.room) - 1];
            if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h)
                return ::testing::AssertionFailure() << "room cell outside its room at " << x << "," << y;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const ROGUE::SCell& n = map.cells[size_t(x + dx + (y + dy) * map.W)];
                    if (n.kind == cell_room && n.room != c.room)
                        return ::testing::AssertionFailure() << "rooms touch at " << x << "," << y;
                }
        }
    for (size_t k = 0; k < map.rects.size(); ++k) {
        const SRect& r = map.room_rects[k];
        if (map.cells[size_t(r.x + r.y * map.W)].room != int32_t(k) + 1 ||
            map.cells[size_t(r.x + r.w - 1 + (r.y + r.h - 1) * map.W)].room != int32_t(k) + 1)
            return ::testing::AssertionFailure() << "room " << k << " is not filled";
    }
    for (size_t k = 0; k < map.rects.size(); ++k) {
        const SRect& b = map.rects[k];
        const SRect& r = map.room_rects[k];
        const int32_t last_col = b.x + b.w - 1, last_row = b.y + b.h - 1;
        if (r.x < map.col_x[size_t(b.x)] + 2 || r.y < map.row_y[size_t(b.y)] + 2 ||
            r.x + r.w - 1 > map.col_x[size_t(last_col)] + map.col_w[size_t(last_col)] - 2 ||
            r.y + r.h - 1 > map.row_y[size_t(last_row)] + map.row_h[size_t(last_row)] - 2)
            return ::testing::AssertionFailure() << "room " << k << " leaves its blocks' inset";
        std::vector<std::pair<int32_t, int32_t>> tips;
        map.GetRoomTips(int32_t(k) + 1, tips);
        for (auto [tx, ty] : tips) {
            const bool beside_x = (tx == r.x - 1 || tx == r.x + r.w) && ty >= r.y && ty < r.y + r.h;
            const bool beside_y = (ty == r.y - 1 || ty == r.y + r.h) && tx >= r.x && tx < r.x + r.w;
            if (!(beside_x || beside_y) || map.cells[size_t(tx + ty * map.W)].kind != cell_passage)
                return ::testing::AssertionFailure() << "room " << k << " door at " << tx << "," << ty;
        }
    }
    for (const auto& [from, targets] : floor.graph)
        for (const auto& [to, edge] : targets) {
            auto back = floor.graph.find(to);
            if (back == floor.graph.end() || !back->second.count(from) ||
                back->second.at(from).cost != edge.cost)
                return ::testing::AssertionFailure() << "edge " << from << "->" << to << " has no twin";
        }
    for (int32_t room = 1; room < floor.room_count; ++room) {
        const grid_no a = cell_index_of(map.room_rects[0].x, map.room_rects[0].y);
        const grid_no b = cell_index_of(map.room_rects[size_t(room)].x, map.room_rects[size_t(room)].y);
        std::vector<grid_no> route = floor.find_route(a, b);
        if (route.size() < 2 || route.front() != a || route.back() != b)
            return ::testing::AssertionFailure() << "no route from room 0 to room " << room;
    }
    // Every pair of open neighbouring blocks is at most max(nc, nr) steps apart.
    CRogueMap blocks = map;
    const int32_t most = std::max(blocks.nc, blocks.nr);
    for (int32_t y = 0; y < blocks.nr; ++y)
        for (int32_t x = 0; x < blocks.nc; ++x) {
            if (blocks.block(x, y).kind == block_void)
                continue;
            if (x + 1 < blocks.nc && blocks.block(x + 1, y).kind != block_void &&
                blocks.StepDistance(x, y, x + 1, y) > most)
                return ::testing::AssertionFailure() << "blocks " << x << "," << y << " and right far apart";
            if (y + 1 < blocks.nr && blocks.block(x, y + 1).kind != block_void &&
                blocks.StepDistance(x, y, x, y + 1) > most)
                return ::testing::AssertionFailure() << "blocks " << x << "," << y << " and below far apart";
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(GeneratorTest, InitialSidesCloseEdgesAndVoidAndJoinOneRectangle) {
    CRogueMap map = layout({"r1r1j0", "v0j0r2"});
    map.InitSides();
    using sides = std::vector<int32_t>;
    auto sides_of = [&](int32_t x, int32_t y) {
        const SBlock& b = map.block(x, y);
        return sides(std::begin(b.side), std::end(b.side));
    };
    EXPECT_EQ(sides_of(0, 0), (sides{9, 9, 3, 9}));
    EXPECT_EQ(sides_of(1, 0), (sides{3, 9, 0, 0}));
    EXPECT_EQ(sides_of(2, 0), (sides{0, 9, 9, 0}));
    EXPECT_EQ(sides_of(0, 1), (sides{9, 9, 9, 9}));
    EXPECT_EQ(sides_of(1, 1), (sides{9, 0, 0, 9}));
    EXPECT_EQ(sides_of(2, 1), (sides{0, 0, 9, 9}));
    EXPECT_EQ(map.CountGroups(), 1);
    EXPECT_EQ(map.CountRectSides(1, 9), 4);
    EXPECT_EQ(map.CountRectSides(1, 3), 2);
    EXPECT_EQ(map.CountRectSides(3, 9), -1);
    EXPECT_EQ(map.CountRectSides(0, 9), -1);
    EXPECT_EQ(map.StepDistance(0, 0, 2, 1), 3);
    EXPECT_EQ(map.StepDistance(0, 0, 0, 1), 2147483647);

    // Closing both sides between the two halves splits the groups; a rectangle with one way out is a dead
    // end.
    map.block(1, 0).side[2] = 9;
    map.block(2, 0).side[0] = 9;
    map.block(1, 0).side[3] = 9;
    map.block(1, 1).side[1] = 9;
    EXPECT_EQ(map.CountGroups(), 2);
    EXPECT_FALSE(map.IsDeadEndRect(1)); // closed all round
    map.block(1, 0).side[3] = 2;
    EXPECT_TRUE(map.IsDeadEndRect(1));
    EXPECT_TRUE(map.IsDeadEndAt(1, 0));
    EXPECT_FALSE(map.IsDeadEndAt(0, 1));        // void
    EXPECT_FALSE(map.IsDeadEndAt(5, 5));        // outside
    EXPECT_TRUE(map.IsDeadEndBlock(1 + 1 * 3)); // junction (1, 1): open only to the right
    map.block(1, 1).side[2] = 10;
    EXPECT_FALSE(map.IsDeadEndBlock(1 + 1 * 3)); // a forced side counts as closed: shut all round
}

TEST_F(GeneratorTest, BridgesReachAcrossOneOrTwoVoidBlocks) {
    // The junction pair on the left is a dead end; the void block to its right leads nowhere that is one, the
    // two-step path that turns down does (back beside the lower junction).
    CRogueMap map = layout({"j0v0j0", "j0v0v0"});
    map.InitSides();
    using paths = std::vector<std::vector<int32_t>>;
    EXPECT_EQ(map.FindBridges(0, 0, 1, true), paths{});
    EXPECT_EQ(map.FindBridges(0, 0, 2, true), (paths{{1, 4}}));
    EXPECT_EQ(map.FindBridges(0, 0, 1, false), (paths{{1}}));
    EXPECT_EQ(map.FindBridges(0, 1, 1, false), (paths{{4}}));

    // Two dead-end pairs across a void column are bridged until nothing is a dead end.
    CRogueMap pairs = layout({"j0v0j0", "j0v0j0"});
    pairs.InitSides();
    EXPECT_EQ(pairs.FindBridges(0, 0, 1, true), (paths{{1}}));
    EXPECT_EQ(pairs.CountGroups(), 2);
    EXPECT_TRUE(pairs.BridgeDeadEnds());
    for (const SBlock& b : pairs.blocks)
        EXPECT_EQ(b.kind, block_junction);
    EXPECT_EQ(pairs.CountGroups(), 1);
}

TEST_F(GeneratorTest, TheBlockPictureShowsKindsRectanglesAndSides) {
    CRogueMap map = layout({"r1r1j0", "v0j0v0"});
    map.blocks[5].kind = block_undecided;
    map.blocks[5].rect = 0;
    const int32_t sides[6][4] = {{9, 9, 3, 9}, {3, 9, 2, 2}, {3, 9, 9, 9},
                                 {9, 9, 9, 9}, {9, 3, 9, 9}, {0, 0, 9, 9}};
    for (size_t i = 0; i < 6; ++i)
        std::copy(std::begin(sides[i]), std::end(sides[i]), map.blocks[i].side);
    const std::string rule(33, '-');
    const std::vector<std::string> expected = {rule,
                                               "room: 1",
                                               "rink: 2",
                                               "",
                                               "001001001----+-   ",
                                               "       |     ,    ",
                                               "      -+-  -\\\\\\   ",
                                               "                  ",
                                               "",
                                               rule};
    EXPECT_EQ(joined(map.BlockLines()), joined(expected));
    testsupport::LogCapture log;
    map.DumpBlocks();
    EXPECT_TRUE(log.contains("001001001----+-")) << log.text();
    EXPECT_TRUE(CRogueMap().BlockLines().empty());
}

TEST_F(GeneratorTest, TheRecipeDrawsOnTheSeedAndHandsItsStateOn) {
    const floor_seed_t seed = floortest::seed_of(11, 22, 33, 44);
    CRogueMap first, second;
    CreateRogueMap{0, seed}(first);
    EXPECT_EQ(Xorshift::global_state.x, first.random.x);
    EXPECT_EQ(Xorshift::global_state.w, first.random.w);
    Xorshift::global_state = {1, 2, 3, 4};
    CreateRogueMap{0, seed}(second);
    EXPECT_EQ(first.cells, second.cells);
    EXPECT_EQ(first.blocks, second.blocks);
    std::vector<uint8_t> a, b;
    first.WriteImage(a);
    second.WriteImage(b);
    EXPECT_EQ(a, b);

    // An all-zero seed starts from the published state, with a log line.
    testsupport::LogCapture log;
    CRogueMap zero, published;
    CreateRogueMap{0, floor_seed_t{}}(zero);
    EXPECT_TRUE(log.contains("floor seed is all zero")) << log.text();
    CreateRogueMap{0, floortest::seed_of(123456789, 362436069, 521288629, 88675123)}(published);
    EXPECT_EQ(zero.cells, published.cells);
    EXPECT_NE(zero.cells, first.cells);
}

TEST_F(GeneratorTest, RowsThatCannotBeMetFailWithTheStepsError) {
    const struct {
        const char* what;
        std::vector<int64_t> row;
        int32_t mode;
        const char* line;
    } cases[] = {
        {"more rectangles than fit",
         {1, 5, 5, 3, 3, 3, 3, 9, 9, 10, 10, 13, 13, 6, 6},
         0,
         "SplitRect error."},
        {"every block a room, never drawn",
         {1, 4, 4, 1, 1, 1, 1, 16, 16, 10, 10, 13, 13, 6, 6},
         0,
         "SplitRect error."},
        {"no block columns", {1, 0, 5, 1, 1, 2, 2, 1, 1, 10, 10, 13, 13, 6, 6}, 0, "SplitRect error."},
        {"no least rectangle height",
         {1, 5, 5, 1, 0, 2, 2, 1, 1, 10, 10, 13, 13, 6, 6},
         0,
         "SplitRect error."},
        {"rooms wider than most columns",
         {1, 5, 5, 1, 1, 1, 1, 9, 9, 7, 7, 20, 20, 16, 16},
         0,
         "SetTip error."},
        {"blocks too wide to hold", {1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 5000, 13, 6, 6}, 0, "SetTip error."},
        {"a one-room floor of negative width",
         {1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, -3, 15},
         1,
         ""},
        {"a one-room floor too large",
         {1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, 5000, 15},
         1,
         "too large"},
    };
    set_grid_size(7, 9);
    for (const auto& c : cases) {
        rooms.set_records({c.row});
        testsupport::LogCapture log;
        try {
            make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, c.mode, 1);
            ADD_FAILURE() << c.what << ": built";
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "rouge map error.") << c.what;
        }
        EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
        EXPECT_EQ(held_floor(), nullptr) << c.what;
        EXPECT_EQ(grid_width, 7u) << c.what;
    }
}

TEST_F(GeneratorTest, DefaultFloorsKeepTheLayoutRulesOverManySeeds) {
    for (uint32_t i = 1; i <= 1000; ++i) {
        const floor_seed_t seed = floortest::seed_of(i * 2654435761u, i, ~i, i * 40503u);
        ASSERT_NO_THROW(make_floor(seed, nullptr, nullptr, 0, 0)) << "seed " << i;
        floor_t& floor = *held_floor();
        ASSERT_EQ(floor.room_count, 9);
        ASSERT_TRUE(follows_layout_rules(floor)) << "seed " << i;
        release_floor();
    }
}

} // namespace generator_test
