#include "launcher/disguise/Disguise.h"

#include "app/DialogSupport.h"
#include "app/GraphicsDevice.h"
#include "app/MainWindow.h"
#include "app/Music.h"
#include "app/Settings.h"
#include "app/WndProc.h"
#include "launcher/DialogTemplates.h"
#include "launcher/disguise/Notepad.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/Menu.h"
#include "platform/user/shellapi.h"
#include "qlib/LocalText.h"
#include "qlib/SystemTextIds.h"
#include "qlib/VersionBlock.h"
#include "script/scenario/SoundCommands.h"

#include <algorithm>

namespace launcher {

// ---- the program's host -------------------------------------------------------------------------------

HWND DisguiseHost::MainWindow() {
    return GetMainWindow();
}
bool DisguiseHost::Windowed() {
    return g_screen.windowed;
}
int DisguiseHost::DisguiseType(bool windowed) {
    return (int)(windowed ? g_settings.windowDisguiseType : g_settings.fullScreenDisguiseType);
}
int32_t DisguiseHost::SoundVolumeLimit() {
    return scenario::SoundVolumeLimit();
}
void DisguiseHost::SetSoundVolumeLimit(int32_t limit) {
    scenario::SetSoundVolumeLimit(limit);
}
int DisguiseHost::MusicLevel() {
    return g_Music.cap;
}
void DisguiseHost::SetMusicLevel(int level) {
    g_Music.cap = level;
}
int DisguiseHost::MusicFadeLevel() {
    return g_Music.current;
}
void DisguiseHost::SendMusicMessage(UINT msg, WPARAM wParam) {
    if (g_Music.hwnd)
        SendMessageA(g_Music.hwnd, msg, wParam, 0);
}
void DisguiseHost::DialogMode(bool on) {
    EnableDialogBox(on);
}
bool DisguiseHost::ClearFrame() {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    return device &&
           SUCCEEDED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                   0xFF000000, 1.0f, 0));
}
std::u16string DisguiseHost::AppTitle() {
    const auto& title = GetAppTitle();
    return title.c_str() ? std::u16string(title.c_str()) : std::u16string();
}

namespace {

DisguiseHost g_programHost;
DisguiseHost* g_host = nullptr;
TDISGUISE* g_active = nullptr;
TDISGUISE* g_constructing = nullptr;

constexpr DWORD kDisguiseVisible = WS_VISIBLE;
constexpr DWORD kDisguiseButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDisguiseDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

const char16_t* SystemText(uint32_t id) {
    return INTERNATIONAL::system_text.get(id);
}

// ---- the question ---------------------------------------------------------------------------------------

constexpr TemplateIds kQuestionDialog = {165, 138, 192, 219};
constexpr int kQuestionText = 1298, kQuestionBand = 1299;

struct Question {
    const char16_t* text = nullptr;
    const char16_t* title = nullptr;
    int iconId = 102;
    bool appWindow = false;
    ULONG_PTR oldIcon = 0;
};

INT_PTR CALLBACK QuestionDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* q = reinterpret_cast<Question*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        SetWindowTextW(hwnd, q->title);
        q->oldIcon = SetClassLongPtrW(hwnd, GCLP_HICON, q->iconId);
        SetDlgItemTextW(hwnd, kQuestionText, q->text);
        if (q->appWindow)
            SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        SetFocus(GetDlgItem(hwnd, IDNO));
        return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
        // The question stands on a white band across the top.
        const int id = GetDlgCtrlID((HWND)lParam);
        if (id != kQuestionBand && id != kQuestionText)
            return FALSE;
        static HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        SetBkMode((HDC)wParam, OPAQUE);
        SetBkColor((HDC)wParam, RGB(255, 255, 255));
        SetTextColor((HDC)wParam, RGB(0, 0, 0));
        return (INT_PTR)white;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, IDNO);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (auto* q = reinterpret_cast<Question*>(GetWindowLongPtrW(hwnd, DWLP_USER)))
            SetClassLongPtrW(hwnd, GCLP_HICON, (LONG_PTR)q->oldIcon);
        return FALSE;
    default:
        return FALSE;
    }
}

const DialogTemplate kQuestion{
    "disguise_question",
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    180,
    70,
    {u"", u""},
    {
        {kQuestionBand, WC_STATICW, kDisguiseVisible, 0, 0, 180, 40, {}},
        {kQuestionText, WC_STATICW, kDisguiseVisible, 12, 14, 156, 20, {}},
        {IDYES, WC_BUTTONW, kDisguiseButton, 54, 48, 56, 15, {u"はい(&Y)", u"&Yes"}},
        {IDNO, WC_BUTTONW, kDisguiseDefault, 116, 48, 56, 15, {u"いいえ(&N)", u"&No"}},
    }};

// The notification-area menu: one pop-up with restore and exit.
HMENU BuildTrayMenu(bool japanese) {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, kCommandTrayRestore, japanese ? u"元に戻す(&R)" : u"&Restore");
    AppendMenuW(popup, MF_STRING, kCommandTrayExit, japanese ? u"終了(&X)" : u"E&xit");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)popup, japanese ? u"タスクトレイ右クリックメニュー" : u"Tray menu");
    return bar;
}

constexpr TemplateIds kTrayMenu = {180, 153, 207, 234};

} // namespace

void SetDisguiseHost(DisguiseHost* host) {
    g_host = host;
}

DisguiseHost& GetDisguiseHost() {
    return g_host ? *g_host : g_programHost;
}

TDISGUISE* ActiveDisguise() {
    return g_active;
}

void SetActiveDisguise(TDISGUISE* disguise) {
    g_active = disguise;
}

// ---- TDISGUISE ------------------------------------------------------------------------------------------

TDISGUISE::TDISGUISE(const char16_t* title, int iconId) {
    g_constructing = this;
    DisguiseHost& host = GetDisguiseHost();
    savedLimit_ = host.SoundVolumeLimit();
    host.SetSoundVolumeLimit(-10000);
    HWND main = host.MainWindow();
    if (title) {
        title_ = title;
        if (main) {
            char16_t old[512] = {};
            GetWindowTextW(main, old, 512);
            oldTitle_ = old;
            titleWindow_ = main;
            SetWindowTextW(main, title);
        }
    }
    if (main) {
        iconWindow_ = main;
        oldIcon_ = SetClassLongPtrW(main, GCLP_HICON, iconId ? iconId : 102);
    }
    savedMusic_ = host.MusicLevel();
    host.SetMusicLevel(0);
    host.SendMusicMessage(WM_MUSIC_VOLUME, (WPARAM)host.MusicFadeLevel());
    host.SendMusicMessage(WM_MUSIC_PAUSE, 1);
    g_constructing = nullptr;
}

TDISGUISE::~TDISGUISE() {
    DisguiseHost& host = GetDisguiseHost();
    host.SetMusicLevel(savedMusic_);
    host.SendMusicMessage(WM_MUSIC_VOLUME, (WPARAM)host.MusicFadeLevel());
    host.SetSoundVolumeLimit(savedLimit_);
    host.SendMusicMessage(WM_MUSIC_PAUSE, 0);
    if (iconWindow_ && IsWindow(iconWindow_))
        SetClassLongPtrW(iconWindow_, GCLP_HICON, (LONG_PTR)oldIcon_);
    if (titleWindow_ && IsWindow(titleWindow_))
        SetWindowTextW(titleWindow_, oldTitle_.c_str());
    if (g_active == this)
        g_active = nullptr;
}

bool TDISGUISE::End() {
    TDISGUISE* active = g_active;
    g_active = nullptr;
    delete active;
    return true;
}

int TDISGUISE::Ask(uint32_t textId, HWND owner, const char16_t* title, int iconId, bool appWindow) {
    if (!MayAsk())
        return 0;
    DisguiseHost& host = GetDisguiseHost();
    if (!owner)
        owner = host.MainWindow();
    const std::u16string appTitle = host.AppTitle();
    Question q;
    q.text = SystemText(textId);
    q.title = title ? title : !title_.empty() ? title_.c_str() : appTitle.c_str();
    q.iconId = iconId ? iconId : 102;
    q.appWindow = appWindow;
    RegisterDisguiseResources();
    host.DialogMode(true);
    INT_PTR answer =
        DialogBoxParamW(nullptr, CurrentTemplateName(kQuestionDialog), owner, QuestionDialog, (LPARAM)&q);
    host.DialogMode(false);
    if (answer != IDYES && answer != IDNO)
        answer = MessageBoxW(owner, q.text, q.title, MB_YESNO | MB_DEFBUTTON2);
    return answer == IDNO ? 1 : 0;
}

int TDISGUISE::AskRestore(HWND owner, const char16_t* title, int iconId, bool appWindow) {
    return Ask(INTERNATIONAL::SYSTEM_DISGUISE_RESTORE, owner, title, iconId, appWindow);
}

int TDISGUISE::AskQuit(HWND owner, const char16_t* title, int iconId, bool appWindow) {
    return Ask(INTERNATIONAL::SYSTEM_DISGUISE_QUIT, owner, title, iconId, appWindow);
}

bool TDISGUISE::DrawCover() {
    GetDisguiseHost().ClearFrame();
    return true;
}

LRESULT TDISGUISE::FilterMessage(HWND, UINT, WPARAM, LPARAM) {
    return 1;
}

// ---- TDISGUISE_HIDE -------------------------------------------------------------------------------------

TDISGUISE_HIDE::TDISGUISE_HIDE(bool fullScreen) : TDISGUISE(nullptr, 0) {
    hidden_ = true;
    fullScreenAtStart_ = fullScreen;
}

TDISGUISE_HIDE::~TDISGUISE_HIDE() {
    HWND main = GetDisguiseHost().MainWindow();
    if (trayAdded_) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = main;
        data.uID = kTrayIconId;
        Shell_NotifyIconW(NIM_DELETE, &data);
        trayAdded_ = false;
    }
    if (main && IsWindow(main))
        ShowWindow(main, SW_SHOW);
}

LRESULT TDISGUISE_HIDE::FilterMessage(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != kTrayMessage || reentry_ > 0)
        return 1;
    ++reentry_;
    struct Leave {
        int& count;
        ~Leave() { --count; }
    } leave{reentry_};
    UINT command = 0;
    if (lParam == WM_LBUTTONUP) {
        command = kCommandTrayRestore;
    } else if (lParam == WM_RBUTTONUP) {
        if (GetDisguiseHost().Windowed())
            SetForegroundWindow(hwnd);
        RegisterDisguiseResources();
        HMENU menu = LoadMenuW(nullptr, CurrentTemplateName(kTrayMenu));
        HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
        POINT at{};
        GetCursorPos(&at);
        command =
            popup ? (UINT)TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, hwnd, nullptr)
                  : 0;
        if (menu)
            DestroyMenu(menu);
    } else {
        return 1;
    }
    if (command == kCommandTrayRestore) {
        SendMessageW(hwnd, WM_COMMAND, kCommandDisguise, 0);
    } else if (command == kCommandTrayExit) {
        if (!IsWindowVisible(hwnd)) {
            if (AskQuit(nullptr, nullptr, 0, false) != 0)
                return 0;
            hidden_ = false;
            PostMessageW(hwnd, kQuitRequest, 0, 0);
        } else {
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        if (trayAdded_) {
            NOTIFYICONDATAW data{};
            data.cbSize = sizeof data;
            data.hWnd = hwnd;
            data.uID = kTrayIconId;
            Shell_NotifyIconW(NIM_DELETE, &data);
            trayAdded_ = false;
        }
    }
    return 0;
}

// ---- starting and ending --------------------------------------------------------------------------------

bool ToggleDisguise() {
    if (g_active) {
        if (g_active->AskRestore(nullptr, nullptr, 0, false) == 0) {
            g_active->End();
            return true;
        }
        return false;
    }
    DisguiseHost& host = GetDisguiseHost();
    const bool windowed = host.Windowed();
    switch (host.DisguiseType(windowed)) {
    case 0:
        return false;
    case 2:
        if (RunNotepadDisguise(windowed ? MakeWindowNotepad : MakeFullScreenNotepad))
            return true;
        if (g_active)
            return false;
        break;
    case 3: {
        RegisterDisguiseResources();
        auto* hide = new TDISGUISE_HIDE(!windowed);
        HWND main = host.MainWindow();
        if (main)
            ShowWindow(main, SW_HIDE);
        HMENU menu = LoadMenuW(nullptr, CurrentTemplateName(kTrayMenu));
        SetNotifyIconMenu(main, kTrayIconId, menu);
        if (menu)
            DestroyMenu(menu);
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = main;
        data.uID = kTrayIconId;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kTrayMessage;
        data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(102));
        const std::u16string tip = host.AppTitle().substr(0, 127);
        std::copy(tip.begin(), tip.end(), data.szTip);
        if (main && Shell_NotifyIconW(NIM_ADD, &data)) {
            hide->trayAdded_ = true;
            g_active = hide;
            return true;
        }
        delete hide;
        break;
    }
    default:
        break;
    }
    g_active = new TDISGUISE_BLACK();
    return true;
}

bool IsDisguiseAvailable() {
    if (g_active)
        return true;
    DisguiseHost& host = GetDisguiseHost();
    return host.DisguiseType(host.Windowed()) != 0;
}

void RegisterDisguiseResources() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterDialogTemplate(&kQuestion, kQuestionDialog);
    for (int language = 0; language < 4; ++language)
        RegisterMenuResource(kTrayMenu[language], [language] { return BuildTrayMenu(language == 1); });
    RegisterNotepadResources();
}

} // namespace launcher
