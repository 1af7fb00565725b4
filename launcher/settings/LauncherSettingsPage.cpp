#include "launcher/settings/LauncherSettingsPage.h"

#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "launcher/DialogUtilities.h"
#include "launcher/online/UpdateCheck.h"
#include "launcher/settings/Account.h"
#include "launcher/settings/ConnectionTest.h"
#include "launcher/settings/DisplayControls.h"
#include "launcher/settings/LanguageDialog.h"
#include "launcher/settings/PadControls.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"

#include <cstring>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

bool g_restart = false;

constexpr int kOptionBoxes[] = {1273, 1278, 1279, 1280, 1281, 1282, 1284, 1285, 1286, 1296};

// Hint texts of the page's controls (the last four name controls only a spare layout has).
constexpr struct {
    int control;
    uint32_t text;
} kLauncherSettingsPageHints[] = {
    {1272, INTERNATIONAL::SYSTEM_HINT_FULL_SCREEN},   {1273, INTERNATIONAL::SYSTEM_HINT_FULL_COLOUR},
    {1274, INTERNATIONAL::SYSTEM_HINT_RESOLUTION},    {1275, INTERNATIONAL::SYSTEM_HINT_RESTORE_RESOLUTION},
    {1277, INTERNATIONAL::SYSTEM_HINT_STANDARD},      {1276, INTERNATIONAL::SYSTEM_HINT_BEST_MODE},
    {1278, INTERNATIONAL::SYSTEM_HINT_VSYNC},         {1280, INTERNATIONAL::SYSTEM_HINT_HW_CURSOR},
    {1279, INTERNATIONAL::SYSTEM_HINT_SHADERS},       {1283, INTERNATIONAL::SYSTEM_HINT_PAD},
    {1349, INTERNATIONAL::SYSTEM_HINT_PAD_CHOICE},    {1343, INTERNATIONAL::SYSTEM_HINT_PAD_CHOICE},
    {1284, INTERNATIONAL::SYSTEM_HINT_WHEEL},         {1285, INTERNATIONAL::SYSTEM_HINT_MOVIE_SKIP},
    {1286, INTERNATIONAL::SYSTEM_HINT_MOVIE_METHOD},  {1281, INTERNATIONAL::SYSTEM_HINT_MIPMAP},
    {1282, INTERNATIONAL::SYSTEM_HINT_COMPOSITION},   {1296, INTERNATIONAL::SYSTEM_HINT_9ON12},
    {1295, INTERNATIONAL::SYSTEM_HINT_RESET},         {1287, INTERNATIONAL::SYSTEM_HINT_NETWORK},
    {1288, INTERNATIONAL::SYSTEM_HINT_AUTO_UPDATE},   {1290, INTERNATIONAL::SYSTEM_HINT_USER_NAME},
    {1292, INTERNATIONAL::SYSTEM_HINT_PASSWORD},      {1294, INTERNATIONAL::SYSTEM_HINT_CONNECTION_TEST},
    {1293, INTERNATIONAL::SYSTEM_HINT_CLEAR_ACCOUNT}, {1439, INTERNATIONAL::SYSTEM_HINT_LANGUAGE},
    {1316, INTERNATIONAL::SYSTEM_HINT_DRAW_MODE},     {1317, INTERNATIONAL::SYSTEM_HINT_DEPTH_FORMAT},
    {1319, INTERNATIONAL::SYSTEM_HINT_FIELD_REDUCE},  {1320, INTERNATIONAL::SYSTEM_HINT_CHAR_REDUCE},
};

bool LauncherSettingsPageChecked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void WriteMode(UINT width, UINT height, UINT refresh, int adapter) {
    RegWriteDword(width, u"main", u"ScreenWidth");
    RegWriteDword(height, u"main", u"ScreenHeight");
    RegWriteDword(refresh, u"main", u"RefreshRate");
    RegWriteDword((DWORD)adapter, u"main", u"DisplayAdapter");
}

void EraseMode(bool refresh) {
    RegEraseValue(u"main", u"ScreenWidth");
    RegEraseValue(u"main", u"ScreenHeight");
    if (refresh)
        RegEraseValue(u"main", u"RefreshRate");
    RegEraseValue(u"main", u"DisplayAdapter");
}

// The best mode of an adapter: its last entry in the full-screen list (sorted best last), else its desktop.
void BestMode(HWND page, int adapter) {
    const auto& modes = FullScreenModes();
    ScreenModeEntry best;
    bool found = false;
    for (auto it = modes.rbegin(); it != modes.rend(); ++it)
        if (it->adapter == adapter) {
            best = *it;
            found = true;
            break;
        }
    if (!found) {
        D3DDISPLAYMODE desktop{};
        D3DApplication* app = D3DApplication::Get();
        if (!app || !app->d3d || FAILED(app->d3d->GetAdapterDisplayMode((UINT)adapter, &desktop)))
            return;
        best = {desktop.Width, desktop.Height, desktop.RefreshRate, desktop.Format, adapter};
    }
    RegWriteDword(1, u"main", u"Fullscreen");
    WriteMode(best.width, best.height, best.refresh, adapter);
    FillDisplayControls(page);
}

void BestModeMenu(HWND page) {
    HMENU menu = CreatePopupMenu();
    std::vector<int> adapters;
    for (const ScreenModeEntry& e : FullScreenModes())
        if (std::find(adapters.begin(), adapters.end(), e.adapter) == adapters.end())
            adapters.push_back(e.adapter);
    std::sort(adapters.begin(), adapters.end());
    for (int a : adapters) {
        std::u16string text = INTERNATIONAL::format_local(system_text.get(INTERNATIONAL::SYSTEM_BEST_MODE_ON),
                                                          {(int64_t)(a + 1)})
                                  .substr(0, 255);
        AppendMenuW(menu, MF_STRING, (UINT_PTR)(a + 1), text.c_str());
    }
    RECT r{};
    GetWindowRect(GetDlgItem(page, 1276), &r);
    const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_TOPALIGN, r.right,
                                             r.bottom, 0, page, nullptr);
    DestroyMenu(menu);
    if (chosen)
        BestMode(page, (int)chosen - 1);
}

// The full-screen box and the window-fit rule: a window as large as the desktop falls back to the default
// size.
void FullScreenStep(HWND page) {
    D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    if (D3DApplication* app = D3DApplication::Get(); app && app->d3d)
        app->d3d->GetAdapterDisplayMode(0, &desktop);
    const bool full = LauncherSettingsPageChecked(page, 1272);
    const RunningDisplay& running = RunningDisplayValues();
    if (!full && (running.width >= (int)desktop.Width || running.height >= (int)desktop.Height))
        EraseMode(false);
    RegWriteDwordIfChanged(full ? 1 : 0, 0, u"main", u"Fullscreen");
    FillDisplayControls(page);
}

void WriteOptions(HWND page) {
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1278) ? 1 : 0, 1, u"main", u"Vsync");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1280) ? 1 : 0, 1, u"main", u"HWCursor");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1279) ? 1 : 0, 1, u"main", u"ShaderEnable");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1284) ? 1 : 0, 1, u"main", u"WheelEnable");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1281) ? 1 : 0, 1, u"main", u"MipMap");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1285) ? 1 : 0, 0, u"main", u"MovieSkip");
    RegWriteDwordIfChanged(LauncherSettingsPageChecked(page, 1286) ? 1 : (DWORD)-1, 0, u"main", u"EvrMode2");
    // "Fullcolor" (before Windows Vista), "DwmComposition" (Windows Vista and 7) and "D3D9On12" (a layer that
    // is not there) are never written here.
    g_settings.wheelEnable = LauncherSettingsPageChecked(page, 1284) ? 1 : 0;
    g_settings.mipMap = LauncherSettingsPageChecked(page, 1281) ? 1 : 0;
    g_settings.movieSkip = LauncherSettingsPageChecked(page, 1285) ? 1 : 0;
}

void Reset(HWND page) {
    if (MessageBoxW(page, system_text.get(INTERNATIONAL::SYSTEM_RESET_PAGE),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    for (const char16_t* name : {u"Fullscreen", u"Fullcolor", u"DepthFormat", u"FieldReduce", u"CharReduce",
                                 u"HWCursor", u"Vsync", u"ShaderEnable", u"WheelEnable", u"MipMap",
                                 u"DwmComposition", u"D3D9On12", u"MovieSkip", u"EvrMode2"})
        RegEraseValue(u"main", name);
    g_settings.wheelEnable = 1;
    g_settings.mipMap = 1;
    g_settings.movieSkip = 0;
    g_settings.evrMode2 = 0;
    g_settings.dwmComposition = 1;
    g_settings.d3d9On12 = 0;
    EraseMode(true);
    if (HWND cursor = GetDlgItem(page, 1280); cursor && IsWindowEnabled(cursor)) {
        CheckDlgButton(page, 1280, BST_CHECKED);
        RegWriteDwordIfChanged(1, 1, u"main", u"HWCursor");
    }
    // The drawing quality goes back to its first choice.
    for (const char16_t* name : {u"DrawMode", u"DepthFormat", u"FieldReduce", u"CharReduce"})
        RegWriteDword(0, u"main", name);
    for (const char16_t* name : {u"PadEnable", u"PadState", u"PadIdentity"})
        RegEraseValue(u"main", name);
    FillPadControls(page);
    RegWriteDword(1, u"main", u"ConnectNetwork");
    RegWriteDword(1, u"main", u"AutoUpdate");
    g_settings.connectNetwork = 1;
    g_settings.autoUpdate = 1;
    FillAccountControls(page);
    FillDisplayControls(page);
}

void ChooseDevice(HWND page) {
    HWND device = GetDlgItem(page, 1343);
    if (!device || !IsWindowEnabled(device))
        return;
    const int at = (int)SendMessageW(device, CB_GETCURSEL, 0, 0);
    const LPARAM data = at >= 0 ? SendMessageW(device, CB_GETITEMDATA, (WPARAM)at, 0) : 0;
    if (!data)
        return;
    if (const XInputPadEntry* x = FindXInputPad(data)) {
        const DWORD port = (DWORD)x->port;
        RegWriteValue(u"main", u"PadIdentity", REG_DWORD, &port, sizeof port);
    } else if (const DirectInputPadEntry* d = FindDirectInputPad(data)) {
        BYTE identity[16];
        std::memcpy(identity, &d->instance.guidInstance, sizeof identity);
        RegWriteValue(u"main", u"PadIdentity", REG_BINARY, identity, sizeof identity);
    }
}

void ChangeLanguage(HWND page) {
    HWND root = GetAncestor(page, GA_ROOT);
    if (ShowLanguageDialog(root, 0) != 1)
        return;
    // The new language needs a new start: the launcher closes and the program starts itself again.
    g_restart = true;
    PostMessageW(root, WM_CLOSE, 0, 0);
}

} // namespace

bool RestartRequested() {
    return g_restart;
}

void ClearRestartRequest() {
    g_restart = false;
}

INT_PTR CALLBACK LauncherSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        ReparentSettingsPage(hwnd);
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, (LPARAM)LoadIconW(nullptr, MAKEINTRESOURCEW(100)));
        SetWindowTextW(hwnd, GetAppTitle().c_str());
        for (int id : {1289, 1290, 1291, 1292, 1293, 1294})
            if (HWND c = GetDlgItem(hwnd, id)) {
                EnableWindow(c, FALSE);
                ShowWindow(c, SW_HIDE);
            }
        if (INTERNATIONAL::LocalizeInfoEx::instance().languages.size() <= 1)
            if (HWND language = GetDlgItem(hwnd, 1439)) {
                EnableWindow(language, FALSE);
                ShowWindow(language, SW_HIDE);
            }
        for (const auto& hint : kLauncherSettingsPageHints)
            if (HWND c = GetDlgItem(hwnd, hint.control))
                AttachHintText(c, system_text.get(hint.text));
        FillDisplayControls(hwnd);
        FillPadModeCombo(hwnd);
        FillAccountControls(hwnd);
        SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == 1276 && header->code == BCN_DROPDOWN) {
            BestModeMenu(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (std::find(std::begin(kOptionBoxes), std::end(kOptionBoxes), id) != std::end(kOptionBoxes)) {
            if (code == BN_CLICKED) {
                WriteOptions(hwnd);
                FullScreenStep(hwnd);
            }
            return TRUE;
        }
        switch (id) {
        case 1274:
            if (code == CBN_SELCHANGE) {
                const int at = (int)SendDlgItemMessageW(hwnd, 1274, CB_GETCURSEL, 0, 0);
                const auto& modes = CurrentModes();
                if (at >= 0 && at < (int)modes.size()) {
                    const ScreenModeEntry e = modes[(size_t)at];
                    WriteMode(e.width, e.height, e.refresh, e.adapter);
                    FillDisplayControls(hwnd);
                }
            }
            return TRUE;
        case 1272:
            if (code == BN_CLICKED)
                FullScreenStep(hwnd);
            return TRUE;
        case 1276:
            if (code == BN_CLICKED)
                BestMode(hwnd, RunningDisplayValues().adapter);
            return TRUE;
        case 1277: {
            const ScreenMode size = ChooseDefaultScreenSize();
            if (RegValueExists(u"main", u"Fullscreen"))
                RegWriteDword(0, u"main", u"Fullscreen");
            WriteMode((UINT)size.width, (UINT)size.height, 0, 0);
            FillDisplayControls(hwnd);
            return TRUE;
        }
        case 1275:
            EraseMode(true);
            FillDisplayControls(hwnd);
            return TRUE;
        case 1283:
            if (code == BN_CLICKED) {
                RegWriteDwordIfChanged(LauncherSettingsPageChecked(hwnd, 1283) ? 1 : 0, 1, u"main",
                                       u"PadEnable");
                FillPadControls(hwnd);
            }
            return TRUE;
        case 1349:
            if (code == CBN_SELCHANGE) {
                const int at = (int)SendDlgItemMessageW(hwnd, 1349, CB_GETCURSEL, 0, 0);
                SetPadState(at >= 0 ? (int32_t)SendDlgItemMessageW(hwnd, 1349, CB_GETITEMDATA, (WPARAM)at, 0)
                                    : 0);
                FillPadControls(hwnd);
            }
            return TRUE;
        case 1343:
            if (code == CBN_SELCHANGE)
                ChooseDevice(hwnd);
            return TRUE;
        case 1287:
            if (code == BN_CLICKED) {
                g_settings.connectNetwork = LauncherSettingsPageChecked(hwnd, 1287) ? 1 : 0;
                RegWriteDwordIfChanged(g_settings.connectNetwork, 1, u"main", u"ConnectNetwork");
                FillAccountControls(hwnd);
            }
            return TRUE;
        case 1288:
            if (code == BN_CLICKED) {
                g_settings.autoUpdate = LauncherSettingsPageChecked(hwnd, 1288) ? 1 : 0;
                RegWriteDwordIfChanged(g_settings.autoUpdate, 1, u"main", u"AutoUpdate");
                FillAccountControls(hwnd);
                if (g_settings.connectNetwork && g_settings.autoUpdate && RunUpdateCheck(hwnd) != 0)
                    EndDialog(GetAncestor(hwnd, GA_ROOT), IDCANCEL);
            }
            return TRUE;
        case 1290:
        case 1292:
            if (code == EN_KILLFOCUS)
                StoreUserAccount(hwnd);
            return TRUE;
        case 1293:
            if (code == BN_CLICKED)
                ClearUserAccount(hwnd);
            return TRUE;
        case 1294:
            if (code == BN_CLICKED)
                StartConnectionTest(hwnd);
            return TRUE;
        case 1439:
            ChangeLanguage(hwnd);
            return TRUE;
        case 1295:
            Reset(hwnd);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_TIMER:
        if (wParam == kConnectionTestTimer) {
            OnConnectionTestTimer(hwnd);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        KillTimer(hwnd, kConnectionTestTimer);
        EndConnectionTest();
        if (HWND device = GetDlgItem(hwnd, 1343))
            EnableWindow(device, FALSE);
        return FALSE;
    default:
        (void)lParam;
        return FALSE;
    }
}

} // namespace launcher
