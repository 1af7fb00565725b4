// The text menu's picture buttons as frame scripts over the fake device: pictures from the image table, the
// click, the hold with its repeats, sliding off and back, the close button, the repeat storage carried into a
// rebuilt menu with the mouse capture, the hover fallback and hiding while the menu does not lead its group.
// Key-repeat delay and interval are set so that the outcome never depends on the real clock.
#include "ui/widget/menu/aux_button.h"

#include "scene/input_info.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/ui/Menu2Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace aux_button_test {

namespace {

using namespace quillon::widget::menu;
using button_t = menu_t::aux_button_t;

any::CAny V(int v) {
    return any::CAny::scalar(2, int32_t(v));
}

class AuxButtonTest : public uitest::Menu2Test {
  protected:
    void SetUp() override {
        Menu2Test::SetUp();
        quillon::image_table().invalidate();
        files.set(u"btImage", uitest::table_file({uitest::image_row(11, 0, 0, 0, 0, 8, 8, "idle"),
                                                  uitest::image_row(12, 0, 0, 0, 0, 8, 8, "hover"),
                                                  uitest::image_row(13, 0, 0, 0, 0, 8, 8, "pressed")},
                                                 64));
        quillon::image_table().invalidate();
        in->repeatDelay_ = 100; // a hold never reaches its first repeat unless a test lowers it
        in->repeatInterval_ = 100;
    }
    void TearDown() override {
        menus.clear();
        quillon::image_table().invalidate();
        Menu2Test::TearDown();
    }
    // An opened menu at (400, 300) whose group is active, pushed into the input list.
    std::shared_ptr<menu_t> Make() {
        auto menu = std::make_shared<menu_t>(0, 20, false, D3DXVECTOR2{400, 300}, 200.0f, 3, -1, -1);
        menu->add_text(u"a", V(1), 0xFFFFFFFF, 0);
        menu->prepare(uitest::context());
        menu->open();
        menu->raw()->groupActive = true;
        inputters.weak_list_push_pruned(menu);
        menus.push_back(menu);
        return menu;
    }
    // A button in the slot with the three pictures marked loaded and a 20 x 20 picture left of the anchor.
    button_t* Build(menu_t& menu, menu_t::button_slot_t slot, std::unique_ptr<aux_traits_t> traits,
                    int32_t hoverImage = 12) {
        storage = menu.set_aux_button(slot, 11, hoverImage, 13, nullptr, V(7), &inputters, std::move(traits));
        button_t* b = menu.button(slot);
        for (auto& p : b->pictures)
            if (p)
                p->state = 1;
        b->picture = {-20, -10, 0, 10};
        return b;
    }
    // One frame: the pointer (read by the buttons through the input summary) and the left button, the menu's
    // button draw, then its input pass.
    void Frame(menu_t& menu, float x, float y, bool held) {
        in->previousMouse_ = in->mouse_state_;
        in->mouse_state_.buttons[0] = held ? 0x80 : 0;
        scenetest::recorded().cursor = POINT{LONG(std::floor(x)), LONG(std::floor(y))}; // the system pointer
        menu.raw()->onDrawEnd(*menu.raw(), false);
        quillon::inputter::state_t st;
        st.fresh_input = true;
        st.input_summary = &summary;
        st.inputters = &inputters;
        menu.input(st);
    }
    // The point inside a button drawn against the menu's left edge, and one well outside.
    std::pair<float, float> Inside(menu_t& menu) {
        const menu2::SFloatRect r = menu.raw()->GetVisibleRect();
        return {r.left - 10, frame_middle(r)};
    }
    struct fired_t {
        bool repeated;
        int value;
    };
    menu_t::button_action_t Recorder() {
        return [this](const quillon::inputter::state_t&, menu2::CMenu2Item* item, const any::CAny* v,
                      bool repeated, bool fromPointer) {
            EXPECT_EQ(item, nullptr);
            EXPECT_TRUE(fromPointer);
            fired.push_back({repeated, v ? int(v->scalar_value<int32_t>()) : -1});
            return true;
        };
    }

    testsupport::ProgramFolder folder;
    testsupport::FakeDataFiles files;
    quillon::inputter::container_t inputters;
    quillon::input_info::input_inf_t summary;
    std::vector<std::shared_ptr<menu_t>> menus;
    std::shared_ptr<void> storage;
    std::vector<fired_t> fired;
};

TEST_F(AuxButtonTest, PicturesComeFromTheImageTableAndShareRepeatedIds) {
    button_t::picture_table_t table;
    const auto idle = table.get(11);
    ASSERT_TRUE(idle.picture);
    EXPECT_EQ(table.get(11).picture, idle.picture) << "one texture for one id";
    EXPECT_EQ(table.get(0).picture, idle.picture) << "id 0 gives the picture loaded just before";
    EXPECT_EQ(table.get(99).picture, idle.picture) << "so does an unknown id";
    EXPECT_EQ(table.entries.size(), 1u);
    button_t::picture_table_t empty;
    EXPECT_FALSE(empty.get(0).picture);

    auto menu = Make();
    button_t* b = Build(*menu, menu_t::right_button, std::make_unique<aux_right_traits_t>());
    EXPECT_EQ(b->pictures[button_t::pressed_outside], b->pictures[button_t::idle]);
    EXPECT_NE(b->pictures[button_t::hover], b->pictures[button_t::idle]);
    EXPECT_TRUE(std::isnan(b->hit.left)) << "no hit rectangle before the first draw";
}

TEST_F(AuxButtonTest, AClickFiresOnceOnReleaseAndAHoldRepeats) {
    auto menu = Make();
    menu->onRightAction = Recorder();
    button_t* b = Build(*menu, menu_t::right_button, std::make_unique<aux_right_traits_t>());
    b->picture = {0, -10, 20, 10};
    const menu2::SFloatRect r = menu->raw()->GetVisibleRect();
    const float x = r.right + 10, y = frame_middle(r);
    Frame(*menu, x, y, false);
    EXPECT_FLOAT_EQ(b->hit.left, r.right - 0.5f);
    Frame(*menu, x, y, false);
    EXPECT_EQ(b->state, button_t::hover);
    Frame(*menu, x, y, true);
    EXPECT_EQ(b->state, button_t::pressed);
    EXPECT_TRUE(inputters.focus.lock().get() == static_cast<quillon::inputter::node_t*>(menu.get()))
        << "the press takes the mouse capture";
    EXPECT_TRUE(fired.empty()) << "nothing on press";
    Frame(*menu, x, y, true);
    EXPECT_TRUE(fired.empty()) << "the delay has not passed";
    Frame(*menu, x, y, false);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FALSE(fired[0].repeated);
    EXPECT_EQ(fired[0].value, 7);
    EXPECT_TRUE(inputters.focus.expired()) << "the release gives the capture back";

    fired.clear();
    in->repeatDelay_ = -1; // every held frame is past the delay and the interval
    in->repeatInterval_ = -1;
    Frame(*menu, x, y, true);
    for (int i = 0; i < 3; ++i)
        Frame(*menu, x, y, true);
    Frame(*menu, x, y, false);
    ASSERT_EQ(fired.size(), 3u) << "three repeats and nothing on release";
    EXPECT_FALSE(fired[0].repeated);
    EXPECT_TRUE(fired[1].repeated);
    EXPECT_TRUE(fired[2].repeated);
}

TEST_F(AuxButtonTest, SlidingOffStopsTheRepeatsUntilAFullDelayPassesAgain) {
    auto menu = Make();
    menu->onRightAction = Recorder();
    button_t* b = Build(*menu, menu_t::right_button, std::make_unique<aux_right_traits_t>());
    b->picture = {0, -10, 20, 10};
    const menu2::SFloatRect r = menu->raw()->GetVisibleRect();
    const float x = r.right + 10, y = frame_middle(r);
    Frame(*menu, x, y, false);
    Frame(*menu, x, y, true);
    Frame(*menu, 5, 5, true);
    EXPECT_EQ(b->state, button_t::pressed_outside);
    Frame(*menu, x, y, true);
    EXPECT_EQ(b->state, button_t::pressed);
    Frame(*menu, x, y, false);
    EXPECT_TRUE(fired.empty())
        << "back inside waits a full delay, and the release after sliding fires nothing";
}

TEST_F(AuxButtonTest, TheLeftButtonCancelsOnceAndTheCloseButtonActsOnReleaseOnly) {
    auto menu = Make();
    std::vector<int> cancels;
    menu->onCancel = [&](const quillon::inputter::state_t&, menu2::CMenu2Item* item, const any::CAny* v,
                         bool) {
        EXPECT_EQ(item, nullptr);
        cancels.push_back(v ? int(v->scalar_value<int32_t>()) : -1);
        return true;
    };
    Build(*menu, menu_t::left_button, std::make_unique<aux_left_traits_t>());
    const auto [lx, ly] = Inside(*menu);
    in->repeatDelay_ = -1;
    in->repeatInterval_ = -1;
    Frame(*menu, lx, ly, false);
    Frame(*menu, lx, ly, true);
    for (int i = 0; i < 3; ++i)
        Frame(*menu, lx, ly, true);
    Frame(*menu, lx, ly, false);
    EXPECT_EQ(cancels, (std::vector<int>{7}))
        << "the first repeat cancels, later repeats and the release do not";

    menu->onCloseAction = Recorder();
    button_t* close = Build(*menu, menu_t::close_button, std::make_unique<aux_close_traits_t>());
    close->picture = {-20, 0, 0, 20};
    const menu2::SFloatRect r = menu->raw()->GetVisibleRect();
    const float cx = r.right - 10, cy = r.top + 10;
    Frame(*menu, cx, cy, false);
    Frame(*menu, cx, cy, true);
    Frame(*menu, cx, cy, true);
    EXPECT_TRUE(fired.empty()) << "never on press or hold";
    Frame(*menu, 5, 5, false);
    EXPECT_TRUE(fired.empty()) << "nor on a release outside";
    Frame(*menu, cx, cy, false);
    Frame(*menu, cx, cy, true);
    Frame(*menu, cx, cy, false);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(AuxButtonTest, ARebuiltMenuContinuesThePressWithTheCapture) {
    auto first = Make();
    Build(*first, menu_t::left_button, std::make_unique<aux_left_traits_t>());
    const auto [x, y] = Inside(*first);
    Frame(*first, x, y, false);
    Frame(*first, x, y, true);
    std::weak_ptr<quillon::virtual_t> kept = std::static_pointer_cast<quillon::virtual_t>(storage);
    auto carried = aux_repeatable_traits_t::acquire_storage(kept);
    EXPECT_EQ(carried.get(), storage.get());
    EXPECT_EQ(carried->state, button_t::pressed);

    auto second = Make();
    button_t* b = Build(*second, menu_t::left_button, std::make_unique<aux_left_traits_t>(carried));
    EXPECT_EQ(b->state, button_t::pressed);
    EXPECT_TRUE(inputters.focus.lock().get() == static_cast<quillon::inputter::node_t*>(second.get()));

    // Without a capture record the stored state is dropped.
    auto third = Make();
    third->set_aux_button(menu_t::left_button, 11, 12, 13, nullptr, V(7), nullptr,
                          std::make_unique<aux_left_traits_t>(carried));
    EXPECT_EQ(third->button(menu_t::left_button)->state, button_t::idle);
    EXPECT_EQ(carried->state, -1);
    EXPECT_TRUE(aux_repeatable_traits_t::acquire_storage(std::weak_ptr<quillon::virtual_t>()) != nullptr);

    menu_t bare(0, 20, false, D3DXVECTOR2{0, 0}, 100.0f, 1, -1, -1);
    EXPECT_THROW(bare.set_aux_button(menu_t::left_button, 11, 12, 13, nullptr, V(0), nullptr,
                                     std::make_unique<aux_left_traits_t>()),
                 std::bad_weak_ptr);
}

TEST_F(AuxButtonTest, HoverFallsBackToIdleAndButtonsHideOutsideTheLeadingMenu) {
    auto menu = Make();
    button_t* b = Build(*menu, menu_t::left_button, std::make_unique<aux_left_traits_t>());
    b->pictures[button_t::hover].reset();
    const auto [x, y] = Inside(*menu);
    Frame(*menu, x, y, false);
    Frame(*menu, x, y, false);
    EXPECT_EQ(b->state, button_t::hover);
    Frame(*menu, x, y, false);
    EXPECT_EQ(b->current, &b->pictures[button_t::idle]);
    EXPECT_TRUE(b->cursorRequest) << "a hovered button asks for the hand pointer";

    menu->raw()->groupActive = false;
    Frame(*menu, x, y, true);
    EXPECT_EQ(b->current, nullptr);
    EXPECT_TRUE(std::isnan(b->hit.left));
    EXPECT_FALSE(b->cursorRequest);
    EXPECT_NE(b->state, button_t::pressed) << "a hidden button takes no press";
}

} // namespace

} // namespace aux_button_test
