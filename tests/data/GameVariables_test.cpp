// Game variables, the item selection and the streak-damped draws.
#include "data/GameState.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace GameVariables_test {

using namespace quillon::data;
using quillon::basic_string_t;

namespace {

class GameVariablesTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        testsupport::LogCapture quiet;
        reset_game_state();
        ivalues().clear();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
};

} // namespace

TEST_F(GameVariablesTest, TrailingZerosAreNotKept) {
    ivalues() = {5, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    set_ivalue(9, 0);
    EXPECT_EQ(ivalues(), (std::vector<int32_t>{5}));
    set_ivalue(3, 0);
    EXPECT_EQ(ivalues().size(), 1u);
    ivalues().clear();
    ivalues().shrink_to_fit();
    set_ivalue(100, 3);
    EXPECT_EQ(ivalues().size(), 101u);
    EXPECT_GE(ivalues().capacity(), 110u);
    EXPECT_EQ(ivalue_at(100), 3);
    EXPECT_EQ(ivalue_at(99), 0);
    EXPECT_EQ(ivalue_at(5000), 0);
    EXPECT_EQ(sections().ivalue.bytes_valid, 0);
}

TEST_F(GameVariablesTest, OnlyPlayerAndPassiveVariablesBumpTheRevision) {
    for (int index : {0, 1, 2, 14, 15, 16, 17}) {
        uint32_t before = revision();
        set_ivalue(index, 9);
        EXPECT_EQ(revision() != before, index == 0 || index == 15 || index == 16) << index;
        before = revision();
        sections().ivalue.encoded();
        set_ivalue(index, 9); // the same value: nothing marked, nothing bumped
        EXPECT_EQ(revision(), before);
        EXPECT_EQ(sections().ivalue.bytes_valid, 1);
    }
    EXPECT_EQ(player_unit_or_zero(), 9);
    ivalues().clear();
    EXPECT_EQ(player_unit_or_zero(), 0);
}

TEST_F(GameVariablesTest, IndicesPastTheBoundAreRefusedWithOneLine) {
    for (int32_t index : {int32_t(variable_index_bound), -1, INT32_MIN}) {
        testsupport::LogCapture log;
        sections().ivalue.encoded();
        set_ivalue(index, 5);
        set_fvalue(index, 1.5);
        set_svalue(index, basic_string_t<char16_t>(u"x"));
        EXPECT_TRUE(ivalues().empty());
        EXPECT_TRUE(fvalues().empty());
        EXPECT_TRUE(svalues().empty());
        EXPECT_EQ(sections().ivalue.bytes_valid, 1);
        EXPECT_NE(log.text().find("variable index out of range; nothing stored. ivalue"), std::string::npos);
        EXPECT_NE(log.text().find("svalue " + std::to_string(uint32_t(index))), std::string::npos);
    }
    set_ivalue(int32_t(variable_index_bound - 1), 1);
    EXPECT_EQ(ivalues().size(), variable_index_bound);
}

TEST_F(GameVariablesTest, StringAndRealVariables) {
    set_svalue(3, basic_string_t<char16_t>(u"abc"));
    EXPECT_EQ(svalues().size(), 4u);
    EXPECT_EQ(std::u16string(svalue_at(3).c_str()), u"abc");
    EXPECT_TRUE(svalue_at(2).empty());
    EXPECT_EQ(&svalue_at(90), &svalue_at(91)); // one shared empty string
    set_svalue(1, basic_string_t<char16_t>(u"b"));
    set_svalue(3, basic_string_t<char16_t>());
    EXPECT_EQ(svalues().size(), 2u);
    set_svalue(7, basic_string_t<char16_t>());
    EXPECT_EQ(svalues().size(), 2u);

    sections().fvalue.encoded();
    set_fvalue(2, 0.5);
    EXPECT_EQ(fvalues(), (std::vector<double>{0, 0, 0.5}));
    EXPECT_EQ(sections().fvalue.bytes_valid, 0);
    set_fvalue(2, 0.0);
    EXPECT_TRUE(fvalues().empty());
    EXPECT_EQ(fvalue_at(2), 0.0);
}

TEST_F(GameVariablesTest, ItemSelection) {
    auto& items = item_section(item_list_id_t::items).get();
    items.items.resize(3);
    items.items[2].id = 77;
    EXPECT_EQ(select_item(item_list_id_t::items, 2).list, item_list_id_t::items);
    ASSERT_NE(selected_item(), nullptr);
    EXPECT_EQ(selected_item()->id, 77);
    items.items.resize(1); // the list shrank under the selection
    EXPECT_EQ(selected_item(), nullptr);
    select_item(item_list_id_t::items, 3);
    EXPECT_FALSE(item_selection().list);
    EXPECT_EQ(selected_item(), nullptr);
    select_item(item_list_id_t::items, -1);
    EXPECT_EQ(selected_item(), nullptr);
    item_selection().copy = std::make_unique<item_t>();
    item_selection().copy->id = 5;
    EXPECT_EQ(selected_item()->id, 5);
    select_item(item_list_id_t::items, 0);
    EXPECT_EQ(item_selection().copy, nullptr);
}

TEST_F(GameVariablesTest, ResultAndShortcuts) {
    sections().result.encoded();
    uint32_t before = revision();
    last_result().code = 4;
    reset_last_result();
    EXPECT_EQ(last_result(), last_result_t{});
    EXPECT_EQ(sections().result.bytes_valid, 0);
    EXPECT_NE(revision(), before);
    sections().shortcut.encoded();
    set_shortcut_slot(9, {4, 5});
    EXPECT_EQ(shortcut()[9], (std::pair<int32_t, int32_t>{4, 5}));
    EXPECT_EQ(sections().shortcut.bytes_valid, 0);
    set_shortcut_slot(10, {1, 1});
}

TEST(StreakRng, AdjustBands) {
    struct case_t {
        double p;
        int streak;
        double q;
        bool reached;
    } cases[] = {
        {0.1, 1, 0.1 / 0.15 * 0.175, true},
        {0.15, 0, 0.15 / 0.15 * 0.175, false},
        {0.9, 1, 0.825 + (0.9 - 0.85) / 0.15000000000000002 * 0.17599999999999993, true},
        {0.2, 2, 0.149 + (0.2 - 0.15) / 0.15 * 0.17600000000000002, true},
        {0.3, 1, 0.149 + (0.3 - 0.15) / 0.15 * 0.17600000000000002, false},
        {0.75, 2, 0.6749999999999999 + (0.75 - 0.7) / 0.15000000000000002 * 0.17600000000000005, true},
        {0.4, 99, 0.299 + (0.4 - 0.3) / 0.15000000000000002 * 0.17600000000000005, false},
        {0.6, 99, 0.525 + (0.6 - 0.55) / 0.1499999999999999 * 0.17599999999999993, false},
        {0.5, 3, 0.5, true},
        {0.5, 2, 0.5, false},
    };
    for (const auto& c : cases) {
        double q = c.p;
        EXPECT_EQ(streak_rng_t::adjust(q, c.streak), c.reached) << c.p;
        EXPECT_EQ(q, c.q) << c.p; // the exact doubles
    }
}

TEST(StreakRng, RollDampsRunsOfOneResult) {
    streak_rng_t rng;
    rng.state = quillon::Xorshift::xorshift_t<64>::from_state(12345);
    // p = 0.5: after three equal results the fourth is the opposite, without a draw.
    for (int round = 0; round < 50; ++round) {
        bool before_last = rng.last;
        int before_streak = rng.streak;
        auto state = rng.state.state();
        bool r = rng.roll(0.5);
        if (before_streak >= 3) {
            EXPECT_EQ(r, !before_last);
            EXPECT_EQ(rng.state.state(), state);
        }
        EXPECT_LE(rng.streak, 3);
    }
    // p = 0.1 after a success: forced to fail without a draw.
    rng.last = true;
    rng.streak = 1;
    auto state = rng.state.state();
    EXPECT_FALSE(rng.roll(0.1));
    EXPECT_EQ(rng.state.state(), state);
    EXPECT_FALSE(rng.last);
    EXPECT_EQ(rng.streak, 1);
    // After failures the draw compares with q = 0.1 / 0.15 * 0.175.
    for (uint64_t seed : {1ull, 2ull, 99ull, 123456789ull}) {
        streak_rng_t r;
        r.state = quillon::Xorshift::xorshift_t<64>::from_state(seed);
        r.last = false;
        r.streak = 4;
        auto copy = r.state;
        double u = quillon::Xorshift::canonical(copy);
        EXPECT_EQ(r.roll(0.1), 0.1 / 0.15 * 0.175 > u) << seed;
        EXPECT_EQ(r.state.state(), copy.state());
    }
    streak_rng_t edge;
    auto edge_state = edge.state.state();
    EXPECT_TRUE(edge.roll(1.0));
    EXPECT_FALSE(edge.roll(0.0));
    EXPECT_FALSE(edge.roll(-2.0));
    EXPECT_EQ(edge.state.state(), edge_state);
    EXPECT_FALSE(edge.last);
    EXPECT_EQ(edge.streak, 2);
}

} // namespace GameVariables_test
