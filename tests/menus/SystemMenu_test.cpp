// The "SystemMenu" process, the in-game Yes/No frame menu and the confirmations (message-only windows, the
// recording device, scripted keys and pointer).
#include "menus/SystemMenu.h"

#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "data/SaveSlots.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace SystemMenu_test {

namespace {

std::vector<std::string> g_events;

struct FakeProcess : CProcess {
    explicit FakeProcess(const char* name) : CProcess(name) {}
    bool Update(double) override {
        g_events.push_back(std::string("update ") + GetName());
        return true;
    }
    bool Draw() override {
        g_events.push_back(std::string("draw ") + GetName());
        return true;
    }
};

struct RecordingShell : IShellServices {
    void PlayMenuSound(const char* name) override { sounds.push_back(name); }
    void RestartGame() override { ++restarts; }
    void InputRefresh(bool clear) override { refreshes.push_back(clear); }
    std::vector<std::string> sounds;
    int restarts = 0;
    std::vector<bool> refreshes;
};

std::vector<UINT> g_mainMessages;
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        g_mainMessages.push_back(msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SystemMenuTest : public scenetest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        CMenu::InputState() = SMenuInputState{};
        scenetest::recorded().cursor = POINT{-100, -100};
        g_events.clear();
        g_mainMessages.clear();
        SetShellServices(&shell);
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = MainProc;
            wc.lpszClassName = "SystemMenuTestMain";
            RegisterClassExA(&wc);
            registered = true;
        }
        main = CreateWindowExA(0, "SystemMenuTestMain", "m", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(main, nullptr);
        SetMainWindow(main);
        Drain();
        g_mainMessages.clear();
    }
    void TearDown() override {
        // Close whatever a test left open and let the process go.
        while (menus::toplevel_t* top = menus::toplevel_t::get()) {
            for (const auto& m : top->menus())
                if (auto* box = dynamic_cast<menus::messagebox_t*>(m.get()))
                    box->answer(IDNO);
            top->Update(0);
        }
        EXPECT_TRUE(CMenu::List().empty());
        SetMainWindow(nullptr);
        DestroyWindow(main);
        Drain();
        SetShellServices(nullptr);
        CMenu::InputState() = SMenuInputState{};
        CoreTest::TearDown();
    }
    // One frame of the frame menus, then the key tables move on.
    void Step() {
        CMenu::Update(1.0 / 60);
        std::memcpy(in->previousKeys_, in->keys_, sizeof in->keys_);
        in->previousMouse_ = in->mouse_state_;
    }
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    // A key pressed and released as the frame menus see it (the box's lockout is over by then).
    void Press(int vk) {
        CMenu::InputState().lockout = 0;
        Key((UINT)vk, true);
        Step();
        Key((UINT)vk, false);
        Step();
    }
    void Click(int button, POINT at) {
        scenetest::recorded().cursor = at;
        CMenu::OnMouseMove();
        in->mouse_state_.buttons[button] = 0x80;
        Step();
        in->mouse_state_.buttons[button] = 0;
        Step();
    }
    static menus::messagebox_t* TopBox() {
        menus::toplevel_t* top = menus::toplevel_t::get();
        return top && !top->menus().empty() ? dynamic_cast<menus::messagebox_t*>(top->menus().back().get())
                                            : nullptr;
    }
    RecordingShell shell;
    uitest::FixedTextEngine engine;
    HWND main = nullptr;
};

TEST_F(SystemMenuTest, TheProcessHoldsTheGameBehindItsMenusAndLeavesWhenTheyClose) {
    FakeProcess game("Script");
    int answer = 0;
    menus::toplevel_t::open(std::make_shared<menus::messagebox_t>(u"Sure?", [&](int a) { answer = a; }));
    ASSERT_NE(menus::toplevel_t::get(), nullptr);
    EXPECT_TRUE(IsTopProcess("SystemMenu"));
    EXPECT_EQ(CProcess::Find("SystemMenu"), menus::toplevel_t::get());
    EXPECT_EQ(menus::toplevel_t::open_count(), 1);
    EXPECT_FALSE(menus::toplevel_t::is_system_menu_open()) << "a message box is not a system menu";
    EXPECT_FALSE(menus::toplevel_t::get()->Update(0.1)) << "the game below waits";

    g_events.clear();
    menus::toplevel_t::get()->Draw();
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.front(), "draw Script") << "the process below is drawn first";
    ASSERT_NE(TopBox(), nullptr);
    EXPECT_EQ(TopBox()->menu()->items[0].text, u"Sure?");

    g_events.clear();
    game.drawEnabled_ = 0;
    menus::toplevel_t::get()->Draw();
    EXPECT_TRUE(std::find(g_events.begin(), g_events.end(), "draw Script") == g_events.end());

    EXPECT_EQ(menus::toplevel_t::get()->WndProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0), 0)
        << "the game below does not see the keys";
    Press(VK_ESCAPE);
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(CMenu::List().empty()) << "the frame menu goes with the answer";
    menus::toplevel_t::get()->Update(0);
    EXPECT_EQ(menus::toplevel_t::get(), nullptr);
    EXPECT_TRUE(IsTopProcess("Script"));
    EXPECT_EQ(menus::toplevel_t::open_count(), 0);
}

TEST_F(SystemMenuTest, TheBoxIsAModalFrameMenuWithTheQuestionAboveYesAndNo) {
    menus::ConfirmQuit();
    menus::messagebox_t* box = TopBox();
    ASSERT_NE(box, nullptr);
    CMenu* m = box->menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CMenu::Active(), m);
    EXPECT_TRUE(m->flags & kMenuModal);
    ASSERT_EQ(m->items.size(), 3u);
    // The question comes from the "saveload" texts: here the built-in ones, no local.json being loaded.
    EXPECT_EQ(m->items[0].text, u"ゲームを終了しますか？");
    EXPECT_EQ(m->items[0].flags, kMenuItemNoHighlight | kMenuItemDisabled);
    EXPECT_EQ(m->items[1].value, IDYES);
    EXPECT_EQ(m->items[2].value, IDNO);
    EXPECT_EQ(m->selection, 2) << "the safer answer first";
    EXPECT_EQ(box->selected(), IDNO);
    EXPECT_FALSE(CMenu::AreAllHidden());
    menus::messagebox_t yes(u"Q", nullptr, true);
    EXPECT_EQ(yes.selected(), IDYES);
}

TEST_F(SystemMenuTest, AnAnswerRefreshesTheInputBeforeAnyoneActsOnIt) {
    // The answering key or click is still an edge of this frame's input; the refresh comes before the
    // answer's own work, so neither the game below nor a save it starts sees it.
    std::vector<size_t> refreshesAtAnswer;
    for (int key : {VK_RETURN, VK_ESCAPE}) {
        shell.refreshes.clear();
        menus::toplevel_t::open(std::make_shared<menus::messagebox_t>(
            u"Sure?", [&](int) { refreshesAtAnswer.push_back(shell.refreshes.size()); }));
        Press(key);
        EXPECT_EQ(shell.refreshes, std::vector<bool>{false}) << key;
        menus::toplevel_t::get()->Update(0);
    }
    EXPECT_EQ(refreshesAtAnswer, (std::vector<size_t>{1, 1}));
    g_pause.paused = 1;
    shell.refreshes.clear();
    menus::messagebox_t box(u"Q", nullptr);
    box.answer(IDYES);
    g_pause.paused = 0;
    EXPECT_EQ(shell.refreshes, std::vector<bool>{true}) << "cleared while the game is paused";
}

TEST_F(SystemMenuTest, BoxAnswersByKeys) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int answer;
    } cases[] = {
        {"enter takes the default No", {VK_RETURN}, IDNO},
        {"up then enter says Yes", {VK_UP, VK_RETURN}, IDYES},
        {"up twice stays on Yes (the question is skipped)", {VK_UP, VK_UP, VK_RETURN}, IDYES},
        {"up, down, enter says No", {VK_UP, VK_DOWN, VK_RETURN}, IDNO},
        {"escape says No even on Yes", {VK_UP, VK_ESCAPE}, IDNO},
        {"space says No", {VK_UP, VK_SPACE}, IDNO},
        {"backspace says No", {VK_BACK}, IDNO},
        {"other keys leave it open", {'A', VK_F5, VK_LEFT}, 0},
    };
    for (const Case& c : cases) {
        int answer = 0;
        auto box = std::make_shared<menus::messagebox_t>(u"Q", [&](int a) { answer = a; });
        for (int k : c.keys)
            Press(k);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(box->closed(), c.answer != 0) << c.name;
    }
}

TEST_F(SystemMenuTest, BoxAnswersByClicksOnItsRowsOnly) {
    for (int button : {IDYES, IDNO}) {
        int answer = 0;
        menus::messagebox_t box(u"Question", [&](int a) { answer = a; });
        CMenu* m = box.menu();
        RECT question{}, row{};
        m->GetItemRect(&question, 0);
        Click(0, POINT{question.left + 1, question.top + 1});
        EXPECT_EQ(answer, 0) << "a click on the question";
        Click(0, POINT{m->outer.right + 50, m->outer.bottom + 50});
        EXPECT_EQ(answer, 0) << "a click beside the box";
        m->GetItemRect(&row, button == IDYES ? 1 : 2);
        scenetest::recorded().cursor = POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        CMenu::OnMouseMove();
        EXPECT_EQ(box.selected(), button) << "hovering chooses the row";
        EXPECT_EQ(answer, 0);
        Click(0, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
        EXPECT_EQ(answer, button);
    }
    int answer = 0;
    menus::messagebox_t box(u"Q", [&](int a) { answer = a; });
    Click(1, POINT{-100, -100});
    EXPECT_EQ(answer, IDNO) << "a right click says No";
    menus::messagebox_t other(u"Q", nullptr);
    EXPECT_NE(other.handle_message(nullptr, WM_SIZE, 0, 0), 0) << "window events go on";
}

TEST_F(SystemMenuTest, QuitConfirmationOpensOnceAndYesClosesTheWindowAtOnce) {
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_TRUE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_EQ(menus::toplevel_t::open_count(), 1) << "a second request while open does nothing";
    EXPECT_EQ(shell.sounds, (std::vector<std::string>{"se001"}));
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    Drain();
    EXPECT_EQ(g_mainMessages, (std::vector<UINT>{WM_APP_CLOSE_NOW}));
}

TEST_F(SystemMenuTest, QuitConfirmationNoKeepsTheGame) {
    menus::ConfirmQuit();
    Press(VK_ESCAPE);
    Drain();
    EXPECT_TRUE(g_mainMessages.empty());
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_TRUE(menus::IsQuitConfirmationOpen()) << "it opens again after an answer";
}

TEST_F(SystemMenuTest, ReturnToTitleRestartsTheGameOnYes) {
    menus::ConfirmReturnToTitle();
    Press(VK_RETURN);
    EXPECT_EQ(shell.restarts, 0);
    menus::ConfirmReturnToTitle();
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_EQ(shell.restarts, 1);
    EXPECT_EQ(shell.sounds, (std::vector<std::string>{"se001", "se001"}));
}

TEST_F(SystemMenuTest, InstalledServicesAnswerTheShellsQuestions) {
    menus::InstallSystemMenus();
    const SystemMenuServices& s = GetSystemMenuServices();
    ASSERT_TRUE(s.confirmQuit && s.openSystemMenu && s.saveLoadFree && s.canOpenSystemMenu);
    EXPECT_FALSE(s.openSystemMenu());
    EXPECT_FALSE(s.canOpenSystemMenu());
    EXPECT_TRUE(s.saveLoadFree());
    EXPECT_FALSE(s.systemMenuOpen());
    s.confirmQuit();
    EXPECT_TRUE(s.quitConfirmationOpen());
    s.requestSaveLoad(40200, 1, -1); // logs only
    // Quick load needs a save in the quick-save slot (slot 0); other slots do not count.
    ASSERT_TRUE(s.quickSaveExists);
    quillon::data::SlotCacheEntry held{};
    held.valid = 1;
    quillon::data::set_slot_cache_entry(0, {});
    quillon::data::set_slot_cache_entry(1, held);
    EXPECT_FALSE(s.quickSaveExists());
    quillon::data::set_slot_cache_entry(0, held);
    EXPECT_TRUE(s.quickSaveExists());
    quillon::data::reset_slot_state_for_testing();
    SetSystemMenuServices({});
}

} // namespace

} // namespace SystemMenu_test
