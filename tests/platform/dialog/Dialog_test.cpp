// The dialog layer without a display: dialogs from templates, the controls' messages and notifications, the
// user's actions, the dialog manager's keys and close box, the modal loop with posts from other threads and
// timers, pages inside tab controls, and the answers of automated runs.
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "tests/support/platform/DialogDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Dialog_test {

namespace {

using testsupport::DialogDriver;
using testsupport::ItemText;

constexpr DWORD kShown = WS_VISIBLE | WS_TABSTOP;

const DialogTemplate kProbe{
    "probe",
    WS_POPUP | WS_CAPTION,
    0,
    0,
    200,
    160,
    {u"試験", u"Probe"},
    {
        {1, WC_BUTTONW, kShown | BS_DEFPUSHBUTTON, 10, 140, 40, 14, {u"はい", u"OK"}},
        {2, WC_BUTTONW, kShown, 60, 140, 40, 14, {u"いいえ", u"Cancel"}},
        {10, WC_BUTTONW, kShown | BS_AUTOCHECKBOX, 10, 10, 80, 10, {u"&Check", u"&Check"}},
        {20, WC_BUTTONW, kShown | WS_GROUP | BS_AUTORADIOBUTTON, 10, 22, 40, 10, {u"A", u"A"}},
        {21, WC_BUTTONW, kShown | BS_AUTORADIOBUTTON, 10, 32, 40, 10, {u"B", u"B"}},
        {22, WC_BUTTONW, kShown | WS_GROUP | BS_AUTORADIOBUTTON, 60, 22, 40, 10, {u"C", u"C"}},
        {30, WC_COMBOBOXW, kShown | CBS_DROPDOWNLIST, 10, 44, 80, 60, {}},
        {31, WC_LISTBOXW, kShown | LBS_NOTIFY, 100, 44, 80, 40, {}},
        {32, WC_TABCONTROLW, kShown, 10, 90, 180, 40, {}},
        {33, WC_EDITW, kShown, 100, 10, 80, 12, {}},
        {34, TRACKBAR_CLASSW, kShown, 100, 26, 80, 12, {}},
        {35, PROGRESS_CLASSW, WS_VISIBLE, 10, 60, 80, 8, {}},
        {36, WC_STATICW, WS_VISIBLE | SS_LEFT, 10, 70, 80, 10, {u"ラベル", u"&Label"}},
        {37, WC_BUTTONW, kShown | WS_DISABLED, 110, 140, 40, 14, {u"Off", u"Off"}},
        {38, WC_BUTTONW, WS_TABSTOP, 160, 140, 30, 14, {u"Hidden", u"Hidden"}},
        {39, WC_LINK, WS_VISIBLE, 100, 70, 80, 10, {u"<a>リンク</a>", u"<a>Link</a>"}},
    }};

const DialogTemplate kPage{"page", WS_CHILD | WS_VISIBLE,
                           4,      20,
                           100,    20,
                           {},     {{50, WC_BUTTONW, kShown, 0, 0, 40, 14, {u"Page", u"Page"}}}};

constexpr WORD kProbeIds[4] = {9001, 9002, 0, 0};
constexpr WORD kPageIds[4] = {9011, 0, 0, 0};

// What the probe's procedure heard, and how it answers.
struct Heard {
    UINT msg;
    int id;
    UINT code;
    WPARAM wParam;
};
std::vector<Heard> g_heard;
bool g_refuseTab = false;
bool g_endInInit = false;

INT_PTR CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        if (g_endInInit)
            EndDialog(hwnd, 77);
        return TRUE;
    case WM_COMMAND:
        g_heard.push_back({msg, LOWORD(wParam), HIWORD(wParam), wParam});
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        auto* h = (NMHDR*)lParam;
        g_heard.push_back({msg, (int)h->idFrom, h->code, wParam});
        if (h->code == TCN_SELCHANGING && g_refuseTab) {
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
        g_heard.push_back({msg, GetDlgCtrlID((HWND)lParam), LOWORD(wParam), wParam});
        return TRUE;
    case WM_APP:
        EndDialog(hwnd, (INT_PTR)wParam);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

class DialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Never a window on the test machine's screen: the plain tests run without GTK.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RegisterDialogTemplate(&kProbe, kProbeIds);
        RegisterDialogTemplate(&kPage, kPageIds);
    }
    void SetUp() override {
        g_heard.clear();
        g_refuseTab = false;
        g_endInInit = false;
        unsetenv("VELMORRA_DIALOG_ANSWERS");
    }
    // Runs the probe (English) with the steps of the test at its first turn.
    INT_PTR Run(std::function<void(HWND)> steps, LPARAM param = 0) {
        driver.onIdle = [&](HWND d, int turn) {
            if (turn == 0 && steps)
                steps(d);
        };
        return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9001), nullptr, ProbeProc, param);
    }
    std::vector<Heard> Commands(int id) const {
        std::vector<Heard> out;
        for (const Heard& h : g_heard)
            if (h.id == id)
                out.push_back(h);
        return out;
    }
    DialogDriver driver;
};

TEST_F(DialogTest, TemplateMakesTheDialogInTheLanguageOfItsId) {
    std::u16string english, japanese;
    driver.onOpen = [&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "probe");
        (DialogTemplateId(d) == 9001 ? english : japanese) = ItemText(d, 1);
        EXPECT_EQ(testsupport::WindowText(d), DialogTemplateId(d) == 9001 ? u"Probe" : u"試験");
        // 200 x 160 dialog units at the 9-point font's base units.
        RECT r;
        GetClientRect(d, &r);
        EXPECT_EQ(r.right, 350);
        EXPECT_EQ(r.bottom, 300);
        PostMessageW(d, WM_APP, 5, 0);
    };
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9001), nullptr, ProbeProc, 0), 5);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9002), nullptr, ProbeProc, 0), 5);
    EXPECT_EQ(english, u"OK");
    EXPECT_EQ(japanese, u"はい");
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9999), nullptr, ProbeProc, 0), -1);
}

TEST_F(DialogTest, ButtonsActByTheirKind) {
    Run([&](HWND d) {
        HWND check = GetDlgItem(d, 10);
        EXPECT_TRUE(DialogClick(check));
        EXPECT_EQ(IsDlgButtonChecked(d, 10), (UINT)BST_CHECKED);
        DialogClick(check);
        EXPECT_EQ(IsDlgButtonChecked(d, 10), (UINT)BST_UNCHECKED);
        // Radio buttons: a click checks one and unchecks the others of its group only.
        CheckDlgButton(d, 22, BST_CHECKED);
        DialogClick(GetDlgItem(d, 20));
        DialogClick(GetDlgItem(d, 21));
        EXPECT_EQ(IsDlgButtonChecked(d, 20), (UINT)BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 21), (UINT)BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 22), (UINT)BST_CHECKED);
        // Nobody can press a disabled or a hidden button; BM_CLICK is refused by a disabled one too.
        EXPECT_FALSE(DialogClick(GetDlgItem(d, 37)));
        EXPECT_FALSE(DialogClick(GetDlgItem(d, 38)));
        SendDlgItemMessageW(d, 37, BM_CLICK, 0, 0);
        EnableWindow(GetDlgItem(d, 37), TRUE);
        EXPECT_TRUE(DialogClick(GetDlgItem(d, 37)));
        DialogClick(GetDlgItem(d, 39)); // the link notifies with NM_CLICK
        DialogClick(GetDlgItem(d, IDOK));
    });
    ASSERT_EQ(Commands(10).size(), 2u);
    EXPECT_EQ(Commands(10)[0].code, (UINT)BN_CLICKED);
    EXPECT_EQ(Commands(37).size(), 1u);
    ASSERT_EQ(Commands(39).size(), 1u);
    EXPECT_EQ(Commands(39)[0].msg, (UINT)WM_NOTIFY);
    EXPECT_EQ(Commands(39)[0].code, NM_CLICK);
    EXPECT_EQ(driver.results.back(), IDOK);
}

TEST_F(DialogTest, ListsKeepItemsDataAndSelection) {
    struct Case {
        int id;
        UINT add, insert, remove, count, getSel, setSel, getText, data, setData, find;
    };
    const Case cases[] = {
        {30, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL,
         CB_GETLBTEXT, CB_GETITEMDATA, CB_SETITEMDATA, CB_FINDSTRINGEXACT},
        {31, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_GETCOUNT, LB_GETCURSEL, LB_SETCURSEL,
         LB_GETTEXT, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRINGEXACT},
    };
    Run([&](HWND d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            HWND list = GetDlgItem(d, c.id);
            EXPECT_EQ(SendMessageW(list, c.add, 0, (LPARAM)u"alpha"), 0);
            EXPECT_EQ(SendMessageW(list, c.add, 0, (LPARAM)u"gamma"), 1);
            EXPECT_EQ(SendMessageW(list, c.insert, 1, (LPARAM)u"beta"), 1);
            SendMessageW(list, c.setData, 2, 0x1234);
            EXPECT_EQ(SendMessageW(list, c.data, 2, 0), 0x1234);
            EXPECT_EQ(SendMessageW(list, c.data, 7, 0), -1);
            EXPECT_EQ(SendMessageW(list, c.setSel, 2, 0), 2);
            // Deleting an item before the selection keeps the same item selected.
            EXPECT_EQ(SendMessageW(list, c.remove, 0, 0), 2);
            EXPECT_EQ(SendMessageW(list, c.getSel, 0, 0), 1);
            char16_t text[16] = {};
            EXPECT_EQ(SendMessageW(list, c.getText, 1, (LPARAM)text), 5);
            EXPECT_EQ(std::u16string(text), u"gamma");
            // Exact search from behind an item, wrapping round, ignoring case.
            EXPECT_EQ(SendMessageW(list, c.find, 0, (LPARAM)u"BETA"), 0);
            EXPECT_EQ(SendMessageW(list, c.find, (WPARAM)-1, (LPARAM)u"delta"), -1);
            EXPECT_EQ(SendMessageW(list, c.setSel, 9, 0), -1);
            EXPECT_EQ(SendMessageW(list, c.getSel, 0, 0), -1);
            EXPECT_TRUE(DialogSelect(list, 1));
            EXPECT_FALSE(DialogSelect(list, 5));
            EXPECT_EQ(SendMessageW(list, c.count, 0, 0), 2);
        }
        // A drop-down list reads as its selected item; its list is never narrower than the box.
        EXPECT_EQ(ItemText(d, 30), u"gamma");
        HWND combo = GetDlgItem(d, 30);
        EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 20, 0), 140);
        EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 300, 0), 300);
        PostMessageW(d, WM_APP, 1, 0);
    });
    ASSERT_EQ(Commands(30).size(), 1u);
    EXPECT_EQ(Commands(30)[0].code, (UINT)CBN_SELCHANGE);
    ASSERT_EQ(Commands(31).size(), 1u);
    EXPECT_EQ(Commands(31)[0].code, (UINT)LBN_SELCHANGE);
}

TEST_F(DialogTest, TabSwitchIsAnnouncedAndMayBeRefused) {
    Run([&](HWND d) {
        HWND tab = GetDlgItem(d, 32);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char16_t*>(u"One");
        SendMessageW(tab, TCM_INSERTITEMW, 0, (LPARAM)&item);
        item.pszText = const_cast<char16_t*>(u"Two");
        SendMessageW(tab, TCM_INSERTITEMW, 1, (LPARAM)&item);
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(DialogSelect(tab, 1));
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
        g_refuseTab = true;
        EXPECT_FALSE(DialogSelect(tab, 0));
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
        // Setting the selection in code announces nothing.
        EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 0, 0), 1);
        PostMessageW(d, WM_APP, 1, 0);
    });
    std::vector<UINT> codes;
    for (const Heard& h : Commands(32))
        codes.push_back(h.code);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING}));
}

TEST_F(DialogTest, EditAndTrackbarTellTheirChanges) {
    Run([&](HWND d) {
        HWND edit = GetDlgItem(d, 33);
        SendMessageW(edit, EM_LIMITTEXT, 4, 0);
        EXPECT_TRUE(DialogType(edit, u"abcdef"));
        EXPECT_EQ(ItemText(d, 33), u"abcd");
        char narrow[8] = {};
        EXPECT_EQ(GetDlgItemTextA(d, 33, narrow, 3), 2u);
        EXPECT_STREQ(narrow, "ab");
        SetDlgItemTextW(d, 33, u"-42");
        BOOL ok = FALSE;
        EXPECT_EQ((int)GetDlgItemInt(d, 33, &ok, TRUE), -42);
        EXPECT_TRUE(ok);
        SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
        EXPECT_FALSE(DialogType(edit, u"x"));
        HWND bar = GetDlgItem(d, 34);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        EXPECT_TRUE(DialogSlide(bar, 15));
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
        HWND progress = GetDlgItem(d, 35);
        SendMessageW(progress, PBM_SETRANGE32, 0, 200);
        EXPECT_EQ(SendMessageW(progress, PBM_SETPOS, 250, 0), 0);
        EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 200);
        PostMessageW(d, WM_APP, 1, 0);
    });
    std::vector<UINT> edit;
    for (const Heard& h : Commands(33))
        edit.push_back(h.code);
    // Typing, leaving, then the text set in code.
    EXPECT_EQ(edit, (std::vector<UINT>{EN_CHANGE, EN_KILLFOCUS, EN_CHANGE}));
    auto bar = Commands(34);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0].wParam, MAKEWPARAM(TB_THUMBTRACK, 10));
    EXPECT_EQ(bar[1].wParam, MAKEWPARAM(TB_THUMBPOSITION, 10));
}

TEST_F(DialogTest, KeysAndCloseBoxGoThroughTheButtons) {
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Escape", [](HWND d) { DialogPressKey(d, VK_ESCAPE); }, IDCANCEL},
        {"Enter presses the default button", [](HWND d) { DialogPressKey(d, VK_RETURN); }, IDOK},
        {"close box", [](HWND d) { DialogCloseBox(d); }, IDCANCEL},
        {"disabled cancel keeps the dialog",
         [](HWND d) {
             EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
             DialogCloseBox(d);
             DialogPressKey(d, VK_ESCAPE);
             PostMessageW(d, WM_APP, 9, 0);
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.act), c.result);
    }
}

TEST_F(DialogTest, ModalLoopDeliversPostsFromOtherThreadsAndFiresTimers) {
    // The other thread posts once the timer has fired twice inside the modal loop.
    static std::mutex lock;
    static std::condition_variable firing;
    static int fired = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        fired = 0;
    }
    std::thread poster;
    INT_PTR r = Run([&](HWND d) {
        SetTimer(d, 7, 10, [](HWND, UINT, UINT_PTR, DWORD) {
            std::lock_guard<std::mutex> hold(lock);
            ++fired;
            firing.notify_all();
        });
        poster = std::thread([d] {
            std::unique_lock<std::mutex> hold(lock);
            firing.wait_for(hold, std::chrono::seconds(60), [] { return fired >= 2; });
            hold.unlock();
            PostMessageW(d, WM_APP, 42, 0);
        });
    });
    poster.join();
    EXPECT_EQ(r, 42);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_GE(fired, 2);
}

TEST_F(DialogTest, DestroyedDialogTakesItsTimersAndRefusesPosts) {
    HWND seen = nullptr;
    Run([&](HWND d) {
        seen = d;
        SetTimer(d, 3, 10000, nullptr);
        PostMessageW(d, WM_APP, 1, 0);
    });
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_FALSE(PostMessageW(seen, WM_APP, 2, 0));
    EXPECT_FALSE(KillTimer(seen, 3));
}

TEST_F(DialogTest, DialogEndedWhileItStartsNeverRuns) {
    g_endInInit = true;
    EXPECT_EQ(Run(nullptr), 77);
    EXPECT_TRUE(driver.opened.empty());
}

TEST_F(DialogTest, WithoutDisplayOrAutomationNothingIsShown) {
    SetDialogAutomation(nullptr);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9001), nullptr, ProbeProc, 0), -1);
    SetDialogAutomation(&driver);
}

TEST_F(DialogTest, PageInsideTabControlMovesToTheDialogWhereItIs) {
    Run([&](HWND d) {
        HWND tab = GetDlgItem(d, 32);
        HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(9011), tab, PageProc, 0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetParent(page), tab);
        EXPECT_EQ(GetAncestor(page, GA_ROOT), d);
        RECT before;
        GetWindowRect(page, &before);
        RECT tabRect;
        GetWindowRect(tab, &tabRect);
        // 4 x 20 dialog units inside the tab control.
        EXPECT_EQ(before.left - tabRect.left, 7);
        EXPECT_EQ(before.top - tabRect.top, 38);
        POINT at{before.left, before.top};
        SetParent(page, d);
        ScreenToClient(d, &at);
        SetWindowPos(page, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT after;
        GetWindowRect(page, &after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right - after.left, 175);
        // The page's own controls are found through it, not through the dialog.
        EXPECT_NE(GetDlgItem(page, 50), nullptr);
        EXPECT_EQ(GetDlgItem(d, 50), nullptr);
        // Hiding the dialog's part above hides the page's controls too.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 50)));
        ShowWindow(page, SW_HIDE);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 50)));
        PostMessageW(d, WM_APP, 1, 0);
    });
    EXPECT_EQ(driver.opened, (std::vector<std::string>{"probe", "page"}));
}

TEST_F(DialogTest, TooltipShowsAfterItsDelayAndHidesAfterItsTime) {
    HWND tip = nullptr;
    bool shownEarly = true, shown = false, hidden = false;
    driver.onIdle = [&](HWND d, int turn) {
        static std::chrono::steady_clock::time_point start;
        if (turn == 0) {
            tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, d, nullptr, nullptr,
                                  nullptr);
            TOOLINFOW info{};
            info.cbSize = sizeof info;
            info.hwnd = GetDlgItem(d, 10);
            info.lpszText = const_cast<char16_t*>(u"Hint");
            SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&info);
            SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 60);
            SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 120);
            shownEarly = TooltipShowing(tip);
            start = std::chrono::steady_clock::now();
        }
        if (TooltipShowing(tip)) {
            shown = true;
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
        } else if (shown) {
            hidden = true;
            PostMessageW(d, WM_APP, 1, 0);
        }
    };
    DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9001), nullptr, ProbeProc, 0);
    EXPECT_FALSE(shownEarly);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    // The tooltip is owned by the dialog, not a child: it goes when its owner's tools are gone.
    EXPECT_TRUE(IsWindow(tip));
    DestroyWindow(tip);
}

TEST_F(DialogTest, AnsweredDialogIsClickedOnceItsButtonCanBePressed) {
    setenv("VELMORRA_DIALOG_ANSWERS", "other=2,probe=37", 1);
    int answer = 0;
    EXPECT_TRUE(FindDialogAnswer("other", &answer));
    EXPECT_EQ(answer, 2);
    EXPECT_FALSE(FindDialogAnswer("missing", &answer));
    // Button 37 starts disabled: the answer waits until the dialog enables it.
    driver.onIdle = [&](HWND d, int turn) {
        if (turn == 5)
            EnableWindow(GetDlgItem(d, 37), TRUE);
        if (turn == 50)
            PostMessageW(d, WM_APP, 1, 0);
    };
    DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9001), nullptr, ProbeProc, 0);
    ASSERT_EQ(Commands(37).size(), 1u);
    unsetenv("VELMORRA_DIALOG_ANSWERS");
}

// The font dialog's "scalable only" filter asks fontconfig; an unknown family is never offered.
TEST(FontChooserTest, OnlyInstalledScalableFamiliesCount) {
    EXPECT_TRUE(FontFamilyScalable("DejaVu Sans"));
    EXPECT_FALSE(FontFamilyScalable("No Such Family Anywhere"));
    EXPECT_FALSE(FontFamilyScalable(""));
    EXPECT_FALSE(FontFamilyScalable(nullptr));
}

} // namespace

} // namespace Dialog_test
