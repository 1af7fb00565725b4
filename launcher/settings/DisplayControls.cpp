#include "launcher/settings/DisplayControls.h"

#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "launcher/DialogUtilities.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

std::vector<ScreenModeEntry> g_fullScreen, g_current;
int g_bestAdapter = 0;
RunningDisplay g_running;
bool (*g_monitorRects)(HMONITOR, RECT*) = nullptr;

DWORD Setting(const char16_t* name, DWORD fallback, bool* exists = nullptr) {
    DWORD v = fallback;
    const bool ok = RegReadValue(u"main", name, &v, sizeof v) != 0;
    if (exists)
        *exists = ok;
    return ok ? v : fallback;
}

IDirect3D9Ex* Object() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->d3d : nullptr;
}

int BitsPerPixel(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 ? 16 : 32;
}

int64_t ScaleFactor(const ScreenModeEntry& m) {
    return (int64_t)(std::min((double)m.width / 1280.0, (double)m.height / 720.0) * 10000.0);
}

void DisplayControlsCheck(HWND window, int id, bool checked) {
    if (HWND c = GetDlgItem(window, id))
        SendMessageW(c, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Enable(HWND window, int id, bool enabled) {
    if (HWND c = GetDlgItem(window, id))
        EnableWindow(c, enabled ? TRUE : FALSE);
}

void Hide(HWND window, int id) {
    if (HWND c = GetDlgItem(window, id))
        ShowWindow(c, SW_HIDE);
}

std::u16string Item(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out += (char16_t)(unsigned char)*p;
    return out;
}

} // namespace

bool ScreenModeLess(const ScreenModeEntry& a, const ScreenModeEntry& b) {
    // Evaluated from the lower mode: each step decides in one direction only, so the order is strict.
    if (BitsPerPixel(a.format) != BitsPerPixel(b.format))
        return BitsPerPixel(a.format) < BitsPerPixel(b.format);
    if (ScaleFactor(a) != ScaleFactor(b))
        return ScaleFactor(a) < ScaleFactor(b);
    if (a.height != b.height)
        return a.height < b.height;
    if (a.width != b.width)
        return a.width < b.width;
    if (a.refresh != b.refresh)
        return a.refresh < b.refresh;
    return (unsigned)a.adapter < (unsigned)b.adapter;
}

RECT GetMonitorRect(HMONITOR monitor) {
    RECT r{};
    if (g_monitorRects && g_monitorRects(monitor, &r))
        return r;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoA(monitor, &info))
        return info.rcMonitor;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void EnumScreenModes(std::vector<ScreenModeEntry>& list, bool windowed) {
    list.clear();
    IDirect3D9Ex* d3d = Object();
    if (!d3d)
        return;
    D3DDISPLAYMODE desktop{};
    d3d->GetAdapterDisplayMode(0, &desktop);
    const UINT adapters = windowed ? 1 : d3d->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        LONG limitW = 0x7FFFFFFF, limitH = 0x7FFFFFFF;
        if (adapter != 0 && !windowed) {
            const RECT r = GetMonitorRect(d3d->GetAdapterMonitor(adapter));
            limitW = r.right - r.left;
            limitH = r.bottom - r.top;
        }
        for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            for (UINT i = 0, n = d3d->GetAdapterModeCount(adapter, format); i < n; ++i) {
                D3DDISPLAYMODE m{};
                if (FAILED(d3d->EnumAdapterModes(adapter, format, i, &m)))
                    continue;
                if (m.Width < 800 || m.Height < 600 || m.Format != g_running.backBuffer)
                    continue;
                if (windowed) {
                    if (m.Width >= desktop.Width || m.Height >= desktop.Height)
                        continue;
                    const bool listed = std::any_of(list.begin(), list.end(), [&](const ScreenModeEntry& e) {
                        return e.width == m.Width && e.height == m.Height;
                    });
                    if (listed)
                        continue;
                } else if ((LONG)m.Width > limitW || (LONG)m.Height > limitH) {
                    continue;
                }
                list.push_back({m.Width, m.Height, m.RefreshRate, m.Format, (int)adapter});
            }
        }
    }
}

void FillDisplayControls(HWND window) {
    IDirect3D9Ex* d3d = Object();
    // The device: what its type can do on adapter 0.
    const DWORD type = Setting(u"DevType", D3DDEVTYPE_HAL);
    D3DCAPS9 caps{};
    const bool usable =
        d3d && SUCCEEDED(d3d->GetDeviceCaps(0, (D3DDEVTYPE)type, &caps)) && caps.PresentationIntervals;
    D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    if (d3d)
        d3d->GetAdapterDisplayMode(0, &desktop);
    const bool canWindow =
        !usable || SUCCEEDED(d3d->CheckDeviceType(0, (D3DDEVTYPE)type, desktop.Format, desktop.Format, TRUE));
    bool fullscreen = Setting(u"Fullscreen", 0) != 0 || (usable && !canWindow);
    const bool vsync = Setting(u"Vsync", 1) != 0;
    // Full colour: always, on systems from Windows Vista on.
    g_running.backBuffer = D3DFMT_X8R8G8B8;
    g_running.vsync = vsync;

    if (window) {
        DisplayControlsCheck(window, 1272, fullscreen);
        Enable(window, 1272, canWindow);
        DisplayControlsCheck(window, 1273, true);
        Hide(window, 1273);
        DisplayControlsCheck(window, 1278, vsync);
        DisplayControlsCheck(window, 1280, Setting(u"HWCursor", 1) != 0);
        DisplayControlsCheck(window, 1279, Setting(u"ShaderEnable", 1) != 0);
        DisplayControlsCheck(window, 1284, Setting(u"WheelEnable", 1) != 0);
        DisplayControlsCheck(window, 1281, Setting(u"MipMap", 1) != 0);
        // Desktop composition can be switched off only on Windows Vista and 7; the 9-on-12 layer is never
        // there; the movie options stay hidden.
        DisplayControlsCheck(window, 1282, Setting(u"DwmComposition", 1) == 0);
        Hide(window, 1282);
        DisplayControlsCheck(window, 1296, false);
        Hide(window, 1296);
        DisplayControlsCheck(window, 1285, Setting(u"MovieSkip", 0) != 0);
        const DWORD evr = Setting(u"EvrMode2", 0);
        DisplayControlsCheck(window, 1286, (int32_t)evr > 0 || evr == 0);
        Hide(window, 1285);
        Hide(window, 1286);
    }

    // The chosen mode.
    const ScreenMode fallback = ChooseDefaultScreenSize();
    UINT refresh = Setting(u"RefreshRate", 0);
    int adapter = (int)Setting(u"DisplayAdapter", 0);
    int width = (int)Setting(u"ScreenWidth", (DWORD)fallback.width);
    int height = (int)Setting(u"ScreenHeight", (DWORD)fallback.height);
    const int adapters = d3d ? (int)d3d->GetAdapterCount() : 1;
    if (adapter != 0 && (adapter < 0 || adapter >= adapters))
        adapter = 0, refresh = 0;
    if (!fullscreen) {
        adapter = 0;
        refresh = desktop.RefreshRate;
    } else if (refresh == 0) {
        refresh = desktop.RefreshRate;
    }

    HWND combo = window ? GetDlgItem(window, 1274) : nullptr;
    if (combo)
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EnumScreenModes(g_fullScreen, false);
    std::sort(g_fullScreen.begin(), g_fullScreen.end(), ScreenModeLess);
    if (!g_fullScreen.empty()) {
        const ScreenModeEntry* best = &g_fullScreen[0];
        for (const ScreenModeEntry& e : g_fullScreen) {
            const int64_t se = ScaleFactor(e), sb = ScaleFactor(*best);
            if (se != sb                     ? se > sb
                : e.height != best->height   ? e.height > best->height
                : e.width != best->width     ? e.width > best->width
                : e.adapter != best->adapter ? e.adapter < best->adapter
                                             : e.refresh > best->refresh)
                best = &e;
        }
        g_bestAdapter = best->adapter;
    }

    if (!fullscreen) {
        EnumScreenModes(g_current, true);
        if (usable || !g_current.empty()) {
            auto addMissing = [&](UINT w, UINT h) {
                const bool listed =
                    std::any_of(g_current.begin(), g_current.end(),
                                [&](const ScreenModeEntry& e) { return e.width == w && e.height == h; });
                if (!listed)
                    g_current.push_back({w, h, refresh, g_running.backBuffer, 0});
            };
            if (desktop.Width >= 1280 && desktop.Height >= 720) {
                addMissing(1280, 720);
            } else {
                addMissing(800, 600);
                if (width >= 1280 || height >= 720)
                    width = 800, height = 600;
            }
            addMissing((UINT)fallback.width, (UINT)fallback.height);
        }
        std::sort(g_current.begin(), g_current.end(), ScreenModeLess);
    } else {
        g_current = g_fullScreen;
        const bool chosenListed =
            std::any_of(g_current.begin(), g_current.end(), [&](const ScreenModeEntry& e) {
                return e.width == (UINT)width && e.height == (UINT)height && e.refresh == refresh &&
                       e.adapter == adapter;
            });
        if (!chosenListed) {
            // The nearest size that reaches the chosen one from below.
            const ScreenModeEntry* candidate = nullptr;
            UINT cw = 0, ch = 0;
            for (const ScreenModeEntry& e : g_current)
                if ((cw < (UINT)width && e.width > cw) || (ch < (UINT)height && e.height > ch)) {
                    candidate = &e;
                    cw = e.width;
                    ch = e.height;
                }
            if (candidate && cw > 0 && ch > 0) {
                width = (int)cw, height = (int)ch;
                refresh = candidate->refresh;
                adapter = candidate->adapter;
            } else {
                width = (int)desktop.Width, height = (int)desktop.Height;
            }
        }
    }

    g_running.width = width;
    g_running.height = height;
    g_running.refresh = fullscreen ? refresh : 0;
    g_running.adapter = fullscreen ? adapter : 0;
    g_running.fullscreen = fullscreen;
    int selected = -1;
    for (size_t i = 0; i < g_current.size(); ++i) {
        const ScreenModeEntry& e = g_current[i];
        const bool chosen = e.width == (UINT)width && e.height == (UINT)height &&
                            e.format == g_running.backBuffer &&
                            (!fullscreen || (e.refresh == refresh && e.adapter == adapter));
        if (chosen && selected < 0) {
            selected = (int)i;
            g_running.width = (int)e.width;
            g_running.height = (int)e.height;
            g_running.refresh = fullscreen ? e.refresh : 0;
            g_running.adapter = fullscreen ? e.adapter : 0;
        }
        if (!combo)
            continue;
        char text[64];
        if (!fullscreen)
            std::snprintf(text, sizeof text, "%4u x %4u", e.width, e.height);
        else if (e.adapter == adapter)
            std::snprintf(text, sizeof text, "%4u x %4u %uHz", e.width, e.height, e.refresh);
        else
            std::snprintf(text, sizeof text, "#%d  %4u x %4u %uHz", e.adapter + 1, e.width, e.height,
                          e.refresh);
        std::u16string item = Item(text);
        if (!fullscreen) {
            const bool fullOk =
                std::any_of(g_fullScreen.begin(), g_fullScreen.end(), [&](const ScreenModeEntry& f) {
                    return f.width == e.width && f.height == e.height && f.adapter == 0;
                });
            if (!fullOk)
                item += system_text.get(INTERNATIONAL::SYSTEM_MODE_NO_FULL_SCREEN);
        }
        const float aspect = (float)e.width / (float)e.height;
        if (aspect - 16.0f / 9.0f > 0.01f)
            item += system_text.get(INTERNATIONAL::SYSTEM_MODE_WIDER);
        else if (aspect - 16.0f / 9.0f < -0.01f)
            item += system_text.get(INTERNATIONAL::SYSTEM_MODE_TALLER);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    }
    g_running.aspect = g_running.height ? (double)g_running.width / g_running.height : 16.0 / 9.0;
    if (combo) {
        SendMessageW(combo, CB_SETCURSEL, (WPARAM)selected, 0);
        FitComboDropWidth(combo);
        if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) {
            SendMessageW(combo, CB_ADDSTRING, 0,
                         (LPARAM)system_text.get(INTERNATIONAL::SYSTEM_NO_RESOLUTION));
            SendMessageW(combo, CB_SETCURSEL, 0, 0);
        }
    }
    if (window)
        if (HWND best = GetDlgItem(window, 1276)) {
            const bool several =
                std::any_of(g_fullScreen.begin(), g_fullScreen.end(),
                            [](const ScreenModeEntry& e) { return e.adapter != g_fullScreen[0].adapter; });
            SendMessageW(best, BM_SETSTYLE, several ? BS_SPLITBUTTON : BS_PUSHBUTTON, TRUE);
        }

    // The shell's screen state follows.
    g_screen.width = g_running.width;
    g_screen.height = g_running.height;
    g_screen.windowed = !g_running.fullscreen;
    g_screen.adapter = g_running.adapter;
}

const std::vector<ScreenModeEntry>& FullScreenModes() {
    return g_fullScreen;
}

const std::vector<ScreenModeEntry>& CurrentModes() {
    return g_current;
}

int BestAdapter() {
    return g_bestAdapter;
}

const RunningDisplay& RunningDisplayValues() {
    return g_running;
}

namespace {

class LauncherDisplaySettings final : public IDisplaySettings {
  public:
    void ApplyDisplaySettings(D3DPRESENT_PARAMETERS* p) override {
        DefaultDisplaySettings().ApplyDisplaySettings(p);
        p->Windowed = g_running.fullscreen ? FALSE : TRUE;
        p->BackBufferFormat = g_running.backBuffer;
        p->FullScreen_RefreshRateInHz = g_running.fullscreen ? g_running.refresh : 0;
        p->PresentationInterval =
            g_running.vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
};

LauncherDisplaySettings g_displaySettings;

} // namespace

void SetMonitorRectsForTesting(bool (*rect)(HMONITOR monitor, RECT* out)) {
    g_monitorRects = rect;
}

void InstallLauncherDisplaySettings() {
    SetDisplaySettings(&g_displaySettings);
}

} // namespace launcher
