// The scrolling log's band on the headless GL device: half-transparent black over the five rows, a soft upper
// edge, and when narrowed a soft right edge from 1060 to 1084, compared by rule and with reference pictures.
#include "battle/interface/hud/dynamic_log_t.h"

#include "scene/graphic_records.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace BattleLogBand_gl_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class LogBandGlTest : public scenetest::GlDeviceTest {
  protected:
    // The band alone (no lines) at full opacity over mid grey, drawn in the scene core's flat state.
    void DrawBand(bool narrow) {
        std::shared_ptr<void> token;
        if (narrow) {
            token = std::make_shared<int>(0);
            log_narrowing_token() = token;
        }
        auto log = pre_shared::make_pre_shared<dynamic_log_t>(nullptr);
        log->alpha = 1.0;
        const graphic::draw_context_t root(graphic::identity_matrix());
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
        d->BeginScene();
        {
            graphic::flat_state_t flat; // as the scene core draws its list
            log->prepare(root);
            log->draw(root);
        }
        d->EndScene();
    }
    // Mid grey under black of the given alpha.
    static uint32_t Under(double alpha) {
        const uint32_t c = uint32_t(128.0 * (1.0 - alpha) + 0.5);
        return c << 16 | c << 8 | c;
    }
};

TEST_F(LogBandGlTest, TheWideBandDarkensTheRowsAndFadesUpward) {
    DrawBand(false);
    const double half = 128.0 / 255.0;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 700), Under(half), 2)) << std::hex << Pixel(640, 700);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1279, 601), Under(half), 2)) << std::hex << Pixel(1279, 601);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(5, 588), Under(half * 0.5), 3)) << "halfway up the soft edge";
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 570), 0x808080, 1)) << "above the band";
    testsupport::ExpectGolden("battle", "log_band_wide.png", Region(960, 540, 320, 180), 320, 180);
}

TEST_F(LogBandGlTest, TheNarrowedBandEndsInASoftEdgeAt1060To1084) {
    DrawBand(true);
    const double half = 128.0 / 255.0;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1000, 660), Under(half), 2)) << std::hex << Pixel(1000, 660);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1072, 660), Under(half * 0.5), 3))
        << std::hex << Pixel(1072, 660);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1200, 660), 0x808080, 1)) << "right of the band";
    testsupport::ExpectGolden("battle", "log_band_narrow.png", Region(960, 540, 320, 180), 320, 180);
}

} // namespace

} // namespace BattleLogBand_gl_test
