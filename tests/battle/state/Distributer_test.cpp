// Hit-check distributers: generators from the seed record, the preparation's shuffle and rotation, the drawn
// range and hit chance, and picks.
#include "battle/state/distributer.h"
#include "battle/system/btSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Distributer_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using Xorshift::xorshift_t;

const xorshift_t<128> seeds{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u};

std::vector<distributer_entry_t> Table(std::initializer_list<double> weights) {
    std::vector<distributer_entry_t> out;
    int32_t value = 100;
    for (double w : weights)
        out.push_back({w, value++});
    return out;
}

TEST(Distributers, GeneratorsComeFromTheSeedRecordByMode) {
    for (uint32_t mode : {0u, 1u, 2u, 5u, 33u}) {
        const xorshift_t<64> expected = system_t::derive(seeds, mode, 0);
        struct Probe : hitcheck_distributer_t<void> {
            using hitcheck_distributer_t<void>::hitcheck_distributer_t;
        } probe(seeds, mode);
        EXPECT_EQ(probe.pick_generator.state(), expected.state()) << mode;
        EXPECT_EQ(probe.hit_generator.state(), expected.state()) << mode;
        EXPECT_EQ(probe.low, 0.0);
        EXPECT_EQ(probe.high, 1.0);
        EXPECT_EQ(probe.hit_chance, 0.5);
    }
    race_distributer_t races(seeds);
    EXPECT_EQ(races.pick_generator.state(), system_t::derive(seeds, 1, 0).state());
}

TEST(Distributers, PrepareMovesTheHeaviestLastAndSetsTheRange) {
    race_distributer_t races(seeds);
    races.entries = Table({2, 5, 3});
    const xorshift_t<64> before = races.pick_generator;
    races.prepare();
    EXPECT_EQ(races.pick_generator.state(), before.state()) << "the shuffle draws from a copy";
    ASSERT_EQ(races.entries.size(), 3u);
    EXPECT_EQ(races.entries.back().weight, 5.0);
    EXPECT_EQ(races.low, 0.0);
    EXPECT_EQ(races.high, 9.0);
    EXPECT_DOUBLE_EQ(races.hit_chance, 0.1);
    // The cyclic order of the shuffled table is kept by the rotation.
    std::vector<distributer_entry_t> shuffled = Table({2, 5, 3});
    xorshift_t<64> copy = before;
    Xorshift::shuffle(shuffled.begin(), shuffled.end(), copy);
    const auto heaviest =
        std::find_if(shuffled.begin(), shuffled.end(), [](auto& e) { return e.weight == 5.0; });
    std::rotate(shuffled.begin(), heaviest + 1, shuffled.end());
    EXPECT_EQ(races.entries, shuffled);

    // Preparing again without a pick shuffles from the same state: the same order.
    races.entries = Table({2, 5, 3});
    races.prepare();
    EXPECT_EQ(races.entries, shuffled);

    // Draws lie in [0, 9): the last unit of the heaviest entry is never drawn, so every value shows.
    std::vector<int32_t> seen;
    for (int i = 0; i < 400; ++i)
        seen.push_back(races.pick(-1));
    for (int32_t v : {100, 101, 102})
        EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end()) << v;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), -1), seen.end());
}

TEST(Distributers, EqualWeightsPutTheLastOfThemLastAndTwoEntriesAreNotShuffled) {
    race_distributer_t races(seeds);
    races.entries = Table({4, 1});
    races.prepare();
    EXPECT_EQ(races.entries, (std::vector<distributer_entry_t>{{1, 101}, {4, 100}}));
    races.entries = Table({3, 3});
    races.prepare();
    EXPECT_EQ(races.entries, (std::vector<distributer_entry_t>{{3, 100}, {3, 101}}));
}

TEST(Distributers, EmptyAndTinyTables) {
    race_distributer_t races(seeds);
    races.prepare();
    EXPECT_EQ(races.low, 0.0);
    EXPECT_EQ(races.high, 1.0) << "a total of 0 leaves the range";
    EXPECT_EQ(races.hit_chance, 0.0);
    EXPECT_EQ(races.pick(77), 77);

    // A total of at most 1: high is 0 or below and the first entry always wins.
    races.entries = Table({0.25, 0.5});
    races.prepare();
    EXPECT_LE(races.high, 0.0);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(races.pick(-1), races.entries.front().value);
}

TEST(Distributers, OneSeedAndModeDrawOneSequence) {
    race_distributer_t a(seeds), b(seeds);
    a.entries = b.entries = Table({1, 2, 3, 4, 5, 6});
    a.prepare();
    b.prepare();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.pick(0), b.pick(0)) << i;
    // A pick is one canonical draw (two outputs).
    xorshift_t<64> copy = a.pick_generator;
    const double u = Xorshift::canonical(copy);
    double e = u * (a.high - a.low) + a.low;
    int32_t expected = 0;
    for (const auto& entry : a.entries) {
        if (e < entry.weight) {
            expected = entry.value;
            break;
        }
        e -= entry.weight;
    }
    EXPECT_EQ(a.pick(0), expected);
    EXPECT_EQ(a.pick_generator.state(), copy.state());
}

} // namespace

} // namespace Distributer_test
