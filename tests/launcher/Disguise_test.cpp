// The screen disguise: which disguise each setting starts, what it silences and restores and in what order,
// the restore and quit questions, the notification icon's messages, and the notepad with its memo file.
#include "app/Music.h"
#include "launcher/disguise/Disguise.h"
#include "launcher/disguise/Notepad.h"
#include "platform/user/Menu.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/SystemTextIds.h"
#include "tests/launcher/LauncherFixture.h"
#include "tests/support/qlib/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Disguise_test {

namespace {

using launcher::ActiveDisguise;
using launcher::ToggleDisguise;
using testsupport::ItemText;
using testsupport::WindowText;

struct RecordingHost : launcher::DisguiseHost {
    HWND main = nullptr;
    bool windowed = true;
    int windowType = 2, fullScreenType = 2;
    int32_t limit = -300;
    int music = 8000, fade = 6000;
    int clears = 0, dialogDepth = 0;
    std::vector<std::string> log;

    HWND MainWindow() override { return main; }
    bool Windowed() override { return windowed; }
    int DisguiseType(bool inWindow) override { return inWindow ? windowType : fullScreenType; }
    int32_t SoundVolumeLimit() override { return limit; }
    void SetSoundVolumeLimit(int32_t value) override {
        limit = value;
        log.push_back("limit " + std::to_string(value));
    }
    int MusicLevel() override { return music; }
    void SetMusicLevel(int level) override {
        music = level;
        log.push_back("music " + std::to_string(level));
    }
    int MusicFadeLevel() override { return fade; }
    void SendMusicMessage(UINT msg, WPARAM wParam) override {
        log.push_back((msg == WM_MUSIC_PAUSE ? "pause " : "volume ") + std::to_string(wParam));
    }
    void DialogMode(bool on) override { dialogDepth += on ? 1 : -1; }
    bool ClearFrame() override {
        ++clears;
        return true;
    }
    std::u16string AppTitle() override { return u"Demo Title"; }
};

std::vector<std::pair<UINT, WPARAM>> g_mainMessages;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND || msg >= WM_USER)
        g_mainMessages.emplace_back(msg, wParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class DisguiseTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "DisguiseTestMain";
        RegisterClassExA(&wc);
        host.main = CreateWindowExA(0, "DisguiseTestMain", "Game", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
        SetWindowTextW(host.main, u"Game");
        launcher::SetDisguiseHost(&host);
        launcher::ForgetPendingMemo();
        g_mainMessages.clear();
        SetMenuChooser(nullptr);
    }
    void TearDown() override {
        if (TDISGUISE* d = ActiveDisguise())
            d->End();
        launcher::SetDisguiseHost(nullptr);
        SetMenuChooser(nullptr);
        DestroyWindow(host.main);
        LauncherTest::TearDown();
    }
    using TDISGUISE = launcher::TDISGUISE;

    // Answers every question with `button` (IDYES or IDNO) and keeps what it asked.
    void Answer(int button) {
        driver.onOpen = [this, button](HWND dialog, const std::string& name) {
            if (name != "disguise_question")
                return;
            asked.push_back(ItemText(dialog, 1298));
            titles.push_back(WindowText(dialog));
            DialogClick(GetDlgItem(dialog, button));
        };
    }
    void DrainMain() {
        MSG m;
        while (PeekMessageW(&m, host.main, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    static std::u16string Text(uint32_t id) { return INTERNATIONAL::system_text.get(id); }
    static std::filesystem::path MemoFile() {
        return std::filesystem::path(HostPathFromGamePath(CreateUserFileName(0, u"memo.txt")));
    }
    static std::string FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    RecordingHost host;
    std::vector<std::u16string> asked, titles;
};

TEST_F(DisguiseTest, EachSettingStartsItsDisguiseOrNothing) {
    struct Case {
        bool windowed;
        int windowType, fullScreenType;
        bool started;
    } cases[] = {
        {true, 0, 1, false},                      // the window's setting alone counts in a window
        {true, 1, 0, true},   {true, 7, 0, true}, // any other value acts as black
        {false, 1, 0, false}, {false, 0, 3, true},
        {true, 3, 0, true}, // no notification host here: black instead
    };
    for (const Case& c : cases) {
        host.windowed = c.windowed;
        host.windowType = c.windowType;
        host.fullScreenType = c.fullScreenType;
        EXPECT_EQ(launcher::IsDisguiseAvailable(), c.started);
        EXPECT_EQ(ToggleDisguise(), c.started) << c.windowType << " " << c.fullScreenType;
        EXPECT_EQ(ActiveDisguise() != nullptr, c.started);
        if (TDISGUISE* d = ActiveDisguise()) {
            EXPECT_NE(dynamic_cast<launcher::TDISGUISE_BLACK*>(d), nullptr);
            d->End();
        }
        EXPECT_EQ(ActiveDisguise(), nullptr);
    }
    EXPECT_TRUE(driver.opened.empty());
}

TEST_F(DisguiseTest, BlackSilencesCoversAndRestoresInOrder) {
    host.windowType = 1;
    ASSERT_TRUE(ToggleDisguise());
    EXPECT_EQ(host.log, (std::vector<std::string>{"limit -10000", "music 0", "volume 6000", "pause 1"}));
    EXPECT_EQ(WindowText(host.main), u"");
    EXPECT_EQ(GetClassLongPtrW(host.main, GCLP_HICON), 102u);
    EXPECT_TRUE(ActiveDisguise()->DrawCover());
    EXPECT_EQ(host.clears, 1);

    // "No" keeps it; "yes" ends it.
    host.log.clear();
    Answer(IDNO);
    EXPECT_FALSE(ToggleDisguise());
    ASSERT_NE(ActiveDisguise(), nullptr);
    Answer(IDYES);
    EXPECT_TRUE(ToggleDisguise());
    EXPECT_EQ(ActiveDisguise(), nullptr);
    EXPECT_EQ(host.log, (std::vector<std::string>{"music 8000", "volume 6000", "limit -300", "pause 0"}));
    EXPECT_EQ(WindowText(host.main), u"Game");
    EXPECT_EQ(GetClassLongPtrW(host.main, GCLP_HICON), 0u);
    EXPECT_EQ(asked, (std::vector<std::u16string>{Text(136), Text(136)}));
    EXPECT_EQ(titles[0], u"Demo Title");
    EXPECT_EQ(host.dialogDepth, 0);
}

TEST_F(DisguiseTest, ClosingDuringADisguiseAsksToQuit) {
    host.windowType = 1;
    ASSERT_TRUE(ToggleDisguise());
    Answer(IDNO);
    EXPECT_EQ(ActiveDisguise()->AskQuit(nullptr, nullptr, 0, false), 1);
    Answer(IDYES);
    EXPECT_EQ(ActiveDisguise()->AskQuit(nullptr, nullptr, 0, false), 0);
    EXPECT_EQ(asked, (std::vector<std::u16string>{Text(137), Text(137)}));
}

TEST_F(DisguiseTest, TheTrayIconsMessagesRestoreOrQuit) {
    auto* hide = new launcher::TDISGUISE_HIDE(false);
    launcher::SetActiveDisguise(hide);
    ShowWindow(host.main, SW_HIDE);
    EXPECT_EQ(hide->PassValue(SW_SHOWMINIMIZED), 0);
    // Other messages pass.
    EXPECT_EQ(hide->FilterMessage(host.main, WM_ACTIVATE, 1, 0), 1);
    EXPECT_EQ(hide->FilterMessage(host.main, launcher::kTrayMessage, 1, WM_MOUSEMOVE), 1);
    // The left button asks the main window to toggle (the disguise's restore question).
    EXPECT_EQ(hide->FilterMessage(host.main, launcher::kTrayMessage, 1, WM_LBUTTONUP), 0);
    ASSERT_FALSE(g_mainMessages.empty());
    EXPECT_EQ(g_mainMessages.back(), std::make_pair((UINT)WM_COMMAND, (WPARAM)launcher::kCommandDisguise));

    // The menu's exit while hidden asks to quit: "no" keeps everything, "yes" posts the quit request.
    SetMenuChooser([](HMENU, int, int, HWND) -> UINT { return launcher::kCommandTrayExit; });
    g_mainMessages.clear();
    Answer(IDNO);
    EXPECT_EQ(hide->FilterMessage(host.main, launcher::kTrayMessage, 1, WM_RBUTTONUP), 0);
    DrainMain();
    EXPECT_TRUE(g_mainMessages.empty());
    Answer(IDYES);
    EXPECT_EQ(hide->FilterMessage(host.main, launcher::kTrayMessage, 1, WM_RBUTTONUP), 0);
    DrainMain();
    ASSERT_EQ(g_mainMessages.size(), 1u);
    EXPECT_EQ(g_mainMessages[0].first, launcher::kQuitRequest);
    EXPECT_EQ(asked, (std::vector<std::u16string>{Text(137), Text(137)}));
}

TEST_F(DisguiseTest, HiddenInFullScreenTheQuestionsCountAsYes) {
    auto* hide = new launcher::TDISGUISE_HIDE(true);
    launcher::SetActiveDisguise(hide);
    EXPECT_FALSE(hide->MayAsk());
    EXPECT_EQ(hide->AskQuit(nullptr, nullptr, 0, false), 0);
    EXPECT_TRUE(ToggleDisguise());
    EXPECT_EQ(ActiveDisguise(), nullptr);
    EXPECT_TRUE(driver.opened.empty());
}

TEST_F(DisguiseTest, LineEndsBecomeCarriageReturnLineFeed) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a\nb", u"a\r\nb"},
        {u"a\rb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb"},
        {u"\n\r", u"\r\n\r\n"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n"},
        {u"end\r", u"end\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(launcher::NormalizeLineEnds(in), out) << Utf16ToUtf8(in);
}

// The notepad: typed text comes back the next time, stored with a byte-order mark and CR LF line ends.
TEST_F(DisguiseTest, TheNotepadKeepsItsMemo) {
    std::u16string shown;
    driver.onOpen = [&](HWND dialog, const std::string& name) {
        if (name == "disguise_notepad") {
            shown = ItemText(dialog, 1300);
            EXPECT_EQ(WindowText(dialog), Text(138));
            EXPECT_EQ(GetClassLongPtrW(dialog, GCLP_HICON), 101u);
            EXPECT_NE(ActiveDisguise(), nullptr);
            if (shown.empty()) {
                EXPECT_TRUE(DialogType(GetDlgItem(dialog, 1300), u"one\ntwo\rthree"));
            }
            PostMessageW(dialog, WM_COMMAND, launcher::kCommandDisguise, 0);
        } else if (name == "disguise_question") {
            asked.push_back(ItemText(dialog, 1298));
            titles.push_back(WindowText(dialog));
            DialogClick(GetDlgItem(dialog, IDYES));
        }
    };
    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeWindowNotepad));
    EXPECT_EQ(ActiveDisguise(), nullptr);
    EXPECT_EQ(shown, u"");
    const std::string bytes = FileBytes(MemoFile());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ((unsigned char)bytes[0], 0xFF);
    EXPECT_EQ((unsigned char)bytes[1], 0xFE);
    EXPECT_EQ(bytes.size(), 2 + 2 * std::u16string(u"one\r\ntwo\r\nthree").size());
    EXPECT_EQ(titles, (std::vector<std::u16string>{Text(139)}));
    EXPECT_EQ(asked, (std::vector<std::u16string>{Text(136)}));
    // While it ran the game was silenced and titled as the notepad; now everything is back.
    EXPECT_EQ(host.log.front(), "limit -10000");
    EXPECT_EQ(host.log.back(), "pause 0");
    EXPECT_EQ(WindowText(host.main), u"Game");
    EXPECT_EQ(host.dialogDepth, 0);

    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeFullScreenNotepad));
    EXPECT_EQ(shown, u"one\r\ntwo\r\nthree");
}

TEST_F(DisguiseTest, AMemoThatCannotBeWrittenIsLoggedAndShownAgain) {
    std::filesystem::create_directories(MemoFile()); // a folder where the file would go
    std::u16string shown;
    driver.onOpen = [&](HWND dialog, const std::string& name) {
        if (name == "disguise_notepad") {
            shown = ItemText(dialog, 1300);
            if (shown.empty())
                DialogType(GetDlgItem(dialog, 1300), u"kept");
            PostMessageW(dialog, WM_COMMAND, launcher::kCommandRestore, 0);
        } else if (name == "disguise_question") {
            DialogClick(GetDlgItem(dialog, IDYES));
        }
    };
    testsupport::LogCapture log;
    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeWindowNotepad));
    EXPECT_TRUE(log.contains("Error: TDISGUISE_NOTEPAD: The memo cannot be written."));
    EXPECT_TRUE(launcher::MemoPending());

    std::filesystem::remove(MemoFile());
    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeWindowNotepad));
    EXPECT_EQ(shown, u"kept");
    EXPECT_FALSE(launcher::MemoPending());
    EXPECT_EQ(FileBytes(MemoFile()).size(), 2u + 2 * 4);
}

// A request to end the program while the notepad runs ends its loop, stores the memo and stays for the loop
// outside.
TEST_F(DisguiseTest, AQuitDuringTheNotepadReachesTheOuterLoop) {
    driver.onOpen = [&](HWND dialog, const std::string& name) {
        if (name == "disguise_notepad") {
            DialogType(GetDlgItem(dialog, 1300), u"bye");
            PostQuitMessage(3);
        }
    };
    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeWindowNotepad));
    EXPECT_EQ(ActiveDisguise(), nullptr);
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(FileBytes(MemoFile()).size(), 2u + 2 * 3);
}

} // namespace

} // namespace Disguise_test
