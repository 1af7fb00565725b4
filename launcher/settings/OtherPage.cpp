#include "launcher/settings/OtherPage.h"

#include "app/Cursor.h"
#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/ImageCache.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "launcher/DialogUtilities.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/SystemInformation.h"

#include <algorithm>

namespace launcher {

namespace {

using INTERNATIONAL::app_text;
using INTERNATIONAL::system_text;

constexpr DWORD kDefaultCursorImage = 2;

// The image cache's default: on with at least 1 GiB of physical memory.
DWORD DefaultImageCache() {
    const SystemInformation* info = LogSystemInformation();
    return info && info->memory.ullTotalPhys >= (1ull << 30) ? 1 : 0;
}

void AddItem(HWND combo, const char16_t* text, LPARAM data) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)text);
    if (at >= 0)
        SendMessageW(combo, CB_SETITEMDATA, (WPARAM)at, data);
}

int Selection(HWND page, int id) {
    return (int)SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
}

bool OtherPageChecked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void OtherPageCheck(HWND page, int id, bool on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void RefreshLabel(HWND page, int label) {
    if (label == 1207) {
        const DWORD t = g_settings.balloonTime;
        SetDlgItemTextW(page, 1207,
                        INTERNATIONAL::format_local(system_text.get(INTERNATIONAL::SYSTEM_BALLOON_DELAY),
                                                    {(int64_t)(t / 1000), (int64_t)((t / 100) % 10)})
                            .c_str());
        for (int id : {1207, 1208})
            EnableWindow(GetDlgItem(page, id), g_settings.balloonEnable ? TRUE : FALSE);
    } else if (label == 1204) {
        const uint32_t speed =
            INTERNATIONAL::SYSTEM_CURSOR_SPEED_FORMAT + std::clamp<DWORD>(g_settings.cursorSpeed, 1, 4);
        SetDlgItemTextW(
            page, 1204,
            INTERNATIONAL::format_local(system_text.get(INTERNATIONAL::SYSTEM_CURSOR_SPEED_FORMAT),
                                        {std::u16string_view(system_text.get(speed))})
                .c_str());
        for (int id : {1204, 1205})
            EnableWindow(GetDlgItem(page, id), g_settings.cursorAutoMove ? TRUE : FALSE);
    }
}

// Refills a filter combo with what the device offers and selects the running filter.
void FillFilters(HWND page, int id, bool magnification, DWORD running) {
    HWND combo = GetDlgItem(page, id);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    FilterCaps caps;
    if (D3DApplication* app = D3DApplication::Get()) {
        caps.textureFilterCaps = app->caps.TextureFilterCaps;
        caps.maxAnisotropy = app->caps.MaxAnisotropy;
    }
    int numbers[6];
    const int n = OfferedFilters(caps, magnification, numbers);
    for (int i = 0; i < n; ++i) {
        AddItem(combo, system_text.get(INTERNATIONAL::SYSTEM_FILTER_POINT + numbers[i]), numbers[i]);
        if ((DWORD)numbers[i] == running)
            SendMessageW(combo, CB_SETCURSEL, (WPARAM)i, 0);
    }
}

void FilterChosen(HWND page, int id) {
    const int at = Selection(page, id);
    if (at < 0)
        return;
    const DWORD number = (DWORD)SendDlgItemMessageW(page, id, CB_GETITEMDATA, (WPARAM)at, 0);
    DWORD& running = id == 1214 ? g_settings.textureFilterMin : g_settings.textureFilterMag;
    running = number;
    RegWriteDwordIfChanged(number, 1, u"main", id == 1214 ? u"TextureFilterMin" : u"TextureFilterMag");
    // One frame drawn again at once shows the new filter behind the sheet.
    if (D3DApplication* app = D3DApplication::Get())
        if (app->device && g_screen.deviceReady)
            RunFrame(false);
}

void SelectFilter(HWND page, int id, DWORD number) {
    HWND combo = GetDlgItem(page, id);
    const int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        if ((DWORD)SendMessageW(combo, CB_GETITEMDATA, (WPARAM)i, 0) == number)
            SendMessageW(combo, CB_SETCURSEL, (WPARAM)i, 0);
}

void FillCombos(HWND page) {
    HWND cursor = GetDlgItem(page, 1211);
    SendMessageW(cursor, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < g_cursor.table.size(); ++i)
        AddItem(cursor, g_cursor.table[i].name.c_str(), (LPARAM)i);
    SendMessageW(cursor, CB_SETCURSEL, (WPARAM)g_settings.cursorImage, 0);
    for (int id : {1209, 1210}) {
        HWND combo = GetDlgItem(page, id);
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        const uint32_t texts[] = {INTERNATIONAL::SYSTEM_DISGUISE_NONE, INTERNATIONAL::SYSTEM_DISGUISE_BLACK,
                                  INTERNATIONAL::SYSTEM_DISGUISE_NOTEPAD,
                                  INTERNATIONAL::SYSTEM_DISGUISE_TRAY};
        // The tray hides only a window.
        for (int i = 0; i < (id == 1209 ? 4 : 3); ++i)
            AddItem(combo, system_text.get(texts[i]), i);
        SendMessageW(combo, CB_SETCURSEL,
                     (WPARAM)(id == 1209 ? g_settings.windowDisguiseType : g_settings.fullScreenDisguiseType),
                     0);
    }
}

void OtherPageResetPage(HWND page) {
    if (MessageBoxW(page, system_text.get(INTERNATIONAL::SYSTEM_RESET_PAGE),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    GameSettings& s = g_settings;
    s.cursorAutoMove = 1;
    s.cursorSpeed = 4;
    s.cursorImage = kDefaultCursorImage;
    s.balloonEnable = 1;
    s.balloonTime = 500;
    s.windowDisguiseType = s.fullScreenDisguiseType = 2;
    // The running filters stay; the lists show linear and stored filters become linear.
    SelectFilter(page, 1214, 1);
    SelectFilter(page, 1215, 1);
    for (const char16_t* name : {u"TextureFilterMin", u"TextureFilterMag"})
        if (RegValueExists(u"main", name))
            RegWriteDword(1, u"main", name);
    s.pauseInactive = 0;
    s.advEffectEnable = 1;
    s.enableImageCache = DefaultImageCache();
    EnableImageCache = (int32_t)s.enableImageCache;
    s.limitDifferenceCG = 0;
    s.hSceneSkip = 1;
    OtherPageCheck(page, 1203, true);
    SendDlgItemMessageW(page, 1205, TBM_SETPOS, TRUE, 1);
    OtherPageCheck(page, 1206, true);
    SendDlgItemMessageW(page, 1208, TBM_SETPOS, TRUE, 1);
    if (g_screen.windowed)
        OtherPageCheck(page, 1212, false);
    OtherPageCheck(page, 1213, true);
    OtherPageCheck(page, 1352, s.enableImageCache != 0);
    FillCombos(page);
    RefreshLabel(page, 1204);
    RefreshLabel(page, 1207);
    for (const char16_t* name :
         {u"BalloonEnable", u"BalloonTime", u"AdvEffectEnable", u"EnableImageCache", u"ShadowEnable",
          u"GlareEnable", u"BumpEnable", u"ReflectLevel", u"CursorAutoMove", u"CursorSpeed", u"CursorImage",
          u"LimitDifferenceCG", u"HSceneSkip", u"WindowDisguiseType", u"FullScreenDisguiseType",
          u"PauseInactive"})
        RegEraseValue(u"main", name);
    s.btlSkipEnable = 0;
    s.btlTextVisible = 1;
    s.btlReopen = 1;
    s.btlExclamation = 1;
    s.btlSortMode = 2;
    FillBattleOptions(page);
    for (const char16_t* name :
         {u"BtlSkipEnable", u"BtlTextVisible", u"BtlReopen", u"BtlExclamation", u"BtlSortMode"})
        RegEraseValue(u"main", name);
}

void OtherPageWritePage(HWND page) {
    WriteBattleOptions(page);
    GameSettings& s = g_settings;
    s.advEffectEnable = OtherPageChecked(page, 1213) ? 1 : 0;
    s.enableImageCache = OtherPageChecked(page, 1352) ? 1 : 0;
    EnableImageCache = (int32_t)s.enableImageCache;
    const bool windowed = g_screen.windowed;
    if (windowed)
        s.pauseInactive = OtherPageChecked(page, 1212) ? 1 : 0;
    const struct {
        DWORD value, fallback;
        const char16_t* name;
    } values[] = {
        {s.balloonEnable, 1, u"BalloonEnable"},
        {s.balloonTime, 500, u"BalloonTime"},
        {s.advEffectEnable, 1, u"AdvEffectEnable"},
        {s.enableImageCache, DefaultImageCache(), u"EnableImageCache"},
        {s.shadowEnable, 1, u"ShadowEnable"},
        {s.glareEnable, 1, u"GlareEnable"},
        {s.bumpEnable, 1, u"BumpEnable"},
        {s.reflectLevel, 1, u"ReflectLevel"},
        {s.cursorAutoMove, 1, u"CursorAutoMove"},
        {s.cursorSpeed, 4, u"CursorSpeed"},
        {s.cursorImage, kDefaultCursorImage, u"CursorImage"},
        {s.limitDifferenceCG, 0, u"LimitDifferenceCG"},
        {s.hSceneSkip, 1, u"HSceneSkip"},
        {s.windowDisguiseType, 2, u"WindowDisguiseType"},
        {s.fullScreenDisguiseType, 2, u"FullScreenDisguiseType"},
    };
    for (const auto& v : values)
        RegWriteDwordIfChanged(v.value, v.fallback, u"main", v.name);
    if (windowed)
        RegWriteDwordIfChanged(s.pauseInactive, 0, u"main", u"PauseInactive");
    if (!s.enableImageCache)
        D3DTexture::ClearCacheNames();
}

} // namespace

int OfferedFilters(const FilterCaps& caps, bool magnification, int* numbers) {
    const uint32_t point = magnification ? D3DPTFILTERCAPS_MAGFPOINT : D3DPTFILTERCAPS_MINFPOINT;
    const uint32_t linear = magnification ? D3DPTFILTERCAPS_MAGFLINEAR : D3DPTFILTERCAPS_MINFLINEAR;
    const uint32_t anisotropic =
        magnification ? D3DPTFILTERCAPS_MAGFANISOTROPIC : D3DPTFILTERCAPS_MINFANISOTROPIC;
    int n = 0;
    if (caps.textureFilterCaps & point)
        numbers[n++] = 0;
    if (caps.textureFilterCaps & linear)
        numbers[n++] = 1;
    if (caps.textureFilterCaps & anisotropic)
        for (int i = 0; i < 4; ++i)
            if (caps.maxAnisotropy >= (2u << i))
                numbers[n++] = 2 + i;
    return n;
}

void FillBattleOptions(HWND page) {
    OtherPageCheck(page, 1336, g_settings.btlSkipEnable != 0);
    OtherPageCheck(page, 1337, g_settings.btlTextVisible != 0);
    OtherPageCheck(page, 1358, g_settings.btlExclamation != 0);
    HWND sort = GetDlgItem(page, 1359);
    SendMessageW(sort, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 4; ++i)
        AddItem(sort, app_text.get(INTERNATIONAL::APP_SORT_NEVER + (uint32_t)i), i);
    SendMessageW(sort, CB_SETCURSEL, (WPARAM)g_settings.btlSortMode, 0);
    if (HWND h = GetDlgItem(page, 1318))
        ShowWindow(h, SW_HIDE);
    for (const auto& hint :
         {std::pair<int, uint32_t>{1336, 10}, {1337, 11}, {1338, 15}, {1359, 14}, {1358, 16}})
        if (HWND c = GetDlgItem(page, hint.first))
            if (const char16_t* text = app_text.get(hint.second); text && *text)
                AttachHintText(c, text);
}

void WriteBattleOptions(HWND page) {
    GameSettings& s = g_settings;
    s.btlSkipEnable = OtherPageChecked(page, 1336) ? 1 : 0;
    s.btlTextVisible = OtherPageChecked(page, 1337) ? 1 : 0;
    s.btlExclamation = OtherPageChecked(page, 1358) ? 1 : 0;
    RegWriteDwordIfChanged(s.btlSkipEnable, 0, u"main", u"BtlSkipEnable");
    RegWriteDwordIfChanged(s.btlTextVisible, 1, u"main", u"BtlTextVisible");
    RegWriteDwordIfChanged(s.btlReopen, 1, u"main", u"BtlReopen");
    RegWriteDwordIfChanged(s.btlExclamation, 1, u"main", u"BtlExclamation");
    RegWriteDwordIfChanged(s.btlSortMode, 2, u"main", u"BtlSortMode");
}

INT_PTR CALLBACK OtherSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        ReparentSettingsPage(hwnd);
        // The game always pauses in full screen.
        OtherPageCheck(hwnd, 1212, g_screen.windowed ? g_settings.pauseInactive != 0 : true);
        EnableWindow(GetDlgItem(hwnd, 1212), g_screen.windowed ? TRUE : FALSE);
        OtherPageCheck(hwnd, 1213, g_settings.advEffectEnable != 0);
        OtherPageCheck(hwnd, 1352, g_settings.enableImageCache != 0);
        FillCombos(hwnd);
        OtherPageCheck(hwnd, 1206, g_settings.balloonEnable != 0);
        SendDlgItemMessageW(hwnd, 1208, TBM_SETRANGE, TRUE, MAKELPARAM(0, 3));
        SendDlgItemMessageW(hwnd, 1208, TBM_SETTICFREQ, 1, 0);
        SendDlgItemMessageW(hwnd, 1208, TBM_SETPOS, TRUE, (LPARAM)(g_settings.balloonTime / 500));
        RefreshLabel(hwnd, 1207);
        OtherPageCheck(hwnd, 1203, g_settings.cursorAutoMove != 0);
        SendDlgItemMessageW(hwnd, 1205, TBM_SETRANGE, TRUE, MAKELPARAM(1, 4));
        SendDlgItemMessageW(hwnd, 1205, TBM_SETTICFREQ, 1, 0);
        SendDlgItemMessageW(hwnd, 1205, TBM_SETPOS, TRUE, (LPARAM)(5 - (int)g_settings.cursorSpeed));
        RefreshLabel(hwnd, 1204);
        for (const auto& [id, name] :
             {std::pair<int, const char16_t*>{1214, u"TextureFilterMin"}, {1215, u"TextureFilterMag"}}) {
            DWORD& running = id == 1214 ? g_settings.textureFilterMin : g_settings.textureFilterMag;
            RegReadValue(u"main", name, &running, sizeof running);
            FillFilters(hwnd, id, id == 1215, running);
        }
        FillBattleOptions(hwnd);
        const std::pair<int, uint32_t> hints[] = {
            {1206, 66}, {1208, 67}, {1203, 68},  {1205, 69},  {1211, 74},  {1213, 73}, {1352, 192},
            {1214, 55}, {1215, 55}, {1209, 140}, {1210, 141}, {1216, 198}, {1212, 194}};
        for (const auto& [id, text] : hints)
            if (HWND c = GetDlgItem(hwnd, id))
                if (const char16_t* t = system_text.get(text); t && *t)
                    AttachHintText(c, t);
        return TRUE;
    }
    case kRefreshOtherLabel:
        RefreshLabel(hwnd, (int)wParam);
        return TRUE;
    case WM_HSCROLL: {
        HWND slider = reinterpret_cast<HWND>(lParam);
        const int position = slider ? (int)SendMessageW(slider, TBM_GETPOS, 0, 0) : 0;
        if (slider == GetDlgItem(hwnd, 1208)) {
            g_settings.balloonTime = (DWORD)std::clamp(position, 0, 3) * 500;
            RefreshLabel(hwnd, 1207);
        } else if (slider == GetDlgItem(hwnd, 1205)) {
            g_settings.cursorSpeed = (DWORD)(5 - std::clamp(position, 1, 4));
            RefreshLabel(hwnd, 1204);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == BN_CLICKED && id == 1206) {
            g_settings.balloonEnable = OtherPageChecked(hwnd, 1206) ? 1 : 0;
            RefreshLabel(hwnd, 1207);
            return TRUE;
        }
        if (code == BN_CLICKED && id == 1203) {
            g_settings.cursorAutoMove = OtherPageChecked(hwnd, 1203) ? 1 : 0;
            RefreshLabel(hwnd, 1204);
            return TRUE;
        }
        if (code == BN_CLICKED && id == 1216) {
            OtherPageResetPage(hwnd);
            return TRUE;
        }
        if (code != CBN_SELCHANGE)
            return FALSE;
        const int at = Selection(hwnd, id);
        switch (id) {
        case 1214:
        case 1215:
            FilterChosen(hwnd, id);
            return TRUE;
        case 1209:
            if (at >= 0)
                g_settings.windowDisguiseType = (DWORD)at;
            return TRUE;
        case 1210:
            if (at >= 0)
                g_settings.fullScreenDisguiseType = (DWORD)at;
            return TRUE;
        case 1211:
            if (at >= 0)
                g_settings.cursorImage = (DWORD)at;
            return TRUE;
        case 1359:
            if (at >= 0)
                g_settings.btlSortMode = (DWORD)at;
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        OtherPageWritePage(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace launcher
