// The notice and query boxes on the text menu: their rows, placement, answers, sounds and callbacks, and the
// Y and N keys of the query.
#include "battle/interface/hud/msgbox_t.h"

#include "tests/support/battle/HudFixture.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MessageBoxes_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

wstring_t W(const char16_t* text) {
    return wstring_t(text);
}

class MessageBoxTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        texts.texts = {{{0, 1}, {u"Accept"}}, {{0, 2}, {u"Decline"}}, {{0, 40}, {u"From the table"}}};
    }
    static std::u16string Row(widget::menu::menu_t& menu, int r) {
        return std::u16string(menu.raw()->GetItemAt(0, r)->text);
    }
    static uint32_t Id(widget::menu::menu_t& menu, int r) { return menu.raw()->GetItemAt(0, r)->flags; }
    std::weak_ptr<query_msgbox_t> Query(bool default_answer, const char16_t* accept = u"") {
        return query_msgbox_t::create(
            core.get(), W(u"Really?"), W(accept), [this](bool a) { answers.push_back(a); }, default_answer);
    }
    std::vector<bool> answers;
};

TEST_F(MessageBoxTest, ANoticeShowsOneRowPerLineAndPlusRowsOfTheirOwnKind) {
    int closed = 0;
    std::weak_ptr<notice_msgbox_t> box =
        notice_msgbox_t::create(core.get(), W(u"alpha\r\nbeta\n+gamma\n"), [&] { ++closed; });
    ASSERT_FALSE(box.expired());
    widget::menu::menu_t& menu = *box.lock()->menu;
    ASSERT_EQ(menu.row_count(), 3) << "no empty fourth row";
    EXPECT_EQ(Row(menu, 0), u"  alpha");
    EXPECT_EQ(Row(menu, 1), u"  beta");
    EXPECT_NE(Row(menu, 2).find(u"gamma"), std::u16string::npos);
    EXPECT_EQ(Row(menu, 2).find(u'+'), std::u16string::npos);
    EXPECT_EQ(Id(menu, 0), 0x1Au);
    EXPECT_EQ(Id(menu, 2) & 0xFFFFu, 0x41Au);
    EXPECT_EQ(static_cast<draw::node_t&>(menu).priority, draw::priority_id(0x7FFFFF83));
    EXPECT_EQ(static_cast<inputter::node_t&>(menu).priority, int32_t(0x80000003u));
    EXPECT_EQ(menu.fontSize, 25);
    EXPECT_TRUE(menu.is_open());
    EXPECT_FALSE(menu.activationPending);
    EXPECT_TRUE(menu.raw()->decideWithoutPosition);
    EXPECT_EQ(menu.position().x, 640.0f);
    // Deciding closes it with "se001" and calls back once.
    inputter::state_t state;
    state.fresh_input = true;
    menu.onDecide(state, nullptr, nullptr, false);
    EXPECT_TRUE(box.expired());
    EXPECT_FALSE(state.fresh_input) << "the closing input is used";
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});
}

TEST_F(MessageBoxTest, AnEmptyNoticeMakesNoBoxAndAShiftedOneMoves) {
    int closed = 0;
    std::weak_ptr<notice_msgbox_t> none = notice_msgbox_t::create(core.get(), W(u""), [&] { ++closed; });
    EXPECT_TRUE(none.expired());
    EXPECT_EQ(widget::menu::live_menu_count(), 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(closed, 0);
    std::weak_ptr<notice_msgbox_t> left = notice_msgbox_t::create(
        core.get(), W(u"left"), [&] { ++closed; }, -0.5f);
    EXPECT_EQ(left.lock()->menu->position().x, 320.0f);
    EXPECT_EQ(left.lock()->menu->position().y, 360.0f);
    // The battle-text form; cancelling answers with "se002" and still calls back.
    std::weak_ptr<notice_msgbox_t> table = notice_msgbox_t::create(core.get(), 40, [&] { ++closed; });
    widget::menu::menu_t& menu = *table.lock()->menu;
    EXPECT_EQ(Row(menu, 0), u"  From the table");
    menu.onCancel(inputter::state_t(), nullptr, nullptr, false);
    EXPECT_TRUE(table.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se002"});
    left.lock()->suicide();
}

TEST_F(MessageBoxTest, AQueryAnswersTrueOnlyForTheAcceptRow) {
    std::weak_ptr<query_msgbox_t> box = Query(true);
    widget::menu::menu_t& menu = *box.lock()->menu;
    ASSERT_EQ(menu.row_count(), 3);
    EXPECT_NE(Row(menu, 0).find(u"Really?"), std::u16string::npos);
    EXPECT_EQ(menu.raw()->GetItemAt(0, 0)->normalColor, 0xFF00FFFFu);
    EXPECT_EQ(Row(menu, 1), u"  Accept  ") << "battle text 1 for an empty accept text";
    EXPECT_EQ(Row(menu, 2), u"  Decline  ");
    EXPECT_EQ(menu.pendingRow, 1) << "the accept row by default";
    EXPECT_TRUE(menu.activationPending) << "the query keeps its cursor";
    menu.onDecide(inputter::state_t(), menu.raw()->GetItemAt(0, 1), menu.row_value_at(1), false);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});

    box = Query(true, u"Go");
    widget::menu::menu_t& second = *box.lock()->menu;
    EXPECT_EQ(Row(second, 1), u"  Go  ");
    second.onCancel(inputter::state_t(), nullptr, nullptr, false);
    EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "a cancel says no, whatever the default";
    EXPECT_EQ(sounds.back(), u"se002");

    box = Query(false);
    widget::menu::menu_t& third = *box.lock()->menu;
    EXPECT_EQ(third.pendingRow, 2) << "the decline row";
    third.onDecide(inputter::state_t(), third.raw()->GetItemAt(0, 2), third.row_value_at(2), false);
    EXPECT_EQ(answers.back(), false);
    EXPECT_EQ(sounds.back(), u"se002");
}

TEST_F(MessageBoxTest, YDecidesTheRowUnderTheCursorAndNCancels) {
    for (bool y : {true, false}) {
        answers.clear();
        sounds.clear();
        std::weak_ptr<query_msgbox_t> box = Query(!y); // Y on the decline row, N on the accept row
        auto menu = box.lock()->menu;
        menu->prepare(uitest::context());
        ASSERT_EQ(menu->raw()->GetCursor().y, y ? 2 : 1);
        menu->raw()->groupActive = true;
        ReleaseAll();
        PressKey(y ? 'Y' : 'N');
        menu->raw()->Advance(0.0);
        ASSERT_EQ(menu->input_queue().size(), 1u);
        EXPECT_EQ(menu->input_queue().front().command, y ? int(menu2::Decide) : int(menu2::Cancel));
        EXPECT_FALSE(in->IsKeyTrigger(y ? 'Y' : 'N')) << "the keys are read again at once";
        Input();
        EXPECT_TRUE(box.expired());
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_EQ(sounds, std::vector<std::u16string>{u"se002"});
        menu.reset();
    }
    // Not the active menu: the keys do nothing.
    std::weak_ptr<query_msgbox_t> box = Query(true);
    auto menu = box.lock()->menu;
    menu->raw()->groupActive = false;
    PressKey('Y');
    menu->raw()->Advance(0.0);
    EXPECT_TRUE(menu->input_queue().empty());
    menu.reset();
    box.lock()->suicide();
}

} // namespace

} // namespace MessageBoxes_test
