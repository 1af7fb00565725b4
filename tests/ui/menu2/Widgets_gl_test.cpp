// The widget registry and the menu backdrop on the headless device, checked by pixels: two groups of widgets
// (the lower group hidden by the stencil under the front group's pixels, shown through them in one group),
// and a blurred backdrop over a test pattern, a framed rectangle and a two-column grid menu against small
// golden pictures.
#include "ui/menu2/Appearance.h"
#include "ui/menu2/Bokeh.h"
#include "ui/menu2/DrawScopes.h"
#include "ui/menu2/Menu2.h"
#include "ui/menu2/Widgets.h"

#include "app/D3DFont.h"
#include "app/GdiPlus.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Widgets_gl_test {

namespace {

using namespace menu2;
using scenetest::ColourNear;

// A registry widget that draws one untextured quad over its pixels.
struct quad_widget : CWidget {
    quad_widget(LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR colour)
        : CWidget(0, 0), rect{left, top, right, bottom}, colour(colour) {}
    void Draw(bool mask) override {
        draws.push_back(mask);
        struct vertex_t {
            float x, y, z, rhw;
            D3DCOLOR colour;
        };
        const float l = rect.left - 0.5f, t = rect.top - 0.5f, r = rect.right - 0.5f, b = rect.bottom - 0.5f;
        const vertex_t v[4] = {
            {l, t, 0, 1, colour}, {r, t, 0, 1, colour}, {l, b, 0, 1, colour}, {r, b, 0, 1, colour}};
        IDirect3DDevice9* device = ScopeDevice();
        device->SetTexture(0, nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    }
    uint32_t Input(const SInputEvent&, uint32_t flags) override { return flags; }

    RECT rect;
    D3DCOLOR colour;
    std::vector<bool> draws;
};

class MenuPixelsTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        registry().stencil = 0; // looked at again on this device
    }
    static CWidgets& registry() { return CWidgets::GetInstance(); }
    void DrawFrame() {
        d->BeginScene();
        registry().Draw();
        d->EndScene();
        registry().AdvanceSerial();
    }
    std::vector<uint32_t> Area(int x0, int y0, int w, int h) { return Region(x0, y0, w, h); }
};

TEST_F(MenuPixelsTest, TheFrontGroupHidesTheLowerGroupUnderItsPixels) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto lower = std::make_shared<quad_widget>(100, 100, 300, 300, 0xFFFF0000);
    auto front = std::make_shared<quad_widget>(200, 200, 400, 400, 0x8000FF00);
    registry().NewGroup(front.get());
    DrawFrame();
    EXPECT_EQ(registry().stencil, 1) << "the device's D24S8 depth buffer has a stencil";
    EXPECT_EQ(lower->draws, (std::vector<bool>{true, false})) << "a mask pass, then the visible pass";
    EXPECT_EQ(front->draws, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ColourNear(Pixel(150, 150), 0xFF0000));
    EXPECT_TRUE(ColourNear(Pixel(250, 250), 0x008000, 2)) << "the lower group does not show through";
    EXPECT_TRUE(ColourNear(Pixel(350, 350), 0x008000, 2));
    EXPECT_TRUE(ColourNear(Pixel(450, 450), 0x000000));

    // In one group both are drawn once, plainly: the red shows through the half-transparent green.
    registry().JoinGroup(lower.get(), front.get());
    lower->draws.clear();
    front->draws.clear();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawFrame();
    EXPECT_EQ(lower->draws, (std::vector<bool>{false}));
    EXPECT_EQ(front->draws, (std::vector<bool>{false}));
    EXPECT_GT((Pixel(250, 250) >> 16) & 0xFF, 0x70u);
}

TEST_F(MenuPixelsTest, ABackdropOverATestPatternMatchesItsGoldenPicture) {
    // Eight-pixel cells of four colours, the backdrop over the middle of a 96-pixel square.
    const D3DCOLOR cells[4] = {0xFFFFFFFF, 0xFF2060E0, 0xFFE0C020, 0xFF000000};
    for (int y = 0; y < 96; y += 8)
        for (int x = 0; x < 96; x += 8) {
            D3DRECT cell{x, y, x + 8, y + 8};
            d->Clear(1, &cell, D3DCLEAR_TARGET, cells[(x / 8 + 2 * (y / 8)) % 4], 1.0f, 0);
        }
    std::shared_ptr<bokeh_t> slot;
    RECT area{16, 16, 80, 80};
    d->BeginScene();
    ASSERT_TRUE(DrawBokeh(slot, &area, 1.0f));
    d->EndScene();
    testsupport::ExpectGolden("ui", "bokeh.png", Area(0, 0, 96, 96), 96, 96);
}

TEST_F(MenuPixelsTest, AFramedRectangleMatchesItsGoldenPicture) {
    // Flat frame pictures of their own colours: translucent background, edges, corners.
    testsupport::ProgramFolder folder;
    folder.Picture("bmp/frame0.png", 32, 32, 0xC0203860);
    folder.Picture("bmp/frame1.png", 16, 32, 0xFFD0A040);
    folder.Picture("bmp/frame2.png", 32, 16, 0xFF40A0D0);
    folder.Picture("bmp/frame3.png", 32, 32, 0xFFF0F0F0);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    CStandardFrameAppearance frame(80, 48);
    frame.cornerWidth = frame.cornerHeight = 8;
    frame.insetLeft = frame.insetTop = frame.insetRight = frame.insetBottom = 4;
    SDrawTransform at(24, 24, 1, 1);
    d->BeginScene();
    {
        CDraw2DScope scope(false);
        frame.Render(&at);
    }
    d->EndScene();
    testsupport::ExpectGolden("ui", "framed_rectangle.png", Area(0, 0, 128, 96), 128, 96);
}

TEST_F(MenuPixelsTest, ATwoColumnMenuWithCaptionsCursorAndScrollBarMatchesItsGoldenPicture) {
    testsupport::ProgramFolder folder;
    folder.Picture("bmp/frame0.png", 32, 32, 0xC0203860);
    folder.Picture("bmp/frame1.png", 16, 32, 0xFFD0A040);
    folder.Picture("bmp/frame2.png", 32, 16, 0xFF40A0D0);
    folder.Picture("bmp/frame3.png", 32, 32, 0xFFF0F0F0);
    folder.Picture("bmp/frame4.png", 32, 32, 0xFFE0E0E0);
    folder.Picture("bmp/frame5.png", 32, 16, 0xFFA0A0A0);
    ASSERT_TRUE(GDIPLUS::Initialize()); // the program's fonts draw through it
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF303030, 1.0f, 0);
    auto menu = std::make_shared<CMenu2>(std::pair{60.0f, 40.0f}, std::pair{320.0f, 150.0f});
    menu->SetColumnCount(2);
    const char16_t* names[2][8] = {
        {u"Sword", u"Axe", u"Spear", u"Bow", u"Staff", u"Dagger", u"Mace", u"Club"},
        {u"12", u"15", u"11", u"9", u"7", u"6", u"14", u"8"}};
    for (int c = 0; c < 2; ++c) {
        menu->currentColumn = c;
        for (const char16_t* name : names[c])
            menu->Items().emplace_back(0u, name);
        menu->SetColumnCaption(CMenu2Item(0, c == 0 ? u"Weapon" : u"Power", 0xFFFFD060), unsigned(c));
    }
    menu->currentColumn = -1;
    for (const char16_t* row : {u"I", u"II", u"III", u"IV", u"V", u"VI", u"VII", u"VIII"})
        menu->Items().emplace_back(0u, row, 0xFFA0C0FF);
    menu->currentColumn = 0;
    menu->SetCursor(Grid{1, 2}, true);
    menu->OnFocus(true);
    d->BeginScene();
    registry().Draw();
    d->EndScene();
    registry().AdvanceSerial();
    ASSERT_TRUE(menu->verticalBarShown);
    testsupport::ExpectGolden("ui", "grid_menu.png", Area(20, 10, 420, 220), 420, 220);
    menu.reset();
    D3DFont::ReleaseAll();
    GDIPLUS::Uninitialize();
}

TEST_F(MenuPixelsTest, TheItemBalloonFactoryBreaksAtSlashesAndSetsTheTail) {
    testsupport::ProgramFolder folder;
    folder.Picture("bmp/balloon.png", 64, 64);
    const int32_t divisor = TextureSizeDivisor;
    TextureSizeDivisor = 4;
    BalloonPtr plain = MakeItemBalloonFactory(u"one/two", 7, 0, 1)(400, 300);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text, u"one\ntwo");
    EXPECT_EQ(TextureSizeDivisor, 4) << "put back";
    BalloonPtr kept = MakeItemBalloonFactory(u"one/two", 7, 2, 0)(400, 300);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, u"one/two");
    EXPECT_TRUE(kept->flags & kBalloonTailDown);
    TextureSizeDivisor = divisor;
}

} // namespace

} // namespace Widgets_gl_test
