// The pop-up number "1234" and the word MISS drawn on the headless device, with a digit sheet and a word
// picture of our own, against reference pictures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <string>

namespace Popups_gl_test {

namespace {

// Seven-segment digits: bits 0 to 6 are the segments a to g.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

bool SegmentLit(uint8_t bits, uint32_t x, uint32_t y) { // x in 0..31, y in 0..39 of a cell
    const bool top = y >= 3 && y < 7, middle = y >= 18 && y < 22, bottom = y >= 33 && y < 37;
    const bool left = x >= 6 && x < 10, right = x >= 22 && x < 26, across = x >= 6 && x < 26;
    const bool upper = y >= 3 && y < 22, lower = y >= 18 && y < 37;
    return ((bits & 1) && top && across) || ((bits & 2) && right && upper) ||
           ((bits & 4) && right && lower) || ((bits & 8) && bottom && across) ||
           ((bits & 16) && left && lower) || ((bits & 32) && left && upper) ||
           ((bits & 64) && middle && across);
}

std::vector<uint32_t> DigitSheet() {
    std::vector<uint32_t> argb(320 * 192, 0);
    for (uint32_t y = 0; y < 192; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            if (y < 200 && SegmentLit(kSegments[x / 32], x % 32, y % 40))
                argb[y * 320 + x] = y < 40 ? 0xFFFFFFFFu : 0xFFFF4040u;
    return argb;
}

// "MISS" in 5 x 7 block letters, 8 texels to a letter cell.
std::vector<uint32_t> MissWord() {
    static const uint8_t rows[4][7] = {{0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
                                       {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
                                       {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
                                       {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}};
    std::vector<uint32_t> argb(64 * 32, 0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t letter = x / 16, column = (x % 16) / 3, row = (y - 2) / 4;
            if (y >= 2 && row < 7 && column < 5 && (rows[letter][row] >> (4 - column) & 1))
                argb[y * 64 + x] = 0xFFE0E0FFu;
        }
    return argb;
}

class PopupDrawGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        folder.Write("bmp/effect/bt_number.png",
                     imagefixtures::PictureFile(d3dxpic::FileKind::Png, 320, 192, DigitSheet(),
                                                d3dxpic::PixelFormat::A8R8G8B8));
        folder.Write("bmp/effect/bt_miss.png",
                     imagefixtures::PictureFile(d3dxpic::FileKind::Png, 64, 32, MissWord(),
                                                d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        SetEffectCatalog(&TheEffectCatalog());
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
    }
    std::vector<uint32_t> Draw(const SEffectRequest& q, double after) {
        CreateEffect(q);
        CEffect::UpdateAll(0);
        CEffect::UpdateAll(after);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        CEffect::DrawLayer(8, -1);
        device()->EndScene();
        return ReadBack();
    }
    testsupport::ProgramFolder folder;
};

TEST_F(PopupDrawGl, NumberReadsLeftToRight) {
    SEffectRequest q;
    q.id = 706;
    q.position = D3DXVECTOR3(0, -1, 3.2f);
    q.SetValue(1234);
    const std::vector<uint32_t> pixels = Draw(q, 0.05);
    // Lit digits across the middle, darkness at the top corners.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u);
    testsupport::ExpectGolden("effects/catalog", "popup_1234.png", pixels, kSize, kSize);
}

TEST_F(PopupDrawGl, MissWordAtFullSize) {
    SEffectRequest q;
    q.id = 702;
    q.position = D3DXVECTOR3(0, -2.5f, 4);
    const std::vector<uint32_t> pixels = Draw(q, 0.36);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u);
    testsupport::ExpectGolden("effects/catalog", "popup_miss.png", pixels, kSize, kSize);
}

} // namespace

} // namespace Popups_gl_test
