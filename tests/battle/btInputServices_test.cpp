// Small services of the battle input: the compass names, the input latch on the system timer and the step to
// the next double.
#include "battle/control/btInputServices.h"

#include "platform/win32/time.h"
#include "qlib/SystemTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace btInputServices_test {

namespace {

using namespace quillon;

int64_t fake_ns = 0;
int64_t FakeClock() {
    return fake_ns;
}

// The system timer on a clock the test moves.
class Latch : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_ns = 10'000'000;
        platform::SetMonotonicClockSource(FakeClock);
    }
    void TearDown() override { platform::SetMonotonicClockSource(nullptr); }
    static void Advance(double seconds) { fake_ns += int64_t(seconds * 1e9); }
};

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

} // namespace

TEST(DirectionName, CompassNamesAndTheRest) {
    struct Case {
        int32_t direction;
        const char16_t* name;
    } cases[] = {{-1, u"Unknown"},
                 {0, u"North"},
                 {1, u"NE"},
                 {2, u"East"},
                 {3, u"SE"},
                 {4, u"South"},
                 {5, u"SW"},
                 {6, u"West"},
                 {7, u"NW"},
                 {8, u"DIR(8)"},
                 {-2, u"DIR(-2)"},
                 {100, u"DIR(100)"},
                 {INT32_MIN, u"DIR(-2147483648)"}};
    for (const Case& c : cases) {
        std::u16string out = u"dir ";
        EXPECT_EQ(&battle::direction_name(out, c.direction), &out);
        EXPECT_EQ(out, u"dir " + std::u16string(c.name)) << c.direction;
    }
}

TEST_F(Latch, ALatchedValueCountsForThreeTenthsOfASecond) {
    battle::input_latch_t latch;
    uint16_t out = 99;
    latch.take(out);
    EXPECT_EQ(out, 0) << "never latched";

    latch.set(0x1234);
    Advance(0.29);
    latch.take(out);
    EXPECT_EQ(out, 0x1234);
    latch.take(out);
    EXPECT_EQ(out, 0) << "taking empties the latch";

    latch.set(0x55);
    Advance(0.31);
    latch.take(out);
    EXPECT_EQ(out, 0) << "too old";
    latch.take(out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(latch.value, 0);

    latch.set(7);
    latch.set(8);
    latch.take(out);
    EXPECT_EQ(out, 8) << "the newest value wins";
}

TEST(NextDoubleAbove, OneStepUpInEveryRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double smallest = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(battle::next_double_above(0.0), 4.9406564584124654e-324);
    EXPECT_EQ(battle::next_double_above(-0.0), smallest);
    EXPECT_EQ(battle::next_double_above(1.0), 1.0000000000000002);
    EXPECT_EQ(Bits(battle::next_double_above(2.5)), Bits(2.5) + 1);
    EXPECT_EQ(Bits(battle::next_double_above(-2.5)), Bits(-2.5) - 1) << "toward zero below it";
    EXPECT_EQ(battle::next_double_above(-smallest), -0.0);
    EXPECT_EQ(battle::next_double_above(std::numeric_limits<double>::max()), inf);
    EXPECT_EQ(battle::next_double_above(inf), inf);
    EXPECT_EQ(battle::next_double_above(-inf), -std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isnan(battle::next_double_above(std::nan(""))));
    // The console truncates the nudged value: a value a hair below an integer reaches it.
    EXPECT_EQ(int(battle::next_double_above(std::nextafter(3.0, 0.0))), 3);
}

} // namespace btInputServices_test
