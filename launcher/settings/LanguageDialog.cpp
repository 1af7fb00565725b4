#include "launcher/settings/LanguageDialog.h"

#include "launcher/DialogTemplates.h"
#include "launcher/DialogUtilities.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

namespace launcher {

namespace {

// The dialog's mode while it runs (one language dialog at a time).
int g_mode = 1;

} // namespace

int StoreLanguage(DWORD languageId, int mode) {
    const DWORD id = languageId & 0xFFFF;
    if (id == 0)
        return 0;
    if (mode == 0) {
        DWORD stored = 0;
        if (RegReadValue(u"main", u"Language", &stored, sizeof stored) && stored == id)
            return 2;
    }
    return RegWriteDword(id, u"main", u"Language") ? 1 : 0;
}

INT_PTR CALLBACK LanguageDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    using INTERNATIONAL::system_text;
    switch (msg) {
    case WM_INITDIALOG: {
        g_mode = (int)lParam;
        const auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
        HWND list = GetDlgItem(hwnd, 1439);
        for (const auto& [caption, id] : info.languages) {
            int at = (int)SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)caption.c_str());
            SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)id);
            if (id == info.langid)
                SendMessageW(list, LB_SETCURSEL, (WPARAM)at, 0);
        }
        if (SendMessageW(list, LB_GETCOUNT, 0, 0) <= 0) {
            MessageBeep(MB_ICONERROR);
            EndDialog(hwnd, -2);
            return TRUE;
        }
        AttachHintText(GetDlgItem(hwnd, IDOK), system_text.get(INTERNATIONAL::SYSTEM_HINT_LANGUAGE_NEXT));
        AttachHintText(GetDlgItem(hwnd, IDCANCEL),
                       system_text.get(INTERNATIONAL::SYSTEM_HINT_LANGUAGE_CANCEL));
        AttachHintText(list, system_text.get(INTERNATIONAL::SYSTEM_HINT_LANGUAGE_LIST));
        if (g_mode == 1) {
            SetWindowTextW(hwnd, GetAppTitle().c_str());
        } else {
            SetDlgItemTextW(hwnd, IDOK, system_text.get(INTERNATIONAL::SYSTEM_BUTTON_OK));
            SetDlgItemTextW(hwnd, IDCANCEL, system_text.get(INTERNATIONAL::SYSTEM_BUTTON_CANCEL));
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND list = GetDlgItem(hwnd, 1439);
            int at = (int)SendMessageW(list, LB_GETCURSEL, 0, 0);
            int result =
                at >= 0 ? StoreLanguage((DWORD)SendMessageW(list, LB_GETITEMDATA, (WPARAM)at, 0), g_mode) : 0;
            if (result == 0) {
                MessageBeep(MB_ICONERROR);
                result = -2;
            }
            EndDialog(hwnd, result);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, 2);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int ShowLanguageDialog(HWND owner, int mode) {
    RegisterLauncherTemplates();
    INT_PTR r = DialogBoxParamW(nullptr, CurrentTemplateName(kLanguageDialog), owner, LanguageDialog, mode);
    if (r == -1)
        quillon::log_print("The language dialog could not be shown (no display).");
    return (int)r;
}

} // namespace launcher
