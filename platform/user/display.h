// Whether the program's windows reach a person: a display to show them on; the display's GL driver loaded
// ahead of the first window.
#pragma once

#include <string>
#include <vector>

namespace platform {
// Starts video when it has not started and tells whether its windows are seen. With no display to connect
// to, SDL falls back to drivers that draw nowhere (offscreen, dummy); those serve only a run that names
// them in SDL_VIDEODRIVER. False, with the reason in `why`, when there is no display or video did not start.
bool DisplayReachable(std::string* why);

// Starts loading the libraries of the GL driver that the main window's context will use, on a thread of its
// own, so that creating the context later finds them loaded. Call it once video has started (the driver
// follows the video driver: GLX on X11, EGL on Wayland, nothing for drivers that draw nowhere); later calls
// do nothing. The loaded libraries stay loaded.
void PreloadGraphicsDriver();
// Waits until the loading that PreloadGraphicsDriver started has ended and returns what it loaded (names as
// opened); empty when it never started or had nothing to load.
std::vector<std::string> WaitForGraphicsDriverPreload();
// True while the loading that PreloadGraphicsDriver started goes on; never waits.
bool GraphicsDriverPreloading();
} // namespace platform
