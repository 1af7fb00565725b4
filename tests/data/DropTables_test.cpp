// Drop tables: the style state, table selection, presence and weighted lists, and drop names.
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/MasterTables.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace DropTables_test {

using namespace quillon::info;
using datatest::MasterDataTest;

namespace {

class DropTablesTest : public MasterDataTest {};

// Battle texts served from a map keyed (group, id, n); n = -1 stands for text().
using datatest::FakeTexts;

std::vector<std::pair<double, int32_t>> entries(const drop_candidates_t& list) {
    std::vector<std::pair<double, int32_t>> out;
    for (const auto& e : list.entries)
        out.emplace_back(e.weight, e.id);
    return out;
}

} // namespace

TEST(DungeonStyle, SetterDerivesTheMazeRank) {
    struct case_t {
        int style, maze_like, param;
        bool flag;
        int maze, effective;
    } cases[] = {
        {2, 0, 0, false, 1, 1}, {0, 0, 0, false, 0, 0},  {1, 7, 0, false, 3, 3}, {1, 3, -4, true, 3, 1},
        {0, 2, 0, true, 2, 0},  {3, -5, 0, true, 1, -1}, {0, -5, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        reset_dungeon_style();
        dungeon_style().style_set = false;
        set_dungeon_style(c.style, c.maze_like, c.param, c.flag);
        const dungeon_style_t& s = dungeon_style();
        EXPECT_EQ(s.style, c.style);
        EXPECT_EQ(s.maze_like, c.maze) << c.style << " " << c.maze_like;
        EXPECT_EQ(s.effective_maze_like, c.effective) << c.style << " " << c.maze_like;
        EXPECT_EQ(s.maze_param, c.param);
        EXPECT_EQ(s.maze_flag, c.flag);
        EXPECT_TRUE(s.style_set);
    }
    reset_dungeon_style();
    EXPECT_EQ(dungeon_style().style, 0);
    EXPECT_EQ(dungeon_style().maze_like, 0);
    EXPECT_TRUE(dungeon_style().style_set);
    EXPECT_EQ(style_name(0), u"Normal");
    EXPECT_EQ(style_name(1), u"Kaerazu");
    EXPECT_EQ(style_name(2), u"_rouge");
    EXPECT_EQ(style_name(3), u"Kodoku");
    EXPECT_EQ(style_name(-12), u"-12");
}

TEST(DungeonStyle, TableSelectionAndStyleBits) {
    struct case_t {
        int style, maze_like;
        drop_table_kind_t table;
        uint8_t applies; // the style bit a difficulty row needs; 0 for none
    } cases[] = {
        {0, 0, drop_nml_dungeon, 0x01}, {2, 0, drop_nml_dungeon, 0x01}, {1, 1, drop_kaeraz1, 0x10},
        {1, 2, drop_kaeraz2, 0x20},     {1, 3, drop_kaeraz2, 0x20},     {3, 1, drop_kodoku1, 0x80},
        {3, 3, drop_kodoku1, 0x80},     {5, 2, drop_nml_dungeon, 0x01},
    };
    for (const auto& c : cases) {
        set_dungeon_style(c.style, c.maze_like, 0, false);
        EXPECT_EQ(mode_dropped_kind(), c.table) << c.style << " " << c.maze_like;
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(style_applies(uint8_t(1 << b)), (1 << b) == c.applies) << c.style << " bit " << b;
    }
    // A style state the setter cannot make (style 1 without a maze rank) lets no difficulty row apply.
    dungeon_style() = dungeon_style_t{1, 0, 0, false, 0, true};
    EXPECT_EQ(mode_dropped_kind(), drop_nml_dungeon);
    EXPECT_FALSE(style_applies(0xFF));
    reset_dungeon_style();

    struct difficulty_case_t {
        int difficulty;
        drop_table_kind_t table;
    } difficulties[] = {{0, drop_normal},     {1, drop_easy},      {-1, drop_easy},     {-2, drop_veryeasy},
                        {-30, drop_veryeasy}, {2, drop_nightmare}, {40, drop_nightmare}};
    for (const auto& d : difficulties)
        EXPECT_EQ(difficulty_dropped_kind(d.difficulty), d.table) << d.difficulty;
}

TEST_F(DropTablesTest, ListsComeFromTheSelectedTables) {
    set_table(u"btDroppedeasy", "dropped",
              R"([{"id": 16777218, "first_floor": 1, "last_floor": 9, "floor_step": 1,
        "style_bits": 1, "segments": [1, 9, 100, 100]}])");
    set_table(u"btDroppednormal", "dropped", R"([{"id": 16777219, "first_floor": 1, "last_floor": 9,
        "floor_step": 1, "style_bits": 1}])");
    set_table(u"btDroppedkaeraz2", "dropped", R"([{"id": 16777220, "first_floor": 1, "last_floor": 9,
        "floor_step": 1}])");
    set_table(u"btDropped", "dropped",
              R"([{"id": 16777221, "first_floor": 1, "last_floor": 9, "floor_step": 1}])");
    EXPECT_EQ(floor_drop_rows(2, 1), (std::vector<int32_t>{0x01000002, 0x01000005}));
    EXPECT_EQ(floor_drop_rows(2, -1), (std::vector<int32_t>{0x01000002, 0x01000005}));
    EXPECT_EQ(floor_drop_rows(2, 0), (std::vector<int32_t>{0x01000003, 0x01000005}));
    EXPECT_EQ(floor_drop_rows(2, 2), (std::vector<int32_t>{0x01000005}));
    EXPECT_EQ(easy_dropped_count(), 1u);
    EXPECT_EQ(difficulty_dropped_count(-1), 1u);
    EXPECT_TRUE(difficulty_dropped_row(0x01000002, 1));
    EXPECT_FALSE(difficulty_dropped_row(0x01000002, 0));
    EXPECT_TRUE(easy_dropped_row(0x01000002));
    EXPECT_EQ(files.reads(u"btDroppedhard"), 0);

    set_dungeon_style(1, 2, 0, false);
    // easy rows need bit 5 now; the style table is "btDroppedkaeraz2"
    EXPECT_EQ(floor_drop_rows(2, 1), (std::vector<int32_t>{0x01000004}));
    EXPECT_EQ(mode_dropped_count(), 1u);
    EXPECT_TRUE(mode_dropped_row(0x01000004));
    EXPECT_FALSE(mode_dropped_row(0x01000005));
}

TEST_F(DropTablesTest, PresenceListsByCategoryAndFloorWindow) {
    // Trap 3..9 every 3 floors; stoppers of the three signs; an item; an extra; a negative id.
    set_table(u"btDropped", "dropped", R"([
        {"id": 16777217, "first_floor": 3, "last_floor": 9, "floor_step": 3},
        {"id": 637534209, "first_floor": 1, "last_floor": 20, "floor_step": 1},
        {"id": 687865857, "first_floor": 1, "last_floor": 20, "floor_step": 1},
        {"id": 704643073, "first_floor": 1, "last_floor": 20, "floor_step": 1},
        {"id": 33554433, "first_floor": 1, "last_floor": 20, "floor_step": 2},
        {"id": 7, "first_floor": 1, "last_floor": 20, "floor_step": 1},
        {"id": -5, "first_floor": 1, "last_floor": 20, "floor_step": 1}])");
    std::vector<int> trap_floors;
    for (int floor = 0; floor <= 12; ++floor)
        if (!floor_drop_rows(floor, 0).empty())
            trap_floors.push_back(floor);
    EXPECT_EQ(trap_floors, (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(floor_drop_rows_by_difficulty(4, 0, 0), (std::vector<int32_t>{0x26000001}));
    EXPECT_EQ(floor_drop_rows_by_difficulty(4, 0, -3), (std::vector<int32_t>{0x29000001}));
    EXPECT_EQ(floor_drop_rows_by_difficulty(4, 0, 8), (std::vector<int32_t>{0x2A000001}));
    EXPECT_EQ(floor_item_ids(3, 0), (std::vector<int32_t>{0x02000001}));
    EXPECT_TRUE(floor_item_ids(4, 0).empty());
    EXPECT_EQ(floor_extra_ids(4, 0), (std::vector<int32_t>{7}));
    EXPECT_EQ(drop_category(-5), drop_category_t::none);
    EXPECT_EQ(drop_category(0x00FFFFFF), drop_category_t::extra);
    EXPECT_EQ(drop_category(0x01FFFFFF), drop_category_t::trap);
    EXPECT_EQ(drop_category(0x02000000), drop_category_t::item);
    EXPECT_EQ(drop_category(0x7F000000), drop_category_t::item);
}

TEST_F(DropTablesTest, ZeroStepRowsStayOnTheirFirstFloorWithOneWarningPerLoad) {
    set_table(u"btDropped", "dropped", R"([
        {"id": 16777217, "first_floor": 4, "last_floor": 20, "floor_step": 0},
        {"id": 16777218, "first_floor": 2, "last_floor": 20, "floor_step": -3},
        {"id": 16777219, "first_floor": 1, "last_floor": 20, "floor_step": 0}])");
    testsupport::LogCapture log;
    EXPECT_EQ(floor_drop_rows(4, 0), (std::vector<int32_t>{0x01000001}));
    EXPECT_EQ(floor_drop_rows(5, 0), (std::vector<int32_t>{0x01000002}));
    EXPECT_EQ(floor_drop_rows(1, 0), (std::vector<int32_t>{0x01000003}));
    EXPECT_TRUE(floor_drop_rows(7, 0).empty());
    EXPECT_EQ(floor_drop_rows(8, 0), (std::vector<int32_t>{0x01000002}));
    const std::string& text = log.text();
    EXPECT_NE(
        text.find("warning: floor step 0; the row stays on its first floor only. id:0x01000001 btDropped"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("id:0x01000003 btDropped"), std::string::npos);
    EXPECT_EQ(text.find("0x01000002"), std::string::npos);
    size_t first = text.find("floor step 0");
    EXPECT_EQ(text.find("floor step 0", text.find("floor step 0", first + 1) + 1), std::string::npos);
}

TEST_F(DropTablesTest, RatesFollowTheSegments) {
    set_table(u"btDropped", "dropped", R"([
        {"id": 16777217, "segments": [1, 10, 50, 140, 11, 20, 140, 140]},
        {"id": 16777218, "segments": [7, 7, 30, 80, 0, 0, 0, 0]},
        {"id": 16777219, "segments": [1, 10, -50, -10, 0, 0, 0, 0]}])");
    auto rows = dropped_begin(drop_nml_dungeon);
    droppedinf_t curve = rows[0], point = rows[1], negative = rows[2];
    struct case_t {
        int floor;
        double rate;
    } cases[] = {{1, 0.5}, {5, 0.9}, {10, 1.4}, {15, 1.4}, {20, 1.4}, {25, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(interpolated_rate(curve, c.floor), c.rate) << c.floor;
    EXPECT_DOUBLE_EQ(interpolated_rate(point, 7), 0.8);
    EXPECT_DOUBLE_EQ(interpolated_rate(point, 0), 0.0); // the second segment {0, 0} gives 0 / 100
    EXPECT_DOUBLE_EQ(interpolated_rate(negative, 5), 0.0);
}

TEST_F(DropTablesTest, WeightedListsOrderAndHiding) {
    // Difficulty (easy) rows: item 0x02000001 at rate 0 on floor 5 (hides the style row of the same id), item
    // 0x02000002 at 0.2, a trap; a row without its style bit does not hide its style twin.
    set_table(u"btDroppedeasy", "dropped", R"([
        {"id": 33554433, "style_bits": 1, "segments": [10, 20, 100, 100]},
        {"id": 33554434, "style_bits": 1, "segments": [1, 9, 20, 20]},
        {"id": 33554435, "style_bits": 16, "segments": [1, 9, 90, 90]},
        {"id": 16777217, "style_bits": 1, "segments": [1, 9, 40, 40]}])");
    set_table(u"btDropped", "dropped", R"([
        {"id": 16777217, "segments": [1, 9, 70, 70]},
        {"id": 33554433, "segments": [1, 9, 50, 50]},
        {"id": 33554435, "segments": [1, 9, 30, 30]},
        {"id": 33554436, "segments": [1, 9, 10, 10]}])");
    drop_candidates_t items = mode_drop_candidates(5, 1);
    EXPECT_EQ(entries(items), (std::vector<std::pair<double, int32_t>>{
                                  {0.2, 0x02000002}, {0.3, 0x02000003}, {0.1, 0x02000004}}));
    EXPECT_DOUBLE_EQ(items.total, 0.6);
    drop_candidates_t traps = floor_drop_candidates(5, -1);
    EXPECT_EQ(entries(traps), (std::vector<std::pair<double, int32_t>>{{0.4, 0x01000001}}));
    EXPECT_DOUBLE_EQ(traps.total, 0.4);
    EXPECT_TRUE(extra_drop_candidates(5, 1).entries.empty());
    EXPECT_EQ(extra_drop_candidates(5, 1).total, 0.0);
    // The presence list hides the same way: the item rows are present on every floor of their window.
    set_table(u"btDroppednormal", "dropped", R"([{"id": 33554436, "style_bits": 1, "first_floor": 9,
        "last_floor": 9, "floor_step": 1}])");
    EXPECT_TRUE(floor_item_ids(5, 0).empty());
    EXPECT_EQ(floor_item_ids(9, 0), (std::vector<int32_t>{0x02000004}));
    EXPECT_TRUE(drop_candidates(5, 0, 0).entries.empty());
}

TEST(DropNames, HexAndTextNames) {
    EXPECT_EQ(hex_id_text(10), u"0x0000000a");
    EXPECT_EQ(hex_id_text(-1), u"0xffffffff");
    EXPECT_EQ(extra_name(10), u"0x0000000a");
    EXPECT_EQ(extra_name(-1), u"seal");
    EXPECT_EQ(extra_name(0), u"none");
    EXPECT_EQ(extra_name(2), u"weapon_not_use");
    EXPECT_EQ(extra_name(22), u"protect_not_use");
    EXPECT_EQ(extra_name(3), u"0x00000003"); // no battle texts installed
    EXPECT_EQ(drop_name(0x2A000123), u"0x2a000123");

    FakeTexts texts;
    texts.texts[{0, 265, 5}] = u"A5";
    texts.texts[{0, 265, 10}] = u"A10";
    texts.texts[{0, 266, 5}] = u"B5";
    texts.texts[{0, 266, 10}] = u"B10";
    texts.texts[{0, 267, 5}] = u"C5";
    texts.texts[{0, 273, 10}] = u"I10";
    texts.texts[{0, 277, 1}] = u"Z";
    texts.texts[{1, 0x123, -1}] = u"stopper";
    texts.texts[{1, 0x02000001, -1}] = u"item";
    struct case_t {
        int32_t id;
        std::u16string name;
    } cases[] = {{1, u"A5"},   {21, u"A10"}, {19, u"B5"},        {39, u"B10"},       {3, u"C5"},
                 {29, u"I10"}, {41, u"Z"},   {4, u"0x00000004"}, {42, u"0x0000002a"}};
    for (const auto& c : cases)
        EXPECT_EQ(extra_name(c.id), c.name) << c.id;
    EXPECT_EQ(drop_name(0x2A000123), u"stopper");
    EXPECT_EQ(drop_name(0x26000123), u"stopper");
    EXPECT_EQ(drop_name(0x29000123), u"stopper");
    EXPECT_EQ(drop_name(0x02000001), u"item");
    EXPECT_EQ(drop_name(0x01000123), u"0x01000123"); // not a stopper: the whole id is the key
}

} // namespace DropTables_test
