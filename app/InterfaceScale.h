// The screen's size as drawing sees it and the interface scale the pictures and texts of the interface are
// drawn at.
#pragma once

#include "platform/windows.h"

// The back buffer's size, or the configured screen size while no device exists.
SIZE ScreenSize();
// The smaller of width / 1280 and height / 720 of the screen.
double InterfaceScale();
