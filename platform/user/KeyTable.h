// Translation between SDL key scancodes and Windows virtual-key codes with their set-1 scan codes.
#pragma once

#include "platform/win32/windef.h"

namespace platform::user {

struct KeyCode {
    BYTE vk;       // virtual-key code (0 = no key)
    WORD scan;     // set-1 scan code
    bool extended; // the key sends the 0xE0 prefix (right-hand modifiers, arrows, keypad Enter and '/', ...)
};

// The key for an SDL scancode (SDL_Scancode value); vk 0 when the key has no Windows counterpart.
KeyCode KeyFromSdlScancode(int sdlScancode);
// The SDL scancode of a virtual-key code (left-hand key for the generic modifiers), or 0.
int SdlScancodeFromVk(int vk);
// The scan code of a virtual-key code (MapVirtualKey VK_TO_VSC), or 0.
UINT ScanFromVk(int vk);
// The SDL scancode of a set-1 scan code and extended flag, or 0.
int SdlScancodeFromScan(UINT scan, bool extended);
// The virtual-key code of a set-1 scan code and extended flag, or 0.
UINT VkFromScan(UINT scan, bool extended);

} // namespace platform::user
