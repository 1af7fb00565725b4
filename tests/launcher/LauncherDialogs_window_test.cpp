// The start-up dialogs drawn with GTK under Xvfb: pictures of the language and safety dialogs and of the
// launcher (with its group boxes' captions measured against their boxes), and the support report read back
// from the clipboard.
#include "app/D3DApplication.h"
#include "launcher/LauncherDialog.h"
#include "tests/support/platform/FakeDevice.h"
#include "launcher/SafetyDialog.h"
#include "launcher/settings/LanguageDialog.h"
#include "platform/dialog/commctrl.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"
#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/GoldenPicture.h"

#include <SDL.h>

#include <functional>

namespace LauncherDialogs_window_test {

namespace {

// The launcher's tab area only: the start button below it is checked by its text, and its look follows focus
// and timing that a picture cannot pin down.
void KeepTabArea(std::vector<uint32_t>* argb, uint32_t w, uint32_t* h) {
    const uint32_t rows = std::min<uint32_t>(*h, 444);
    argb->resize((size_t)w * rows);
    *h = rows;
}

class LauncherDialogsWindowTest : public testsupport::LauncherTest {
  protected:
    LauncherDialogsWindowTest() : LauncherTest(true) {}

    // Runs a dialog, takes its picture once it is drawn and compares it with the reference.
    void ExpectPicture(const std::string& golden, const std::function<void()>& run, int closeWith) {
        const std::string file = (home.path() / "dialog.png").string();
        bool saved = false;
        driver.onIdle = [&](HWND d, int turn) {
            if (turn == 3) {
                saved = SaveDialogPicture(d, file.c_str());
                SendMessageW(d, WM_COMMAND, MAKEWPARAM(closeWith, BN_CLICKED), 0);
            }
        };
        run();
        ASSERT_TRUE(saved);
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h));
        testsupport::ExpectGolden("launcher", golden, argb, w, h);
    }
};

TEST_F(LauncherDialogsWindowTest, LanguageDialogPicture) {
    SetLanguages({{u"English", 0x0409}, {u"日本語", 0x0411}, {u"简体中文", 0x0804}, {u"繁體中文", 0x0404}},
                 0x0409);
    ExpectPicture(
        "language_dialog.png", [] { EXPECT_EQ(launcher::ShowLanguageDialog(nullptr, 1), 2); }, IDCANCEL);
}

TEST_F(LauncherDialogsWindowTest, SafetyDialogPicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    std::u16string notes =
        u"\uFEFF前回、ゲームが正しく終了しませんでした。\r\nThe game did not end in order last time.";
    home.write("game/doc/emergency.txt", std::string((const char*)notes.data(), notes.size() * 2));
    ExpectPicture(
        "safety_dialog.png", [] { EXPECT_EQ(launcher::ShowSafetyDialog(), 2); }, 1431);
}

TEST_F(LauncherDialogsWindowTest, LauncherPicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    launcher::SetArchivesReadyProbeForTesting([] { return true; });
    const std::string file = (home.path() / "launcher.png").string();
    std::u16string start;
    driver.onIdle = [&](HWND d, int) {
        if (!IsWindowEnabled(GetDlgItem(d, IDOK)) || !start.empty())
            return;
        start = testsupport::ItemText(d, IDOK);
        EXPECT_TRUE(SaveDialogPicture(d, file.c_str()));
        DialogPressKey(d, VK_ESCAPE);
    };
    EXPECT_EQ(launcher::ShowLauncher(), 2);
    launcher::SetArchivesReadyProbeForTesting(nullptr);
    EXPECT_EQ(start, u"ゲームを開始します");
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h));
    KeepTabArea(&argb, w, &h);
    testsupport::ExpectGolden("launcher", "launcher_notice.png", argb, w, h);
}

testsupport::FakeDirect3D* g_fake = nullptr;

// The launcher opened on its settings tab over a device with two modes: `look` sees the launcher and its
// settings page once the tab is drawn and ready, then the launcher is closed with Escape.
void RunOnSettingsTab(testsupport::DialogDriver& driver, const std::function<void(HWND, HWND)>& look) {
    g_fake = new testsupport::FakeDirect3D();
    g_fake->caps.PresentationIntervals = 1;
    testsupport::FakeDirect3D::Adapter adapter;
    adapter.modes = {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1600, 900, 60, D3DFMT_X8R8G8B8}};
    g_fake->adapters = {adapter};
    SetDirect3DFactory([](UINT, IDirect3D9Ex** out) -> HRESULT {
        g_fake->AddRef();
        *out = g_fake;
        return S_OK;
    });
    ASSERT_TRUE(D3DApplication::Create(false));
    launcher::SetArchivesReadyProbeForTesting([] { return true; });
    HWND page = nullptr;
    bool seen = false;
    driver.onOpen = [&](HWND d, const std::string& name) {
        if (name == "settings")
            page = d;
    };
    driver.onIdle = [&](HWND d, int turn) {
        if (turn == 0)
            DialogSelect(GetDlgItem(d, 1270), 1);
        if (turn > 3 && IsWindowEnabled(GetDlgItem(d, IDOK)) && !seen && page) {
            seen = true;
            look(d, page);
            DialogPressKey(d, VK_ESCAPE);
        }
    };
    EXPECT_EQ(launcher::ShowLauncher(), 2);
    launcher::SetArchivesReadyProbeForTesting(nullptr);
    D3DApplication::Release();
    SetDirect3DFactory(nullptr);
    g_fake->Release();
    driver.onOpen = nullptr;
    driver.onIdle = nullptr;
    EXPECT_TRUE(seen);
}

TEST_F(LauncherDialogsWindowTest, SettingsTabPicture) {
    SetLanguages({{u"日本語", 0x0411}, {u"English", 0x0409}}, 0x0411);
    const std::string file = (home.path() / "settings.png").string();
    bool saved = false;
    RunOnSettingsTab(driver, [&](HWND d, HWND) { saved = SaveDialogPicture(d, file.c_str()); });
    ASSERT_TRUE(saved);
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h));
    KeepTabArea(&argb, w, &h);
    testsupport::ExpectGolden("launcher", "launcher_settings.png", argb, w, h);
}

// A group box as drawn: where its left edge line stands and where the ink of its caption begins, in the
// dialog's picture.
struct GroupBoxLook {
    std::string caption;
    int edge = -1;        // column of the box's left line, -1 when none was found
    int captionLeft = -1; // first column of the caption's ink, -1 when none was found
};

// Pixels of text ink: dark in every channel (the lines of boxes and the page are light).
bool Ink(uint32_t p) {
    return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
}

std::vector<GroupBoxLook> MeasureGroupBoxes(HWND dialog, HWND page, const std::vector<uint32_t>& argb,
                                            uint32_t w, uint32_t h) {
    std::vector<GroupBoxLook> out;
    HWND children[128];
    const int n = std::min(ListChildWindows(page, children, 128), 128);
    auto at = [&](int x, int y) { return argb[(size_t)y * w + (size_t)x]; };
    for (int i = 0; i < n; ++i) {
        HWND c = children[i];
        if (std::u16string(DialogClassName(c)) != WC_BUTTONW ||
            ((DWORD)GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX)
            continue;
        GroupBoxLook look;
        look.caption = Utf16ToUtf8(testsupport::WindowText(c));
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (r.left < 8 || r.top < 0 || r.right > (int)w || r.bottom > (int)h) {
            out.push_back(look);
            continue;
        }
        // The left line: the column, near the box's left side, that differs from the page beside it all
        // along the box's middle rows.
        const int y0 = (r.top + r.bottom) / 2 - 4, y1 = (r.top + r.bottom) / 2 + 4;
        for (int x = r.left - 3; x <= r.left + 3 && look.edge < 0; ++x) {
            bool line = true;
            for (int y = y0; y <= y1 && line; ++y)
                line = at(x, y) != at(x + 4, y);
            if (line)
                look.edge = x;
        }
        // The caption's band: the box's top rows, from a little left of the box.
        for (int x = r.left - 6; x < std::min<int>(r.right, (int)w) && look.captionLeft < 0; ++x)
            for (int y = r.top; y < std::min<int>(r.top + 18, (int)h) && look.captionLeft < 0; ++y)
                if (Ink(at(x, y)))
                    look.captionLeft = x;
        out.push_back(look);
    }
    return out;
}

// Every group box of the settings tab, in either language, has its caption clear inside its left line
// (a caption that starts on the line reads as sitting on the box's and the page's edge).
TEST_F(LauncherDialogsWindowTest, GroupBoxCaptionsStandClearInsideTheirBoxes) {
    for (const LANGID language : {LANGID(0x0411), LANGID(0x0409)}) {
        SCOPED_TRACE(language);
        SetLanguages({{u"日本語", 0x0411}, {u"English", 0x0409}}, language);
        const std::string file = (home.path() / "boxes.png").string();
        std::vector<GroupBoxLook> boxes;
        RunOnSettingsTab(driver, [&](HWND d, HWND page) {
            std::vector<uint32_t> argb;
            uint32_t w = 0, h = 0;
            ASSERT_TRUE(SaveDialogPicture(d, file.c_str()));
            ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h));
            boxes = MeasureGroupBoxes(d, page, argb, w, h);
        });
        ASSERT_EQ(boxes.size(), 4u);
        for (const GroupBoxLook& b : boxes) {
            ASSERT_GE(b.edge, 0) << b.caption << ": no left line where the box stands";
            ASSERT_GE(b.captionLeft, 0) << b.caption << ": no caption drawn";
            EXPECT_GE(b.captionLeft - b.edge, 4) << b.caption << ": the caption begins at column "
                                                 << b.captionLeft << ", the box's line at " << b.edge;
        }
    }
}

TEST_F(LauncherDialogsWindowTest, SupportReportReachesTheClipboard) {
    // The log's bytes directly followed by those of "support.txt".
    std::u16string log = u"\uFEFF[Information]\r\nline\r\n", support = u"Machine: test\r\n";
    const auto logFile =
        home.write("log/velmorra_2.log", std::string((const char*)log.data(), log.size() * 2));
    home.write("game/doc/support.txt", std::string((const char*)support.data(), support.size() * 2));
    const std::u16string logPath = GamePathFromHostPath(logFile.string());
    quillon::LOG::SetLogFileNameForTesting(logPath.c_str());
    launcher::SendSupportMail(nullptr);
    quillon::LOG::SetLogFileNameForTesting(nullptr);
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), Utf16ToUtf8(log + support));
    SDL_free(text);
    EXPECT_EQ(Opened().size(), 1u);
}

} // namespace

} // namespace LauncherDialogs_window_test
