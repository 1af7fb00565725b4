// The fan of burning spears as the last of them fly (id 439 at 2.3 s) and the thunder talismans spinning
// over their target with their crackle (id 447 at 1.0 s), drawn on the headless device against reference
// pictures, with pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <string>

namespace SpearsAndTalismans_gl_test {

namespace {

class SpearsAndTalismansGl : public effecttest::CatalogGlTest {
  protected:
    SpearsAndTalismansGl()
        : CatalogGlTest({"ball_02", "ball_03", "ball_05", "circle_02", "circle_04", "circle_11", "smoke",
                         "smoke_00", "wind_00", "spear_f", "fuda", "thunder_00"}) {}
    // The request run `steps` steps of 0.05 s, then layers 2, 5 and 6 drawn.
    std::vector<uint32_t> Play(int id, const D3DXVECTOR3& position, const D3DXVECTOR3& target, float scale,
                               int steps) {
        return CatalogGlTest::Play(Request(id, position, scale, target), steps, {2, 5, 6});
    }
};

TEST_F(SpearsAndTalismansGl, SpearFanInFlight) {
    const std::vector<uint32_t> pixels = Play(439, D3DXVECTOR3(0, -6, 24), D3DXVECTOR3(0, -6, 44), 3.0f, 46);
    EXPECT_GT(Lit(pixels, 0, kSize, 0, kSize), 100) << "spears and flames show";
    testsupport::ExpectGolden("effects/catalog", "spear_fan_id439_2.3s.png", pixels, kSize, kSize);
}

TEST_F(SpearsAndTalismansGl, ThunderTalismansSpinningHigh) {
    const std::vector<uint32_t> pixels = Play(447, D3DXVECTOR3(0, -6, 20), D3DXVECTOR3(0, -6, 36), 4.0f, 20);
    // The papers hang at height 12, above the middle of the frame.
    EXPECT_GT(Lit(pixels, 0, kSize, 0, kSize / 2), 30) << "the papers and their glows above";
    testsupport::ExpectGolden("effects/catalog", "thunder_talismans_id447_1.0s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace SpearsAndTalismans_gl_test
