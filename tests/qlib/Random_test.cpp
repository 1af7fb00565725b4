// Engines, draws with their exact output consumption, identifiers and floating-point helpers.
#include "qlib/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace Random_test {

using namespace quillon::Xorshift;

namespace {

// Hands out scripted outputs and counts them.
template <int B> struct ScriptedEngine {
    static constexpr int output_bits = B;
    std::deque<uint32_t> outputs;
    int used = 0;
    uint32_t next() {
        ++used;
        uint32_t v = outputs.empty() ? 0 : outputs.front();
        if (!outputs.empty())
            outputs.pop_front();
        return v;
    }
};

TEST(XorshiftTest, EnginesFollowTheirVectors) {
    xorshift_t<64> e64;
    EXPECT_EQ(e64.next(), 4225635760u);
    EXPECT_EQ(e64.state(), 8748534153485358512ull);
    EXPECT_EQ(e64.next(), 2922169755u);
    EXPECT_EQ(e64(), 659725008u);
    xorshift_t<64> skipped;
    skipped.discard(3);
    EXPECT_EQ(skipped.state(), e64.state());
    EXPECT_EQ(xorshift_t<64>(false).next(), 0u);
    keyed_source_t zero(0), keyed(7);
    EXPECT_EQ(zero.engine.next(), 0u);
    EXPECT_EQ(keyed.engine.state(), 0x0139408DCBBF7A44ull);

    xorshift_t<32> e32(2463534242u);
    EXPECT_EQ(e32.next(), 361735857u);
    EXPECT_EQ(e32.next(), 1248683453u);
    xorshift_t<32> s32(2463534242u);
    s32.discard(3);
    EXPECT_EQ(e32.next(), 1032072400u);
    EXPECT_EQ(s32.x, e32.x);

    global_state_t saved = global_state;
    global_state = {123456789, 362436069, 521288629, 88675123};
    EXPECT_EQ(global_rand(), 3701687786u);
    EXPECT_EQ(global_rand(), 458299110u);
    EXPECT_EQ(global_rand(), 2500872618u);
    global_state = saved;
}

TEST(XorshiftTest, The128BitEngineIsTheGlobalStep) {
    // The default state is the published one; its outputs are the published sequence.
    xorshift_t<128> e;
    EXPECT_EQ(e, (xorshift_t<128>{123456789, 362436069, 521288629, 88675123}));
    EXPECT_EQ(e.next(), 3701687786u);
    EXPECT_EQ(e(), 458299110u);
    xorshift_t<128> skipped;
    skipped.discard(2);
    EXPECT_EQ(skipped, e);

    // The program-wide state steps by the same rule, word for word.
    global_state_t saved = global_state;
    xorshift_t<128> local{1, 2, 3, 0xFFFFFFFFu};
    global_state = local;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(global_rand(), local.next()) << i;
    EXPECT_EQ(global_state, local);
    global_state = saved;

    // An all-zero state stays zero; seeding gives a fresh state each time.
    xorshift_t<128> zero{0, 0, 0, 0};
    EXPECT_EQ(zero.next(), 0u);
    xorshift_t<128> a, b;
    a.seed_random();
    b.seed_random();
    EXPECT_NE(a, b);
}

TEST(XorshiftTest, GlobalStateIsSeededBeforeTheProgramRuns) {
    EXPECT_TRUE(global_state.x | global_state.y | global_state.z | global_state.w);
}

TEST(UniformIntTest, OutputsConsumedPerDraw) {
    struct Case {
        int32_t lo, hi;
        std::vector<uint32_t> outputs;
        int32_t result;
        int used;
    };
    const Case cases32[] = {
        {5, 5, {}, 5, 0},
        {INT32_MIN, INT32_MAX, {0x80000005u}, 5, 1},
        {0, 2, {0xFFFFFFFFu, 5}, 2, 2}, // the first falls into the incomplete last block
        {10, 19, {123}, 13, 1},
        {-3, 3, {6}, 3, 1},
    };
    for (const Case& c : cases32) {
        ScriptedEngine<32> e{{c.outputs.begin(), c.outputs.end()}};
        EXPECT_EQ(uniform_int({c.lo, c.hi}, e), c.result) << c.lo << ".." << c.hi;
        EXPECT_EQ(e.used, c.used) << c.lo << ".." << c.hi;
    }
    const Case cases31[] = {
        {5, 5, {}, 5, 0},
        {INT32_MIN, INT32_MAX, {1, 3}, static_cast<int32_t>(0x80000003u + 0x80000000u), 2},
        {0, 99, {250}, 50, 1},
        {-1, INT32_MAX, {0, 7}, 6, 2}, // n = 2^31 + 1 needs two outputs an attempt
    };
    for (const Case& c : cases31) {
        ScriptedEngine<31> e{{c.outputs.begin(), c.outputs.end()}};
        EXPECT_EQ(uniform_int({c.lo, c.hi}, e), c.result) << c.lo << ".." << c.hi;
        EXPECT_EQ(e.used, c.used) << c.lo << ".." << c.hi;
    }
}

TEST(UniformIntTest, ThinFormsMatchTheGeneralDraw) {
    xorshift_t<64> a, b;
    for (uint32_t n : {1u, 2u, 3u, 1000u, 0x80000001u}) {
        uint32_t general = static_cast<uint32_t>(uniform_int({0, static_cast<int32_t>(n - 1)}, a));
        EXPECT_EQ(uniform_below(b, n), general);
    }
    xorshift_t<32> c(99), d(99);
    EXPECT_EQ(uniform_int32(c, -5, 5), uniform_int(d, -5, 5));
    EXPECT_EQ(uniform_below32(c, 7), uniform_int({0, 6}, d));
    EXPECT_EQ(c.x, d.x);
    // The program-wide form draws on the global state; the full range takes one output as it is.
    const global_state_t saved = global_state;
    xorshift_t<128> e = global_state;
    EXPECT_EQ(uniform_int128(0, 2147483647), uniform_int(e, 0, 2147483647));
    EXPECT_EQ(uniform_int128(-3, 9), uniform_int(e, -3, 9));
    EXPECT_EQ(global_state, e);
    global_state = saved;
}

TEST(CanonicalTest, TwoOutputsInOrder) {
    ScriptedEngine<32> e{{1, 2}};
    EXPECT_EQ(canonical(e), (1.0 + 2.0 * 4294967296.0) / 18446744073709551616.0);
    EXPECT_EQ(e.used, 2);
    ScriptedEngine<32> top{{0xFFFFFFFFu, 0xFFFFFFFFu}};
    EXPECT_EQ(canonical(top), 1.0); // reached only by rounding
    ScriptedEngine<31> e31{{3, 1}};
    EXPECT_EQ(canonical(e31), (3.0 + 2147483648.0) / 4611686018427387904.0);
    xorshift_t<32> s(5), t(5);
    EXPECT_EQ(canonical32(s), canonical(t));
}

TEST(BernoulliTest, CertainOutcomesDrawNothing) {
    struct Case {
        double p;
        bool result;
        int used;
    };
    const Case cases[] = {{1.0, true, 0},   {2.0, true, 0},           {0.0, false, 0},
                          {-1.0, false, 0}, {std::nan(""), false, 0}, {0.5, true, 2}};
    for (const Case& c : cases) {
        ScriptedEngine<32> e{{0, 0}};
        EXPECT_EQ(bernoulli(e, c.p), c.result) << c.p;
        EXPECT_EQ(e.used, c.used) << c.p;
    }
    xorshift_t<32> pair[2] = {xorshift_t<32>(11), xorshift_t<32>(22)};
    bernoulli_pair(pair, 0.5, 1);
    EXPECT_EQ(pair[0].x, 11u);
    EXPECT_NE(pair[1].x, 22u);
    bernoulli32_pair(pair, 1.0, 0);
    EXPECT_EQ(pair[0].x, 11u);
}

TEST(WeightedPickTest, WalksTheWeightsWithCanonicalTimesTotal) {
    const weighted_entry_t<uint64_t> entries[] = {{1.0, 10}, {2.0, 20}, {1.0, 30}};
    for (uint64_t seed : {1ull, 2ull, 3ull, 77ull, 123456789ull, 88172645463325252ull}) {
        xorshift_t<64> e = xorshift_t<64>::from_state(seed), copy = e;
        double u = canonical(copy) * 4.0;
        uint64_t expected = u <= 1.0 ? 10 : (u - 1.0 <= 2.0 ? 20 : 30);
        const uint64_t* picked = weighted_pick(e, entries, 3, 4.0);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(*picked, expected) << seed;
        EXPECT_EQ(e.state(), copy.state()); // two outputs consumed
    }
    xorshift_t<64> e;
    EXPECT_EQ(weighted_pick(e, entries, 0, 4.0), nullptr);
    EXPECT_EQ(*weighted_pick(e, entries, 3, 1e9), 30u); // past every weight: the last entry
}

TEST(ShuffleTest, SwapsWithDrawsBelowIPlusOne) {
    std::vector<int> values = {0, 1, 2, 3, 4, 5, 6, 7};
    xorshift_t<64> e, replay;
    shuffle(values.begin(), values.end(), e);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 1; i < 8; ++i) {
        uint32_t j = uniform_below(replay, i + 1);
        std::swap(expected[i], expected[j]);
    }
    EXPECT_EQ(values, expected);
    EXPECT_EQ(e.state(), replay.state());
}

TEST(WeightedPickTest, ExactDrawsRoundingAndEmptyTablesOnAnyEngine) {
    // The 32-bit engine's outputs are 31 bits: u = (o1 + o2 * 2^31) / 2^62.
    constexpr uint32_t half = 1u << 30, top = (1u << 31) - 1;
    const weighted_entry_t<int32_t> even[] = {{2.0, 1}, {2.0, 2}};
    const weighted_entry_t<int32_t> zero_last[] = {{1.0, 1}, {3.0, 2}, {0.0, 3}};
    const weighted_entry_t<int32_t> short_total[] = {{1.0, 1}, {1.0, 2}};
    const weighted_entry_t<int32_t> zeros[] = {{0.0, 1}, {0.0, 2}};
    struct Case {
        const char* what;
        const weighted_entry_t<int32_t>* entries;
        size_t count;
        double total;
        std::vector<uint32_t> outputs;
        int32_t picked; // 0: none
        int used;
    };
    const Case cases[] = {
        {"a draw equal to the first weight picks the first", even, 2, 4.0, {0, half}, 1, 2},
        {"just above it picks the second", even, 2, 4.0, {0, half + 1}, 2, 2},
        {"u rounding to 1 ends on the last positive weight", zero_last, 3, 4.0, {top, top}, 2, 2},
        {"past every weight the fallback is the last entry", short_total, 2, 3.0, {top, top}, 2, 2},
        {"a zero total draws and picks the first", zeros, 2, 0.0, {5, 7}, 1, 2},
        {"an empty table draws nothing", even, 0, 4.0, {5, 7}, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedEngine<31> e{{c.outputs.begin(), c.outputs.end()}};
        const int32_t* picked = weighted_pick(e, c.entries, c.count, c.total);
        EXPECT_EQ(picked ? *picked : 0, c.picked) << c.what;
        EXPECT_EQ(e.used, c.used) << c.what;
    }
}

// The four shuffles draw alike: golden orders from the published start states and draw counts.
TEST(ShuffleTest, GoldenOrdersPerLengthForEachVariant) {
    struct Case {
        size_t n;
        std::vector<int> order64, order32;
        uint64_t draws;
    };
    const Case cases[] = {
        {0, {}, {}, 0},
        {1, {0}, {0}, 0},
        {2, {1, 0}, {0, 1}, 1},
        {5, {3, 0, 4, 2, 1}, {3, 4, 2, 0, 1}, 4},
        {40,
         {16, 37, 28, 39, 22, 29, 27, 38, 5, 11, 8, 32, 2, 13, 15, 18, 26, 30, 3, 20,
          19, 4, 1, 24, 7, 33, 36, 31, 10, 25, 23, 9, 34, 21, 14, 0, 6, 17, 35, 12},
         {14, 18, 17, 38, 31, 29, 25, 23, 8, 19, 4, 32, 33, 10, 26, 24, 28, 11, 36, 21,
          37, 27, 9, 13, 30, 39, 3, 12, 0, 22, 35, 1, 15, 34, 6, 5, 7, 2, 16, 20},
         39},
    };
    struct record3_t {
        uint32_t a, b, c;
    };
    struct wide_record_t {
        uint64_t a;
        uint32_t b;
    };
    for (const Case& c : cases) {
        std::vector<int> v(c.n);
        for (size_t i = 0; i < c.n; ++i)
            v[i] = int(i);
        std::vector<int> v64 = v, v32 = v;
        std::vector<record3_t> records(c.n);
        std::vector<wide_record_t> wide(c.n);
        for (size_t i = 0; i < c.n; ++i) {
            records[i] = {uint32_t(i), 0, 0};
            wide[i] = {uint64_t(i) << 40, uint32_t(i)};
        }
        xorshift_t<64> e64, after64;
        xorshift_t<32> e32, e32r(2463534242u), e32w(2463534242u), after32;
        shuffle(v64.begin(), v64.end(), e64);
        shuffle31(v32.begin(), v32.end(), e32);
        shuffle31_records(records.begin(), records.end(), e32r);
        shuffle31_wide_records(wide.begin(), wide.end(), e32w);
        EXPECT_EQ(v64, c.order64) << c.n;
        EXPECT_EQ(v32, c.order32) << c.n;
        for (size_t i = 0; i < c.n; ++i) {
            EXPECT_EQ(int(records[i].a), c.order32[i]) << c.n;
            EXPECT_EQ(int(wide[i].b), c.order32[i]) << c.n;
            EXPECT_EQ(wide[i].a, uint64_t(c.order32[i]) << 40) << c.n;
        }
        after64.discard(c.draws);
        after32.discard(c.draws);
        EXPECT_EQ(e64.state(), after64.state()) << c.n;
        EXPECT_EQ(e32.x, after32.x) << c.n;
        EXPECT_EQ(e32r.x, after32.x) << c.n;
    }
}

TEST(ShuffleTest, ARejectedOutputCostsOneMoreDraw) {
    // States whose second output falls in the last, incomplete block for the draw below 3.
    std::vector<int> v = {0, 1, 2};
    xorshift_t<32> e32(0xb3f6ef05u), after32(0xb3f6ef05u);
    shuffle31(v.begin(), v.end(), e32);
    EXPECT_EQ(v, (std::vector<int>{2, 1, 0}));
    after32.discard(3);
    EXPECT_EQ(e32.x, after32.x);

    v = {0, 1, 2};
    auto e64 = xorshift_t<64>::from_state(0x34822034120ad29ull), after64 = e64;
    shuffle(v.begin(), v.end(), e64);
    EXPECT_EQ(v, (std::vector<int>{0, 2, 1}));
    after64.discard(3);
    EXPECT_EQ(e64.state(), after64.state());
}

TEST(RandomIdTest, IdentifiersDifferAndHaveNoZeroWords) {
    quillon::id128_t a = quillon::make_random_id128();
    quillon::id128_t b = quillon::make_random_id128();
    EXPECT_TRUE(quillon::id128_not_equal(a, b));
    EXPECT_FALSE(quillon::id128_not_equal(a, a));
    xorshift_t<64> e(false);
    e.seed_random();
    EXPECT_NE(e.state(), 0u);
}

TEST(NumericHelpersTest, RoundHalfEven) {
    const std::pair<double, double> cases[] = {{2.5, 2},
                                               {3.5, 4},
                                               {-2.5, -2},
                                               {-3.5, -4},
                                               {2.4, 2},
                                               {-2.4, -2},
                                               {0.5, 0},
                                               {-0.5, 0},
                                               {1.5, 2},
                                               {2.6, 3},
                                               {4503599627370495.5, 4503599627370496.0}};
    for (auto [x, r] : cases)
        EXPECT_EQ(round_half_even(x), r) << x;
    EXPECT_TRUE(std::isnan(round_half_even(std::nan(""))));
}

TEST(NumericHelpersTest, AdjacentFloatingPointValues) {
    EXPECT_EQ(float_next_below(0.0), -4.9406564584124654e-324);
    EXPECT_EQ(float_next_below(-0.0), -4.9406564584124654e-324);
    EXPECT_EQ(float_next_below(1.0), std::nextafter(1.0, 0.0));
    EXPECT_EQ(float_next_below(-1.0), std::nextafter(-1.0, -2.0));
    EXPECT_EQ(float_next_below(INFINITY), std::numeric_limits<double>::max());
    EXPECT_EQ(float_next_below(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(float_next_below(NAN)));
    EXPECT_EQ(quillon::next_float_up(-0.0f), 1.4012984643e-45f);
    EXPECT_EQ(quillon::next_float_up(1.0f), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(quillon::next_float_up(-1.0f), std::nextafter(-1.0f, 0.0f));
    EXPECT_EQ(quillon::next_float_up(-INFINITY), -std::numeric_limits<float>::max());
    EXPECT_EQ(quillon::next_float_up(INFINITY), INFINITY);
}

TEST(NumericHelpersTest, WrapPeriod) {
    struct Case {
        float x, period, result;
    };
    const Case cases[] = {{-1, 360, 359}, {725, 360, 5},   {360, 360, 0},        {-720, 360, 0},
                          {5, 0, 0},      {5, -1, 0},      {INFINITY, 360, 360}, {-INFINITY, 360, 0},
                          {0, 360, 0},    {-0.5f, 1, 0.5f}};
    for (const Case& c : cases)
        EXPECT_EQ(quillon::wrap_period(c.x, &c.period), c.result) << c.x << " " << c.period;
    float inf = INFINITY, p = 1;
    EXPECT_TRUE(std::isnan(quillon::wrap_period(1, &inf)));
    EXPECT_TRUE(std::isnan(quillon::wrap_period(NAN, &p)));
}

} // namespace

} // namespace Random_test
