// The frame menus over the recording fake device with scripted input: set-up and its refusal, items and the
// row height, layout without pictures, activation hand-over, key lockout and repeat, wheel, wrap and disabled
// skipping, pointer hover and clicks, modal menus, menus deleted inside their callbacks, and the drawing
// pass's states and depths.
#include "ui/framemenu/FrameMenu.h"

#include "app/Cursor.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>

namespace FrameMenu_test {

namespace {

using scenetest::recorded;

// What a menu's callback saw, and what it answers.
struct Recorder {
    struct Call {
        int code;
        intptr_t argument;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::map<int, int> answers;
    std::function<int(CMenu*, int, intptr_t)> hook;

    static int Callback(CMenu* menu, int code, intptr_t argument, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back({code, argument});
        if (r->hook)
            return r->hook(menu, code, argument);
        auto it = r->answers.find(code);
        return it == r->answers.end() ? 0 : it->second;
    }
    std::vector<intptr_t> Arguments(int code) const {
        std::vector<intptr_t> a;
        for (const Call& c : calls)
            if (c.code == code)
                a.push_back(c.argument);
        return a;
    }
    bool Saw(int code) const { return !Arguments(code).empty(); }
};

class FrameMenuTest : public scenetest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        CMenu::InputState() = SMenuInputState{};
        INTERNATIONAL::font_description d = CMenu::DefaultFont();
        d.logfont.lfHeight = 20;
        CMenu::SetDefaultFont(d);
        std::fill(CMenu::FrameData(), CMenu::FrameData() + 16, 0);
        in->repeatDelay_ = 0.5;
        in->repeatInterval_ = 0.25;
        in->wheelStep_ = 120;
        in->halfWheelStep_ = 60;
        in->halfWheelStepMinusOne_ = 59;
        g_settings.balloonEnable = 0;
        recorded().cursor = POINT{-100, -100};
    }
    void TearDown() override {
        // The tests' recorders are gone by now.
        for (CMenu* m : CMenu::List())
            m->callback = nullptr;
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        EXPECT_EQ(CMenu::Active(), nullptr);
        CMenu::InputState() = SMenuInputState{};
        CoreTest::TearDown();
    }

    // A menu with the items (text; flags after a '|' are not parsed: use the flags vector).
    CMenu* Make(Recorder& r, const std::vector<std::u16string>& texts, uint32_t flags = 0,
                const std::vector<int32_t>& itemFlags = {}) {
        CMenu* m = (new CMenu)->Setup(100, 0, 0, 30, &Recorder::Callback, &r, flags);
        if (!m)
            return nullptr;
        for (size_t i = 0; i < texts.size(); ++i) {
            SMenuItem item;
            item.text = texts[i];
            item.flags = i < itemFlags.size() ? itemFlags[i] : 0;
            item.value = (int32_t)i + 100;
            m->AddItem(item);
        }
        return m;
    }
    // One frame: the menus' update, then the input tables move on.
    void Step(double dt = 0.125) {
        CMenu::Update(dt);
        std::memcpy(in->previousKeys_, in->keys_, sizeof in->keys_);
        in->previousMouse_ = in->mouse_state_;
        in->previousPad_ = in->pad_state_;
        in->mouse_state_.wheel = 0;
    }
    void Tap(UINT vk) {
        Key(vk, true);
        Step();
        Key(vk, false);
        Step();
    }
    void Mouse(int button, bool down) { in->mouse_state_.buttons[button] = down ? 0x80 : 0; }

    uitest::FixedTextEngine engine;
};

TEST_F(FrameMenuTest, SetUpReportsCodeZeroAndARefusedMenuIsDestroyed) {
    Recorder refuse;
    refuse.answers[0] = 1;
    EXPECT_EQ((new CMenu)->Setup(10, 0, 0, 30, &Recorder::Callback, &refuse, 0), nullptr);
    EXPECT_TRUE(CMenu::List().empty());
    EXPECT_EQ(refuse.calls, (std::vector<Recorder::Call>{{0, 0}, {20, 0}}));

    Recorder keep;
    CMenu* m = Make(keep, {u"one"});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags & kMenuDrawRequest, kMenuDrawRequest) << "set-up always asks for a draw";
    EXPECT_EQ(m->x, kMenuAuto);
    EXPECT_EQ(m->y, 100);
    EXPECT_EQ(CMenu::InputState().lockout, 1) << "a menu without 0x2, 0x800 or 0x8000 arms the lockout";
    EXPECT_EQ(m->fontDescription.logfont.lfHeight, 20);
    CMenu::InputState().lockout = 0;
    Recorder free;
    Make(free, {u"x"}, kMenuNoLockout);
    EXPECT_EQ(CMenu::InputState().lockout, 0);
}

TEST_F(FrameMenuTest, WithoutPicturesAndFrameDataTheMenuIsCentredWithoutMargins) {
    CMenu::FrameData()[0] = CMenu::FrameData()[1] = 10; // sizes without pictures give no margins
    Recorder r;
    CMenu* m = Make(r, {u"abcd", u"ab"});
    m->x = kMenuAuto;
    m->y = kMenuAuto;
    m->Layout();
    // The fixed engine measures 10 pixels per character at height 20: content 40 x 60.
    EXPECT_EQ(m->contentWidth, 40);
    EXPECT_EQ(m->contentHeight, 60);
    EXPECT_EQ(m->edgeWidth, 0);
    EXPECT_EQ(m->cornerHeight, 0);
    EXPECT_EQ(m->content.left, 620);
    EXPECT_EQ(m->content.top, 330);
    EXPECT_EQ(std::memcmp(&m->outer, &m->content, sizeof(RECT)), 0);
    // Kept inside the screen.
    m->x = 1270;
    m->y = 700;
    m->Layout();
    EXPECT_EQ(m->content.right, 1280);
    EXPECT_EQ(m->content.bottom, 720);
}

TEST_F(FrameMenuTest, ATwoLineItemRaisesTheRowHeightForItselfAndEveryLaterItem) {
    Recorder r;
    CMenu* m = Make(r, {u"a", u"b\nc", u"d"});
    // Row height (2 + 0.8) x 20 from the second item on.
    EXPECT_EQ(m->rowHeight, 56);
    EXPECT_EQ(m->maxLines, 2);
    EXPECT_EQ(m->contentHeight, 30 + 56 + 56);
    EXPECT_EQ(m->items[0].rect.bottom, 30);
    EXPECT_EQ(m->items[1].rect.bottom, 56);
    RECT rect{};
    EXPECT_TRUE(m->GetItemRect(&rect, 2));
    EXPECT_EQ(rect.top, m->content.top + 112);
    EXPECT_FALSE(m->GetItemRect(&rect, 3));
    EXPECT_EQ(m->GetItem(-1).value, 100) << "a negative index is the selection";
    EXPECT_THROW(m->GetItem(3), std::out_of_range);
}

TEST_F(FrameMenuTest, ActivationHandsOverWithItsCodesAndDeactivationPicksTheNewestEligibleMenu) {
    Recorder ra, rb, rc, rd, re;
    CMenu* a = Make(ra, {u"a"});
    Make(rb, {u"b"}, kMenuPassive);
    Make(rc, {u"c"}, kMenuHidden);
    Make(rd, {});
    CMenu* e = Make(re, {u"e"});
    a->SetActive();
    EXPECT_EQ(ra.calls.back(), (Recorder::Call{14, 0}));
    e->SetActive();
    EXPECT_EQ(ra.Arguments(21), std::vector<intptr_t>{(intptr_t)e});
    EXPECT_EQ(ra.calls.back(), (Recorder::Call{14, -1}));
    EXPECT_EQ(re.Arguments(22), std::vector<intptr_t>{0});
    EXPECT_EQ(CMenu::Active(), e);

    e->Deactivate();
    EXPECT_EQ(CMenu::Active(), a) << "passive, hidden and empty menus are skipped";
    EXPECT_TRUE(rb.Arguments(22).empty());

    EXPECT_FALSE(CMenu::AreAllHidden());
    for (CMenu* m : CMenu::List())
        m->flags |= kMenuHidden;
    EXPECT_TRUE(CMenu::AreAllHidden());
    while (!CMenu::List().empty())
        delete CMenu::List().back();
    EXPECT_TRUE(CMenu::AreAllHidden()) << "true with no menu";
    EXPECT_EQ(re.calls.back().code, 20);
}

TEST_F(FrameMenuTest, AKeyOfTheFrameTheMenuOpensInDoesNothingUntilReleased) {
    Recorder r;
    CMenu* m = Make(r, {u"yes", u"no"});
    m->SetActive();
    Key(VK_RETURN, true); // the Enter that opened the menu
    Step();
    EXPECT_FALSE(r.Saw(1));
    Key(VK_RETURN, false);
    Step();
    EXPECT_EQ(CMenu::InputState().lockout, 0);
    Tap(VK_RETURN);
    EXPECT_EQ(r.Arguments(1), std::vector<intptr_t>{0});

    // A held direction key keeps the lockout of a new menu until it is let go.
    Key(VK_DOWN, true);
    Step();
    Recorder r2;
    CMenu* next = Make(r2, {u"a", u"b"});
    next->SetActive();
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(next->selection, 0);
    Key(VK_DOWN, false);
    Step();
    Tap(VK_DOWN);
    EXPECT_EQ(next->selection, 1);
}

TEST_F(FrameMenuTest, HoldingDownMovesAtOnceThenAfterTheDelayThenAtTheInterval) {
    Recorder r;
    CMenu* m = Make(r, {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, kMenuNoLockout);
    m->SetActive();
    Key(VK_DOWN, true);
    std::vector<int32_t> selections;
    for (int i = 0; i < 7; ++i) {
        Step();
        selections.push_back(m->selection);
    }
    // Frames of 1/8 s, delay 1/2 s, interval 1/4 s: moves in frames 1, 5 and 7.
    EXPECT_EQ(selections, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 3}));
    EXPECT_EQ(r.Arguments(10).size(), 3u);
    Key(VK_DOWN, false);
    Step();
    Key(VK_RETURN, true);
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(r.Arguments(1), std::vector<intptr_t>{3}) << "Enter decides once however long it is held";
}

TEST_F(FrameMenuTest, OneWheelNotchScrollsOneRowEitherWay) {
    Recorder r;
    CMenu* m = Make(r, {u"0", u"1", u"2", u"3"}, kMenuNoLockout);
    m->SetActive();
    in->mouse_state_.wheel = -120;
    Step();
    EXPECT_EQ(m->selection, 1);
    EXPECT_EQ(r.Arguments(13), std::vector<intptr_t>{1});
    in->mouse_state_.wheel = 120;
    Step();
    EXPECT_EQ(m->selection, 0);
    EXPECT_EQ(r.Arguments(13), (std::vector<intptr_t>{1, -1}));
    in->mouse_state_.wheel = 40; // below the threshold: nothing
    Step();
    EXPECT_EQ(r.Arguments(13).size(), 2u);
}

TEST_F(FrameMenuTest, MovingWrapsAndSkipsDisabledItems) {
    constexpr int32_t D = kMenuItemDisabled;
    struct Case {
        uint32_t flags;
        std::vector<int32_t> items;
        int32_t start, delta, expected;
    } cases[] = {
        {kMenuWrap, {0, 0, 0}, 0, -1, 2}, // wrap: up on the first goes to the last
        {0, {0, 0, 0}, 0, -1, 0},         // no wrap: stays
        {0, {0, 0, D}, 0, 5, 1},          // clamped onto a disabled last item: walks back
        {kMenuWrap, {0, 0, D}, 0, -1, 1}, // wrapping onto a disabled last item: walks on upwards
        {kMenuWrap, {D, 0, 0}, 1, -1, 2}, // a disabled first item: jumps round to the last
        {0, {D, 0, 0}, 1, -1, 1},         // without wrap: turns back and stops at the previous one
        {0, {0, D, D, 0}, 0, 1, 3},       // skips a run of disabled items
        {kMenuPassive, {0, 0}, 0, 1, 0},  // a passive menu never moves
    };
    for (const Case& c : cases) {
        Recorder r;
        std::vector<std::u16string> texts(c.items.size(), u"x");
        CMenu* m = Make(r, texts, c.flags, c.items);
        m->selection = c.start;
        m->MoveSelection(c.delta);
        EXPECT_EQ(m->selection, c.expected)
            << "flags " << c.flags << " start " << c.start << " delta " << c.delta;
        delete m;
    }
    Recorder r;
    CMenu* empty = Make(r, {});
    empty->selection = 3;
    EXPECT_FALSE(empty->MoveSelection(1));
    EXPECT_EQ(empty->selection, 0) << "a menu without items goes to 0 and stops";
}

TEST_F(FrameMenuTest, AClickSelectsARowFirstAndDecidesOnlyWhenClickedAgain) {
    Recorder r;
    CMenu* m = Make(r, {u"first", u"second"}, kMenuNoLockout);
    m->SetActive();
    recorded().cursor = POINT{m->content.left + 2, m->content.top + 30 + 5};
    CMenu::OnWindowMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(m->selection, 1);
    EXPECT_EQ(r.calls[r.calls.size() - 2].code, 3) << "the pointer over the menu is reported first";
    EXPECT_EQ(r.calls.back(), (Recorder::Call{14, 1}));
    Mouse(0, true);
    Step();
    Mouse(0, false);
    Step();
    EXPECT_EQ(r.Arguments(1), std::vector<intptr_t>{1});
    // A right click cancels.
    Mouse(1, true);
    Step();
    Mouse(1, false);
    Step();
    EXPECT_EQ(r.Arguments(2), std::vector<intptr_t>{1});
}

TEST_F(FrameMenuTest, AModalActiveMenuIgnoresThePointerOverOtherMenusAndReportsClicksAway) {
    Recorder ro, rm;
    CMenu* other = Make(ro, {u"o1", u"o2"}, kMenuNoLockout);
    other->x = 0;
    other->y = 0;
    other->Layout();
    CMenu* modal = Make(rm, {u"m1", u"m2"}, kMenuModal | kMenuNoLockout);
    modal->x = 600;
    modal->y = 400;
    modal->Layout();
    modal->SetActive();
    recorded().cursor = POINT{other->content.left + 1, other->content.top + 31};
    CMenu::OnMouseMove();
    EXPECT_EQ(CMenu::Active(), modal);
    EXPECT_EQ(other->selection, 0);
    EXPECT_TRUE(ro.Saw(3)) << "the menu under the pointer still hears of it";
    Mouse(0, true);
    Step();
    EXPECT_EQ(rm.Arguments(1), std::vector<intptr_t>{-1});
    Mouse(0, false);
    Step();
}

TEST_F(FrameMenuTest, AMenuDeletedInItsOwnCallbackLeavesTheListAtOnceAndKeepsItsMemoryUntilItReturns) {
    Recorder r;
    CMenu* m = Make(r, {u"a", u"b"}, kMenuNoLockout);
    m->SetActive();
    CMenu* gone = m;
    CMenu* made = nullptr;
    r.hook = [&](CMenu* menu, int code, intptr_t) {
        if (code == 1) {
            delete menu;
            EXPECT_FALSE(CMenu::IsRegistered(gone));
            made = new CMenu; // cannot take the deleted menu's place while its callback runs
            EXPECT_NE(made, gone);
        }
        return 0;
    };
    Tap(VK_RETURN);
    EXPECT_EQ(r.Arguments(20).size(), 1u);
    EXPECT_EQ(CMenu::Active(), nullptr);
    ASSERT_EQ(CMenu::List().size(), 1u);
    EXPECT_EQ(CMenu::List()[0], made);
    Step(); // no menu is active: nothing runs on the freed one

    // Every code the input update reports may end the menu; the update then reads nothing more of it (the
    // sanitizer build sees any read).
    for (UINT vk : {VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) {
        Recorder d;
        CMenu* doomed = Make(d, {u"a", u"b", u"c"}, kMenuNoLockout);
        doomed->selection = 1;
        doomed->SetActive();
        d.hook = [](CMenu* menu, int code, intptr_t) {
            if (code >= 2 && code <= 10)
                delete menu;
            return 0;
        };
        Tap(vk);
        EXPECT_FALSE(CMenu::IsRegistered(doomed)) << vk;
    }
}

TEST_F(FrameMenuTest, TheActiveMenuHearsEveryFrameAndMayKeepItsFrameTime) {
    Recorder r;
    CMenu* m = Make(r, {u"a"}, kMenuNoLockout);
    m->SetActive();
    Step(0.25);
    EXPECT_EQ(r.Arguments(17), std::vector<intptr_t>{0});
    EXPECT_EQ(m->frameTime, 0.0);
    r.answers[17] = 1;
    Step(0.25);
    EXPECT_EQ(m->frameTime, 0.25);
}

TEST_F(FrameMenuTest, PadStickAndButtonsActLikeTheirKeys) {
    Recorder r;
    CMenu* m = Make(r, {u"0", u"1", u"2", u"3", u"4", u"5"}, kMenuNoLockout);
    m->height = 3 * 30;
    m->Layout();
    m->SetActive();
    in->pad_ = reinterpret_cast<IDirectInputDevice8A*>(&r); // present; never called by the menus
    in->rangeMax_ = 1000;
    struct Case {
        const char* name;
        int32_t x, y;
        int button;
        int32_t selection;
        int code;
    } cases[] = {
        {"stick down", 0, 950, -1, 1, 10},
        {"inside the dead zone", 0, 400, -1, 1, 0},
        {"stick up beats a smaller sideways push", 300, -950, -1, 0, 9},
        {"stick right", 950, 0, -1, 0, 8},
        {"button 0 decides", 0, 0, 0, 0, 1},
        {"button 2 cancels", 0, 0, 2, 0, 2},
        {"button 5 pages down", 0, 0, 5, 3, 6},
        {"button 6 pages up", 0, 0, 6, 0, 5},
    };
    for (const Case& c : cases) {
        r.calls.clear();
        in->pad_state_.combinedX = c.x;
        in->pad_state_.combinedY = c.y;
        if (c.button >= 0)
            in->pad_state_.js.rgbButtons[c.button] = 0x80;
        Step();
        in->pad_state_ = PadState{};
        Step();
        EXPECT_EQ(m->selection, c.selection) << c.name;
        if (c.code)
            EXPECT_TRUE(r.Saw(c.code)) << c.name;
        else
            EXPECT_FALSE(r.Saw(9) || r.Saw(10)) << c.name;
    }
    in->pad_ = nullptr;
}

TEST_F(FrameMenuTest, PageKeysMoveByTheViewAndAnAnswerSkipsTheMove) {
    Recorder r;
    CMenu* m = Make(r, {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, kMenuNoLockout);
    m->height = 3 * 30;
    m->Layout();
    m->SetActive();
    Tap(VK_NEXT);
    EXPECT_EQ(m->selection, 3);
    EXPECT_EQ(m->scroll, 30) << "the selection scrolled into view";
    r.answers[6] = 1;
    Tap(VK_NEXT);
    EXPECT_EQ(m->selection, 3);
    Tap(VK_PRIOR);
    EXPECT_EQ(m->selection, 0);
    // Page-wise up and down: to the top of the view, then past its bottom.
    m->flags |= kMenuPageMove;
    m->selection = 4;
    m->scroll = 60;
    Tap(VK_DOWN);
    EXPECT_EQ(m->selection, 5) << "60 / 30 + 90 / 30 = the row just below the view";
    Tap(VK_UP);
    EXPECT_EQ(m->selection, 2);
}

TEST_F(FrameMenuTest, DraggingTheThumbScrollsByWholeRowsAndTakesTheSelectionAlong) {
    Recorder r;
    std::vector<std::u16string> rows(10, u"x");
    CMenu* m = Make(r, rows, kMenuNoLockout);
    m->height = 3 * 30;
    m->Layout();
    m->SetActive();
    m->thumb = RECT{m->content.right, m->content.top, m->content.right + 10, m->content.top + 20};
    recorded().cursor = POINT{m->content.right + 2, m->content.top + 5};
    Mouse(0, true);
    Step();
    EXPECT_EQ(CMenu::InputState().mousePart, 3);
    recorded().cursor.y += 35; // 35 of a 70-pixel track: 105 of 210, rounded to 4 rows
    Step();
    EXPECT_EQ(m->scroll, 120);
    EXPECT_EQ(m->selection, 4);
    Mouse(0, false);
    Step();
    EXPECT_EQ(CMenu::InputState().mousePart, 0);
    // Over the scroll parts outside the frame the menu hears code 4.
    recorded().cursor = POINT{m->thumb.left + 1, m->thumb.top + 1};
    CMenu::OnMouseMove();
    EXPECT_TRUE(r.Saw(4));
}

TEST_F(FrameMenuTest, TheBalloonOpensAfterTheHoverTimeAndClosesWithTheSelection) {
    std::vector<std::pair<POINT, std::u16string>> opened;
    int closed = 0;
    CBalloon stand_in;
    FrameMenuHooks hooks;
    hooks.openBalloon = [&](int32_t x, int32_t y, const WCHAR* text) {
        opened.push_back({POINT{x, y}, text});
        return &stand_in;
    };
    hooks.closeBalloon = [&](CBalloon* b) {
        EXPECT_EQ(b, &stand_in);
        ++closed;
    };
    SetFrameMenuHooks(hooks);
    g_settings.balloonEnable = 1;
    g_settings.balloonTime = 250;
    Recorder r;
    CMenu* m = Make(r, {u"a", u"b"}, kMenuNoLockout);
    m->items[1].balloon = u"about b";
    m->SetActive();
    m->MoveSelection(1);
    Step(0.125);
    EXPECT_TRUE(opened.empty()) << "not before the balloon time";
    Step(0.125);
    Step(0.125);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, u"about b");
    EXPECT_EQ(opened[0].first.x, (m->content.left + m->content.right) / 2);
    EXPECT_EQ(opened[0].first.y, m->content.top + 30);
    Tap(VK_UP);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened.size(), 1u) << "the first item has no second text";
    SetFrameMenuHooks({});
}

TEST_F(FrameMenuTest, TheBackdropIsDrawnBehindTheFrameWhileAskedForAndLetGoAfterwards) {
    std::vector<RECT> backdrops;
    FrameMenuHooks hooks;
    hooks.drawBackdrop = [&](std::shared_ptr<menu2::bokeh_t>& slot, const RECT* rect, float opacity) {
        if (!slot)
            slot = std::make_shared<menu2::bokeh_t>();
        backdrops.push_back(*rect);
        EXPECT_EQ(opacity, 1.0f);
        return true;
    };
    SetFrameMenuHooks(hooks);
    Recorder r;
    CMenu* m = Make(r, {u"a"}, kMenuBackdrop);
    CMenu::DrawAll();
    ASSERT_EQ(backdrops.size(), 1u);
    EXPECT_EQ(std::memcmp(&backdrops[0], &m->outer, sizeof(RECT)), 0);
    EXPECT_TRUE(m->flags & kMenuBackdropMade);
    EXPECT_TRUE(m->backdrop);
    m->flags &= ~(kMenuBackdrop | kMenuDrawn);
    CMenu::DrawAll();
    EXPECT_FALSE(m->flags & kMenuBackdropMade);
    EXPECT_FALSE(m->backdrop);
    SetFrameMenuHooks({});
}

TEST_F(FrameMenuTest, ShrinkToFitGivesATooWideItemItsOwnNarrowerFontOnce) {
    Recorder r;
    CMenu* m = Make(r, {u"abcdef", u"ab"});
    m->shrinkToFit = 1;
    m->width = 30;
    m->Layout();
    const size_t before = engine.made.size();
    CMenu::DrawAll();
    ASSERT_EQ(engine.made.size(), before + 1) << "only the wide item";
    EXPECT_EQ(engine.made.back().logfont.lfWidth, 5) << "10 x 30 / 60";
    EXPECT_TRUE(m->itemFonts[0]);
    EXPECT_FALSE(m->itemFonts[1]);
    m->flags &= ~kMenuDrawn;
    CMenu::DrawAll();
    EXPECT_EQ(engine.made.size(), before + 1);
}

TEST_F(FrameMenuTest, ADrawRequestPointsTheSoftwareCursorAtTheSelectedRow) {
    Recorder r;
    CMenu* m = Make(r, {u"a", u"b"}, kMenuNoLockout);
    m->width = 100;
    m->Layout();
    m->SetActive();
    ResetCursorAutoMove();
    recorded().cursor = POINT{0, 0};
    CMenu::DrawAll();
    EXPECT_EQ(g_cursor.target.x, m->content.left + 8) << "the pointer's x kept inside the row";
    EXPECT_EQ(g_cursor.target.y, m->content.top + 15);
    EXPECT_FALSE(m->flags & kMenuDrawRequest);
    // With the pointer following, the hint is dropped and the pending follow is done.
    m->flags |= kMenuPointerFollows;
    Tap(VK_DOWN);
    EXPECT_TRUE(m->flags & kMenuDrawRequest);
    m->flags &= ~kMenuDrawn;
    CMenu::DrawAll();
    EXPECT_EQ(g_cursor.target.x, -1);
    EXPECT_FALSE(m->flags & (kMenuFollowPending | kMenuDrawRequest));
    ResetCursorAutoMove();
}

// --- Drawing on the recording device

TEST_F(FrameMenuTest, DrawingPutsBackEveryStateItChanges) {
    Recorder ra, rb;
    CMenu* a = Make(ra, {u"a", u"b", u"c"});
    Make(rb, {u"d"});
    a->SetActive();
    const scenetest::DeviceSnapshot before(device());
    CMenu::DrawAll();
    const scenetest::DeviceSnapshot after(device());
    EXPECT_TRUE(before == after) << before.Diff(after);
    EXPECT_TRUE(ra.Saw(15) && ra.Saw(16) && ra.Saw(18) && ra.Saw(19));
    EXPECT_EQ(a->flags & (kMenuDrawn | kMenuDrawRequest), kMenuDrawn);
    EXPECT_EQ(engine.draws.size(), 4u);
}

TEST_F(FrameMenuTest, TheHighlightPulsesAndIsTransparentAtAQuarterPi) {
    Recorder r;
    CMenu* m = Make(r, {u"a"});
    m->SetActive();
    struct Case {
        double time;
        uint32_t alpha;
    } cases[] = {
        {0, 255}, {std::numbers::pi / 4, 0}, {std::numbers::pi / 2, 255}, {std::numbers::pi / 8, 180}};
    for (const Case& c : cases) {
        CMenu::InputState().hoverTime = c.time;
        device().lastVertices.clear();
        CMenu::DrawAll();
        // Without pictures the highlight is the only quad drawn.
        ASSERT_EQ(device().lastVertices.size(), 4 * sizeof(D3DTexture::ScreenVertex));
        D3DTexture::ScreenVertex v;
        std::memcpy(&v, device().lastVertices.data(), sizeof v);
        EXPECT_EQ(v.color >> 24, c.alpha) << c.time;
        EXPECT_EQ(v.color & 0xFFFFFF, 0x0000A0u);
        EXPECT_EQ(v.x, m->content.left - 0.5f);
    }
    m->flags |= kMenuPassive;
    device().lastVertices.clear();
    CMenu::DrawAll();
    EXPECT_TRUE(device().lastVertices.empty()) << "a passive menu has no highlight";
}

TEST_F(FrameMenuTest, MenusSharingAPositiveDepthLayerShareADepthAndTheActiveOneIsNearest) {
    std::vector<std::pair<CMenu*, float>> depths;
    auto note = [&](CMenu* menu, int code, intptr_t) {
        if (code == 15)
            depths.push_back({menu, ScreenQuadDepth});
        return 0;
    };
    Recorder ra, rb, rc, rd;
    ra.hook = rb.hook = rc.hook = rd.hook = note;
    CMenu* a = Make(ra, {u"a"});
    CMenu* b = Make(rb, {u"b"});
    CMenu* c = Make(rc, {u"c"});
    CMenu* d = Make(rd, {u"d"});
    b->depthLayer = c->depthLayer = 2;
    a->SetActive();
    CMenu::DrawAll();
    ASSERT_EQ(depths.size(), 4u);
    EXPECT_EQ(depths[0], (std::pair<CMenu*, float>{a, 0.01f})) << "the active menu first and nearest";
    EXPECT_EQ(depths[1].first, d);
    EXPECT_EQ(depths[2].first, c);
    EXPECT_EQ(depths[3].first, b);
    EXPECT_GT(depths[1].second, depths[0].second);
    EXPECT_GT(depths[2].second, depths[1].second);
    EXPECT_EQ(depths[3].second, depths[2].second) << "one positive layer, one depth";
    for (CMenu* m : CMenu::List())
        m->flags &= ~kMenuDrawn;
    depths.clear();
    a->depthLayer = 1; // the active menu of a layer goes after the others, at the front depth again
    CMenu::DrawAll();
    ASSERT_EQ(depths.size(), 4u);
    EXPECT_EQ(depths.back(), (std::pair<CMenu*, float>{a, 0.01f}));
}

TEST_F(FrameMenuTest, TheTextIsCentredOrRightAlignedInTheRow) {
    Recorder r;
    CMenu* m = Make(r, {u"ab", u"ab", u"ab"}, 0, {0, kMenuItemCentred, kMenuItemRight});
    m->width = 100;
    m->Layout();
    CMenu::DrawAll();
    ASSERT_EQ(engine.draws.size(), 3u);
    EXPECT_EQ(engine.draws[0].x, m->content.left);
    EXPECT_EQ(engine.draws[1].x, m->content.left + 40);
    EXPECT_EQ(engine.draws[2].x, m->content.left + 80);
    EXPECT_EQ(engine.draws[1].y, m->content.top + 30 + 5) << "(30 - 20) / 2 below the row top";
    r.answers[16] = 1;
    engine.draws.clear();
    CMenu::DrawAll();
    EXPECT_TRUE(engine.draws.empty()) << "a non-zero answer to code 16 skips the text";
}

} // namespace

} // namespace FrameMenu_test
