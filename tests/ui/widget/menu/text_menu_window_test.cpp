// The widget text menu in the real program under Xvfb: a two-column menu with a title and three picture
// buttons (the demo's "btImage" icon pictures) stands in a scene core over coloured stripes. Synthetic keys
// move its cursor (right pages down, the cursor stays in the second column) and decide a row, whose value
// reaches the owner's callback; a click on the right button fires its action once; the pointer then rests on
// the left button. The screenshot is compared with tests/ui/golden/text_menu_window.png
// (VELMORRA_UPDATE_GOLDEN=1 rewrites it).
#include "ui/FrameServices.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/menu.h"
#include "ui/widget/solid_box.h"

#include "qlib/StaticInit.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/scene/WindowScene.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/SdlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text_menu_window_test {

namespace {

using namespace quillon;
using menu2::Grid;
using widget::menu::menu_t;

constexpr int32_t kIconDisc = 0x30000101, kIconDiamond = 0x30000102, kIconSquare = 0x30000103,
                  kIconCross = 0x30000104;

struct observed_t {
    Grid afterKeys{-1, -1};
    Grid afterRight{-1, -1};
    std::vector<int> decided;
    std::vector<bool> rightFired;
    int cancels = 0;
    int phase = 0;
};
observed_t g_seen;

any::CAny V(int v) {
    return any::CAny::scalar(2, int32_t(v));
}

struct still_cursor : menu2::CStandardCursorAppearance {
    still_cursor() : menu2::CStandardCursorAppearance(0, 0) { custom = true; }
    void Advance(double) override {}
};

// Counts the steps in a row whose input was available (none while the window's start-up input block runs).
struct fresh_probe : inputter::node_t {
    void input(const inputter::state_t& state) override { streak = state.fresh_input ? streak + 1 : 0; }
    int streak = 0;
};

struct menu_scene : scenetest::window_scene_t {
    int phase = 0, wait = 0;
    bool done = false;
    std::vector<std::shared_ptr<draw::node_t>> stripes;
    std::shared_ptr<menu_t> menu;
    std::shared_ptr<fresh_probe> probe = std::make_shared<fresh_probe>();
    POINT target{};

    menu_scene() {
        for (int i = 0; i < 16; ++i) {
            const float x = 80.0f * i;
            auto s = std::make_shared<widget::solid_box_t>(widget::frect_t{x, 0, x + 40, 720},
                                                           i % 2 ? 0xFFE0C040 : 0xFF4080E0, 1.0);
            core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(s));
            stripes.push_back(s);
        }
        widget::menu::default_shadow_color() = 0xFF000000;
        menu = std::make_shared<menu_t>(0, 24, true, D3DXVECTOR2{640, 360}, 420.0f, 6, 0, 0);
        menu->set_title(u"Supplies", 0xFFFFE080);
        static const char16_t* const names[] = {
            u"Potion",      u"Ether", u"Tonic", u"Elixir",    u"Antidote", u"Smelling salts",
            u"Lantern oil", u"Rope",  u"Map",   u"Whetstone", u"Bandage",  u"Honey cake"};
        for (int i = 0; i < 12; ++i) {
            const std::string count = "x" + std::to_string(i + 1);
            menu->add_pair(std::u16string(count.begin(), count.end()).c_str(), names[i], V(100 + i),
                           0xFFFFFFFF, 0, 0);
        }
        menu->onDecide = [](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny* v, bool) {
            g_seen.decided.push_back(v ? int(v->scalar_value<int32_t>()) : -1);
            return true;
        };
        menu->onCancel = [](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*, bool) {
            ++g_seen.cancels;
            return true;
        };
        menu->onRightAction = [](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*,
                                 bool repeated, bool) {
            g_seen.rightFired.push_back(repeated);
            return true;
        };
        core->inputters->weak_list_push_pruned(std::shared_ptr<inputter::node_t>(probe));
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(menu));
        core->inputters->weak_list_push_pruned(std::shared_ptr<inputter::node_t>(menu));
        // Left and right arrows beside the frame, a close mark at its top right: cells of the icon sheet.
        AddButton(menu_t::left_button, kIconDisc, kIconDiamond,
                  std::make_unique<widget::menu::aux_left_traits_t>(), {-28, -14, 0, 14}, 0);
        AddButton(menu_t::right_button, kIconSquare, kIconDiamond,
                  std::make_unique<widget::menu::aux_right_traits_t>(), {0, -14, 28, 14}, 2);
        AddButton(menu_t::close_button, kIconCross, kIconCross,
                  std::make_unique<widget::menu::aux_close_traits_t>(), {-24, -24, 0, 0}, 3);
        // A cursor that does not pulse, so the picture does not depend on the frame it was taken in.
        menu->raw()->SetCursorAppearance(std::make_shared<still_cursor>());
        menu->open();
    }
    void AddButton(menu_t::button_slot_t slot, int32_t idle, int32_t hover,
                   std::unique_ptr<widget::menu::aux_traits_t> traits, widget::frect_t rect, int cell) {
        menu->set_aux_button(slot, idle, hover, hover, nullptr, V(slot), core->inputters.get(),
                             std::move(traits));
        menu_t::aux_button_t* b = menu->button(slot);
        b->picture = rect;
        const float u0 = float(cell) * 0.25f, u1 = u0 + 0.25f;
        const float uv[4][2] = {{u0, 0}, {u1, 0}, {u1, 0.25f}, {u0, 0.25f}};
        for (int i = 0; i < 4; ++i) {
            b->quad[i].u = uv[i][0];
            b->quad[i].v = uv[i][1];
        }
    }
    POINT ButtonCentre(menu_t::button_slot_t slot) const {
        const widget::frect_t& h = menu->button(slot)->hit;
        return POINT{LONG((h.left + h.right) / 2), LONG((h.top + h.bottom) / 2)};
    }
    // The script: each step waits for the previous one to show in the menu, so a slow frame never loses an
    // input.
    void next(int frames) {
        ++phase;
        wait = steps + frames;
    }
    void act() override {
        // Keys are pushed only while the scene takes input: a queued key is dropped when its step's input is
        // not.
        if (steps < wait || probe->streak < 3)
            return;
        const Grid cursor = menu->raw()->GetCursor();
        g_seen.phase = phase;
        switch (phase) {
        case 0:
        case 2:
            if (cursor.y == phase / 2) {
                testsupport::PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, true);
                next(4);
            }
            break;
        case 1:
        case 3:
            testsupport::PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, false);
            next(4);
            break;
        case 4:
            if (cursor.y == 2) {
                g_seen.afterKeys = cursor;
                testsupport::PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
                next(4);
            }
            break;
        case 5:
            testsupport::PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
            next(4);
            break;
        case 6:
            if (cursor.y != 2) {
                g_seen.afterRight = cursor;
                testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
                next(4);
            }
            break;
        case 7:
            testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
            next(4);
            break;
        case 8:
            if (!g_seen.decided.empty()) {
                target = ButtonCentre(menu_t::right_button);
                testsupport::PushMouseMove(target.x, target.y);
                next(6);
            }
            break;
        case 9:
            if (menu->button(menu_t::right_button)->state == menu_t::aux_button_t::hover) {
                testsupport::PushMouseButton(target.x, target.y, true);
                next(1);
            }
            break;
        // The button is let go as soon as it shows pressed: a click held past the repeat delay is a hold,
        // and a count of frames outlasts that delay on a loaded machine.
        case 10:
            if (menu->button(menu_t::right_button)->state == menu_t::aux_button_t::pressed) {
                testsupport::PushMouseButton(target.x, target.y, false);
                next(4);
            }
            break;
        case 11:
            if (!g_seen.rightFired.empty()) {
                target = ButtonCentre(menu_t::left_button);
                testsupport::PushMouseMove(target.x, target.y);
                next(10);
            }
            break;
        case 12:
            done = true;
            break;
        default:
            break;
        }
    }
};

scenetest::window_scene_startup_t<menu_scene>* g_startup = nullptr;
std::filesystem::path g_picture;
bool g_saved = false;

void SaveFrame(void*) {
    if (!g_saved && g_startup && g_startup->scene && g_startup->scene->done)
        g_saved = testsupport::SaveBackBuffer(g_picture);
}

class TextMenuWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR); // demo tables, pictures and frames
        quillon::StaticInitialise();
        ui::InstallFrameServices();
        g_seen = observed_t{};
    }
    void TearDown() override {
        g_startup = nullptr;
        widget::menu::default_shadow_color() = 0;
    }
    testsupport::TempDir home;
};

TEST_F(TextMenuWindow, KeysAndTheMouseDriveATwoColumnMenuWithPictureButtons) {
    g_picture = home.path() / "menu.png";
    g_saved = false;
    scenetest::window_scene_startup_t<menu_scene> startup;
    g_startup = &startup;
    static int ticks;
    ticks = 0;
    // Gives up after a minute so that a script that stalls fails instead of hanging.
    testsupport::RunProgramUntil(
        startup, [] { return g_saved || ++ticks >= 1200; }, SaveFrame);
    g_startup = nullptr;
    const bool saved = g_saved;
    ASSERT_TRUE(saved) << "the script stopped in phase " << g_seen.phase;

    EXPECT_EQ(g_seen.afterKeys, (Grid{1, 2})) << "two downs, the cursor in the second column";
    EXPECT_EQ(g_seen.afterRight.x, 1) << "right pages instead of leaving the column";
    EXPECT_EQ(g_seen.afterRight.y, 8);
    EXPECT_EQ(g_seen.decided, (std::vector<int>{100 + g_seen.afterRight.y}));
    EXPECT_EQ(g_seen.rightFired, (std::vector<bool>{false})) << "one click, one action";
    EXPECT_EQ(g_seen.cancels, 0);

    testsupport::ExpectGoldenScreenshotArea(g_picture, 1280, 720, "ui", "text_menu_window.png", 340, 150, 600,
                                            420);
}

} // namespace

} // namespace text_menu_window_test
