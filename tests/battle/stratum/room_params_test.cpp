// The room-parameter lookup: the ladder of keys below 1000, exact keys above, equal keys drawn on the
// caller's engine, the unsigned key order of "btRoom", and the rows the floor modes take their sizes from.
#include "data/MasterTables.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace room_params_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

class RoomParamsTest : public floortest::FloorTest {
  protected:
    floortest::RoomTable& table = rooms;
};

// The second word of a row names it in these tests.
std::optional<int32_t> tag_of(uint32_t key, Xorshift::xorshift_t<128>& engine) {
    std::optional<roominf_t> row = find_room_params(key, engine);
    if (!row)
        return std::nullopt;
    return row->block_columns();
}

} // namespace

TEST_F(RoomParamsTest, KeysClimbALadderBelow1000AndMatchExactlyAbove) {
    // File order is not key order; keys with the top bit set sort after the ladder.
    table.set_records(
        {{0xFFFFFFFF, 90}, {7, 70}, {3, 31}, {1, 10}, {3, 32}, {3000000000, 80}, {1000, 60}, {3, 33}});
    const struct {
        uint32_t key;
        std::optional<int32_t> tag;
    } cases[] = {{0, 10},          {1, 10},          {2, 31},
                 {4, 70},          {7, 70},          {8, 70},
                 {999, 70},        {1000, 60},       {1001, std::nullopt},
                 {3000000000, 80}, {0xFFFFFFFF, 90}, {0x7FFFFFFF, std::nullopt}};
    for (const auto& c : cases) {
        Xorshift::xorshift_t<128> engine;
        const Xorshift::xorshift_t<128> before = engine;
        EXPECT_EQ(tag_of(c.key, engine), c.tag) << c.key;
        EXPECT_EQ(engine.w, before.w) << "no draw for a single match";
    }
    // Rows of one key keep file order; one of them is drawn on the engine handed in.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Xorshift::xorshift_t<128> engine = seed_engine(floortest::seed_of(seed, 2, 3, 4));
        Xorshift::xorshift_t<128> copy = engine;
        const int32_t pick = Xorshift::uniform_int(copy, 0, 2);
        EXPECT_EQ(tag_of(3, engine), 31 + pick);
        EXPECT_EQ(engine.w, copy.w);
    }
    std::vector<uint32_t> keys;
    for (roominf_t row : info::room_table())
        keys.push_back(row.key());
    EXPECT_EQ(keys, (std::vector<uint32_t>{1, 3, 3, 3, 7, 1000, 3000000000u, 0xFFFFFFFFu}));
}

TEST_F(RoomParamsTest, NoLadderRowsMeansNoRowBelow1000) {
    table.set_records({{1000, 60}, {0xFFFFFFFF, 90}});
    Xorshift::xorshift_t<128> engine;
    EXPECT_FALSE(tag_of(0, engine));
    EXPECT_FALSE(tag_of(999, engine));
    EXPECT_EQ(tag_of(0xFFFFFFFF, engine), 90);
    table.set_records({});
    EXPECT_FALSE(tag_of(5, engine));
    EXPECT_FALSE(tag_of(1000, engine));
}

TEST_F(RoomParamsTest, TheBuiltInRowHoldsTheDefaultParameters) {
    roominf_t row = default_room_row();
    EXPECT_EQ(row.key(), 0xFFFFFFFFu);
    const int32_t expected[17] = {-1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, 21, 15};
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(row.field(k), expected[k]) << k;
    EXPECT_EQ(row.one_room_width(), 21);
    EXPECT_EQ(row.min_room_height(), 6);
}

TEST_F(RoomParamsTest, OneRoomModesTakeTheRowSizeOrDrawHeightThenWidth) {
    table.set_rows(R"([{"key": 2, "one_room_width": 11, "one_room_height": 9},
                      {"key": 2, "one_room_width": 13, "one_room_height": 7}])");
    const floor_seed_t seed = floortest::seed_of(5, 6, 7, 8);
    const Xorshift::global_state_t before = Xorshift::global_state;

    // Mode 1: the row drawn among equal keys on a copy of the seed.
    Xorshift::xorshift_t<128> copy = seed_engine(seed);
    const int32_t pick = Xorshift::uniform_int(copy, 0, 1);
    horizontal_t<int32_t> size{};
    ASSERT_TRUE(make_floor(seed, nullptr, nullptr, 1, 2, &size));
    EXPECT_EQ(size, pick == 0 ? (horizontal_t<int32_t>{11, 9}) : (horizontal_t<int32_t>{13, 7}));
    EXPECT_EQ(held_floor()->width, size.x + 4);
    EXPECT_EQ(held_floor()->height, size.y + 5);
    release_floor();

    // Mode 2: height first, then width, on a fresh copy of the seed, within the configured bounds (bounds
    // given the wrong way round are taken the right way round).
    table.set_one_room_bounds(6, 16, 30, 11);
    Xorshift::xorshift_t<128> sizes = seed_engine(seed);
    const int32_t h = Xorshift::uniform_int(sizes, 11, 16);
    const int32_t w = Xorshift::uniform_int(sizes, 6, 30);
    ASSERT_TRUE(make_floor(seed, nullptr, nullptr, 2, 2, &size));
    EXPECT_EQ(size, (horizontal_t<int32_t>{w, h}));
    release_floor();

    // A key that finds no row gives the fixed size in both modes.
    table.set_records({});
    ASSERT_TRUE(make_floor(seed, nullptr, nullptr, 2, 2, &size));
    EXPECT_EQ(size, (horizontal_t<int32_t>{21, 15}));

    // None of this touches the program-wide engine.
    EXPECT_EQ(Xorshift::global_state.w, before.w);
    EXPECT_EQ(Xorshift::global_state.x, before.x);
}

} // namespace room_params_test
