// The widget library in the real program under Xvfb: a scene core holds a panel of the demo widgets (boxes,
// gauges, picture boxes, a picture number text, an outlined font text with an inline icon and a line) drawn
// by the frame function from the demo game folder's tables and pictures; the screenshot of the panel is
// compared with tests/ui/golden/widgets_window.png (VELMORRA_UPDATE_GOLDEN=1 rewrites it).
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/line_segment.h"
#include "ui/widget/solid_box.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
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

namespace widgets_window_test {

namespace {

using namespace quillon;
using namespace quillon::widget;

struct window_core : core::core_t {
    explicit window_core(const std::shared_ptr<window_core>& self) : core::core_t(self, nullptr, nullptr) {}
};

// Demo ids (demo/tables/btImage.json, btChCode.json).
constexpr int32_t kIconSheet = 0x30000100, kFirstIcon = 0x30000101, kGaugeBar = 0x30000200, kDigits = 1;

struct test_scene {
    std::shared_ptr<window_core> core = pre_shared::make_pre_shared<window_core>();
    std::vector<std::shared_ptr<draw::node_t>> widgets;
    int steps = 0;

    template <class W> std::shared_ptr<W> add(std::shared_ptr<W> w, int order) {
        w->set_priority(draw::priority_id(order), 0.0f);
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(w));
        widgets.push_back(w);
        return w;
    }
    test_scene() {
        add(std::make_shared<solid_box_t>(frect_t{40, 40, 440, 260}, 0xE0182030, 1.0), 1);
        add(std::make_shared<gradation_box_t>(frect_t{40, 40, 440, 70}, down, 0xFF3A5A8A, 0x00182030, 1.0,
                                              30.0f),
            2);
        auto hp = add(std::make_shared<solid_gauge_t>(frect_t{60, 84, 360, 96}, right, 0xFFD04040, 1.0), 3);
        hp->set_value(0.7);
        auto bar = add(std::make_shared<image_gauge_t>(kGaugeBar, right, D3DXVECTOR2{60, 106}, 1.0f, 1.0), 3);
        bar->set_value(0.5);
        for (int i = 0; i < 4; ++i)
            add(std::make_shared<image_box_t>(kFirstIcon + i, D3DXVECTOR2{72.0f + 28.0f * i, 146}, 1.0,
                                              i == 3 ? 1.5f : 1.0f),
                3);
        auto number = add(std::make_shared<image_text_t>(kDigits, D3DXVECTOR2{420, 160}, 1.0, 2.0f), 3);
        number->set_number(1205);
        number->set_align(1, 1);
        auto text = add(std::make_shared<font_text_t>(24, D3DXVECTOR2{60, 200}, 0xFFFFFFFF, 1.0), 4);
        text->style = 0;
        text->outline_mode = 2;
        text->draw_flags |= 0x800;
        text->set_user_icon(make_user_icon(kIconSheet));
        text->set_align(-1, 0).set_text(u"Widgets {02} 1205");
        add(std::make_shared<line_segment_t>(D3DXVECTOR2{60, 236}, D3DXVECTOR2{420, 236}, 0xC0FFE080, 3.0f,
                                             1.0),
            4);
    }
    void step(CProcess* body, bool hold, double dt) {
        core->step(body, hold, dt);
        ++steps;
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

void SaveFrame(void*) {
    if (g_saved || !g_startup || !g_startup->scene || g_startup->scene->steps < 5)
        return;
    g_saved = testsupport::SaveBackBuffer(g_picture);
}

class WidgetWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR); // the demo tables and pictures
        quillon::StaticInitialise();
        g_picture = home.path() / "frame.png";
        g_saved = false;
    }
    testsupport::TempDir home;
};

TEST_F(WidgetWindow, DemoWidgetsDrawThroughTheFrameFunction) {
    scenetest::window_scene_startup_t<test_scene> startup;
    g_startup = &startup;
    const bool closed = testsupport::RunProgramUntil(startup, [] { return g_saved; }, SaveFrame);
    g_startup = nullptr;
    ASSERT_TRUE(closed) << "the program ended before a frame was saved";
    ASSERT_TRUE(g_saved);

    // The panel and a margin around it.
    testsupport::ExpectGoldenScreenshotArea(g_picture, 1280, 720, "ui", "widgets_window.png", 30, 30, 420,
                                            240);
}

} // namespace

} // namespace widgets_window_test
