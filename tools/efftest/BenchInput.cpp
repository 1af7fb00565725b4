#include "tools/efftest/BenchInput.h"

#include "app/DIApplication.h"
#include "app/WndProc.h"

#include <cstring>

namespace lumenta {

namespace {

BenchInput ReadShellInput() {
    BenchInput in;
    if (DIApplication* di = DIApplication::Get()) {
        in.hasKeyboard = di->keyboard_ != nullptr;
        in.hasMouse = di->mouse_ != nullptr;
        in.hasPad = di->pad_ != nullptr || di->xinput_ != nullptr;
        std::memcpy(in.keys, di->keys_, sizeof in.keys);
        std::memcpy(in.previousKeys, di->previousKeys_, sizeof in.previousKeys);
        std::memcpy(in.buttons, di->mouse_state_.buttons, sizeof in.buttons);
        std::memcpy(in.previousButtons, di->previousMouse_.buttons, sizeof in.previousButtons);
        in.wheel = di->mouse_state_.wheel;
        in.mouseDx = di->mouse_state_.dx;
        in.mouseDy = di->mouse_state_.dy;
        // Both pad kinds arrive as one joystick record scaled to -1000..1000.
        in.stickX = di->pad_state_.js.lX;
        in.stickY = di->pad_state_.js.lY;
        std::memcpy(in.padButtons, di->pad_state_.js.rgbButtons, sizeof in.padButtons);
        std::memcpy(in.previousPadButtons, di->previousPad_.js.rgbButtons, sizeof in.previousPadButtons);
    }
    POINT screen{};
    if (GetCursorPos(&screen)) {
        in.screenCursor = screen;
        in.cursor = screen;
        if (HWND main = GetMainWindow()) {
            ScreenToClient(main, &in.cursor);
            GetClientRect(main, &in.client);
        }
    }
    return in;
}

BenchInput (*g_source)() = &ReadShellInput;

} // namespace

BenchInput ReadBenchInput() {
    return g_source();
}

void SetBenchInputSource(BenchInput (*source)()) {
    g_source = source ? source : &ReadShellInput;
}

} // namespace lumenta
