// The Windows-shaped platform interface the game code includes.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"
