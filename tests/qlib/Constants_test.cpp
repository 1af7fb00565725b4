// The numeric globals hold the values the screens, the graphic state objects and the draws rely on.
#include "qlib/Constants.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace Constants_test {

using namespace quillon::constants;

TEST(ConstantsTest, LayoutRoundingGoesToTheNearestAndTiesToEven) {
    struct {
        double in;
        float out;
    } cases[] = {{559.8, 560}, {20.4, 20}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {3.49, 3}};
    for (auto c : cases)
        EXPECT_EQ(quillon::round_layout(c.in), c.out) << c.in;
    EXPECT_FALSE(std::signbit(quillon::round_layout(0.4))) << "rounding keeps 0 positive";
}

TEST(ConstantsTest, CampLayoutValues) {
    const float expected[8] = {24, 290, 926, 896, 144, 192, 560, 20};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(camp_layout[i], expected[i]) << i;
    EXPECT_EQ(quillon::design_width, 1280);
    EXPECT_EQ(quillon::design_height, 720);
}

TEST(ConstantsTest, BlendPresetsCarryTheirIdsAndDirect3DNumbers) {
    const int expected[7][3] = {{5, 6, 1}, {5, 6, 1}, {5, 2, 1}, {1, 4, 1}, {1, 10, 1}, {1, 3, 1}, {5, 2, 3}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(blend_presets[i].src_blend, expected[i][0]) << i;
        EXPECT_EQ(blend_presets[i].dest_blend, expected[i][1]) << i;
        EXPECT_EQ(blend_presets[i].blend_op, expected[i][2]) << i;
        EXPECT_EQ(blend_presets[i].id, i);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(blend_ex_presets[i].values[15], i);
        EXPECT_EQ(blend_ex_presets[i].values[6], -1);
        EXPECT_EQ(blend_ex_presets[i].flag, (i == 3 || i == 5) ? 1 : 0);
    }
    const int32_t preset5[16] = {1, 1, 3, 1, 6, 2, -1, 1, 16, 1, 3, 2, 1, 1, 1, 5};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(blend_ex_presets[5].values[k], preset5[k]) << k;
    // The first three ints repeat a simple preset's operation and factors.
    EXPECT_EQ(blend_ex_presets[0].values[0], blend_presets[0].blend_op);
    EXPECT_EQ(blend_ex_presets[0].values[1], blend_presets[0].src_blend);
    EXPECT_EQ(blend_ex_presets[0].values[2], blend_presets[0].dest_blend);
}

TEST(ConstantsTest, CameraPerspectiveLightAndMaterialDefaults) {
    EXPECT_EQ(default_camera[0], 0.0f);
    EXPECT_EQ(default_camera[3], 0.0f);
    EXPECT_FLOAT_EQ(default_camera[4], 0.7853982f);
    EXPECT_FLOAT_EQ(default_camera[5], 141.42136f);
    float zero[6];
    camera_from_offset(0, 0, 0, zero);
    EXPECT_FLOAT_EQ(zero[4], 1.5707964f);
    EXPECT_EQ(zero[5], 0.0f);
    EXPECT_FLOAT_EQ(default_perspective[0], 0.7853982f);
    EXPECT_EQ(default_perspective[3], 2000.0f);
    EXPECT_EQ(default_light_type, 3);
    EXPECT_EQ(default_light_direction[1], 1.0f);
    EXPECT_EQ(default_material_diffuse[3], 1.0f);
    EXPECT_EQ(default_material_ambient[0], 1.0f);
    for (auto& corner : unit_quad) {
        EXPECT_EQ(std::fabs(corner[0]), 0.5f);
        EXPECT_EQ(std::fabs(corner[1]), 0.5f);
    }
    EXPECT_EQ(cos_half_pi_single, -4.371139000186241e-08);
}

TEST(ConstantsTest, DrawBoundsAreTheExtremeRepresentableValues) {
    EXPECT_EQ(draw_float_co_high, std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(draw_float_oo_low, FLT_MIN);
    EXPECT_EQ(draw_double_co_high, std::nextafter(1.0, 0.0));
    EXPECT_EQ(draw_double_oo_low, DBL_MIN);
    EXPECT_EQ(draw_double_cc_high, 1.0);
}

} // namespace Constants_test
