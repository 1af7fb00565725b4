// The input the effect test bench reads each frame: keyboard, mouse and pad states (now and before), the
// cursor in the main window and the window's size. The program reads the shell's input state; tests install
// their own source.
#pragma once

#include "platform/windows.h"

#include <cstdint>

namespace lumenta {

struct BenchInput {
    bool hasKeyboard = false, hasMouse = false, hasPad = false;
    BYTE keys[256] = {}, previousKeys[256] = {}; // held = high bit
    BYTE buttons[8] = {}, previousButtons[8] = {};
    int32_t wheel = 0;                // the frame's wheel value (its sign counts)
    int32_t mouseDx = 0, mouseDy = 0; // the frame's mouse movement
    int32_t stickX = 0, stickY = 0;   // -1000 to 1000, y down
    BYTE padButtons[128] = {}, previousPadButtons[128] = {};
    POINT cursor{0, 0};       // in client coordinates
    POINT screenCursor{0, 0}; // in screen coordinates
    RECT client{0, 0, 0, 0};  // the main window's client rectangle

    bool KeyHeld(int vk) const { return hasKeyboard && vk >= 0 && vk < 256 && (keys[vk] & 0x80); }
    bool KeyPressed(int vk) const { return KeyHeld(vk) && !(previousKeys[vk] & 0x80); }
    bool KeyReleased(int vk) const {
        return hasKeyboard && vk >= 0 && vk < 256 && !(keys[vk] & 0x80) && (previousKeys[vk] & 0x80);
    }
    bool ButtonHeld(int b) const { return hasMouse && b >= 0 && b < 8 && (buttons[b] & 0x80); }
    bool ButtonPressed(int b) const { return ButtonHeld(b) && !(previousButtons[b] & 0x80); }
    bool ButtonReleased(int b) const {
        return hasMouse && b >= 0 && b < 8 && !(buttons[b] & 0x80) && (previousButtons[b] & 0x80);
    }
    bool PadHeld(int b) const { return hasPad && b >= 0 && b < 128 && (padButtons[b] & 0x80); }
    bool PadPressed(int b) const { return PadHeld(b) && !(previousPadButtons[b] & 0x80); }
    bool CursorInClient() const {
        return cursor.x >= client.left && cursor.x < client.right && cursor.y >= client.top &&
               cursor.y < client.bottom;
    }
};

// The input of this frame from the installed source (by default the shell's input state and main window).
BenchInput ReadBenchInput();
// Tests install their own source; null restores the default.
void SetBenchInputSource(BenchInput (*source)());

} // namespace lumenta
