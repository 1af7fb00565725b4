// Status, dungeon and dung2 records: defaults, the dungeon seed, reservations and the pair draw.
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace StatusRecords_test {

using namespace quillon::data;

namespace {

class StatusRecordsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        testsupport::LogCapture quiet;
        reset_game_state();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
};

} // namespace

TEST(DungeonSeed, AllZeroWordsFirstDraw) {
    dungeon_seed_t seed{{0, 0, 0, 0}};
    EXPECT_EQ(seed.draw(), 0xFFFFFFFFu);
    EXPECT_EQ(seed.s[0], 0xFFFFFFFFu);
    EXPECT_EQ(seed.s[1], 1u);
    EXPECT_EQ(seed.s[2], 0xFFFFFFFFu);
    EXPECT_EQ(seed.s[3], 0x80000000u);
    // Words that step to 0 are replaced from the others, or by the published constants.
    struct case_t {
        uint32_t before[4], after[4];
    } cases[] = {
        {{1, 0xFFFFFFFF, 1, 0x7FFFFFFF}, {0x40000000, 362436069, 362436069, 0x40000000}},
        {{1, 0xFFFFFFFF, 1, 0xFFFFFFFF}, {123456789, 123456789, 521288629, 521288629}},
    };
    for (const auto& c : cases) {
        dungeon_seed_t words{{c.before[0], c.before[1], c.before[2], c.before[3]}};
        EXPECT_EQ(words.draw(), c.after[0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(words.s[k], c.after[k]) << k;
    }
}

TEST_F(StatusRecordsTest, DungeonRecordFromTheSeedVariables) {
    for (int k = 0; k < 4; ++k)
        set_ivalue(8 + k, 1000 + k);
    ASSERT_EQ(dungeon_if_present(), nullptr);
    dungeon_section_t& holder = dungeon();
    EXPECT_EQ(holder.decoded, 0);
    EXPECT_EQ(holder.bytes_valid, 0);
    dungeon_seed_t expected{{1000, 1001, 1002, 1003}};
    const dungeon_t& d = holder.value;
    for (int k = 1; k <= dungeon_t::seed_count; ++k)
        EXPECT_EQ(d.seed[k].x, expected.draw()) << k;
    EXPECT_EQ(d.counter, 4);
    EXPECT_EQ(d.flag_a, 1);
    EXPECT_EQ(d.flag_b, 1);
    EXPECT_EQ(d.cell[0], INT32_MIN);
    EXPECT_EQ(d.block, nullptr);
    // The same words give the same 29 seeds; a rebuild through get() after a load does too.
    std::vector<uint32_t> first;
    for (int k = 1; k <= dungeon_t::seed_count; ++k)
        first.push_back(d.seed[k].x);
    install_dungeon(nullptr);
    dungeon_section_t& again = dungeon();
    again.load(nullptr, 0);
    for (int k = 1; k <= dungeon_t::seed_count; ++k)
        EXPECT_EQ(again.get().seed[k].x, first[size_t(k - 1)]) << k;
}

TEST_F(StatusRecordsTest, StatusDefaultsAndCappedLimit) {
    status_t& s = status().get();
    EXPECT_EQ(s.hp, DBL_MAX);
    EXPECT_EQ(s.mp, 0x7FFFFFFF);
    EXPECT_EQ(s.cache_b, -1);
    {
        testsupport::LogCapture quiet;
        EXPECT_EQ(s.capped_limit(), 1); // entry 3 missing: cap 1
    }
    quillon::btConfig::reset();
    set_config({{3, "-4"}});
    EXPECT_EQ(s.capped_limit(), 0);
    quillon::btConfig::reset();
    set_config({{3, "30"}});
    s.tp = -3;
    EXPECT_EQ(s.capped_limit(), 0);
    s.tp = 12;
    EXPECT_EQ(s.capped_limit(), 12);
    EXPECT_EQ(s.valet_state(5).hp(), DBL_MAX);
    s.valet_state(5).hp() = 3.5;
    EXPECT_EQ(s.valet_states.at(5).hp(), 3.5);
}

TEST(Reservations, KindsRemapAndWrite) {
    auto three = make_reserve(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->kind, 3);
    auto* r3 = static_cast<reserve_t<3>*>(three.get());
    EXPECT_EQ(r3->d, -1);
    EXPECT_EQ(r3->e, -1);
    EXPECT_EQ(static_cast<reserve_t<2>*>(make_reserve(2).get())->d, 0);
    EXPECT_EQ(make_reserve(4), nullptr);
    three->a = 7;
    three->remap({{8, 80}});
    EXPECT_EQ(three->a, 7);
    three->remap({{7, 70}, {8, 80}});
    EXPECT_EQ(three->a, 70);

    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    r3->b = -2;
    three->write(root);
    std::vector<uint8_t> bytes;
    root.finish(bytes);
    std::string expected = testsupport::tagged_from_json("[70, -2, 0, -1, -1]");
    EXPECT_EQ(bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST(Dung2, PairsAndEntries) {
    dung2_t d;
    EXPECT_EQ(d.bound, 0x7FFFFFFF);
    EXPECT_EQ(d.id, -1);
    d.note_pair(3, 4);
    d.note_pair(5, 6);
    EXPECT_EQ(d.count_a, 2);
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.id2, 6);
    EXPECT_TRUE(d.flag);
    EXPECT_EQ(d.count_b, 0);
    EXPECT_FALSE(d.find_entry(1));
    d.set_entry(1, 10, -10);
    d.set_entry(1, 11, -11);
    EXPECT_EQ(d.find_entry(1), (std::pair<uint32_t, int32_t>{11, -11}));
}

TEST(PairDraw, OneStateAdvancesByTwoSteps) {
    using quillon::Xorshift::xorshift_t;
    for (int second : {0, 1}) {
        xorshift_t<32> pair[2] = {xorshift_t<32>(111), xorshift_t<32>(222)};
        xorshift_t<32> expected = pair[second];
        uint32_t r1 = expected.next(), r2 = expected.next();
        double u = (double(r1) + double(r2) * 2147483648.0) / 4611686018427387904.0;
        EXPECT_EQ(quillon::Xorshift::bernoulli32_pair(pair, 0.5, second), 0.5 > u);
        EXPECT_EQ(pair[second].x, expected.x);
        EXPECT_EQ(pair[1 - second].x, second ? 111u : 222u);
    }
    xorshift_t<32> pair[2] = {xorshift_t<32>(111), xorshift_t<32>(222)};
    EXPECT_TRUE(quillon::Xorshift::bernoulli32_pair(pair, 1.0, 0));
    EXPECT_FALSE(quillon::Xorshift::bernoulli32_pair(pair, 0.0, 1));
    EXPECT_EQ(pair[0].x, 111u);
    EXPECT_EQ(pair[1].x, 222u);
}

} // namespace StatusRecords_test
