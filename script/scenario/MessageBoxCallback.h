// The scripted message box's frame-menu callback: the backlog keys while it is open, and closing it (and
// handing the activation on) when the player decides, cancels, moves past its last row or turns the wheel
// toward the text.
#pragma once

#include "ui/framemenu/FrameMenu.h"

namespace scenario {

// Seconds during which the box ignores closing input after it opened; the player's update counts it down.
extern double messageBoxCloseDelay;

// The callback: `next` is the menu (CMenu*) that becomes active when the box closes.
int MessageBoxCallback(CMenu* menu, int code, intptr_t argument, void* next);

} // namespace scenario
