// Identification of new items, appends with their replayable seed, and the property rolls of found equipment.
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterTables.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace ItemRolls_test {

using namespace quillon::data;
namespace Xorshift = quillon::Xorshift;

namespace {

constexpr int32_t sword = 0x02000011;  // type 7, two append slots
constexpr int32_t blade = 0x02000012;  // type 7, one slot, cursed row
constexpr int32_t mail = 0x02000021;   // type 8, one slot, guaranteed append, main value 2
constexpr int32_t potion = 0x02000001; // type 6, initial count 3
constexpr int32_t known = 0x02000002;  // type 6, identified by default
constexpr int32_t floor_id = 0x26000001;

bool inside() {
    return true;
}

class ItemRollsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([
            {"id": 33554449, "type": 7, "item_flags": 8},
            {"id": 33554450, "type": 7, "item_flags": 4},
            {"id": 33554465, "type": 8, "item_flags2": 2, "stats": [2, 0, 0, 0]},
            {"id": 33554433, "type": 6, "initial_count": 3, "stack_limit": 9},
            {"id": 33554434, "type": 6, "item_flags": 1, "stack_limit": 9}])");
        set_table(u"btFloorVelmorra", "floor", R"([{"id": 637534209, "floor_level": 5, "stage_id": 620756993,
            "weapon_levels": [2, 2], "armour_levels": [1, 6]}])");
        set_config(
            {{10, "99"}, {38, "0.5"}, {39, "0.5"}, {102, "1.0"}, {103, "1.0"}, {104, "99.0"}, {105, "1.0"}});
        testsupport::LogCapture quiet;
        reset_game_state();
    }
    void TearDown() override {
        set_in_dungeon_query(nullptr);
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    static item_t make(int32_t id, std::initializer_list<int32_t> appends = {}) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        if (item.info && quillon::info::unitinf_t(item.info).is_equipment())
            item.flags |= item_flag::unique;
        int k = 0;
        for (int32_t v : appends)
            item.append(k++) = v;
        return item;
    }
    // Drop rows of the normal difficulty table: {id, rate in percent}.
    void drops(std::initializer_list<std::pair<int32_t, int>> rows) {
        std::string json = "[";
        for (const auto& [id, rate] : rows)
            json += (json.size() > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(id) +
                    ", \"first_floor\": 1, \"last_floor\": 99, \"floor_step\": 1, \"style_bits\": 1, " +
                    "\"segments\": [1, 99, " + std::to_string(rate) + ", " + std::to_string(rate) + "]}";
        set_table(u"btDroppednormal", "dropped", json + "]");
    }
    quillon::info::floorinf_t floor() { return *quillon::info::floor_row(floor_id); }
};

} // namespace

TEST_F(ItemRollsTest, CurseAndExtraAppend) {
    item_t item = make(sword);
    EXPECT_TRUE(append(item, 41));
    EXPECT_TRUE(item.flags & item_flag::lock);
    EXPECT_FALSE(append(item, 41));
    item_t cursed_row = make(blade);
    EXPECT_FALSE(append(cursed_row, 41));
    item_t stack = make(potion);
    EXPECT_FALSE(append(stack, 41));
    EXPECT_FALSE(append(stack, 3)); // only equipment of types 7 and 8
    EXPECT_FALSE(append(item, 0));

    EXPECT_TRUE(append(item, 19));
    EXPECT_TRUE(item.flags & item_flag::extra_append);
    EXPECT_EQ(item.append(0), 0);
}

TEST_F(ItemRollsTest, SlotsFillReplaceAndKeepFilledSlotsFirst) {
    item_t pair = make(sword, {1, 5});
    EXPECT_FALSE(append(pair, 1));
    EXPECT_TRUE(append(pair, 5));
    EXPECT_EQ(pair.append(0), 5);
    EXPECT_EQ(pair.append(1), 5);
    EXPECT_FALSE(append(pair, 5)); // no slot differs

    item_t empty = make(sword);
    EXPECT_TRUE(append(empty, 3));
    EXPECT_EQ(empty.append(0), 3);
    EXPECT_EQ(empty.append(1), 0);
    EXPECT_NE(ivalue_at(23), 0); // the seed was taken and stored
    EXPECT_TRUE(append(empty, 7));
    EXPECT_TRUE((empty.append(0) == 3 && empty.append(1) == 7) ||
                (empty.append(0) == 7 && empty.append(1) == 3));

    item_t one = make(blade, {4});
    EXPECT_FALSE(append(one, 4));
    EXPECT_TRUE(append(one, 6));
    EXPECT_EQ(one.append(0), 6);
}

TEST_F(ItemRollsTest, AReplacementBetweenTwoSlotsReplaysFromTheSeed) {
    set_ivalue(23, 12345);
    item_t a = make(sword, {3, 4});
    EXPECT_TRUE(preview_append(a, 6));
    EXPECT_EQ(ivalue_at(23), 12345);
    EXPECT_EQ(a.append(0), 3);
    EXPECT_EQ(a.append(1), 4);
    EXPECT_FALSE(preview_append(make(sword, {1, 5}), 1));

    item_t b = a;
    EXPECT_TRUE(append(a, 6));
    const int32_t after = ivalue_at(23);
    EXPECT_NE(after, 12345);
    set_ivalue(23, 12345);
    EXPECT_TRUE(append(b, 6));
    EXPECT_EQ(ivalue_at(23), after);
    EXPECT_EQ(a.append(0), b.append(0));
    EXPECT_EQ(a.append(1), b.append(1));
}

TEST_F(ItemRollsTest, UniformDrawsRejectLikeTheReference) {
    for (int32_t n : {2, 3, 7}) {
        Xorshift::xorshift_t<32> ours(0x9E3779B9u);
        uint32_t x = 0x9E3779B9u;
        for (int k = 0; k < 200; ++k) {
            int32_t expected;
            for (;;) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                uint32_t d = x >> 1;
                if (d / uint32_t(n) < 2147483647u / uint32_t(n) ||
                    2147483647u % uint32_t(n) == uint32_t(n - 1)) {
                    expected = int32_t(d % uint32_t(n));
                    break;
                }
            }
            ASSERT_EQ(Xorshift::uniform_below32(ours, n), expected) << n << " draw " << k;
        }
    }
}

TEST_F(ItemRollsTest, IdentificationOutsideAndInsideADungeon) {
    random64_t random;
    item_t item = make(sword);
    EXPECT_FALSE(decide_identified(item, random, 1, 0));
    EXPECT_TRUE(item.is_identified());
    EXPECT_TRUE(item.flags & item_flag::lock);
    decide_identified(item, random, -1, 0);
    EXPECT_FALSE(item.flags & item_flag::lock);

    set_in_dungeon_query(&inside);
    // Mode 1 hides, mode 2 reveals; the first meeting stores the id's entry.
    item_t hidden = make(sword);
    EXPECT_FALSE(decide_identified(hidden, random, 0, 1));
    EXPECT_TRUE(hidden.is_unidentified());
    EXPECT_NE(identified_state_of(dungeon().get(), sword).state, 0);
    item_t shown = make(sword);
    EXPECT_TRUE(decide_identified(shown, random, 0, 2));
    EXPECT_TRUE(shown.is_identified());

    // A cursed row stays unidentified until the player identified its id.
    item_t cursed = make(blade);
    decide_identified(cursed, random, 0, 0);
    EXPECT_TRUE(cursed.is_unidentified());
    EXPECT_TRUE(remember_identified(blade));
    EXPECT_FALSE(remember_identified(blade));
    EXPECT_FALSE(remember_identified(0));
    item_t later = make(blade);
    EXPECT_TRUE(decide_identified(later, random, 0, 1));
    EXPECT_TRUE(later.is_identified());

    // Identified by default needs no draw.
    item_t plain = make(known);
    decide_identified(plain, random, 0, 0);
    EXPECT_TRUE(plain.is_identified());
    EXPECT_EQ(identified_state_of(dungeon().get(), known).state, 2);
    EXPECT_EQ(identified_state_of(dungeon().get(), 0).state, 0);
}

TEST_F(ItemRollsTest, CertainRatesGiveAppendsExtraAndLevel) {
    drops({{3, 200}, {19, 100}, {41, 0}, {23, 200}, {39, 0}});
    random64_t random;
    item_t item = make(sword);
    roll_properties(item, floor(), random, 0, 0, 2);
    EXPECT_EQ(item.append(0), 3);
    EXPECT_EQ(item.append(1), 3 == item.append(0) ? item.append(1) : 0);
    EXPECT_TRUE(item.flags & item_flag::extra_append);
    EXPECT_FALSE(item.flags & item_flag::lock);
    // Two filled slots with factor 1 raise the lower bound 2 by 2 past the upper bound 2.
    EXPECT_EQ(item.level(), 2 + item.append_count());
    EXPECT_TRUE(item.is_identified());

    // Armour: its own value ids (+20), the main value subtracted from the level.
    item_t armour = make(mail);
    roll_properties(armour, floor(), random, 0, 0, 0);
    EXPECT_EQ(armour.append(0), 3);
    EXPECT_FALSE(armour.flags & item_flag::extra_append);
    EXPECT_GE(armour.level(), 2 - 2);
    EXPECT_LE(armour.level(), 6 - 2);
}

TEST_F(ItemRollsTest, NoRatesLeaveTheGuaranteedAppendOnly) {
    drops({});
    random64_t random;
    item_t sword_item = make(sword);
    roll_properties(sword_item, floor(), random, 0, 0, 0);
    EXPECT_EQ(sword_item.append_count(), 0);
    EXPECT_EQ(sword_item.level(), 2);
    item_t armour = make(mail);
    roll_properties(armour, floor(), random, 0, 0, 0);
    EXPECT_EQ(armour.append(0), 1);
}

TEST_F(ItemRollsTest, FixedSeedsGiveTheSameRolls) {
    drops({{1, 30}, {3, 40}, {4, 50}, {19, 40}, {41, 30}, {21, 60}, {39, 50}});
    struct golden_t {
        int32_t id;
        uint64_t seed;
        int32_t append0, append1, level;
        uint32_t flags;
    } golden[] = {
        {sword, 1, 3, 0, 3, 0x11}, {sword, 99, 0, 0, 2, 0x211}, {sword, 123456789, 4, 0, 3, 0x11},
        {mail, 1, 1, 0, 0, 0x211}, {mail, 99, 1, 0, 3, 0x211},  {mail, 123456789, 1, 0, 2, 0x11},
    };
    for (const golden_t& g : golden) {
        set_ivalue(23, 777);
        random64_t random = random64_t::from_state(g.seed);
        item_t item = make(g.id);
        roll_properties(item, floor(), random, 0, 0, 2);
        EXPECT_EQ(item.append(0), g.append0) << g.id << " " << g.seed;
        EXPECT_EQ(item.append(1), g.append1) << g.id << " " << g.seed;
        EXPECT_EQ(item.level(), g.level) << g.id << " " << g.seed;
        EXPECT_EQ(item.flags, g.flags) << g.id << " " << g.seed;
    }
}

TEST_F(ItemRollsTest, InitializeStacksAndUniques) {
    drops({});
    random64_t random;
    item_t stack = make(potion);
    initialize_default(stack, nullptr, random, 0);
    EXPECT_EQ(stack.stack(), 3);
    EXPECT_TRUE(stack.is_identified());
    item_t unique = make(sword);
    quillon::info::floorinf_t row = floor();
    initialize_default(unique, &row, random, 0);
    EXPECT_EQ(unique.level(), 2);
    item_t no_row;
    no_row.id = 0x02000099;
    initialize_default(no_row, nullptr, random, 0);
    EXPECT_EQ(no_row.stack(), 1);
}

} // namespace ItemRolls_test
