// Field render target sizes from the back buffer and the settings.
#include "graphics/field/FieldTargets.h"

#include <gtest/gtest.h>

namespace FieldTargets_test {

namespace {

TEST(FieldTargetsTest, SizesFollowTheBackBufferAndTheSettings) {
    const struct {
        UINT w, h;
        int32_t reflectLevel, fieldReduce;
        FieldTargetSizes want;
    } cases[] = {
        {1280, 720, 1, 0, {1024, 1, 256, 512, 128, 1024}},
        {1280, 720, 1, 1, {1024, 2, 128, 256, 64, 512}},
        {1280, 720, 2, 0, {1024, 1, 512, 1024, 128, 1024}},
        {1280, 720, 0, 0, {1024, 1, 0, 0, 128, 1024}},
        {200, 150, 1, 0, {256, 1, 64, 128, 32, 256}},
        {1024, 1024, 1, 0, {1024, 1, 256, 512, 128, 1024}},
        {1920, 1080, 1, -1, {2048, 1, 512, 1024, 256, 2048}},
        {1280, 720, 40, 40, {1024, 65536, 256, 512, 0, 0}},
    };
    for (const auto& c : cases) {
        const FieldTargetSizes s = ComputeFieldTargetSizes(c.w, c.h, c.reflectLevel, c.fieldReduce);
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " level " +
                                  std::to_string(c.reflectLevel) + " reduce " + std::to_string(c.fieldReduce);
        EXPECT_EQ(s.base, c.want.base) << label;
        EXPECT_EQ(s.divisor, c.want.divisor) << label;
        EXPECT_EQ(s.reflect, c.want.reflect) << label;
        EXPECT_EQ(s.under, c.want.under) << label;
        EXPECT_EQ(s.glare, c.want.glare) << label;
        EXPECT_EQ(s.shadow, c.want.shadow) << label;
    }
}

} // namespace

} // namespace FieldTargets_test
