// The menu framework in the real program under Xvfb: over a striped scene, a registry widget draws a
// standard frame (demo pictures and "mainFrame.dat") on a blurred backdrop, and a tooltip balloon opens after
// "BalloonTime"; the screenshot is compared with tests/ui/golden/frame_window.png (VELMORRA_UPDATE_GOLDEN=1
// rewrites it).
#include "ui/FrameServices.h"
#include "ui/menu2/Appearance.h"
#include "ui/menu2/Widgets.h"
#include "ui/widget/solid_box.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/paths.h"
#include "qlib/StaticInit.h"
#include "scene/core.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/scene/WindowScene.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace frame_window_test {

namespace {

using namespace quillon;

struct window_core : core::core_t {
    explicit window_core(const std::shared_ptr<window_core>& self) : core::core_t(self, nullptr, nullptr) {}
};

// A registry widget that draws a framed panel with its backdrop blurred.
struct framed_widget : menu2::CWidget {
    framed_widget() : CWidget(200, 180), frame(360, 160) { frame.backdrop = true; }
    void Draw(bool) override {
        menu2::SDrawTransform t(x, y, 1, 1);
        frame.Render(&t);
    }
    uint32_t Input(const menu2::SInputEvent&, uint32_t flags) override { return flags; }
    menu2::CStandardFrameAppearance frame;
};

struct test_scene {
    std::shared_ptr<window_core> core = pre_shared::make_pre_shared<window_core>();
    std::vector<std::shared_ptr<draw::node_t>> stripes;
    std::shared_ptr<framed_widget> panel = std::make_shared<framed_widget>();
    int steps = 0;
    bool asked = false;

    test_scene() {
        for (int i = 0; i < 16; ++i) {
            const float x = 80.0f * i;
            auto s = std::make_shared<widget::solid_box_t>(widget::frect_t{x, 0, x + 40, 720},
                                                           i % 2 ? 0xFFE0C040 : 0xFF4080E0, 1.0);
            core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(s));
            stripes.push_back(s);
        }
    }
    void step(CProcess* body, bool hold, double dt) {
        core->step(body, hold, dt);
        if (++steps == 3 && !asked) {
            asked = true;
            menu2::CWidgets::GetInstance().OpenBalloon(u"A tooltip/on two lines", 760, 330, 7, 0, 1);
        }
    }
    bool draw(CProcess* body) {
        core->draw(body);
        return true;
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }
};

scenetest::window_scene_startup_t<test_scene>* g_startup = nullptr;
std::filesystem::path g_picture;
bool g_saved = false;

// The frame just drawn is taken once the tooltip is on it.
void SaveFrame(void*) {
    const menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    if (g_saved || !g_startup || !g_startup->scene || !widgets.openBalloon ||
        !(widgets.openBalloon->flags & kBalloonDrawn))
        return;
    g_saved = testsupport::SaveBackBuffer(g_picture);
}

class FrameWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR); // the demo frame pictures and balloon
        quillon::StaticInitialise();
        ui::InstallFrameServices();
        g_picture = home.path() / "frame.png";
        g_saved = false;
    }
    testsupport::TempDir home;
};

TEST_F(FrameWindow, FramedWidgetOnABlurredBackdropWithATooltip) {
    scenetest::window_scene_startup_t<test_scene> startup;
    g_startup = &startup;
    const bool closed = testsupport::RunProgramUntil(startup, [] { return g_saved; }, SaveFrame);
    g_startup = nullptr;
    ASSERT_TRUE(closed) << "the program ended before the tooltip was shown";
    ASSERT_TRUE(g_saved);
    // The tooltip holds the device's fonts and textures: the program's end closes it before they go.
    EXPECT_FALSE(menu2::CWidgets::GetInstance().openBalloon);
    EXPECT_FALSE(menu2::CWidgets::GetInstance().pendingBalloon);

    testsupport::ExpectGoldenScreenshotArea(g_picture, 1280, 720, "ui", "frame_window.png", 120, 120, 800,
                                            300);
}

} // namespace

} // namespace frame_window_test
