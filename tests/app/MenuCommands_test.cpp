// The main window procedure with the menus: the menu key opens the window's menu through the chooser, the
// state rules run when it opens and the chosen command reaches the command table (message-only window).
#include "app/CommandIds.h"
#include "app/MainMenu.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MenuCommands_test {

namespace {

struct RecordingShell : IShellServices {
    bool DisguiseActive() override { return disguise; }
    void ToggleFastForward() override { ++fastForwardToggles; }
    void PlayMenuSound(const char* name) override { sounds.push_back(name); }
    bool disguise = false;
    int fastForwardToggles = 0;
    std::vector<std::string> sounds;
};

class MenuCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetShellServices(&shell);
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = MainWndProc;
            wc.lpszClassName = "MenuCommandsMain";
            RegisterClassExA(&wc);
            registered = true;
        }
        hwnd = CreateWindowExA(0, "MenuCommandsMain", "m", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
        menu = LoadMainMenu(0);
        ASSERT_TRUE(SetMenu(hwnd, menu));
        SetMenuChooser([this](HMENU shown, int, int, HWND) {
            shownMenus.push_back(shown);
            // The rules ran before the list showed: without "Script" on top the backlog is greyed.
            backlogGreyed = (GetMenuState(shown, CMD_BACKLOG, MF_BYCOMMAND) & MF_GRAYED) != 0;
            return answer;
        });
        Drain();
    }
    void TearDown() override {
        SetMenuChooser(nullptr);
        SetMenu(hwnd, nullptr);
        DestroyMenu(menu);
        DestroyWindow(hwnd);
        Drain();
        SetShellServices(nullptr);
    }
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    RecordingShell shell;
    HWND hwnd = nullptr;
    HMENU menu = nullptr;
    std::vector<HMENU> shownMenus;
    bool backlogGreyed = false;
    UINT answer = CMD_FAST_FORWARD;
};

TEST_F(MenuCommandsTest, MenuKeysOpenTheWindowsMenuAndTheChoiceRunsItsCommand) {
    // The Application key opens the menu as it is let go, however long it was held.
    constexpr LPARAM repeat = LPARAM(1) << 30, release = LPARAM(3) << 30;
    struct Message {
        UINT msg;
        WPARAM key;
        LPARAM lParam;
    };
    struct Case {
        const char* name;
        std::vector<Message> messages;
    } cases[] = {
        {"F10", {{WM_SYSKEYDOWN, VK_F10, 0}}},
        {"the Apps key", {{WM_KEYDOWN, VK_APPS, 0}, {WM_KEYUP, VK_APPS, release}}},
        {"the Apps key held",
         {{WM_KEYDOWN, VK_APPS, 0}, {WM_KEYDOWN, VK_APPS, repeat}, {WM_KEYUP, VK_APPS, release}}},
    };
    int toggles = 0;
    for (const Case& c : cases) {
        shownMenus.clear();
        for (const Message& m : c.messages) {
            EXPECT_TRUE(shownMenus.empty()) << c.name << ": the menu opened before the key was let go";
            SendMessageA(hwnd, m.msg, m.key, m.lParam);
            Drain();
        }
        ASSERT_EQ(shownMenus.size(), 1u) << c.name;
        EXPECT_EQ(shownMenus[0], menu) << c.name;
        EXPECT_TRUE(backlogGreyed) << c.name;
        EXPECT_EQ(shell.fastForwardToggles, ++toggles) << c.name;
    }
    EXPECT_EQ(shell.sounds, (std::vector<std::string>{"se001", "se001", "se001"}));
}

TEST_F(MenuCommandsTest, WordsTypedWhileTheAppsKeyIsHeldKeepTheMenuClosed) {
    constexpr LPARAM release = LPARAM(3) << 30;
    struct Case {
        const char* name;
        UINT msg;
        WPARAM key;
    } cases[] = {
        {"a typed letter", WM_CHAR, 'q'},
        {"another key", WM_KEYDOWN, VK_LEFT},
    };
    for (const Case& c : cases) {
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        SendMessageA(hwnd, WM_KEYDOWN, VK_APPS, 0);
        SendMessageA(hwnd, c.msg, c.key, 0);
        SendMessageA(hwnd, WM_KEYUP, VK_APPS, release);
        Drain();
        EXPECT_TRUE(shownMenus.empty()) << c.name;
        // The next press on its own opens it again.
        SendMessageA(hwnd, WM_KEYDOWN, VK_APPS, 0);
        SendMessageA(hwnd, WM_KEYUP, VK_APPS, release);
        Drain();
        EXPECT_EQ(shownMenus.size(), 1u) << c.name;
        shownMenus.clear();
    }
    // The letters typed under the key reach the typed words, for the developer words read there.
    std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
    SendMessageA(hwnd, WM_KEYDOWN, VK_APPS, 0);
    for (char ch : std::string("qzd"))
        SendMessageA(hwnd, WM_CHAR, WPARAM(ch), 0);
    EXPECT_TRUE(IsTypedWord("qzd"));
    SendMessageA(hwnd, WM_KEYUP, VK_APPS, release);
    Drain();
    EXPECT_TRUE(shownMenus.empty());
}

TEST_F(MenuCommandsTest, NoMenuOpensWhileADisguiseIsActive) {
    shell.disguise = true;
    SendMessageA(hwnd, WM_SYSKEYDOWN, VK_F10, 0);
    SendMessageA(hwnd, WM_KEYDOWN, VK_APPS, 0);
    SendMessageA(hwnd, WM_KEYUP, VK_APPS, LPARAM(3) << 30);
    Drain();
    EXPECT_TRUE(shownMenus.empty());
}

TEST_F(MenuCommandsTest, TheTopEdgeCommandNeedsTheFullScreenMenuAndIgnoresTheWindowsMenu) {
    SendMessageA(hwnd, WM_COMMAND, CMD_MENU, 0);
    Drain();
    EXPECT_TRUE(shownMenus.empty()) << "in a window only the menu key shows the menu";
}

} // namespace

} // namespace MenuCommands_test
