// The range table: volume lookup, aliases, directional and line-only lists, markers, the user-covered
// option, the valet-count variants, the modifier raise and the reset.
#include "battle/logic/range_table.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/KeyedStreams.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <deque>

namespace RangeTable_test {

namespace {

using namespace quillon::battle::logic;
using quillon::battle::unit::range_request_t;

class RangeTable : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        rangeinf_t::reset_table();
    }
    void TearDown() override {
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    void Ranges(const std::string& json) {
        files.set(u"btRange", testsupport::tagged_from_json(json));
        rangeinf_t::reset_table();
    }
    // A passive row whose value (word 4) is v.
    const uint8_t* ValueRow(int32_t v) {
        auto& row = rows_.emplace_back();
        std::memcpy(row.data() + 16, &v, 4);
        return row.data();
    }
    std::deque<std::array<uint8_t, 48>> rows_; // stable addresses
};

offset_list_t L(std::initializer_list<offset_t> cells) {
    return offset_list_t(cells);
}

TEST_F(RangeTable, TheLargestVolumeUpToTheAskedOne) {
    Ranges(R"({"100": {"1": [0, [0, -1]], "2": [0, [0, -2]]}, "200": {"2": [0, [1, 1]]}})");
    rangeinf_t* e = find_range_entry(100, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->volume, 2);
    EXPECT_EQ(find_range_entry(100, 1)->volume, 1);
    EXPECT_EQ(find_range_entry(100, 0), nullptr);
    EXPECT_EQ(find_range_entry(200, 1), nullptr);
    EXPECT_EQ(find_range_entry(300, 5), nullptr);
}

TEST_F(RangeTable, AliasesResolveInPassesAndDropMissingTargets) {
    // 10 -> 11 -> 12 (an array); 11 comes later in key order than 10, so 10 resolves in the second pass.
    Ranges(R"({"12": {"1": [768, [1, 0, 2, 0]]},
               "11": {"1": {"id": 12, "option": 2}},
               "10": {"1": {"id": 11}},
               "13": {"1": {"id": 99}}})");
    rangeinf_t* ten = find_range_entry(10, 1);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->flags, 0x302u); // bit 2 from the option, bits 8 and up from the target
    EXPECT_EQ(rangeinf_t::all_cells(ten, 0), L({{1, 0}, {2, 0}}));
    EXPECT_EQ(find_range_entry(11, 1)->flags, 0x302u);
    EXPECT_EQ(find_range_entry(13, 1), nullptr);
}

TEST_F(RangeTable, DirectionalListsRotateTheirTemplate) {
    Ranges(R"({"1": {"1": [0, [0, -1], [1, -1]], "2": [0, [0, -1], [1, -1]]},
               "2": {"2": [131072, [0, -1], [1, -1]]}})");
    rangeinf_t* one = find_range_entry(1, 1);
    EXPECT_EQ(rangeinf_t::cells(one, 0, 2), L({{1, 0}}));
    EXPECT_EQ(rangeinf_t::cells(one, 0, 4), L({{0, 1}}));
    EXPECT_EQ(rangeinf_t::cells(one, 0, 6), L({{-1, 0}}));
    EXPECT_EQ(rangeinf_t::cells(one, 0, 3), L({{1, 1}}));
    EXPECT_TRUE(rangeinf_t::cells(one, 0, 8).empty());
    EXPECT_EQ(rangeinf_t::cells(find_range_entry(1, 2), 0, 4), L({{1, 2}}));
    // Mirrored inside the 2 x 2 footprint: (1, -1) -> (1, 2) for direction 3, (0, 2) for 5, (0, -1) for 7.
    rangeinf_t* mirrored = find_range_entry(2, 2);
    EXPECT_EQ(rangeinf_t::cells(mirrored, 0, 3), L({{1, 2}}));
    EXPECT_EQ(rangeinf_t::cells(mirrored, 0, 5), L({{0, 2}}));
    EXPECT_EQ(rangeinf_t::cells(mirrored, 0, 7), L({{0, -1}}));
    EXPECT_EQ(rangeinf_t::all_cells(one, 0),
              L({{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
}

TEST_F(RangeTable, LineOnlyListsAndMarkers) {
    Ranges(R"({"1": {"1": [0, [1, 2, 2, 2]]},
               "2": {"1": [0, [1, 2]]},
               "3": {"1": [0, [1, 2], [2, 1]]},
               "4": {"1": [0, [3, 0, 7, "x", 5]]},
               "5": {"1": [9]}, "6": {"1": []}})");
    rangeinf_t* plain = find_range_entry(1, 1);
    EXPECT_EQ(rangeinf_t::cells(plain, 1, 4), L({{2, 2}}));
    EXPECT_EQ(rangeinf_t::all_cells(plain, 1), L({{1, 2}, {2, 2}})); // a plain list as read
    EXPECT_EQ(rangeinf_t::cells(find_range_entry(2, 1), 1, 0), L({range_marker}));
    rangeinf_t* directional = find_range_entry(3, 1);
    EXPECT_TRUE(rangeinf_t::all_cells(directional, 1).empty());
    EXPECT_TRUE(rangeinf_t::all_cells(directional, 1).empty());
    EXPECT_EQ(directional->offsets->lists[1], L({range_marker})); // built once
    // A value that is not an integer reads as the unset value; an odd last element is ignored.
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(4, 1), 0), L({{3, 0}, {7, INT32_MIN}}));
    EXPECT_TRUE(rangeinf_t::all_cells(find_range_entry(5, 1), 0).empty());
    EXPECT_EQ(find_range_entry(5, 1)->flags, 9u);
    EXPECT_TRUE(rangeinf_t::all_cells(find_range_entry(6, 1), 0).empty());
}

TEST_F(RangeTable, TheUserCoveredOptionRemovesTheFootprint) {
    Ranges(R"({"1": {"2": [0, [-1, 0, 0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 2]]},
               "2": {"1": {"id": 1, "volume": 2, "option": 1}}})");
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(2, 1), 0), L({{-1, 0}, {2, 0}, {2, 2}}));
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(1, 2), 0).size(), 7u);
}

TEST_F(RangeTable, VariantsByTheNumberOfActiveValets) {
    Ranges(R"({"50": {"1": [65536, [0, 1]]}, "51": {"1": [0, [0, 2]]}, "52": {"1": [0, [0, 3]]}})");
    struct Case {
        int valets;
        int32_t id;
    };
    for (const Case& c : {Case{0, 51}, Case{1, 50}, Case{3, 52}}) {
        auto& set = quillon::data::sections().avalet.edit();
        set.clear();
        for (int i = 0; i < c.valets; ++i)
            set.insert(0x20000100 + i);
        ASSERT_NE(find_range_entry(50, 1), nullptr);
        EXPECT_EQ(find_range_entry(50, 1)->id, c.id) << c.valets << " valets";
    }
}

TEST_F(RangeTable, ModifiersRaiseTheIdToTheLargestPresent) {
    Ranges(R"({"100": {"1": [4096, [0, 1]]}, "101": {"1": [0, [0, 2]]}, "102": {"2": [0, [0, 3]]}})");
    range_request_t request;
    request.range_id = 100;
    request.modifiers[{0, 0, ValueRow(1)}] = 3;       // s = 3
    EXPECT_EQ(find_range_entry(request, 1)->id, 101); // 103 and 102 (volume 2 only) are not there
    EXPECT_EQ(find_range_entry(request, 2)->id, 102);
    range_request_t large;
    large.range_id = 100;
    large.modifiers[{0, 0, ValueRow(2000000000)}] = 1;
    EXPECT_EQ(find_range_entry(large, 1)->id, 101); // at once
    range_request_t none;
    none.range_id = 100;
    none.modifiers[{0, 0, ValueRow(-4)}] = 1;
    EXPECT_EQ(find_range_entry(none, 1)->id, 100);
}

TEST_F(RangeTable, UnreadableFilesGiveAnEmptyTable) {
    for (const char* json : {R"([1, 2])", R"({"x": {"1": [0, [1, 1]]}, "1": 5, "2": {"y": [0, [1]]}})"}) {
        Ranges(json);
        EXPECT_EQ(find_range_entry(1, 1), nullptr) << json;
        EXPECT_EQ(find_range_entry(2, 1), nullptr) << json;
    }
    files.remove(u"btRange");
    rangeinf_t::reset_table();
    EXPECT_TRUE(rangeinf_t::table().empty());
}

TEST_F(RangeTable, TheGameStateResetDropsTheTableAndTheKeyedStreams) {
    install_range_services();
    Ranges(R"({"7": {"1": [0, [0, 1]]}})");
    ASSERT_NE(find_range_entry(7, 1), nullptr);
    quillon::data::keyed_streams()[{-1, 1}] = quillon::Xorshift::xorshift_t<64>();
    files.remove(u"btRange");
    quillon::data::reset_game_state();
    EXPECT_EQ(find_range_entry(7, 1), nullptr);
    EXPECT_TRUE(quillon::data::keyed_streams().empty());
}

TEST_F(RangeTable, TheDemoRanges) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/demo/tables/btRange.json", std::ios::binary);
    Ranges(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // The normal attack, a line, a cross, the room, a facing range and the all-sides alias of the first.
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(0x22000101, 1), 0).size(), 8u);
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(0x22000101, 2), 0).size(), 12u);
    EXPECT_EQ(rangeinf_t::cells(find_range_entry(0x22000102, 1), 0, 2), L({{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(rangeinf_t::all_cells(find_range_entry(0x22000103, 1), 1).size(), 8u);
    EXPECT_EQ(find_range_entry(0x22000104, 1)->flags, 0x600u);
    EXPECT_EQ(rangeinf_t::cells(find_range_entry(0x22000105, 1), 0, 4), L({{-1, 1}, {0, 1}, {1, 1}}));
    EXPECT_EQ(find_range_entry(0x22000106, 1)->flags, 0x202u);
}

} // namespace

} // namespace RangeTable_test
