// The distribute screen's grid on the headless GL device: the cursor on a point row's increase group is one
// blue rectangle three cells wide, and on a command row it spans the nine columns.
#include "app/GdiPlus.h"
#include "camp/distribute_menu.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/Valets.h"
#include "scene/system_hooks.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "ui/menu2/Menu2.h"
#include "ui/menu2/Widgets.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace DistributeGrid_gl_test {

namespace {

using namespace quillon;

struct quiet_facility_t : camp::facilitator_t {
    void start(camp::system_t&) override {}
};

class DistributeGridGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        GDIPLUS::Initialize();
        scene_system::hooks().play_sound = [](const WCHAR*) {};
        data::init_game_state();
        data::set_battle_texts(&texts);
        texts.texts[9] = {u"+"};
        texts.texts[12] = {u"-"};
        texts.texts[57] = {u"Confirm"};
        texts.texts[43] = {u"Back"};
        texts.texts[205] = {u"Vigor"};
        texts.texts[206] = {u"Spirit"};
        texts.texts[207] = {u"Guard"};
        menu2::CWidgets::GetInstance().stencil = 0;
    }
    void TearDown() override {
        screen.reset();
        system.reset();
        data::set_battle_texts(nullptr);
        scene_system::reset_hooks();
        GDIPLUS::Uninitialize();
        GlDeviceTest::TearDown();
    }
    // The columns of the cursor's blue (no text is that blue) on the cursor's row.
    std::pair<int, int> CursorSpan() {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        const graphic::draw_context_t root(graphic::identity_matrix());
        screen->menu->prepare(root);
        d->BeginScene();
        screen->menu->draw(root); // marks the opened menu visible: the registry draws it
        menu2::CWidgets::GetInstance().Draw();
        d->EndScene();
        menu2::CWidgets::GetInstance().AdvanceSerial();
        menu2::CMenu2& grid = *screen->menu->raw();
        const menu2::Grid cursor = grid.GetCursor();
        const int y = int(grid.firstY + grid.cellHeight * (float(cursor.y) + 0.5f));
        int first = -1, last = -1;
        const std::vector<uint32_t> line = Region(0, y, 1280, 1); // one read-back, not one per pixel
        for (int x = 0; x < 1280; ++x) {
            const uint32_t p = line[x];
            const bool blue = (p & 0xFF) > 0x60 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
            if (blue) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }

    testsupport::ProgramFolder folder;
    camptest::text_source_t texts;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camp::distribute_menu_t> screen;
};

TEST_F(DistributeGridGl, TheCursorCoversAGroupOrTheWholeCommandRow) {
    system = pre_shared::make_pre_shared<camp::system_t>(
        camp::system_t::setup_t{std::make_shared<quiet_facility_t>(), std::make_shared<camp::camp_io_t>()});
    data::set_youkon(40);
    screen = pre_shared::make_pre_shared<camp::distribute_menu_t>(system.get(), camp::node_t::path_t{}, 0);
    ASSERT_TRUE(screen && screen->menu);
    menu2::CMenu2& grid = *screen->menu->raw();
    ASSERT_EQ(grid.GetCursor(), (menu2::Grid{4, 0})) << "the first usable increase";
    const auto group = CursorSpan();
    const float cell = grid.cellWidth;
    ASSERT_GT(cell, 10.0f);
    ASSERT_GE(group.first, 0) << "the cursor is drawn";
    EXPECT_NEAR(float(group.second - group.first + 1), 3 * cell, 2.0f) << "three cells";
    EXPECT_NEAR(float(group.first), grid.firstX + 3 * cell, 3.0f) << "from the group's first column";

    grid.SetCursor(menu2::Grid{4, 3}, true);
    const auto row = CursorSpan();
    EXPECT_NEAR(float(row.second - row.first + 1), 9 * cell, 2.0f) << "the command row";
}

} // namespace

} // namespace DistributeGrid_gl_test
