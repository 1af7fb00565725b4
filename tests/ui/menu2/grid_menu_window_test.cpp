// The grid menu in the real program under Xvfb: a two-column menu with item balloons stands over a striped
// scene, framed with the demo pictures and "mainFrame.dat"; synthetic SDL key, wheel and mouse events go
// through the window's message queue, the input layer and the frame function to the menu, which moves its
// cursor, decides the clicked cell and opens the hovered item's balloon. The screenshot is compared with
// tests/ui/golden/grid_menu_window.png (VELMORRA_UPDATE_GOLDEN=1 rewrites it).
#include "ui/FrameServices.h"
#include "ui/menu2/Appearance.h"
#include "ui/menu2/Menu2.h"
#include "ui/menu2/Widgets.h"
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
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/scene/WindowScene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace grid_menu_window_test {

namespace {

using namespace quillon;
using menu2::Grid;

struct selection_t {
    bool decided;
    std::optional<Grid> pos;
    bool fromPointer;
};

// What the script saw, read by the test after the program ended.
struct observed_t {
    Grid afterKeys{-1, -1};
    Grid afterWheel{-1, -1};
    std::vector<selection_t> selections;
};
observed_t g_seen;

struct test_scene : scenetest::window_scene_t {
    std::vector<std::shared_ptr<draw::node_t>> stripes;
    std::shared_ptr<menu2::CMenu2> menu;
    int clickAt = -1;
    POINT target{};

    test_scene() {
        for (int i = 0; i < 16; ++i) {
            const float x = 80.0f * i;
            auto s = std::make_shared<widget::solid_box_t>(widget::frect_t{x, 0, x + 40, 720},
                                                           i % 2 ? 0xFFE0C040 : 0xFF4080E0, 1.0);
            core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(s));
            stripes.push_back(s);
        }
        menu = std::make_shared<menu2::CMenu2>(std::pair{340.0f, 140.0f}, std::pair{600.0f, 300.0f});
        menu->SetColumnCount(2);
        static const char16_t* const names[2] = {u"Potion", u"Ether"};
        for (int c = 0; c < 2; ++c) {
            menu->currentColumn = c;
            for (int r = 0; r < 16; ++r) {
                const std::u16string n = std::u16string(names[c]) + u" " + Number(r + 1);
                menu->Items().emplace_back(0u, n);
                menu->Items().back().secondText = n + u"/restores a little";
            }
        }
        menu->currentColumn = 0;
        menu->onSelect = [](menu2::CMenu2&, bool decided, const Grid* pos, bool fromPointer) {
            g_seen.selections.push_back(
                {decided, pos ? std::optional<Grid>(*pos) : std::nullopt, fromPointer});
        };
    }
    static std::u16string Number(int n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // The script: two downs and a right, one wheel notch down, then a click on a cell that stays hovered.
    void act() override {
        switch (steps) {
        case 10:
        case 18:
            testsupport::PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, true);
            break;
        // Each key is let go one step after its press: under a loaded machine a longer hold can outlast the
        // key-repeat delay and move the cursor a second time.
        case 11:
        case 19:
            testsupport::PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, false);
            break;
        case 26:
            testsupport::PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
            break;
        case 27:
            testsupport::PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
            break;
        case 36:
            g_seen.afterKeys = menu->GetCursor();
            testsupport::PushWheel(-1);
            break;
        case 44: {
            g_seen.afterWheel = menu->GetCursor();
            const menu2::SFloatRect cell = menu->GetCellRect(Grid{0, 5});
            target = POINT{LONG(cell.left + 30), LONG((cell.top + cell.bottom) / 2)};
            testsupport::PushMouseMove(target.x, target.y);
            break;
        }
        case 50:
            testsupport::PushMouseButton(target.x, target.y, true);
            break;
        case 54:
            testsupport::PushMouseButton(target.x, target.y, false);
            break;
        default:
            break;
        }
    }
};

scenetest::window_scene_startup_t<test_scene>* g_startup = nullptr;
std::filesystem::path g_picture;
bool g_saved = false;

// The cursor's highlight pulses with the time since the cursor last moved, so a frame taken after a count of
// frames shows it at whatever brightness the machine's pace gave. The frame just drawn is taken once the
// hovered item's balloon is on it and the highlight stands at the top of a pulse, which every pulse passes
// for longer than the longest frame step lasts.
bool BalloonShownUnderAFullCursor(const menu2::CMenu2& menu) {
    const menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    if (!widgets.openBalloon || !(widgets.openBalloon->flags & kBalloonDrawn))
        return false;
    const auto* cursor = dynamic_cast<const menu2::CStandardCursorAppearance*>(menu.cursorAppearance.get());
    return cursor && (cursor->current[0] >> 24) >= 250;
}

void SaveFrame(void*) {
    if (g_saved || !g_startup || !g_startup->scene || g_startup->scene->steps < 60 ||
        !BalloonShownUnderAFullCursor(*g_startup->scene->menu))
        return;
    g_saved = testsupport::SaveBackBuffer(g_picture);
}

class GridMenuWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR); // the demo frame pictures and balloon
        quillon::StaticInitialise();
        ui::InstallFrameServices();
        g_picture = home.path() / "menu.png";
        g_saved = false;
        g_seen = observed_t{};
    }
    testsupport::TempDir home;
};

TEST_F(GridMenuWindow, KeysWheelAndMouseDriveATwoColumnMenuWithItemBalloons) {
    scenetest::window_scene_startup_t<test_scene> startup;
    g_startup = &startup;
    static int ticks;
    ticks = 0;
    // Gives up after a minute so that a menu that never shows its balloon fails instead of hanging.
    testsupport::RunProgramUntil(
        startup, [] { return g_saved || ++ticks >= 1200; }, SaveFrame);
    g_startup = nullptr;
    const bool closed = g_saved;

    EXPECT_EQ(g_seen.afterKeys, (Grid{1, 2})) << "two downs and a right";
    EXPECT_EQ(g_seen.afterWheel, (Grid{1, 3})) << "a wheel notch down moves one row";
    ASSERT_EQ(g_seen.selections.size(), 1u);
    EXPECT_TRUE(g_seen.selections[0].decided);
    EXPECT_EQ(g_seen.selections[0].pos, (Grid{0, 5}));
    EXPECT_TRUE(g_seen.selections[0].fromPointer);
    ASSERT_TRUE(closed) << "the hovered item's balloon never opened";
    ASSERT_TRUE(g_saved);

    // The menu, its balloon, scroll bar and arrow button, and a margin.
    testsupport::ExpectGoldenScreenshotArea(g_picture, 1280, 720, "ui", "grid_menu_window.png", 300, 100, 720,
                                            400);
}

} // namespace

} // namespace grid_menu_window_test
