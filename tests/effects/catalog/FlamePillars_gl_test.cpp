// The ring of flame pillars (id 582) drawn on the headless device against a reference picture, with
// pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace FlamePillars_gl_test {

namespace {

class FlamePillarsGl : public effecttest::CatalogGlTest {
  protected:
    FlamePillarsGl()
        : CatalogGlTest({"ball_02", "ball_05", "circle_02", "circle_04", "effect01", "effect06", "wind_00"}) {
    }
};

TEST_F(FlamePillarsGl, RingOfPillarsAtAQuarterSecond) {
    const std::vector<uint32_t> pixels = Play(Request(582, D3DXVECTOR3(0, -8, 26), 1.0f), 5, {2, 5});
    // Pillars stand on both sides of the ring: lit pixels left and right of the middle column.
    int left = 0, right = 0;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            if ((pixels[y * kSize + x] & 0xFFFFFF) != 0)
                (x < kSize / 2 ? left : right) += 1;
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    testsupport::ExpectGolden("effects/catalog", "pillar_ring_id582_0.25s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace FlamePillars_gl_test
