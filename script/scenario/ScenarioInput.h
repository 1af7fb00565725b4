// The input the scenario player reads in one frame: keys, mouse buttons, pad buttons and stick, the wheel,
// the pointer and the window state, taken from the input layer and the window system at the frame's start
// (tests fill it themselves).
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>

struct ScenarioInput {
    BYTE keys[256]{}, previousKeys[256]{};
    BYTE mouse[5]{}, previousMouse[5]{};
    BYTE pad[128]{}, previousPad[128]{};
    int32_t stickX = 0, stickY = 0;
    int32_t stickRange = 1000;
    int32_t wheel = 0;       // the frame's wheel movement
    int32_t wheelNotch = 60; // a gesture's threshold: half a notch of 120
    int32_t wheelRest = 59;  // where the accumulator rests after a gesture
    double repeatDelay = 0.5, repeatInterval = 0.04;
    bool ctrlDown = false; // the Ctrl key, asynchronously
    bool mainWindowActive = true;
    bool otherWindowActive = false; // a dialog of the program has the focus
    POINT pointer{0, 0};            // client coordinates
    bool pointerInClient = false;
    bool paused = false;

    bool KeyDown(int vk) const { return vk > 0 && vk < 256 && (keys[vk] & 0x80); }
    bool KeyPressed(int vk) const { return KeyDown(vk) && !(previousKeys[vk] & 0x80); }
    bool MouseDown(int b) const { return b >= 0 && b < 5 && (mouse[b] & 0x80); }
    bool MousePressed(int b) const { return MouseDown(b) && !(previousMouse[b] & 0x80); }
    bool PadDown(int b) const { return b >= 0 && b < 128 && (pad[b] & 0x80); }
    bool PadPressed(int b) const { return PadDown(b) && !(previousPad[b] & 0x80); }
    // The stick threshold: 90 % of the range, at least 1.
    int32_t StickThreshold() const { return stickRange * 9 / 10 > 1 ? stickRange * 9 / 10 : 1; }
};

namespace scenario {

// The frame's input (read by ReadScenarioInput, or set by tests).
ScenarioInput& Input();
// Takes the frame's input from the input layer and the window system.
void ReadScenarioInput();
// When set, ReadScenarioInput leaves the input as it is (tests drive it).
void SetInputSource(std::function<void(ScenarioInput&)> source);

// The keyboard key of the player's key binding n (1 next, 4 confirm, 5 cancel, 6 skip); 0 without one.
int KeyBinding(int n);
void SetKeyBindings(std::function<int(int)> bindings);

} // namespace scenario
