// The screen figures the scene reads from the shell: the 16:9 layout rectangle inside the client area, the
// screen size, the interface scale, the screen aspect ratio and the main window.
#pragma once

#include "platform/windows.h"

namespace quillon::screen_geometry {

// The 16:9 area inside the client area, in client and back-buffer pixels.
RECT layout_rect();
// The back buffer's size, or the configured screen size while no device exists.
SIZE screen_size();
// The smaller of width / 1280 and height / 720 of the screen.
double interface_scale();
// Screen width / height (16/9 when nothing is known).
double aspect_ratio();
HWND main_window();

} // namespace quillon::screen_geometry
