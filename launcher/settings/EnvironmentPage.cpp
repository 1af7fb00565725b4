#include "launcher/settings/EnvironmentPage.h"

#include "app/D3DApplication.h"
#include "app/DirectSound.h"
#include "launcher/DialogUtilities.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/win32/sysinfo.h"
#include "qlib/FontDesc.h"
#include "qlib/HResult.h"
#include "qlib/LocalText.h"
#include "qlib/SystemInformation.h"
#include "qlib/TextFile.h"
#include "qlib/log.h"
#include "platform/win32/wstring.h"

#include <cstdio>
#include <vector>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

constexpr int kSummary[] = {1217, 1220, 1218, 1219, 1356, 1221, 1222, 1223, 1224, 1225, 1226, 1227};

// The drives of this machine, read when the page is made.
std::vector<platform::sysinfo::drive_fact> g_drives;

std::u16string EnvironmentPageWide(const std::string& utf8) {
    return Utf8ToUtf16(utf8);
}

std::u16string LogText() {
    const WCHAR* name = GetLogFileName();
    if (!name || !*name)
        return {};
    return LoadTextFile(ResolvedFileName(name), CP_UTF8, nullptr);
}

void ShowDrive(HWND page) {
    const int at = (int)SendDlgItemMessageW(page, 1356, CB_GETCURSEL, 0, 0);
    const LRESULT number = at >= 0 ? SendDlgItemMessageW(page, 1356, CB_GETITEMDATA, (WPARAM)at, 0) : -1;
    const platform::sysinfo::drive_fact* drive = nullptr;
    if (number >= 0 && number <= 25)
        for (const auto& d : g_drives)
            if (d.letter - 'A' == number)
                drive = &d;
    if (!drive) {
        for (int id : {1221, 1222, 1223})
            SetDlgItemTextW(page, id, u"");
        return;
    }
    SetDlgItemTextW(page, 1221, EnvironmentPageWide(drive->volume_name).c_str());
    SetDlgItemTextW(page, 1222, EnvironmentPageWide(format_byte_size_u(drive->free_bytes)).c_str());
    SetDlgItemTextW(page, 1223, EnvironmentPageWide(format_byte_size_u(drive->total_bytes)).c_str());
}

void FillSummary(HWND page) {
    const SystemInformation* info = LogSystemInformation();
    if (info) {
        SetDlgItemTextW(page, 1217, EnvironmentPageWide(info->processor_name).c_str());
        SetDlgItemTextW(page, 1218, EnvironmentPageWide(FormatProcessorClock(info->frequency)).c_str());
        SetDlgItemTextW(page, 1219,
                        EnvironmentPageWide(format_byte_size_u(info->memory.ullTotalPhys)).c_str());
        SetDlgItemTextW(page, 1220, info->os_name);
    }
    g_drives = platform::sysinfo::gather().drives;
    HWND list = GetDlgItem(page, 1356);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int chosen = 0;
    for (const auto& d : g_drives) {
        if (d.letter < 'A' || d.letter > 'Z')
            continue;
        const char16_t item[] = {u' ', (char16_t)d.letter, u':', u' ', 0};
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)item);
        if (at < 0)
            continue;
        SendMessageW(list, CB_SETITEMDATA, (WPARAM)at, d.letter - 'A');
        if (d.system)
            chosen = (int)at;
    }
    SendMessageW(list, CB_SETCURSEL, (WPARAM)chosen, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1356, CBN_SELCHANGE), (LPARAM)list);
    FitComboDropWidth(list);
    if (D3DApplication* app = D3DApplication::Get()) {
        const D3DADAPTER_IDENTIFIER9& id = app->identifier;
        SetDlgItemTextW(page, 1224, EnvironmentPageWide(id.Description).c_str());
        SetDlgItemTextW(page, 1225,
                        EnvironmentPageWide(FormatDriverVersion((uint32_t)id.DriverVersion.u.HighPart,
                                                                (uint32_t)id.DriverVersion.u.LowPart))
                            .c_str());
    }
    const SoundDeviceInfo* sound = g_SoundDevices.empty() ? nullptr : &g_SoundDevices.front();
    SetDlgItemTextW(page, 1226, sound ? EnvironmentPageWide(sound->name).c_str() : u"");
    SetDlgItemTextW(page, 1227,
                    EnvironmentPageWide(FormatDriverVersion(sound ? (uint32_t)sound->versionHigh : 0,
                                                            sound ? (uint32_t)sound->versionLow : 0))
                        .c_str());
}

HBRUSH g_detailBrush = nullptr;
FontKeeper g_detailFonts;

void ShowDetail(HWND page, bool detail) {
    for (int id : kSummary)
        if (HWND c = GetDlgItem(page, id)) {
            EnableWindow(c, detail ? FALSE : TRUE);
            ShowWindow(c, detail ? SW_HIDE : SW_SHOW);
        }
    if (HWND view = GetDlgItem(page, 1230)) {
        EnableWindow(view, detail ? TRUE : FALSE);
        ShowWindow(view, detail ? SW_SHOW : SW_HIDE);
        SetRepaintOnPaint(view, detail);
    }
}

} // namespace

std::string FormatProcessorClock(uint32_t c) {
    char text[32];
    if (c > 99999)
        std::snprintf(text, sizeof text, "%u.%02uGHz", c / 100000, (c / 1000) % 100);
    else
        std::snprintf(text, sizeof text, "%u.%02uMHz", c / 100, c % 100);
    return text;
}

std::string FormatDriverVersion(uint32_t high, uint32_t low) {
    char text[48];
    std::snprintf(text, sizeof text, "%u.%02u.%02u.%04u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
    return text;
}

LRESULT CALLBACK RepaintOnPaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT)
        InvalidateRect(hwnd, nullptr, TRUE);
    const auto replaced = (WNDPROC)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    return replaced ? CallWindowProcW(replaced, hwnd, msg, wParam, lParam) : 0;
}

void SetRepaintOnPaint(HWND hwnd, bool on) {
    if (!hwnd)
        return;
    const auto current = (WNDPROC)GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    if (on && current != RepaintOnPaint) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)current);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)RepaintOnPaint);
    } else if (!on && current == RepaintOnPaint) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
}

INT_PTR CALLBACK SystemEnvironmentPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        ReparentSettingsPage(hwnd);
        CheckDlgButton(hwnd, 1228, BST_UNCHECKED);
        if (!g_detailBrush)
            g_detailBrush = CreateSolidBrush(kDetailBack);
        if (HWND view = GetDlgItem(hwnd, 1230)) {
            const LOGFONTW& font = INTERNATIONAL::interface_font_m().records[0].logfont;
            SetControlFont(g_detailFonts, view, font, 12);
        }
        ShowDetail(hwnd, false);
        SetDlgItemTextW(hwnd, 1230, LogText().c_str());
        FillSummary(hwnd);
        for (const auto& [id, text] : {std::pair<int, uint32_t>{1228, INTERNATIONAL::SYSTEM_HINT_DETAIL_VIEW},
                                       {1229, INTERNATIONAL::SYSTEM_HINT_COPY_ENVIRONMENT}})
            if (HWND c = GetDlgItem(hwnd, id))
                AttachHintText(c, system_text.get(text));
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == 1228 && code == BN_CLICKED) {
            ShowDetail(hwnd, IsDlgButtonChecked(hwnd, 1228) == BST_CHECKED);
            return TRUE;
        }
        if (id == 1229 && code == BN_CLICKED) {
            // The log as it stands now, not as the page found it.
            SetClipboardTextW(LogText().c_str());
            return TRUE;
        }
        if (id == 1356 && code == CBN_SELCHANGE) {
            ShowDrive(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if ((HWND)lParam != GetDlgItem(hwnd, 1230))
            return FALSE;
        SetBkMode((HDC)wParam, OPAQUE);
        SetTextColor((HDC)wParam, kDetailText);
        SetBkColor((HDC)wParam, kDetailBack);
        return (INT_PTR)g_detailBrush;
    case WM_DESTROY:
        g_drives.clear();
        if (HWND view = GetDlgItem(hwnd, 1230)) {
            SetRepaintOnPaint(view, false);
            g_detailFonts.Release(view);
        }
        if (g_detailBrush) {
            DeleteObject(g_detailBrush);
            g_detailBrush = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace launcher
