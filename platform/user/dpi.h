// Monitor DPI in the shape of the system's per-monitor DPI query.
#pragma once

#include "platform/win32/windef.h"

enum MONITOR_DPI_TYPE {
    MDT_EFFECTIVE_DPI = 0,
    MDT_ANGULAR_DPI = 1,
    MDT_RAW_DPI = 2,
    MDT_DEFAULT = MDT_EFFECTIVE_DPI
};

// The DPI of a monitor, the same value for both axes: the override when one is set, otherwise the display's
// DPI as SDL reports it once the video subsystem runs, otherwise 96. E_INVALIDARG for a null monitor or
// output pointer.
HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);

namespace platform {
// Makes every monitor answer this DPI (0 removes the override). For tests and for a user setting.
void SetMonitorDpiOverride(UINT dpi);
} // namespace platform
