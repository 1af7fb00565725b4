// The launcher: its tabs, the start button that waits for the archives, starting without a usable mode, the
// ways out, the page's DPI note, and the notice page's address.
#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "launcher/InformationPage.h"
#include "launcher/LauncherDialog.h"
#include "launcher/online/InfoQuery.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"
#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/FakeDevice.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace LauncherDialog_test {

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeDirect3D;

FakeDirect3D* g_fake = nullptr;
std::atomic<bool> g_ready{false};
// The call the launcher left for the archive loader.
std::mutex g_listenerMutex;
void (*g_listener)(void*) = nullptr;
void* g_listenerUser = nullptr;

void Listen(void (*listener)(void*), void* user) {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    g_listener = listener;
    g_listenerUser = user;
}

// What a loader thread does when the last index is merged.
void FinishLoading() {
    g_ready = true;
    std::thread([] {
        std::lock_guard<std::mutex> lock(g_listenerMutex);
        if (g_listener)
            g_listener(g_listenerUser);
    }).join();
}
std::vector<std::string> g_boxes;
int g_boxAnswer = IDNO;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

class LauncherDialogTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        SetLanguages({{u"日本語", 0x0411}}, 0x0411);
        g_fake = new FakeDirect3D();
        g_fake->caps.PresentationIntervals = 1;
        FakeDirect3D::Adapter adapter;
        adapter.modes = {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1600, 900, 60, D3DFMT_X8R8G8B8}};
        g_fake->adapters = {adapter};
        SetDirect3DFactory(&FakeFactory);
        ASSERT_TRUE(D3DApplication::Create(false));
        g_ready = true;
        launcher::SetArchivesReadyProbeForTesting([] { return g_ready.load(); });
        launcher::SetArchivesListenerForTesting(&Listen);
        g_boxes.clear();
        SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT) {
            g_boxes.push_back(Utf16ToUtf8(caption) + "|" + Utf16ToUtf8(text));
            return g_boxAnswer;
        });
    }
    void TearDown() override {
        launcher::SetArchivesReadyProbeForTesting(nullptr);
        launcher::SetArchivesListenerForTesting(nullptr);
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        g_fake->Release();
        g_settings.connectNetwork = 0;
        LauncherTest::TearDown();
    }
    static int Tab(HWND d) { return (int)SendDlgItemMessageW(d, 1270, TCM_GETCURSEL, 0, 0); }
    static std::string Text(uint32_t id) { return Utf16ToUtf8(INTERNATIONAL::system_text.get(id)); }
};

TEST_F(LauncherDialogTest, StartWaitsForTheArchivesIndexes) {
    g_ready = false;
    std::u16string loading, ready;
    bool enabledWhileLoading = true;
    Clock::time_point readyAt;
    Clock::duration took{};
    driver.onIdle = [&](HWND d, int turn) {
        HWND start = GetDlgItem(d, IDOK);
        if (turn == 0) {
            loading = testsupport::WindowText(start);
            enabledWhileLoading = IsWindowEnabled(start);
            DialogClick(start); // nobody can press it yet
        }
        if (turn == 20) {
            readyAt = Clock::now();
            FinishLoading();
        }
        if (turn > 20 && IsWindowEnabled(start) && ready.empty()) {
            took = Clock::now() - readyAt;
            ready = testsupport::WindowText(start);
            DialogClick(start);
        }
    };
    EXPECT_EQ(launcher::ShowLauncher(), 1);
    EXPECT_EQ(loading, INTERNATIONAL::system_text.get(88));
    EXPECT_FALSE(enabledWhileLoading);
    EXPECT_EQ(ready, INTERNATIONAL::system_text.get(89));
    EXPECT_LT(took, std::chrono::milliseconds(150));
    EXPECT_EQ(g_listener, nullptr) << "the launcher stops listening once it knows";
    // The notice page is made while the launcher starts.
    EXPECT_EQ(driver.opened, (std::vector<std::string>{"information", "launcher"}));
}

TEST_F(LauncherDialogTest, StartWithoutAModeAsksOnTheSettingsTab) {
    g_fake->caps.PresentationIntervals = 0;
    g_fake->adapters[0].modes.clear();
    for (int answer : {IDNO, IDYES}) {
        g_boxAnswer = answer;
        g_boxes.clear();
        int tabWhenAsked = -1, tabAfterNo = -1;
        bool asked = false;
        driver.onIdle = [&](HWND d, int) {
            if (!asked && IsWindowEnabled(GetDlgItem(d, IDOK))) {
                asked = true;
                SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT type) {
                    g_boxes.push_back(Utf16ToUtf8(caption) + "|" + Utf16ToUtf8(text));
                    EXPECT_EQ(type & MB_DEFBUTTON2, (UINT)MB_DEFBUTTON2);
                    return g_boxAnswer;
                });
                EXPECT_EQ(Tab(d), 0);
                DialogClick(GetDlgItem(d, IDOK));
                tabWhenAsked = Tab(d);
            } else if (asked) {
                tabAfterNo = Tab(d);
                DialogPressKey(d, VK_ESCAPE);
            }
        };
        const int result = launcher::ShowLauncher();
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], Text(236) + "|" + Text(197));
        EXPECT_EQ(tabWhenAsked, 1);
        if (answer == IDNO) {
            EXPECT_EQ(tabAfterNo, 1);
            EXPECT_EQ(result, 2);
        } else {
            EXPECT_EQ(result, 1);
        }
    }
}

TEST_F(LauncherDialogTest, EscapeAndCloseBoxLeave) {
    for (bool closeBox : {false, true}) {
        driver.onIdle = [&](HWND d, int) { closeBox ? DialogCloseBox(d) : DialogPressKey(d, VK_ESCAPE); };
        EXPECT_EQ(launcher::ShowLauncher(), 2);
    }
}

// The current page hears of a DPI change.
std::vector<UINT> g_pageMessages;
WNDPROC g_pageProc = nullptr;
LRESULT CALLBACK RecordingPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_pageMessages.push_back(msg);
    return CallWindowProcW(g_pageProc, hwnd, msg, wParam, lParam);
}

TEST_F(LauncherDialogTest, TabsRecreateTheirPagesAndPassOnTheDpiChange) {
    g_pageMessages.clear();
    int informationPages = 0;
    driver.onOpen = [&](HWND page, const std::string& name) {
        if (name == "information") {
            ++informationPages;
            g_pageProc = (WNDPROC)SetWindowLongPtrW(page, GWLP_WNDPROC, (LONG_PTR)RecordingPage);
        }
    };
    driver.onIdle = [&](HWND d, int turn) {
        HWND tab = GetDlgItem(d, 1270);
        if (turn == 0) {
            EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
            DialogSelect(tab, 1);
            DialogSelect(tab, 0);
            SendMessageW(d, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
        }
        if (turn == 3)
            DialogPressKey(d, VK_ESCAPE);
    };
    launcher::ShowLauncher();
    EXPECT_EQ(informationPages, 2);
    EXPECT_NE(std::find(g_pageMessages.begin(), g_pageMessages.end(), (UINT)(WM_USER + 25)),
              g_pageMessages.end());
}

TEST_F(LauncherDialogTest, NoticeButtonOpensTheLocalPageOrTheServersWithoutTheAccount) {
    home.write("game/doc/index.html", "<html></html>");
    HWND page = nullptr;
    driver.onOpen = [&](HWND opened, const std::string& name) {
        if (name == "information")
            page = opened;
    };
    driver.onIdle = [&](HWND d, int) {
        EXPECT_TRUE(DialogClick(GetDlgItem(page, 1299)));
        DialogPressKey(d, VK_ESCAPE);
    };
    launcher::ShowLauncher();
    auto opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string file = "file://" + (home.path() / "game" / "doc" / "index.html").string();
    EXPECT_EQ(opened[0].rfind(file + "?" + launcher::BuildInfoQuery(false, nullptr) + "&title=", 0), 0u)
        << opened[0];
    std::string title = Utf16ToUtf8(GetAppTitle().c_str());
    std::string escaped;
    for (char c : title)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    EXPECT_EQ(opened[0].substr(opened[0].find("&title=") + 7), escaped);

    // With consent: the server's base and the query, never the account.
    g_settings.connectNetwork = 1;
    g_settings.userAccount.assign(20, 1);
    const std::u16string base = u"https://news.example.org/";
    RegWriteValue(u"main", u"InfoServerBase", REG_SZ, base.c_str(), (DWORD)(base.size() + 1) * 2);
    const std::string address = Utf16ToUtf8(launcher::InformationAddress());
    EXPECT_EQ(address, "https://news.example.org/?" + launcher::BuildInfoQuery(false, nullptr));
    EXPECT_EQ(address.find("account="), std::string::npos);
    g_settings.userAccount.clear();
}

} // namespace

} // namespace LauncherDialog_test
