// Monitor DPI from SDL's display query, with an override and 96 as the answer without a display.
#include "platform/user/dpi.h"

#include "platform/user/UserInternal.h"
#include "platform/win32/winerror.h"

#include <SDL.h>
#include <atomic>

namespace {
std::atomic<UINT> g_override{0};
}

namespace platform {
void SetMonitorDpiOverride(UINT dpi) {
    g_override.store(dpi, std::memory_order_relaxed);
}
} // namespace platform

HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE, UINT* dpiX, UINT* dpiY) {
    if (!hmonitor || !dpiX || !dpiY)
        return E_INVALIDARG;
    UINT dpi = g_override.load(std::memory_order_relaxed);
    if (dpi == 0) {
        dpi = 96;
        const int index = MonitorIndex(hmonitor);
        float ddpi = 0, hdpi = 0, vdpi = 0;
        if (index >= 0 && platform::user::VideoStarted() &&
            SDL_GetDisplayDPI(index, &ddpi, &hdpi, &vdpi) == 0 && vdpi > 0)
            dpi = (UINT)(vdpi + 0.5f);
    }
    *dpiX = *dpiY = dpi;
    return S_OK;
}
