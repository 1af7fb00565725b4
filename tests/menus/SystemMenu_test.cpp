// The "SystemMenu" process, the in-game Yes/No box and the confirmations (message-only windows, no device).
#include "menus/SystemMenu.h"

#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

struct RecordingPainter : menus::painter_t {
    void fill(const RECT&, D3DCOLOR) override { ++fills; }
    void text(int, int, const std::u16string& t, D3DCOLOR) override {
        g_events.push_back("text");
        texts.push_back(t);
    }
    SIZE measure(const std::u16string& t) override { return SIZE{(LONG)t.size() * 10, 20}; }
    int fills = 0;
    std::vector<std::u16string> texts;
};

struct RecordingShell : IShellServices {
    void PlayMenuSound(const char* name) override { sounds.push_back(name); }
    void RestartGame() override { ++restarts; }
    std::vector<std::string> sounds;
    int restarts = 0;
};

std::vector<UINT> g_mainMessages;
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        g_mainMessages.push_back(msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SystemMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_events.clear();
        g_mainMessages.clear();
        menus::set_painter(&painter);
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
            for (size_t i = 0; i < top->menus().size(); ++i)
                top->WndProc(main, WM_KEYDOWN, VK_ESCAPE, 0);
            top->Update(0);
        }
        SetMainWindow(nullptr);
        DestroyWindow(main);
        Drain();
        SetShellServices(nullptr);
        menus::set_painter(nullptr);
    }
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    static int Key(int vk) {
        menus::toplevel_t* top = menus::toplevel_t::get();
        return top ? top->WndProc(nullptr, WM_KEYDOWN, (WPARAM)vk, 0) : -1;
    }
    RecordingPainter painter;
    RecordingShell shell;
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
    EXPECT_EQ(painter.texts.front(), u"Sure?");

    g_events.clear();
    game.drawEnabled_ = 0;
    menus::toplevel_t::get()->Draw();
    EXPECT_TRUE(std::find(g_events.begin(), g_events.end(), "draw Script") == g_events.end());

    EXPECT_EQ(Key(VK_ESCAPE), 0);
    EXPECT_EQ(answer, IDNO);
    menus::toplevel_t::get()->Update(0);
    EXPECT_EQ(menus::toplevel_t::get(), nullptr);
    EXPECT_TRUE(IsTopProcess("Script"));
    EXPECT_EQ(menus::toplevel_t::open_count(), 0);
}

struct FrameWithDevice : IFrameServices {
    bool HasDevice() override { return true; }
    bool ScriptRunning() override { return script; }
    void Sleep(DWORD) override {}
    bool script = false;
};

TEST_F(SystemMenuTest, TheBoxIsDrawnOnceAFrameWhetherOrNotTheFrameDrawsTheProcess) {
    FakeProcess game("Script");
    FrameWithDevice frame;
    SetFrameServices(&frame);
    menus::ConfirmQuit();
    for (bool script : {true, false, true}) {
        frame.script = script;
        painter.texts.clear();
        RunFrame(false);
        EXPECT_EQ(std::count(painter.texts.begin(), painter.texts.end(), u"Quit the game?"), 1) << script;
    }
    Key(VK_ESCAPE);
    RunFrame(false);
    EXPECT_EQ(menus::toplevel_t::get(), nullptr) << "the frame's update lets the closed process go";
    SetFrameServices(nullptr);
}

TEST_F(SystemMenuTest, BoxAnswersByKeys) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int answer;
    } cases[] = {
        {"enter takes the default No", {VK_RETURN}, IDNO},
        {"left then enter says Yes", {VK_LEFT, VK_RETURN}, IDYES},
        {"left, right, space says No", {VK_LEFT, VK_RIGHT, VK_SPACE}, IDNO},
        {"left then space says Yes", {VK_LEFT, VK_SPACE}, IDYES},
        {"escape says No even on Yes", {VK_LEFT, VK_ESCAPE}, IDNO},
        {"other keys leave it open", {'A', VK_F5, VK_UP}, 0},
    };
    for (const Case& c : cases) {
        int answer = 0;
        auto box = std::make_shared<menus::messagebox_t>(u"Q", [&](int a) { answer = a; });
        for (int k : c.keys)
            EXPECT_EQ(box->handle_message(nullptr, WM_KEYDOWN, (WPARAM)k, 0), 0) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(box->closed(), c.answer != 0) << c.name;
    }
}

TEST_F(SystemMenuTest, BoxAnswersByClicksOnItsButtonsOnly) {
    g_screen.width = 1280;
    g_screen.height = 720;
    auto centre = [](const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    for (int button : {IDYES, IDNO}) {
        int answer = 0;
        menus::messagebox_t box(u"Question", [&](int a) { answer = a; });
        menus::messagebox_t::layout_t l = box.layout(1280, 720);
        EXPECT_LT(l.yes.right, l.no.left);
        box.handle_message(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(l.box.left + 1, l.box.top + 1));
        EXPECT_EQ(answer, 0) << "a click beside the buttons";
        LPARAM at = centre(button == IDYES ? l.yes : l.no);
        box.handle_message(nullptr, WM_MOUSEMOVE, 0, at);
        EXPECT_EQ(box.selected(), button) << "hovering chooses the button";
        box.handle_message(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, at);
        EXPECT_EQ(answer, 0) << "the press alone does not answer";
        box.handle_message(nullptr, WM_LBUTTONUP, 0, at);
        EXPECT_EQ(answer, button);
    }
    menus::messagebox_t box(u"Q", nullptr);
    EXPECT_NE(box.handle_message(nullptr, WM_SIZE, 0, 0), 0) << "window events go on";
}

TEST_F(SystemMenuTest, QuitConfirmationOpensOnceAndYesClosesTheWindowAtOnce) {
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_TRUE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_EQ(menus::toplevel_t::open_count(), 1) << "a second request while open does nothing";
    EXPECT_EQ(shell.sounds, (std::vector<std::string>{"se001"}));
    Key(VK_LEFT);
    Key(VK_RETURN);
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    Drain();
    EXPECT_EQ(g_mainMessages, (std::vector<UINT>{WM_APP_CLOSE_NOW}));
}

TEST_F(SystemMenuTest, QuitConfirmationNoKeepsTheGame) {
    menus::ConfirmQuit();
    Key(VK_ESCAPE);
    Drain();
    EXPECT_TRUE(g_mainMessages.empty());
    EXPECT_FALSE(menus::IsQuitConfirmationOpen());
    menus::ConfirmQuit();
    EXPECT_TRUE(menus::IsQuitConfirmationOpen()) << "it opens again after an answer";
}

TEST_F(SystemMenuTest, ReturnToTitleRestartsTheGameOnYes) {
    menus::ConfirmReturnToTitle();
    Key(VK_RETURN);
    EXPECT_EQ(shell.restarts, 0);
    menus::ConfirmReturnToTitle();
    Key(VK_LEFT);
    Key(VK_SPACE);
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
    SetSystemMenuServices({});
}

} // namespace
