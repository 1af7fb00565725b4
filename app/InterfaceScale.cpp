#include "app/InterfaceScale.h"

#include "app/D3DApplication.h"
#include "app/MainWindow.h"

#include <algorithm>

SIZE ScreenSize() {
    const D3DApplication* app = D3DApplication::Get();
    if (app && app->device && app->presentParameters.BackBufferWidth &&
        app->presentParameters.BackBufferHeight)
        return SIZE{(LONG)app->presentParameters.BackBufferWidth,
                    (LONG)app->presentParameters.BackBufferHeight};
    return SIZE{g_screen.width, g_screen.height};
}

double InterfaceScale() {
    const SIZE s = ScreenSize();
    return std::min(s.cx / 1280.0, s.cy / 720.0);
}
