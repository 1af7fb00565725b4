#include "launcher/disguise/Notepad.h"

#include "launcher/DialogTemplates.h"
#include "launcher/DialogUtilities.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"
#include "platform/user/Menu.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/FontDesc.h"
#include "qlib/LocalText.h"
#include "qlib/SaveFile.h"
#include "qlib/SystemTextIds.h"
#include "qlib/TextFile.h"
#include "qlib/log.h"

#include <vector>

namespace launcher {

namespace {

constexpr TemplateIds kNotepadDialog = {166, 139, 193, 220};
constexpr TemplateIds kNotepadMenu = {179, 152, 206, 233};
constexpr UINT kNotepadAccelerators = 104;
constexpr int kNotepadEdit = 1300;
// Posted to the notepad once its text is in: the caret goes to the end, in view.
constexpr UINT kShowTextEnd = WM_USER + 15;
// Menu items that only stand there.
constexpr UINT kEditMenu = 41082, kFormatMenu = 41083, kViewMenu = 41076;

struct MemoCache {
    bool pending = false;
    std::u16string text; // with its byte-order mark
} g_memo;

FontKeeper g_notepadFonts;

std::u16string MemoPath() {
    const char16_t* path = CreateUserFileName(0, u"memo.txt");
    return path ? std::u16string(path) : std::u16string();
}

void LoadMemo(TDISGUISE_NOTEPAD* d, HWND edit) {
    std::u16string text;
    if (g_memo.pending) {
        text = g_memo.text;
        if (!text.empty() && text[0] == u'\uFEFF')
            text.erase(0, 1);
    } else {
        // No memo file yet is the notepad's first use: an empty memo, nothing to report.
        const std::u16string path = MemoPath();
        if (!path.empty() && FileExists(path.c_str()))
            text = NormalizeLineEnds(LoadTextFile(ResolvedFileName(path.c_str()), CP_UTF8, nullptr));
    }
    SetWindowTextW(edit, text.c_str());
    d->memoLoaded_ = true;
}

void StoreMemo(TDISGUISE_NOTEPAD* d, HWND edit) {
    if (!d->memoLoaded_)
        return;
    const int length = GetWindowTextLengthW(edit);
    std::u16string typed((size_t)std::max(length, 0) + 1, u'\0');
    typed.resize((size_t)std::max(GetWindowTextW(edit, typed.data(), length + 1), 0));
    g_memo.text = u"\uFEFF" + NormalizeLineEnds(typed);
    g_memo.pending = true;
    std::vector<BYTE> bytes;
    bytes.reserve(g_memo.text.size() * 2);
    for (char16_t c : g_memo.text) {
        bytes.push_back((BYTE)(c & 0xFF));
        bytes.push_back((BYTE)(c >> 8));
    }
    const std::u16string path = MemoPath();
    if (!path.empty() && SaveFile(path.c_str(), bytes.data(), (DWORD)bytes.size(), 1)) {
        g_memo.text.clear();
        g_memo.pending = false;
    } else {
        quillon::log_print("Error: TDISGUISE_NOTEPAD: %s", "The memo cannot be written.");
    }
}

void GreySystemItems(HWND hwnd, std::initializer_list<UINT> items, bool grey) {
    if (HMENU menu = GetSystemMenu(hwnd, FALSE))
        for (UINT item : items)
            EnableMenuItem(menu, item, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

void CloseNotepad(HWND hwnd) {
    ShowWindow(hwnd, SW_HIDE);
    DestroyWindow(hwnd);
}

INT_PTR CALLBACK NotepadDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<TDISGUISE_NOTEPAD*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<TDISGUISE_NOTEPAD*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        d->notepad_ = hwnd;
        d->notepadOldIcon_ = SetClassLongPtrW(hwnd, GCLP_HICON, d->iconId_);
        SetWindowTextW(hwnd, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_DISGUISE_NOTEPAD_TITLE));
        HWND edit = GetDlgItem(hwnd, kNotepadEdit);
        SetControlFont(g_notepadFonts, edit, INTERNATIONAL::console_font().records[0].logfont, 14);
        HWND main = GetDisguiseHost().MainWindow();
        RECT r{0, 0, 640, 480};
        if (main)
            GetWindowRect(main, &r);
        d->mainRect_ = r;
        if (d->fullScreen_) {
            GreySystemItems(hwnd, {SC_SIZE, SC_MAXIMIZE, SC_MINIMIZE, SC_MOVE}, true);
        } else {
            SetWindowLongPtrW(hwnd, GWL_STYLE,
                              (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~(LONG_PTR)WS_POPUP) | WS_THICKFRAME);
            SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        }
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_HIDEWINDOW);
        RECT client{};
        GetClientRect(hwnd, &client);
        MoveWindow(edit, 0, 0, client.right, client.bottom, TRUE);
        LoadMemo(d, edit);
        PostMessageW(hwnd, kShowTextEnd, 0, 0);
        if (!AnimateWindow(hwnd, 1, AW_ACTIVATE | AW_CENTER))
            ShowWindow(hwnd, SW_SHOW);
        if (!d->fullScreen_ && main) {
            ShowWindow(main, SW_HIDE);
            d->mainHidden_ = true;
        }
        return FALSE;
    }
    case kShowTextEnd: {
        HWND edit = GetDlgItem(hwnd, kNotepadEdit);
        const int end = GetWindowTextLengthW(edit);
        SendMessageW(edit, EM_SETSEL, (WPARAM)end, (LPARAM)end);
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        return TRUE;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            MoveWindow(GetDlgItem(hwnd, kNotepadEdit), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return TRUE;
    case WM_COMMAND:
        if (!d)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kCommandDisguise:
        case kCommandRestore:
            if (d->AskRestore(hwnd,
                              INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_DISGUISE_NOTEPAD_NAME),
                              d->iconId_, false) == 0)
                CloseNotepad(hwnd);
            return TRUE;
        case kCommandExit:
        case IDCANCEL:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        if (d && d->AskQuit(hwnd, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_DISGUISE_NOTEPAD_NAME),
                            d->iconId_, false) == 0) {
            HWND main = GetDisguiseHost().MainWindow();
            CloseNotepad(hwnd);
            if (main)
                PostMessageW(main, kQuitRequest, 0, 0);
        }
        return TRUE;
    case WM_SYSCOMMAND:
        if (d && d->fullScreen_) {
            const UINT command = (UINT)(wParam & 0xFFF0);
            if (command == SC_SIZE || command == SC_MOVE || command == SC_MINIMIZE || command == SC_MAXIMIZE)
                return TRUE;
        }
        return FALSE;
    case WM_MOVING:
        if (d && d->fullScreen_ && lParam) {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!GetDisguiseHost().Windowed())
                *r = d->mainRect_;
            else if (HWND main = GetDisguiseHost().MainWindow())
                SetWindowPos(main, nullptr, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (d) {
            HWND edit = GetDlgItem(hwnd, kNotepadEdit);
            StoreMemo(d, edit);
            g_notepadFonts.Release(edit);
            SetClassLongPtrW(hwnd, GCLP_HICON, (LONG_PTR)d->notepadOldIcon_);
            d->ended_ = true;
            d->notepad_ = nullptr;
            if (d->mainHidden_) {
                if (HWND main = GetDisguiseHost().MainWindow())
                    ShowWindow(main, SW_SHOW);
                d->mainHidden_ = false;
            }
        }
        return FALSE;
    default:
        return FALSE;
    }
}

HMENU BuildNotepadMenu(bool japanese) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kCommandRestore, japanese ? u"元に戻す(&R)\tF1" : u"&Restore\tF1");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kCommandExit, japanese ? u"終了(&X)" : u"E&xit");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)file, japanese ? u"ファイル(&F)" : u"&File");
    AppendMenuW(bar, MF_STRING, kEditMenu, japanese ? u"編集(&E)" : u"&Edit");
    AppendMenuW(bar, MF_STRING, kFormatMenu, japanese ? u"書式(&O)" : u"F&ormat");
    AppendMenuW(bar, MF_STRING, kViewMenu, japanese ? u"表示(&V)" : u"&View");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, kCommandRestore, japanese ? u"元に戻す(&R)\tF1" : u"&Restore\tF1");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)help, japanese ? u"ヘルプ(&H)" : u"&Help");
    return bar;
}

DialogTemplate MakeNotepadTemplate() {
    DialogTemplate t{"disguise_notepad",
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                     0,
                     0,
                     320,
                     200,
                     {u"無題 - メモ帳", u"Untitled - Notepad"},
                     {{kNotepadEdit,
                       WC_EDITW,
                       WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                       0,
                       0,
                       320,
                       200,
                       {}}}};
    for (int language = 0; language < 4; ++language)
        t.menu[language] = kNotepadMenu[language];
    return t;
}

const DialogTemplate kNotepad = MakeNotepadTemplate();

} // namespace

// ---- the notepad disguise -------------------------------------------------------------------------------

TDISGUISE_NOTEPAD::TDISGUISE_NOTEPAD(bool fullScreen)
    : TDISGUISE(INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_DISGUISE_NOTEPAD_TITLE), 101),
      fullScreen_(fullScreen) {}

TDISGUISE_NOTEPAD::~TDISGUISE_NOTEPAD() {
    notepadOldIcon_ = 0;
    if (mainHidden_)
        if (HWND main = GetDisguiseHost().MainWindow())
            ShowWindow(main, SW_SHOW);
}

bool TDISGUISE_NOTEPAD::End() {
    // The notepad's own loop deletes it once its window is gone.
    if (notepad_) {
        CloseNotepad(notepad_);
        return true;
    }
    return TDISGUISE::End();
}

int TDISGUISE_NOTEPAD::AskRestore(HWND owner, const char16_t* title, int iconId, bool appWindow) {
    HWND main = GetDisguiseHost().MainWindow();
    if (main)
        EnableWindow(main, FALSE);
    const int answer = TDISGUISE::AskRestore(notepad_ ? notepad_ : owner, title, iconId, appWindow);
    if (main)
        EnableWindow(main, TRUE);
    return answer;
}

int TDISGUISE_NOTEPAD::AskQuit(HWND owner, const char16_t* title, int iconId, bool appWindow) {
    HWND main = GetDisguiseHost().MainWindow();
    if (main)
        EnableWindow(main, FALSE);
    const int answer = TDISGUISE::AskQuit(notepad_ ? notepad_ : owner, title, iconId, appWindow);
    if (main)
        EnableWindow(main, TRUE);
    return answer;
}

LRESULT TDISGUISE_NOTEPAD::FilterMessage(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (!notepad_)
        return 1;
    if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        SetActiveWindow(notepad_);
        return 0;
    }
    if (msg == WM_ACTIVATEAPP && wParam)
        return 0;
    return 1;
}

TDISGUISE_NOTEPAD* MakeWindowNotepad() {
    return new TDISGUISE_NOTEPAD_WINDOW();
}

TDISGUISE_NOTEPAD* MakeFullScreenNotepad() {
    return new TDISGUISE_NOTEPAD_FULLSCREEN();
}

bool RunNotepadDisguise(NotepadFactory factory) {
    if (ActiveDisguise())
        return false;
    RegisterDisguiseResources();
    DisguiseHost& host = GetDisguiseHost();
    TDISGUISE_NOTEPAD* d = factory();
    SetActiveDisguise(d);
    host.DialogMode(true);
    HWND main = host.MainWindow();
    HWND notepad =
        CreateDialogParamW(nullptr, CurrentTemplateName(kNotepadDialog), main, NotepadDialog, (LPARAM)d);
    bool quit = false;
    int quitCode = 0;
    if (notepad) {
        GreySystemItems(main, {SC_MOVE}, true);
        HACCEL accelerators = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(kNotepadAccelerators));
        MSG m;
        while (!d->ended_) {
            if (GetMessageW(&m, nullptr, 0, 0) <= 0) {
                quit = true;
                quitCode = (int)m.wParam;
                break;
            }
            if (d->notepad_ && accelerators && TranslateAcceleratorW(d->notepad_, accelerators, &m))
                continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (accelerators)
            DestroyAcceleratorTable(accelerators);
        // Ended by a quit request: the notepad goes (its memo is stored on the way).
        if (d->notepad_)
            DestroyWindow(d->notepad_);
        GreySystemItems(main, {SC_MOVE}, false);
    }
    host.DialogMode(false);
    SetActiveDisguise(nullptr);
    delete d;
    if (main && IsWindow(main))
        SetActiveWindow(main);
    // The request to end the program is for the loop outside, which would otherwise wait for ever.
    if (quit)
        PostQuitMessage(quitCode);
    return true;
}

std::u16string NormalizeLineEnds(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool MemoPending(std::u16string* text) {
    if (text)
        *text = g_memo.text;
    return g_memo.pending;
}

void ForgetPendingMemo() {
    g_memo = {};
}

void RegisterNotepadResources() {
    RegisterDialogTemplate(&kNotepad, kNotepadDialog);
    for (int language = 0; language < 4; ++language)
        RegisterMenuResource(kNotepadMenu[language], [language] { return BuildNotepadMenu(language == 1); });
    static ACCEL table[] = {{FVIRTKEY, VK_F1, (WORD)kCommandDisguise}};
    RegisterAcceleratorResource(kNotepadAccelerators, table, 1);
}

} // namespace launcher
