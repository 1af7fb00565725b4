#include "script/scenario/ScenarioInput.h"

#include "app/DIApplication.h"
#include "app/MainLoop.h"
#include "app/WndProc.h"

#include <cstring>

namespace scenario {

namespace {
ScenarioInput g_input;
std::function<void(ScenarioInput&)> g_source;
std::function<int(int)> g_bindings;
} // namespace

ScenarioInput& Input() {
    return g_input;
}

void SetInputSource(std::function<void(ScenarioInput&)> source) {
    g_source = std::move(source);
}

void ReadScenarioInput() {
    ScenarioInput& in = g_input;
    if (g_source) {
        g_source(in);
        return;
    }
    HWND main = GetMainWindow();
    in.mainWindowActive = main && GetActiveWindow() == main;
    in.otherWindowActive = ProgramDialogActive() || (main && GetActiveWindow() && GetActiveWindow() != main);
    in.ctrlDown = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    in.paused = g_pause.paused != 0;
    in.pointer = POINT{(LONG)0x80000000, (LONG)0x80000000};
    in.pointerInClient = false;
    if (in.mainWindowActive) {
        POINT p{};
        RECT client{};
        if (GetCursorPos(&p) && ScreenToClient(main, &p) && GetClientRect(main, &client)) {
            in.pointer = p;
            in.pointerInClient =
                p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
        }
    }
    DIApplication* di = DIApplication::Get();
    if (!di) {
        std::memcpy(in.previousKeys, in.keys, 256);
        std::memset(in.keys, 0, 256);
        return;
    }
    std::memcpy(in.keys, di->keys_, 256);
    std::memcpy(in.previousKeys, di->previousKeys_, 256);
    std::memcpy(in.mouse, di->mouse_state_.buttons, 5);
    std::memcpy(in.previousMouse, di->previousMouse_.buttons, 5);
    std::memcpy(in.pad, di->pad_state_.js.rgbButtons, 128);
    std::memcpy(in.previousPad, di->previousPad_.js.rgbButtons, 128);
    in.stickX = di->pad_state_.combinedX;
    in.stickY = di->pad_state_.combinedY;
    in.stickRange = di->rangeMax_ > 0 ? di->rangeMax_ : 1000;
    in.wheel = di->mouse_state_.wheel;
    // Wheel gestures are counted against half a notch, and the accumulator rests just short of that half on
    // the side opposite the last gesture: one notch (120) from rest crosses the threshold, half of one does
    // not. Without a wheel both are 0 and the wheel is ignored.
    in.wheelNotch = di->halfWheelStep_;
    in.wheelRest = di->halfWheelStepMinusOne_;
    in.repeatDelay = di->repeatDelay_;
    in.repeatInterval = di->repeatInterval_;
}

int KeyBinding(int n) {
    return g_bindings ? g_bindings(n) : 0;
}

void SetKeyBindings(std::function<int(int)> bindings) {
    g_bindings = std::move(bindings);
}

} // namespace scenario
