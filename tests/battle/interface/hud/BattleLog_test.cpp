// The battle log: reports through the cockpit onto the scrolling log (rows, ageing, rising, fading, the
// band's opacity, holds and narrowing) and into the history (sorting, the dump and the history window).
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dynamic_log_t.h"
#include "battle/interface/hud/stable_log_t.h"

#include "tests/support/battle/HudFixture.h"
#include "ui/widget/font_text.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BattleLog_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

wstring_t W(const char16_t* text) {
    return wstring_t(text);
}

class BattleLogTest : public battletest::HudTest {
  protected:
    std::shared_ptr<dynamic_log_t> Log() { return Cockpit().current_log.lock(); }
    // Each line's text and row, oldest first.
    std::vector<std::pair<std::u16string, double>> Lines() {
        std::vector<std::pair<std::u16string, double>> out;
        if (auto log = Log())
            for (const auto& line : log->lines)
                out.emplace_back(line.text->text().c_str(), line.row);
        return out;
    }
    void StepFor(double seconds, double dt = 0.25) {
        for (double t = 0; t < seconds; t += dt)
            Step(dt);
    }
};

TEST_F(BattleLogTest, BlankReportsNeedALivingOwnerAndNeverReachTheHistory) {
    Cockpit().add_log(1, W(u"  \t "));
    EXPECT_FALSE(Log()) << "no owner: nothing happens";
    auto owner = std::make_shared<int>(0);
    Cockpit().add_log(2, W(u"   "), owner);
    ASSERT_TRUE(Log());
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].first, u"");
    EXPECT_TRUE(Cockpit().log_history().empty());
    StepFor(5.0);
    EXPECT_EQ(Lines()[0].second, 5.0) << "the owner keeps it at its row";
    owner.reset();
    StepFor(10.0);
    EXPECT_FALSE(Log()) << "gone once its owner died";
    // A real text is trimmed and shares one stored string with its equals.
    Cockpit().add_log(3, W(u"  Hit!\r\n"));
    Cockpit().add_log(4, W(u"Hit!"));
    ASSERT_EQ(Cockpit().log_history().size(), 2u);
    EXPECT_EQ(Cockpit().log_history()[0].text, W(u"Hit!"));
    EXPECT_EQ(Cockpit().log_history()[0].text.block(), Cockpit().log_history()[1].text.block());
}

TEST_F(BattleLogTest, SixReportsLeaveTheFiveNewestOnRowsOneToFive) {
    for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e", u"f"})
        Cockpit().add_log(1, W(t));
    const std::vector<std::pair<std::u16string, double>> expected = {
        {u"b", 1.0}, {u"c", 2.0}, {u"d", 3.0}, {u"e", 4.0}, {u"f", 5.0}};
    EXPECT_EQ(Lines(), expected);
    auto log = Log();
    EXPECT_EQ(log->lines.front().text->position().y, -4 * 24.0f);
    EXPECT_EQ(log->lines.back().text->position().y, 0.0f);
    EXPECT_EQ(log->lines.back().text->align_x(), -1);
    EXPECT_EQ(log->lines.back().text->align_y(), 2);
    EXPECT_EQ(Cockpit().log_history().size(), 6u) << "the history keeps every line";
}

TEST_F(BattleLogTest, AnOwnedOlderLineHoldsTheExpiredLinesBelowIt) {
    auto owner = std::make_shared<int>(0);
    Cockpit().add_log(1, W(u"owned"), owner);
    Cockpit().add_log(2, W(u"second"));
    Cockpit().add_log(3, W(u"third"));
    StepFor(4.0);
    std::vector<std::pair<std::u16string, double>> expected = {
        {u"owned", 3.0}, {u"second", 4.0}, {u"third", 5.0}};
    EXPECT_EQ(Lines(), expected);
    owner.reset();
    StepFor(1.0);
    expected = {{u"owned", 2.0}, {u"second", 3.0}, {u"third", 4.0}};
    EXPECT_EQ(Lines(), expected) << "free, they all rise a row a second";
}

TEST_F(BattleLogTest, ALoneLineRestsRisesFadesAndTakesTheLogWithIt) {
    Cockpit().add_log(1, W(u"alone"));
    std::weak_ptr<dynamic_log_t> log = Log();
    ASSERT_FALSE(log.expired());
    EXPECT_EQ(log.lock()->alpha, 0.0) << "the band starts hidden";
    // (time after the step, row, text opacity, band opacity)
    const struct {
        double t, row, text, band;
    } expected[] = {
        {0.25, 5.0, 1.0, 1.0}, {1.75, 5.0, 1.0, 1.0},  {2.0, 4.75, 1.0, 1.0}, {3.0, 3.75, 1.0, 1.0},
        {5.75, 1.0, 1.0, 1.0}, {6.0, 0.75, 0.75, 1.0}, {6.25, 0.5, 0.5, 1.0}, {6.5, 0.25, 0.25, 0.5},
    };
    double t = 0.0;
    for (const auto& e : expected) {
        while (t < e.t) {
            Step(0.25);
            t += 0.25;
        }
        auto live = log.lock();
        ASSERT_TRUE(live) << e.t;
        ASSERT_EQ(live->lines.size(), 1u) << e.t;
        EXPECT_EQ(live->lines[0].row, e.row) << e.t;
        EXPECT_EQ(live->lines[0].text->alpha(), e.text) << e.t;
        EXPECT_EQ(live->lines[0].text->position().y, float((e.row - 5.0) * 24.0)) << e.t;
        EXPECT_EQ(live->alpha, e.band) << e.t;
    }
    Step(0.25);
    EXPECT_TRUE(log.expired()) << "erased at row 0, and the log removed itself";
    Cockpit().add_log(2, W(u"again"));
    EXPECT_TRUE(Log()) << "the next report makes a new log";
}

TEST_F(BattleLogTest, AHiddenCockpitHoldsANewLogUntilItsTokensGo) {
    Cockpit().shown = false;
    Cockpit().add_log(1, W(u"quiet"));
    ASSERT_EQ(Cockpit().hold_tokens.size(), 1u);
    auto log = Log();
    EXPECT_TRUE(log->held());
    StepFor(10.0);
    EXPECT_EQ(log->lines[0].life, 2.0) << "held lines do not age";
    EXPECT_EQ(log->alpha, 0.0);
    Cockpit().shown = true;
    Cockpit().hold_tokens.clear();
    EXPECT_FALSE(log->held());
    Step(0.25);
    EXPECT_EQ(log->lines[0].life, 1.75);
    EXPECT_EQ(log->alpha, 1.0);
    // Holding an unheld log fades it out at 5 per second.
    std::shared_ptr<void> hold = log->hold();
    EXPECT_EQ(log->hold(), hold) << "one token while it lives";
    Step(0.1);
    EXPECT_NEAR(log->alpha, 0.5, 1e-12);
}

TEST_F(BattleLogTest, AWindowOverTheLogHoldsTheLogShownAndTheNextOneWhileItLives) {
    Cockpit().add_log(1, W(u"before"));
    auto shown = Log();
    auto window = std::make_shared<int>(0);
    Cockpit().hide_log_while(window);
    EXPECT_TRUE(shown->held()) << "the log shown when the window opened";
    StepFor(10.0);
    EXPECT_EQ(shown->lines[0].life, 2.0) << "held lines do not age";
    EXPECT_EQ(shown->alpha, 0.0) << "faded out under the window";
    // A log made while the window stands starts held; it comes back when the window goes.
    shown->lines.clear();
    Step(0.25);
    shown.reset();
    ASSERT_FALSE(Log()) << "the emptied log removed itself";
    Cockpit().add_log(2, W(u"during"));
    auto next = Log();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->held());
    window.reset();
    EXPECT_FALSE(next->held());
    Step(0.25);
    EXPECT_EQ(next->lines[0].life, 1.75);
    EXPECT_EQ(next->alpha, 1.0);
}

TEST_F(BattleLogTest, TheBandNarrowsWhileATokenLivesAndWidensAtThePrepareAfter) {
    Cockpit().add_log(1, W(u"wide"));
    auto log = Log();
    auto x = [&](int i) { return log->panel[size_t(i)].x; };
    EXPECT_EQ(x(0), 1280.0f);
    EXPECT_EQ(x(6), 1280.0f);
    std::shared_ptr<const void> token = Cockpit().narrow_log();
    EXPECT_EQ(Cockpit().narrow_log(), token) << "one token while it lives";
    for (int i : {0, 1, 5, 9})
        EXPECT_EQ(x(i), 1060.0f) << i;
    for (int i : {6, 7, 8})
        EXPECT_EQ(x(i), 1084.0f) << i;
    EXPECT_EQ(x(2), 0.0f);
    Draw();
    EXPECT_TRUE(log->narrowed) << "still held";
    token.reset();
    Draw();
    EXPECT_FALSE(log->narrowed);
    for (int i : {0, 1, 5, 6, 7, 8, 9})
        EXPECT_EQ(x(i), 1280.0f) << i;
    // A log made while the token lives starts narrowed.
    log.reset();
    StepFor(10.0);
    ASSERT_FALSE(Log());
    token = Cockpit().narrow_log();
    Cockpit().add_log(2, W(u"narrow"));
    EXPECT_TRUE(Log()->narrowed);
    EXPECT_EQ(Log()->panel[7].x, 1084.0f);
}

TEST_F(BattleLogTest, TheBandIsPlacedSnappedAndFadedWithTheLog) {
    Cockpit().add_log(1, W(u"band"));
    auto log = Log();
    Step(0.1); // the band halfway in
    ASSERT_EQ(log->alpha, 0.5);
    const float scale = 1.5f; // a transform that lands between pixels
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, scale, scale, 1.0f);
    log->prepare(uitest::context(&m));
    // Vertex 0: (1280, -120) of the origin (0, 720) -> (1920, 900), both nearest; 1: (1920, 1080), y up.
    EXPECT_EQ(log->screen_panel[0].x, 1919.5f);
    EXPECT_EQ(log->screen_panel[0].y, 899.5f);
    EXPECT_EQ(log->screen_panel[4].y, (720 - 144) * scale - 0.5f);
    EXPECT_EQ(log->screen_panel[0].color, 0x40000000u) << "half of the band's 0x80";
    EXPECT_EQ(log->screen_panel[4].color, 0x00000000u);
    // Snapping by rule: 1.5 x 1060 = 1590 exactly, so the narrowed corners need a fractional scale.
    D3DXMatrixScaling(&m, 1.1f, 1.1f, 1.0f);
    auto token = Cockpit().narrow_log();
    log->prepare(uitest::context(&m));
    const float r = 1060.0f * 1.1f, f = 1084.0f * 1.1f, top = (720.0f - 144.0f) * 1.1f;
    EXPECT_EQ(log->screen_panel[5].x, std::nearbyint(r) - 0.5f);
    EXPECT_EQ(log->screen_panel[5].y, std::floor(top) - 0.5f);
    EXPECT_EQ(log->screen_panel[6].x, std::ceil(f) - 0.5f);
    EXPECT_EQ(log->screen_panel[2].x, -0.5f);
}

TEST_F(BattleLogTest, TheHistorySortsStablyBySerialAndDumpsInThatOrder) {
    Cockpit().add_log(5, W(u"e"));
    Cockpit().add_log(3, W(u"c1"));
    Cockpit().add_log(3, W(u"c2"));
    Cockpit().add_log(1, W(u"a"));
    std::vector<std::pair<uint64_t, std::u16string>> sorted;
    for (const log_entry_t& e : Cockpit().log_history())
        sorted.emplace_back(e.serial, e.text.c_str());
    const std::vector<std::pair<uint64_t, std::u16string>> expected = {
        {1, u"a"}, {3, u"c1"}, {3, u"c2"}, {5, u"e"}};
    EXPECT_EQ(sorted, expected);
    EXPECT_FALSE(Cockpit().log_history_unsorted);
    std::u16string dump;
    Presentation().dump_log(dump);
    EXPECT_EQ(dump, u"1: a\r\n3: c1\r\n3: c2\r\n5: e\r\n");
}

TEST_F(BattleLogTest, TheHistoryWindowListsTheEntriesUnderItsCountAndCloses) {
    EXPECT_TRUE(Cockpit().open_log_history(1, [] {}).expired()) << "no window for an empty history";
    texts.texts[{0, 19}] = {u"Log: %d lines %s"};
    Cockpit().add_log(2, W(u"second"));
    Cockpit().add_log(1, W(u"first"));
    int closed = 0;
    std::weak_ptr<stable_log_t> window = Cockpit().open_log_history(1, [&] { ++closed; });
    ASSERT_FALSE(window.expired());
    widget::menu::menu_t& menu = *window.lock()->menu;
    EXPECT_EQ(static_cast<draw::node_t&>(menu).priority, draw::priority_id(0x7FFF800F));
    EXPECT_EQ(static_cast<inputter::node_t&>(menu).priority, int32_t(0x80000005u));
    EXPECT_EQ(menu.linePitchPercent, 140);
    EXPECT_EQ(menu.pendingRow, 1) << "the first entry, below the title";
    ASSERT_EQ(menu.row_count(), 3);
    auto row = [&](int r) { return std::u16string(menu.raw()->GetItemAt(0, r)->text); };
    EXPECT_NE(row(0).find(u"Log: 2 lines %s"), std::u16string::npos) << "one number, the rest as written";
    EXPECT_NE(row(1).find(u"first"), std::u16string::npos);
    EXPECT_NE(row(2).find(u"second"), std::u16string::npos);
    // Up and down are the filter's own moves; cancel closes with "se002".
    menu2::Input_ID id = menu2::Down;
    bool repeat = false, pointer = false;
    inputter::state_t state;
    menu.prepare(uitest::context());
    EXPECT_EQ(menu.raw()->GetCursor().y, 1) << "the pending row, applied";
    menu.onInputFilter(state, *menu.raw(), id, repeat, pointer);
    EXPECT_EQ(int(id), -1);
    EXPECT_EQ(menu.raw()->GetCursor().y, 2);
    id = menu2::Decide;
    EXPECT_FALSE(menu.onInputFilter(state, *menu.raw(), id, repeat, pointer));
    EXPECT_EQ(id, menu2::Decide);
    EXPECT_FALSE(repeat);
    id = menu2::PageDown;
    menu.onInputFilter(state, *menu.raw(), id, repeat, pointer);
    EXPECT_TRUE(repeat && pointer) << "other inputs set both flags";
    menu.onCancel(state, nullptr, nullptr, false);
    EXPECT_TRUE(window.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se002"});
}

} // namespace

} // namespace BattleLog_test
