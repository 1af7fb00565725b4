// The ui module's per-frame services, installed into the shell at start-up.
#pragma once

namespace ui {

// The frame updates the widget registry (input, cursor, advance registry) before the scene and draws it after
// the classic menus, then steps its frame serial; it clears the balloons' drawn marks before drawing and
// draws the balloons nobody drew at the end; the frame menus update before the widgets, draw after the
// sprites, see every window message and load the window frame pictures at start-up.
void InstallFrameServices();

} // namespace ui
