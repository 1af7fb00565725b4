#include "launcher/LauncherDialog.h"

#include "app/DialogSupport.h"
#include "platform/win32/startupmarks.h"
#include "launcher/DialogTemplates.h"
#include "launcher/InformationPage.h"
#include "launcher/settings/Account.h"
#include "launcher/settings/DisplayControls.h"
#include "launcher/settings/LauncherSettingsPage.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/PackArchive.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

constexpr UINT_PTR kToolTimer = 1;
constexpr UINT kLauncherDialogDpiChanged = WM_USER + 25;
// Posted from the archive loader when the last index is merged.
constexpr UINT kArchivesReady = WM_APP + 1;

// One launcher at a time.
HWND g_launcher_dialog_page = nullptr;
int g_tab = 0;
int g_lastCommand = 0;
bool (*g_archivesReady)() = nullptr;
void (*g_archivesListener)(void (*)(void*), void*) = nullptr;

bool ArchivesReady() {
    return g_archivesReady ? g_archivesReady() : PackArchivesReady();
}

void ListenForArchives(void (*listener)(void*), void* user) {
    (g_archivesListener ? g_archivesListener : SetPackArchivesReadyListener)(listener, user);
}

void PostArchivesReady(void* dialog) {
    PostMessageW(static_cast<HWND>(dialog), kArchivesReady, 0, 0);
}

// Start is pressable once the archives' indexes are merged: at once, or when the loader says so.
void EnableStartWhenReady(HWND dialog) {
    if (!ArchivesReady())
        return;
    ListenForArchives(nullptr, nullptr);
    SetDlgItemTextW(dialog, IDOK, system_text.get(INTERNATIONAL::SYSTEM_START_READY));
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

void ShowPage(HWND dialog, int index) {
    if (g_launcher_dialog_page)
        DestroyWindow(g_launcher_dialog_page);
    g_launcher_dialog_page = nullptr;
    g_tab = index;
    g_launcher_dialog_page = CreateLauncherPage(GetDlgItem(dialog, 1270), index, 1);
}

} // namespace

HWND CreateLauncherPage(HWND tab, int index, LPARAM byTabSwitch) {
    RegisterLauncherTemplates();
    switch (index) {
    case 0:
        return CreateDialogParamW(nullptr, CurrentTemplateName(kInformationPage), tab, InformationPage,
                                  byTabSwitch);
    case 1:
        return CreateDialogParamW(nullptr, CurrentTemplateName(kSettingsPage), tab, LauncherSettingsPage,
                                  byTabSwitch);
    default:
        return nullptr;
    }
}

INT_PTR CALLBACK LauncherDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        platform::StartupMark("launcher-shown");
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)LoadIconW(nullptr, MAKEINTRESOURCEW(100)));
        SetWindowTextW(hwnd, GetAppTitle().c_str());
        ShowWindow(GetDlgItem(hwnd, 41028), SW_HIDE);
        HWND tab = GetDlgItem(hwnd, 1270);
        for (int i = 0; i < 2; ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char16_t*>(system_text.get(
                i == 0 ? INTERNATIONAL::SYSTEM_TAB_NOTICE : INTERNATIONAL::SYSTEM_TAB_SETTINGS));
            SendMessageW(tab, TCM_INSERTITEMW, (WPARAM)i, (LPARAM)&item);
        }
        SendMessageW(tab, TCM_SETCURSEL, 0, 0);
        g_tab = 0;
        g_launcher_dialog_page = CreateLauncherPage(tab, 0, 0);
        g_lastCommand = 0;
        FillDisplayControls(hwnd);
        SetDlgItemTextW(hwnd, IDOK, system_text.get(INTERNATIONAL::SYSTEM_START_LOADING));
        EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
        ListenForArchives(&PostArchivesReady, hwnd);
        EnableStartWhenReady(hwnd); // loaders that finished before the listener was set said nothing
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        PostMessageW(hwnd, WM_APP, 0, 0);
        return TRUE;
    }
    case WM_APP:
        SetFocus(GetDlgItem(hwnd, 1270));
        return TRUE;
    case kArchivesReady:
        EnableStartWhenReady(hwnd);
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == 1270 && header->code == TCN_SELCHANGE) {
            ShowPage(hwnd, (int)SendDlgItemMessageW(hwnd, 1270, TCM_GETCURSEL, 0, 0));
            return TRUE;
        }
        if (header && header->idFrom == 41028 && header->code == NM_CLICK) {
            ShellExecuteW(hwnd, nullptr, ResolveFileName(CreateFileName(3, u"manual.pdf")).path(), nullptr,
                          nullptr, SW_SHOWNORMAL);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        g_lastCommand = LOWORD(wParam);
        switch (LOWORD(wParam)) {
        case IDOK:
            if (CurrentModes().empty()) {
                // The settings tab first, so the player sees what to change.
                if (g_tab != 1) {
                    SendDlgItemMessageW(hwnd, 1270, TCM_SETCURSEL, 1, 0);
                    ShowPage(hwnd, 1);
                }
                if (MessageBoxW(hwnd, system_text.get(INTERNATIONAL::SYSTEM_NO_RESOLUTION_WARNING),
                                system_text.get(INTERNATIONAL::SYSTEM_TITLE_WARNING),
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                    return TRUE;
            }
            EndDialog(hwnd, g_lastCommand);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case 1271:
            // The pad configuration tool is not part of this program: it cannot be started.
            MessageBoxW(hwnd, system_text.get(INTERNATIONAL::SYSTEM_PAD_TOOL_FAILED),
                        system_text.get(INTERNATIONAL::SYSTEM_TITLE_ERROR), MB_OK | MB_ICONWARNING);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_TIMER:
        if (wParam == kToolTimer)
            KillTimer(hwnd, kToolTimer);
        return TRUE;
    case WM_CLOSE:
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    case WM_DPICHANGED:
        if (g_launcher_dialog_page)
            PostMessageW(g_launcher_dialog_page, kLauncherDialogDpiChanged, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        ListenForArchives(nullptr, nullptr);
        KillTimer(hwnd, kToolTimer);
        g_launcher_dialog_page = nullptr;
        UnregisterDialogRefreshTimer(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

int ShowLauncher() {
    RegisterLauncherTemplates();
    SecureStoredAccount();
    INT_PTR r = DialogBoxParamW(nullptr, CurrentTemplateName(kLauncherDialog), nullptr, LauncherDialog, 0);
    if (r == -1) {
        quillon::log_print(
            "The launcher could not be shown (no display); the game starts with its settings.");
        FillDisplayControls(nullptr);
        return 1;
    }
    return (int)r;
}

void SetArchivesReadyProbeForTesting(bool (*probe)()) {
    g_archivesReady = probe;
}

void SetArchivesListenerForTesting(void (*listen)(void (*listener)(void*), void* user)) {
    g_archivesListener = listen;
}

} // namespace launcher
