// The frame menus on the headless GL device with flat frame pictures: margins from the picture sizes, the
// frame parts where the layout puts them, the scroll marks that appear only while the list can scroll that
// way, and the read-once frame data file.
#include "ui/framemenu/FrameMenu.h"

#include "app/GdiPlus.h"
#include "app/Settings.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace FrameMenu_gl_test {

namespace {

class FrameMenuGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        INTERNATIONAL::font_description f = CMenu::DefaultFont();
        f.logfont.lfHeight = 20;
        CMenu::SetDefaultFont(f);
        CMenu::ForgetFrameData();
        folder.Picture("bmp/frame0.png", 16, 16, 0xFF2040A0); // background
        folder.Picture("bmp/frame1.png", 32, 16, 0xFF00FF00); // left and right edges: 16 wide
        folder.Picture("bmp/frame2.png", 16, 16, 0xFFFF0000); // top and bottom edges: 8 high
        folder.Picture("bmp/frame3.png", 32, 16, 0xFFFFFF00); // corners
        folder.Picture("bmp/frame4.png", 32, 32, 0xFFFF00FF); // scroll parts: 16 x 16 quarters
        WCHAR path[MAX_PATH * 2];
        ASSERT_TRUE(SUCCEEDED(CreateFileName(path, std::size(path), 17, u"frame.png")));
        EXPECT_EQ(LoadWindowFrame(path), 1);
    }
    void TearDown() override {
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        CMenu::ReleaseSharedFrames();
        CMenu::ForgetFrameData();
        GlDeviceTest::TearDown();
    }
    CMenu* Make(int items, int32_t viewRows) {
        CMenu* m = (new CMenu)->Setup(200, 0, 0, 30, nullptr, nullptr, kMenuNoLockout);
        for (int i = 0; i < items; ++i) {
            SMenuItem item;
            item.text = u"";
            m->AddItem(item);
        }
        m->x = 400;
        m->width = 200;
        m->height = viewRows * 30;
        m->Layout();
        return m;
    }
    void Frame() {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        for (CMenu* m : CMenu::List())
            m->flags &= ~kMenuDrawn;
        CMenu::DrawAll();
        d->EndScene();
    }

    testsupport::ProgramFolder folder;
    uitest::FixedTextEngine engine;
};

TEST_F(FrameMenuGlTest, MarginsComeFromThePicturesAndThePartsLieAroundTheContent) {
    CMenu* m = Make(1, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->frames[i], CMenu::SharedFrame(i)) << i;
    EXPECT_EQ(m->edgeWidth, 16);
    EXPECT_EQ(m->edgeHeight, 8);
    EXPECT_EQ(m->cornerWidth, 16);
    EXPECT_EQ(m->cornerHeight, 8);
    EXPECT_EQ(m->outer.left, 384);
    EXPECT_EQ(m->outer.top, 192);
    Frame();
    // Content over the background; edges left and right, top and bottom; corners outside them.
    EXPECT_TRUE(scenetest::ColourNear(Pixel(500, 215), 0x2040A0, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(390, 215), 0x00FF00, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(605, 215), 0x00FF00, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(500, 195), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(500, 233), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(386, 194), 0xFFFF00, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(380, 215), 0x000000, 2)) << "nothing outside the frame";
    EXPECT_EQ(m->downArrow.right, m->downArrow.left) << "one item shows no scroll marks";
    EXPECT_EQ(m->thumb.right, m->thumb.left);
}

TEST_F(FrameMenuGlTest, ScrollMarksShowOnlyWhereTheListCanScroll) {
    CMenu* m = Make(3, 2);
    m->SetActive();
    Frame();
    EXPECT_GT(m->downArrow.right, m->downArrow.left) << "more below";
    EXPECT_EQ(m->upArrow.right, m->upArrow.left) << "nothing above";
    EXPECT_TRUE(scenetest::ColourNear(
        Pixel((m->downArrow.left + m->downArrow.right) / 2, (m->downArrow.top + m->downArrow.bottom) / 2),
        0xFF00FF, 2));
    EXPECT_GT(m->thumb.bottom, m->thumb.top) << "the bar shows while the view is shorter than the list";
    m->MoveSelection(2);
    EXPECT_EQ(m->scroll, 30);
    Frame();
    EXPECT_EQ(m->downArrow.right, m->downArrow.left);
    EXPECT_GT(m->upArrow.right, m->upArrow.left);
    m->flags |= kMenuNoArrows | kMenuNoScrollBar;
    Frame();
    EXPECT_EQ(m->upArrow.right, m->upArrow.left);
    EXPECT_EQ(m->thumb.bottom, m->thumb.top);
}

TEST_F(FrameMenuGlTest, TheFrameDataIsReadByTheFirstMenuOnlyAndOtherSizesActAsNone) {
    std::string bytes(64, '\0');
    put_le_i32(reinterpret_cast<uint8_t*>(bytes.data()), 5);     // corner and edge width
    put_le_i32(reinterpret_cast<uint8_t*>(bytes.data()) + 4, 3); // corner and edge height
    folder.Write("data/mainFrame.dat", bytes);
    CMenu* first = Make(1, 1);
    EXPECT_EQ(first->edgeWidth, 5);
    EXPECT_EQ(first->cornerHeight, 3);
    folder.Write("data/mainFrame.dat", std::string(64, '\0'));
    CMenu* second = Make(1, 1);
    EXPECT_EQ(second->edgeWidth, 5) << "a second menu does not read the file again";
    delete first;
    delete second;
    for (size_t size : {63u, 65u}) {
        CMenu::ForgetFrameData();
        bytes.resize(size, '\1');
        folder.Write("data/mainFrame.dat", bytes);
        CMenu* m = Make(1, 1);
        EXPECT_EQ(m->edgeWidth, 16) << size << " bytes: the margins come from the pictures";
        delete m;
    }
}

TEST_F(FrameMenuGlTest, AThreeItemMenuWithScrollMarksMatchesItsReferencePicture) {
    ASSERT_TRUE(GDIPLUS::Initialize());
    menu2::SetTextEngine(nullptr); // real glyphs
    menu2::SFontStyle latin;
    latin.fontSet = 0;
    CMenu::SetDefaultFont(menu2::FontDescriptionFor(latin));
    CMenu::InputState().hoverTime = 0;
    CMenu* m = (new CMenu)->Setup(200, 0, 0, 30, nullptr, nullptr, kMenuNoLockout);
    for (const char16_t* text : {u"Attack", u"Defend", u"Flee"}) {
        SMenuItem item;
        item.text = text;
        m->AddItem(item);
    }
    m->x = 400;
    m->width = 200;
    m->height = 30; // one row in view: the middle one, with rows above and below
    m->Layout();
    m->SetActive();
    m->MoveSelection(1);
    EXPECT_EQ(m->scroll, 30);
    Frame();
    EXPECT_GT(m->upArrow.right, m->upArrow.left);
    EXPECT_GT(m->downArrow.right, m->downArrow.left);
    testsupport::ExpectGolden("ui", "frame_menu.png", Region(360, 150, 300, 160), 300, 160);
    delete m;
    D3DFont::ReleaseAll();
    GDIPLUS::Uninitialize();
}

TEST_F(FrameMenuGlTest, TheSecondTextOfTheSelectionOpensAsASpeechBalloonAfterTheHoverTime) {
    folder.Picture("bmp/balloon.png", 64, 64, 0xFFE0E0E0);
    const GameSettings saved = g_settings;
    g_settings.balloonEnable = 1;
    g_settings.balloonTime = 100;
    CMenu* m = Make(2, 2);
    m->items[0].balloon = u"What the first row does";
    m->SetActive();
    const size_t before = BalloonCount();
    CMenu::Update(0.05);
    EXPECT_EQ(BalloonCount(), before);
    CMenu::Update(0.05);
    CMenu::Update(0.05);
    ASSERT_EQ(BalloonCount(), before + 1);
    ASSERT_NE(CMenu::InputState().balloon, nullptr);
    EXPECT_EQ(CMenu::InputState().balloon->text, u"What the first row does");
    m->MoveSelection(1); // the hover starts again: the balloon closes
    EXPECT_EQ(BalloonCount(), before);
    EXPECT_EQ(CMenu::InputState().balloon, nullptr);
    g_settings = saved;
}

} // namespace

} // namespace FrameMenu_gl_test
