#include "app/MainWindow.h"

#include "app/CommandIds.h"
#include "app/DialogSupport.h"
#include "app/MainLoop.h"
#include "app/MainMenu.h"
#include "app/MenuList.h"
#include "app/WndProc.h"
#include "platform/win32/paths.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ScreenState g_screen;

namespace {

DisplayDeviceHooks g_device;
const char kClassName[] = "velmorra_2";
const char16_t kClassNameW[] = u"velmorra_2";

bool DeviceExists() {
    return g_device.exists && g_device.exists();
}

const char16_t* AppTitle() {
    return u"Velmorra 2 Trial";
}

bool ReadWindowRect(RECT* r) {
    DWORD size = 0;
    LONG v[4];
    if (!RegReadValue(u"main", u"WindowRect", v, sizeof v, &size) || size != sizeof v)
        return false;
    *r = {v[0], v[1], v[2], v[3]};
    return true;
}

void WriteWindowRect(const RECT& r) {
    LONG v[4] = {r.left, r.top, r.right, r.bottom};
    RegWriteValue(u"main", u"WindowRect", 3 /* REG_BINARY */, v, sizeof v);
}

RECT MonitorRect(HMONITOR monitor) {
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    if (monitor && GetMonitorInfoW(monitor, &mi))
        return mi.rcMonitor;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

RECT AdapterMonitorRect() {
    HMONITOR m = nullptr;
    RECT empty{0, 0, 0, 0};
    if (g_screen.adapter > 0) {
        // Monitor handles number the displays from 1.
        m = (HMONITOR)(intptr_t)(g_screen.adapter + 1);
        if (MonitorIndex(m) < 0)
            m = nullptr;
    }
    if (!m)
        m = MonitorFromRect(&empty, MONITOR_DEFAULTTOPRIMARY);
    return MonitorRect(m);
}

} // namespace

void SetDisplayDeviceHooks(const DisplayDeviceHooks& hooks) {
    g_device = hooks;
}

HACCEL LoadMainAccelerators() {
    static const ACCEL kTable[] = {
        {FVIRTKEY | FALT, VK_F4, CMD_EXIT},      {FVIRTKEY | FALT, VK_RETURN, CMD_DISPLAY_MODE},
        {FVIRTKEY, VK_F12, CMD_SCREENSHOT},      {FVIRTKEY | FCONTROL, VK_F12, CMD_SCREENSHOT_POST},
        {FVIRTKEY, VK_F7, CMD_SETTINGS_SYSTEM},  {FVIRTKEY, VK_F8, CMD_SETTINGS_SOUND},
        {FVIRTKEY, VK_F9, CMD_SETTINGS_MESSAGE}, {FVIRTKEY, VK_F10, CMD_SETTINGS_OTHER},
        {FVIRTKEY, VK_F11, CMD_SETTINGS_VOICE},  {FVIRTKEY | FSHIFT, 'I', CMD_FRAME_RATE},
        {FVIRTKEY, VK_F3, CMD_FAST_FORWARD},     {FVIRTKEY, VK_F4, CMD_AUTO_MODE},
        {FVIRTKEY, VK_F5, CMD_BACKLOG},          {FVIRTKEY, VK_F6, CMD_SYSTEM_MENU},
        {FVIRTKEY, VK_F1, CMD_DISGUISE},
    };
    RegisterAcceleratorResource(103, kTable, (int)(sizeof kTable / sizeof kTable[0]));
    return LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(103));
}

int ClampIntoMonitor(int pos, int size, int monitorStart, int monitorEnd) {
    return std::max(std::min(pos, monitorEnd - size), monitorStart);
}

BOOL AdjustWindowRectForDpi(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle, UINT dpi) {
    return AdjustWindowRectExForDpi(rect, style, hasMenu, exStyle, dpi);
}

void UnregisterMainWindowClass() {
    UnregisterClassA(kClassName, nullptr);
}

HWND CreateMainWindow() {
    // A copy of the program in another process was kept out at start-up by the single-instance lock.
    if (FindWindowW(kClassNameW, AppTitle()))
        return nullptr;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.lpszClassName = kClassName;
    MainMenu();
    InstallMenuListChooser();
    if (!RegisterClassExA(&wc))
        return nullptr;
    RECT empty{0, 0, 0, 0};
    HMONITOR primary = MonitorFromRect(&empty, MONITOR_DEFAULTTOPRIMARY);
    RECT mon = MonitorRect(primary);
    RECT outer{0, 0, g_screen.width, g_screen.height};
    AdjustWindowRectForDpi(&outer, kWindowStyle, FALSE, WS_EX_APPWINDOW, 96);
    int w = outer.right - outer.left, h = outer.bottom - outer.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    RECT stored;
    if (ReadWindowRect(&stored)) {
        x = stored.left;
        y = stored.top;
    }
    x = std::min(std::max(x, (int)mon.left), (int)mon.right - w);
    y = std::min(std::max(y, (int)mon.top), (int)mon.bottom - h);
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, kClassName, "", kWindowStyle, x, y, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    SetMainWindow(hwnd);
    SetWindowTextW(hwnd, AppTitle());
    ShowWindow(hwnd, SW_SHOW);
    SetCursor(nullptr);
    return hwnd;
}

void ApplyWindowMode(int mode) {
    HWND hwnd = GetMainWindow();
    if (!hwnd)
        return;
    bool windowed = mode == 0 && g_screen.windowed;
    SetWindowLongPtrA(hwnd, GWL_STYLE, (LONG_PTR)(windowed ? kWindowStyle : kFullScreenStyle));
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE,
                      (LONG_PTR)(windowed ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_TOPMOST));
    SetMenu(hwnd, windowed ? MainMenu() : nullptr);
    RECT r{0, 0, g_screen.width, g_screen.height};
    if (windowed) {
        AdjustWindowRectForDpi(&r, kWindowStyle, TRUE, WS_EX_APPWINDOW, GetDpiForWindow(hwnd));
        int w = r.right - r.left, h = r.bottom - r.top;
        int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
        int left = (cx - w) / 2, top = (cy - h) / 2;
        RECT stored;
        if (ReadWindowRect(&stored)) {
            left = stored.left;
            top = stored.top;
        }
        left = std::min(left, cx - w);
        if (left <= 0)
            left = 0;
        top = std::min(top, cy - h);
        if (top <= 0)
            top = 0;
        r = {left, top, left + w, top + h};
        WriteWindowRect(r);
    } else {
        RECT mon = AdapterMonitorRect();
        r = {r.left + mon.left, r.top + mon.top, r.right + mon.left, r.bottom + mon.top};
    }
    SetWindowPos(hwnd, windowed ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
}

void PlaceWindowOnMonitor() {
    HWND hwnd = GetMainWindow();
    if (!hwnd || !g_screen.windowed)
        return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT mon = MonitorRect(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    RECT stored;
    if (ReadWindowRect(&stored)) {
        x = stored.left;
        y = stored.top;
    }
    x = ClampIntoMonitor(x, w, mon.left, mon.right);
    y = ClampIntoMonitor(y, h, mon.top, mon.bottom);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void SaveWindowRect() {
    HWND hwnd = GetMainWindow();
    if (!hwnd || !g_screen.windowed || IsIconic(hwnd) || !IsWindowVisible(hwnd) || !g_screen.deviceReady)
        return;
    RECT r;
    if (GetWindowRect(hwnd, &r))
        WriteWindowRect(r);
}

bool ChangeDisplayMode(int mode) {
    bool wasWindowed = g_screen.windowed;
    if (DeviceExists() && !g_screen.windowed) {
        if (g_dialogNesting > 0)
            EnableDialogBox(false);
        if (g_device.canRunWindowed && !g_device.canRunWindowed())
            return false;
    }
    if (g_device.testCooperativeLevel && g_device.testCooperativeLevel() == (HRESULT)0x88760868)
        return false;
    g_screen.windowed = mode == 0;
    ApplyWindowMode(mode);
    bool ok = g_device.reset ? g_device.reset() : true;
    if (!ok) {
        g_screen.windowed = wasWindowed;
        g_pause.pendingDisplayModeChange = mode == 1 ? 1 : -1;
        return false;
    }
    PlaceWindowOnMonitor();
    MoveWindowToDeviceMonitor();
    EnableDialogBox(true);
    EnableDialogBox(false);
    InvalidateRect(nullptr, nullptr, TRUE);
    if (HWND hwnd = GetMainWindow())
        PostMessageA(hwnd, WM_APP_ACQUIRE_INPUT, 0, 0);
    return true;
}

bool ToggleDisplayMode() {
    return ChangeDisplayMode(g_screen.windowed ? 1 : 0);
}

void MoveWindowToDeviceMonitor() {
    HWND hwnd = GetMainWindow();
    if (!hwnd || g_screen.windowed)
        return;
    RECT mon = AdapterMonitorRect();
    RECT wr;
    GetWindowRect(hwnd, &wr);
    if (wr.left != mon.left || wr.top != mon.top) {
        SetWindowPos(hwnd, nullptr, mon.left, mon.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        if (g_device.reset)
            g_device.reset();
    }
}

bool IsScreenSpaceClient() {
    return !g_screen.windowed && g_screen.adapter == 0;
}

ScreenMode ChooseDefaultScreenSizeFrom(int desktopWidth, int desktopHeight,
                                       const std::vector<ScreenMode>& modes) {
    ScreenMode result{1280, 720};
    if (desktopWidth < 2560)
        return result;
    // One mode per width (the first enumerated), ordered by the width's bytes in memory order, low byte
    // first.
    auto byteOrder = [](int a, int b) {
        for (int i = 0; i < 4; ++i) {
            unsigned ba = ((unsigned)a >> (8 * i)) & 0xFF, bb = ((unsigned)b >> (8 * i)) & 0xFF;
            if (ba != bb)
                return ba < bb;
        }
        return false;
    };
    std::vector<ScreenMode> byWidth;
    for (const ScreenMode& m : modes) {
        bool seen = false;
        for (const ScreenMode& k : byWidth)
            seen |= k.width == m.width;
        if (!seen)
            byWidth.push_back(m);
    }
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [&](const ScreenMode& a, const ScreenMode& b) { return byteOrder(a.width, b.width); });

    struct Candidate {
        ScreenMode mode;
        double scale;
        int whole;
        double waste;
    };
    std::vector<Candidate> c;
    for (const ScreenMode& m : byWidth) {
        if (!(m.width < desktopWidth && m.height < desktopHeight && m.width > 1280))
            continue;
        double s = std::min(m.width / 1280.0, m.height / 720.0);
        int whole = (int)(s + 0.1);
        double waste = (double)m.width * m.height / (1280.0 * s * 720.0 * s);
        if (whole >= 2)
            c.push_back({m, s, whole, waste});
    }
    if (c.empty())
        return result;
    // Partition in place: a dropped element changes place with the last kept one.
    auto partition = [&](size_t n, auto keep) {
        size_t end = n;
        for (size_t i = 0; i < end;) {
            if (keep(c[i]))
                ++i;
            else
                std::swap(c[i], c[--end]);
        }
        return end;
    };
    size_t n = c.size();
    for (int k = 1; k <= 10; ++k) {
        double x = 0.05 * k;
        size_t kept = partition(n, [&](const Candidate& e) {
            double nearest = std::floor(e.scale * 2.0 + 0.5) / 2.0;
            return std::fabs(e.scale - nearest) <= x + 1e-12;
        });
        if (kept > 0) {
            n = kept;
            break;
        }
    }
    int best = 0;
    for (size_t i = 0; i < n; ++i)
        best = std::max(best, c[i].whole);
    n = partition(n, [&](const Candidate& e) { return e.whole == best; });
    size_t pick = 0;
    for (size_t i = 1; i < n; ++i)
        if (c[i].waste < c[pick].waste)
            pick = i;
    return c[pick].mode;
}

ScreenMode ChooseDefaultScreenSize() {
    static int cachedW = -1, cachedH = -1;
    static ScreenMode cached{1280, 720};
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w == cachedW && h == cachedH)
        return cached;
    std::vector<ScreenMode> modes;
    DEVMODEW dm{};
    for (DWORD i = 0; i < 1000 && EnumDisplaySettingsExW(nullptr, i, &dm, EDS_RAWMODE); ++i)
        modes.push_back({(int)dm.dmPelsWidth, (int)dm.dmPelsHeight});
    cached = ChooseDefaultScreenSizeFrom(w, h, modes);
    cachedW = w;
    cachedH = h;
    return cached;
}
