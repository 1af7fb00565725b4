#include "scene/screen_geometry.h"

#include "app/InterfaceScale.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/WndProc.h"

#include <algorithm>

namespace quillon::screen_geometry {

RECT layout_rect() {
    return g_picture.rect;
}

SIZE screen_size() {
    return ScreenSize();
}

double interface_scale() {
    return InterfaceScale();
}

double aspect_ratio() {
    SIZE s = screen_size();
    if (s.cx <= 0 || s.cy <= 0)
        return 16.0 / 9.0;
    return (double)s.cx / s.cy;
}

HWND main_window() {
    return GetMainWindow();
}

} // namespace quillon::screen_geometry
