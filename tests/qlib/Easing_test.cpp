// Easing curves at their listed points.
#include "qlib/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Easing_test {

namespace {

TEST(EasingTest, CurvesAtListedPoints) {
    struct Case {
        uint32_t type;
        double t;
        double result;
    };
    const Case cases[] = {
        {0, 0.3, 0.3},
        {99, 0.3, 0.3},
        {32, 0.7, 0.7},
        {1, 1, 1},
        {1, 0, 0},
        {2, 0, 0},
        {2, 1, 1},
        {3, 0.5, 0.5},
        {4, 0.5, 0.25},
        {5, 0.5, 0.75},
        {6, 0.5, 0.5},
        {6, 0.25, 0.125},
        {6, 0.75, 0.875},
        {7, 0.5, 0.125},
        {8, 0.5, 0.875},
        {9, 0.5, 0.5},
        {9, 0.25, 0.0625},
        {10, 0.5, 0.0625},
        {11, 0.5, 0.9375},
        {12, 0.5, 0.5},
        {13, 0.5, 0.03125},
        {14, 0.5, 0.96875},
        {15, 0.5, 0.5},
        {16, 1, 1},
        {16, 0, 0},
        {17, 1, 0.99609375},
        {17, 0, 0},
        {18, 0.5, 0.5},
        {19, 0.75, 0.5},
        {20, 0.25, 0.5},
        {21, 1, 1},
        {21, 0, 0},
        {22, 1, 1},
        {22, 0, 0},
        {23, 1, 1},
        {23, 0, 0},
        {24, 0.5, 0.5},
        {24, 0, 0},
        {24, 1, 1},
        {25, 1, std::sin(4.5 * M_PI)},
        {26, 1, 1},
        {27, 0.5, std::sin(2 * M_PI) * 0.75 + 0.5},
        {28, 1, std::fabs(std::sin(3.5 * M_PI))},
        {29, 0, 0},
        {30, 0, 8 * std::pow(2.0, -8) * 0},
        {31, 0, 1},
        {31, -5, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(quillon::ease_by_type(c.type, c.t), c.result, 1e-12) << "type " << c.type << " t " << c.t;
}

TEST(EasingTest, StrictComparisonsChooseTheLaterFormulaAtTheBorder) {
    // Type 27: t = 0.45 takes the middle formula, t = 0.55 the last.
    EXPECT_DOUBLE_EQ(quillon::ease_by_type(27, 0.45), std::sin(4 * M_PI * 0.45) * 0.75 + 0.5);
    double u = 0.55 - 1;
    EXPECT_DOUBLE_EQ(quillon::ease_by_type(27, 0.55), 1 - std::sin(9 * M_PI * 0.55) * 8 * (u * u * u * u));
    EXPECT_DOUBLE_EQ(quillon::ease_by_type(30, 0.5),
                     1 - 8 * std::pow(2.0, -4) * std::fabs(std::sin(3.5 * M_PI)));
}

TEST(EasingTest, ValuesOutsideTheUnitRangeAreNotClamped) {
    EXPECT_TRUE(std::isnan(quillon::ease_by_type(19, 1.5)));
    EXPECT_DOUBLE_EQ(quillon::ease_by_type(4, 2), 4);
    EXPECT_DOUBLE_EQ(quillon::ease_by_type(0, -3), -3);
    EXPECT_EQ(EaseConstOne(0.25f), 1.0f);
    EXPECT_EQ(quillon::ease_by_type(17, 1), 0.99609375);
    EXPECT_EQ(quillon::ease_by_type(16, 1), 1.0);
    EXPECT_EQ(quillon::ease_by_type(6, 0.5), 0.5);
}

} // namespace

} // namespace Easing_test
