// Speech balloons over a "balloon" picture made by the test (16-pixel cells) and a text engine with fixed
// advances: line breaks at slashes unless asked otherwise, placement below an anchor near the top with the
// tail up, balloons too wide for the screen, the owner-drawn mark and the global pass.
#include "ui/widget/Balloon.h"

#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

namespace Balloon_gl_test {

namespace {

class BalloonTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        folder = std::make_unique<testsupport::ProgramFolder>();
        folder->Picture("bmp/balloon.png", 64, 64, 0xFFFFFFFF);
        engine = std::make_unique<uitest::FixedTextEngine>();
        engine->splitLines = true; // balloons hold several lines
    }
    void TearDown() override {
        EXPECT_EQ(BalloonCount(), 0u);
        engine.reset();
        folder.reset();
        GlDeviceTest::TearDown();
    }
    INTERNATIONAL::font_description Font(int height) {
        INTERNATIONAL::font_description d = menu2::GetFontSet(0)->records[0];
        d.logfont.lfHeight = height;
        return d;
    }
    std::unique_ptr<testsupport::ProgramFolder> folder;
    std::unique_ptr<uitest::FixedTextEngine> engine;
};

TEST_F(BalloonTest, SlashesBreakLinesUnlessTheFlagKeepsThem) {
    EXPECT_EQ(BalloonLines(u"a/b\r\nc\nd", false), u"a\nb\nc\nd");
    EXPECT_EQ(BalloonLines(u"a/b\r\nc", true), u"a/b\nc");
    const auto font = Font(20);
    BalloonPtr two(CreateTextBalloon(640, 400, u"Up/Down", &font, 0));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->text, u"Up\nDown");
    EXPECT_EQ(two->lineHeight, 24);
    EXPECT_EQ(two->rect.bottom - two->rect.top, 24 * 2 - 4 + 2 * 16);
    EXPECT_EQ(two->rect.right - two->rect.left, 4 * 10 + 2 * 16) << "the longer line";
    BalloonPtr one(CreateTextBalloon(640, 400, u"Up/Down", &font, kBalloonNoSlashBreak));
    EXPECT_EQ(one->text, u"Up/Down");
    EXPECT_EQ(one->rect.bottom - one->rect.top, 24 - 4 + 2 * 16);

    engine->draws.clear();
    DrawBalloon(two.get());
    ASSERT_EQ(engine->draws.size(), 4u) << "each line in black, then once more at a quarter alpha";
    EXPECT_EQ(engine->draws[0].text, u"Up");
    EXPECT_EQ(engine->draws[0].colour, 0xFF000000u);
    EXPECT_EQ(engine->draws[1].colour, 0x3F000000u);
    EXPECT_EQ(engine->draws[2].y - engine->draws[0].y, 24);
}

TEST_F(BalloonTest, NearTheTopItOpensBelowWithTheTailUp) {
    const auto font = Font(20);
    BalloonPtr above(CreateTextBalloon(640, 400, u"Hint", &font, 0));
    const LONG H = above->rect.bottom - above->rect.top;
    EXPECT_EQ(above->rect.top, 400 - H - 16);
    EXPECT_EQ(above->rect.left, 640 - (above->rect.right - above->rect.left) / 2);
    BalloonPtr below(CreateTextBalloon(640, 10, u"Hint", &font, 0));
    EXPECT_EQ(below->rect.top, 10 + 24) << "anchor + cell + line height - cell";
    EXPECT_GT(below->rect.top, below->anchorY);
}

TEST_F(BalloonTest, TooWideEndsOnTheScreensRightEdgeForTheDraw) {
    static POINT content;
    auto callback = [](CBalloon*, int event, POINT p, void*) {
        if (event == 2)
            content = p;
        return 0;
    };
    BalloonPtr wide(CreateCustomBalloon(640, 400, 2000, 40, callback, nullptr, 0));
    ASSERT_TRUE(wide);
    const RECT before = wide->rect;
    DrawBalloon(wide.get());
    const LONG W = 2000 + 32;
    EXPECT_EQ(content.x, 1280 - W + 16);
    EXPECT_EQ(wide->rect.left, before.left) << "the move holds for the draw only";
}

TEST_F(BalloonTest, OwnerDrawnBalloonsAreSkippedByTheGlobalPassForThatFrameOnly) {
    static int draws;
    draws = 0;
    auto callback = [](CBalloon*, int event, POINT, void*) {
        if (event == 1)
            ++draws;
        return 0;
    };
    BalloonPtr b(CreateCustomBalloon(300, 300, 40, 20, callback, nullptr, 0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rect.bottom - b->rect.top, 20 + 3 * 16);
    DrawBalloon(b.get()); // the owner draws it
    DrawAllBalloons();
    EXPECT_EQ(draws, 1);
    ClearBalloonMarks(); // next frame
    DrawAllBalloons();
    EXPECT_EQ(draws, 2);
    b->flags |= kBalloonOwnerDrawn;
    ClearBalloonMarks();
    DrawAllBalloons();
    EXPECT_EQ(draws, 2);

    auto refuse = [](CBalloon*, int event, POINT, void*) { return event == 0 ? 1 : 0; };
    EXPECT_EQ(CreateCustomBalloon(0, 0, 1, 1, refuse, nullptr, 0), nullptr);
    folder->Write("bmp/balloon.png", std::string("broken"));
    D3DTexture::ClearCacheNames();
    EXPECT_EQ(CreateCustomBalloon(0, 0, 1, 1, nullptr, nullptr, 0), nullptr) << "no picture, no balloon";
}

} // namespace

} // namespace Balloon_gl_test
