// The shortcut registration screen and its viewer on the headless GL device over the camp's night sky: the
// screen's rows, the viewer's title in green, the other slots in black and the edited slot's line in orange
// at the line the slot owns, each where its line stands.
#include "app/GdiPlus.h"
#include "camp/register_shortcut_menu.h"
#include "camp/shortcut_viewer.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/system_hooks.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "ui/menu2/Widgets.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

namespace CampShortcut_gl_test {

namespace {

using namespace quillon;

constexpr uint32_t kSky = 0x1C2A4A;

struct quiet_facility_t : camp::facilitator_t {
    void start(camp::system_t&) override {}
};

class CampShortcutGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        GDIPLUS::Initialize();
        scene_system::hooks().play_sound = [](const WCHAR*) {};
        data::init_game_state();
        texts.texts[78] = {u"Register for %s"};
        texts.texts[79] = {u"Remove for %s"};
        texts.texts[43] = {u"Back"};
        texts.texts[106] = {u"(none)"};
        texts.texts[196] = {u"Shortcut keys"};
        texts.grouped[{1, 0x02000001}] = {u"Healing Tonic"};
        texts.grouped[{1, 10}] = {u"Mirelle"};
        data::set_battle_texts(&texts);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        scene_system::reset_hooks();
        GDIPLUS::Uninitialize();
        GlDeviceTest::TearDown();
    }
    // Pixels of the band of viewer line n (its text's height) near the colour.
    size_t Line(const std::vector<uint32_t>& frame, int32_t n, uint32_t rgb) {
        const int y0 = 217 + int(camp::shortcut_viewer_t::line_y(n)), y1 = y0 + 22;
        size_t count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 621; x < 861; ++x)
                count +=
                    scenetest::ColourNear(frame[size_t(y) * 1280 + size_t(x)] & 0xFFFFFF, rgb, 40) ? 1 : 0;
        return count;
    }

    camptest::text_source_t texts;
};

TEST_F(CampShortcutGl, TheViewerShowsTheSlotsAndTheEditedLineInOrange) {
    auto system = pre_shared::make_pre_shared<camp::system_t>(
        camp::system_t::setup_t{std::make_shared<quiet_facility_t>(), std::make_shared<camp::camp_io_t>()});
    data::set_shortcut_slot(0, {0x02000001, 0});
    auto screen = pre_shared::make_pre_shared<camp::register_shortcut_menu_t>(
        system.get(), camp::node_t::path_t{}, 2, std::pair<int32_t, int32_t>{0x02000001, 0}, camp::parts_t{});
    ASSERT_NE(screen->viewer, nullptr);
    camp::parts_t parts;
    screen->on_cursor(&screen->menu->row_values()[1], parts);

    menu2::CWidgets::GetInstance().stencil = 0;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000 | kSky, 1.0f, 0);
    graphic::draw_context_t root(graphic::identity_matrix());
    screen->menu->prepare(root);
    d->BeginScene();
    screen->menu->draw(root); // marks the opened menu visible: the registry draws it
    menu2::CWidgets::GetInstance().Draw();
    screen->viewer->prepare(root);
    screen->viewer->draw(root);
    d->EndScene();
    menu2::CWidgets::GetInstance().AdvanceSerial();
    const std::vector<uint32_t> frame = Region(0, 0, 1280, 720);

    EXPECT_GT(Line(frame, 0, 0x3F7F3F), 30u) << "the title";
    EXPECT_GT(Line(frame, 1, 0x000000), 30u) << "slot 1 with the tonic";
    EXPECT_GT(Line(frame, 3, 0xEB9358), 30u) << "the edited slot 3, previewing the registration";
    EXPECT_EQ(Line(frame, 3, 0x000000), Line(frame, 11, 0x000000)) << "no black text on the edited line";
    EXPECT_EQ(Line(frame, 2, 0xEB9358), 0u);
    // The screen's rows stand left of the viewer, over the sky.
    size_t lit = 0;
    for (int y = 240; y < 330; ++y)
        for (int x = 272; x < 600; ++x)
            lit += scenetest::ColourNear(frame[size_t(y) * 1280 + size_t(x)] & 0xFFFFFF, kSky, 10) ? 0 : 1;
    EXPECT_GT(lit, 500u) << "the registration screen";
    parts.clear();
    screen.reset();
}

} // namespace

} // namespace CampShortcut_gl_test
