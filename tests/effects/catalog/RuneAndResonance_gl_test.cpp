// The rune circles (id 415) at the moment they reach their full size and turn, and the resonance (id 585)
// in its fourth pulse, drawn on the headless device against reference pictures, with soft shapes of our own
// in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <cmath>

namespace RuneAndResonance_gl_test {

namespace {

class RuneAndResonanceGl : public effecttest::CatalogGlTest {
  protected:
    RuneAndResonanceGl() : CatalogGlTest({"magic_01", "magic_02", "circle_11", "circle_18", "effect01"}) {}
    // The request run for `seconds` in steps of 0.05 s, then layers 5 and 6 drawn.
    std::vector<uint32_t> DrawAfter(int id, const D3DXVECTOR3& at, float s, double seconds) {
        return Play(Request(id, at, s), (int)std::lround(seconds / 0.05), {5, 6});
    }
};

TEST_F(RuneAndResonanceGl, RuneCirclesAtTheirFullTurn) {
    const std::vector<uint32_t> pixels = DrawAfter(415, D3DXVECTOR3(0, 0, 12), 2.0f, 1.2);
    EXPECT_GT(Lit(pixels), 300) << "two circles and their dark copies";
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the corner stays dark";
    testsupport::ExpectGolden("effects/catalog", "rune_circles_id415_1.2s.png", pixels, kSize, kSize);
}

TEST_F(RuneAndResonanceGl, ResonanceInItsFourthPulse) {
    const std::vector<uint32_t> pixels = DrawAfter(585, D3DXVECTOR3(0, -4, 10), 2.0f, 0.3);
    EXPECT_GT(Lit(pixels), 150) << "the rings and the cone bands";
    testsupport::ExpectGolden("effects/catalog", "resonance_id585_0.3s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace RuneAndResonance_gl_test
