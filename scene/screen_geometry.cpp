#include "scene/screen_geometry.h"

#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/WndProc.h"

#include <algorithm>

namespace quillon::screen_geometry {

RECT layout_rect() {
    return g_picture.rect;
}

SIZE screen_size() {
    const D3DApplication* app = D3DApplication::Get();
    if (app && app->device && app->presentParameters.BackBufferWidth &&
        app->presentParameters.BackBufferHeight)
        return SIZE{(LONG)app->presentParameters.BackBufferWidth,
                    (LONG)app->presentParameters.BackBufferHeight};
    return SIZE{g_screen.width, g_screen.height};
}

double interface_scale() {
    SIZE s = screen_size();
    return std::min(s.cx / 1280.0, s.cy / 720.0);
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
