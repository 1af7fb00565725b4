#include "launcher/settings/SettingsSheet.h"

#include "app/DialogSupport.h"
#include "app/WndProc.h"
#include "launcher/DialogUtilities.h"
#include "launcher/settings/EnvironmentPage.h"
#include "launcher/settings/MessagePage.h"
#include "launcher/settings/OtherPage.h"
#include "launcher/settings/SheetTemplates.h"
#include "launcher/settings/SoundPage.h"
#include "launcher/settings/VoicePage.h"
#include "qlib/LocalText.h"

#include <iterator>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

struct PageRow {
    int command;
    uint32_t label;
    const TemplateIds* ids;
    DLGPROC procedure;
};
const PageRow kPages[] = {
    {41012, INTERNATIONAL::SYSTEM_TAB_SOUND, &kSoundPage, SoundSettingsPage},
    {41013, INTERNATIONAL::SYSTEM_TAB_MESSAGE, &kMessagePage, MessageSettingsPage},
    {41015, INTERNATIONAL::SYSTEM_TAB_VOICE, &kVoicePage, VoiceSettingsPage},
    {41014, INTERNATIONAL::SYSTEM_TAB_OTHER, &kOtherPage, OtherSettingsPage},
    {41011, INTERNATIONAL::SYSTEM_TAB_ENVIRONMENT, &kEnvironmentPage, SystemEnvironmentPage},
};

// One sheet at a time.
int g_selected = 0;
HWND g_settings_sheet_page = nullptr;

void ShowSelectedPage(HWND sheet) {
    if (g_settings_sheet_page)
        DestroyWindow(g_settings_sheet_page);
    g_settings_sheet_page = nullptr;
    const int at = (int)SendDlgItemMessageW(sheet, 1270, TCM_GETCURSEL, 0, 0);
    g_selected = at >= 0 && at < (int)std::size(kPages) ? at : 0;
    g_settings_sheet_page = CreateSettingsPage(GetDlgItem(sheet, 1270), kPages[g_selected].command);
}

void CloseSheet(HWND sheet) {
    UnregisterDialogRefreshTimer(sheet);
    EndDialog(sheet, 0);
}

} // namespace

HWND CreateSettingsPage(HWND parent, int command) {
    RegisterSheetTemplates();
    for (const PageRow& row : kPages)
        if (row.command == command)
            return CreateDialogParamW(nullptr, CurrentTemplateName(*row.ids), parent, row.procedure, 0);
    return nullptr;
}

HWND CurrentSettingsPage() {
    return g_settings_sheet_page;
}

INT_PTR CALLBACK SettingsSheet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)LoadIconW(nullptr, MAKEINTRESOURCEW(100)));
        g_selected = 0;
        g_settings_sheet_page = nullptr;
        HWND tab = GetDlgItem(hwnd, 1270);
        for (int i = 0; i < (int)std::size(kPages); ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char16_t*>(system_text.get(kPages[i].label));
            SendMessageW(tab, TCM_INSERTITEMW, (WPARAM)i, (LPARAM)&item);
            if (kPages[i].command == (int)lParam)
                g_selected = i;
        }
        SendMessageW(tab, TCM_SETCURSEL, (WPARAM)g_selected, 0);
        g_settings_sheet_page = CreateSettingsPage(tab, kPages[g_selected].command);
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == 1270 && header->code == TCN_SELCHANGE) {
            ShowSelectedPage(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        // The close button, Enter and Escape: the sheet has nothing to apply or undo.
        CloseSheet(hwnd);
        return TRUE;
    case WM_CLOSE:
        CloseSheet(hwnd);
        return TRUE;
    case WM_DESTROY:
        if (g_settings_sheet_page)
            DestroyWindow(g_settings_sheet_page);
        g_settings_sheet_page = nullptr;
        return FALSE;
    default:
        (void)wParam;
        return FALSE;
    }
}

void OpenSettingsSheet(int command) {
    RegisterSheetTemplates();
    EnableDialogBox(true);
    HWND main = GetMainWindow();
    DialogBoxParamW(nullptr, CurrentTemplateName(kSettingsSheet), main, SettingsSheet, command);
    EnableDialogBox(false);
    if (main)
        PostMessageW(main, WM_APP_SETTINGS_CHANGED, 0, 0);
}

} // namespace launcher
