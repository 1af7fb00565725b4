#include "launcher/VersionDialogs.h"

#include "app/DialogSupport.h"
#include "launcher/DialogTemplates.h"
#include "launcher/DialogUtilities.h"
#include "launcher/LauncherSettings.h"
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/wstring.h"
#include "qlib/FontDesc.h"
#include "qlib/LocalText.h"
#include "qlib/SystemServices.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

#include <string>

namespace launcher {

namespace {

constexpr UINT kSetTextFont = WM_USER + 15; // 1039

// The DirectX dialog's text control and the font it was given.
FontKeeper g_directXFonts;
HWND g_directXText = nullptr;

void SetDirectXFont(HWND dialog) {
    g_directXText = GetDlgItem(dialog, 1362);
    if (g_directXText)
        SetControlFont(g_directXFonts, g_directXText, INTERNATIONAL::condensed_font().records[0].logfont, 24);
}

void TakeDirectXFont() {
    if (g_directXText)
        g_directXFonts.Release(g_directXText);
    g_directXText = nullptr;
}

std::u16string Truncated(std::u16string text, size_t most) {
    if (text.size() >= most)
        text.resize(most - 1);
    return text;
}

} // namespace

INT_PTR CALLBACK VersionDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    using INTERNATIONAL::format_local;
    using INTERNATIONAL::system_text;
    switch (msg) {
    case WM_INITDIALOG: {
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        const WCHAR* title = GetAppTitle().c_str();
        SetWindowTextW(hwnd, Truncated(format_local(system_text.get(INTERNATIONAL::SYSTEM_VERSION_CAPTION),
                                                    {std::u16string_view(title ? title : u"")}),
                                       1024)
                                 .c_str());
        std::u16string text = GetVersionText();
        if (const char* nickname = FindAnswerValue("nickname")) {
            std::u16string name = Utf8ToUtf16(nickname);
            if (!name.empty())
                text += Truncated(format_local(system_text.get(INTERNATIONAL::SYSTEM_VERSION_LOGIN), {name}),
                                  4096);
        }
        SetDlgItemTextW(hwnd, 1200, text.c_str());
        // At another display scale the icon fills the client height, less its top margin above and below.
        if (GetWindowDpiScale(hwnd).y != 1.0f) {
            if (HWND icon = GetDlgItem(hwnd, 1201)) {
                RECT client, r;
                GetClientRect(hwnd, &client);
                GetWindowRect(icon, &r);
                POINT top{r.left, r.top};
                ScreenToClient(hwnd, &top);
                int side = (client.bottom - client.top) - 2 * top.y;
                SetWindowPos(icon, nullptr, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER);
            }
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        UnregisterDialogRefreshTimer(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ModeFailedDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        if (lParam) {
            DestroyWindow(GetDlgItem(hwnd, 1272));
            DestroyWindow(GetDlgItem(hwnd, 1312));
        } else {
            DestroyWindow(GetDlgItem(hwnd, 1311));
        }
        SetWindowTextW(hwnd, GetAppTitle().c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1434:
            EndDialog(hwnd, 1);
            return TRUE;
        case 1435:
            EndDialog(hwnd, 7);
            return TRUE;
        case 1:
        case 2:
        case 7:
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        UnregisterDialogRefreshTimer(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DirectXDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SendMessageW(hwnd, kSetTextFont, 0, 0);
        SetWindowTextW(hwnd, GetAppTitle().c_str());
        MessageBeep(MB_ICONWARNING);
        return TRUE;
    case kSetTextFont:
        SetDirectXFont(hwnd);
        return TRUE;
    case WM_SIZE:
    case WM_DPICHANGED:
        TakeDirectXFont();
        SetDirectXFont(hwnd);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1436:
            EndDialog(hwnd, IDOK);
            return TRUE;
        case 1437:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        TakeDirectXFont();
        return FALSE;
    default:
        return FALSE;
    }
}

void ShowVersionDialog(HWND owner) {
    RegisterLauncherTemplates();
    if (DialogBoxParamW(nullptr, CurrentTemplateName(kVersionDialog), owner, VersionDialog, 0) == -1)
        quillon::log_print("The version dialog could not be shown (no display).");
}

int ShowModeFailedDialog(HWND owner, bool windowFailed) {
    RegisterLauncherTemplates();
    INT_PTR r = DialogBoxParamW(nullptr, CurrentTemplateName(kModeFailedDialog), owner, ModeFailedDialog,
                                windowFailed ? 1 : 0);
    if (r == -1) {
        quillon::log_print(
            "The screen-mode failure dialog could not be shown (no display); the game goes on.");
        return 1;
    }
    return (int)r;
}

bool CheckDirectXRuntime() {
    WCHAR folder[MAX_PATH] = {};
    UINT n = GetSystemWow64DirectoryW(folder, MAX_PATH);
    if (n == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
        n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        std::u16string path = std::u16string(folder) + u"\\D3DCompiler_43.dll";
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
    }
    RegisterLauncherTemplates();
    INT_PTR r = DialogBoxParamW(nullptr, CurrentTemplateName(kDirectXDialog), nullptr, DirectXDialog, 0);
    if (r == IDCANCEL) {
        const std::u16string page = DirectXDownloadPage();
        ShellExecuteW(nullptr, nullptr, page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return false;
    }
    if (r == -1)
        quillon::log_print("The shader compiler library is missing and its dialog could not be shown.");
    return true;
}

} // namespace launcher
