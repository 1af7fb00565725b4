// The X display of a window test seen from outside the program, as a person sees it: the picture on the
// screen, the top-level windows mapped there, and pointer clicks that go through the X server to whichever
// window lies under the pointer (a dialog left on screen takes them, as it would take a person's).
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct ScreenWindow {
    unsigned long id = 0; // the X window
    int x = 0, y = 0, width = 0, height = 0;
    bool game = false; // the game's own window
};

// The top-level windows mapped on the screen, bottom first; empty without a display.
std::vector<ScreenWindow> MappedWindows();
// The mapped windows besides the game's.
std::vector<ScreenWindow> ForeignWindows();
// Where the game window's client area starts on the screen; false without it.
bool GameWindowOrigin(int* x, int* y);
// The screen's picture as 0xRRGGBB values, row by row; empty without a display.
std::vector<uint32_t> ScreenPixels(int* width, int* height);
// A press or release of the left button at a point of the game window's client area, through the X server.
void ScreenClick(int x, int y, bool down);
// Moves the pointer to a point of the game window's client area, through the X server.
void ScreenPointer(int x, int y);
// A press or release of a key (an X key symbol, XK_Escape = 0xFF1B) through the X server, to the window that
// has the keyboard.
void ScreenKey(unsigned long keysym, bool down);
// Moves the pointer to the screen's bottom-right corner, off the game window: a pointer left where a test
// clicked would stand over the next run's menus and choose their items by hovering.
void ParkPointer();

} // namespace testsupport
