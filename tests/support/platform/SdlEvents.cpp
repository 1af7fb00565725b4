#include "tests/support/platform/SdlEvents.h"

#include "platform/user/UserInternal.h"

namespace testsupport {

SDL_Window* GameWindow() {
    // SDL numbers windows on through the process's life, so after many runs the game's id is a large one.
    return platform::user::GetSDLWindow(platform::user::MainWindow());
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down, Uint16 mod) {
    SDL_Window* w = GameWindow();
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w ? SDL_GetWindowID(w) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
    SDL_Window* w = GameWindow();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = w ? SDL_GetWindowID(w) : 0;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void PushWheel(int y) {
    SDL_Window* w = GameWindow();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = w ? SDL_GetWindowID(w) : 0;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void PushMouseMove(int x, int y) {
    SDL_Window* w = GameWindow();
    if (!w)
        return;
    SDL_WarpMouseInWindow(w, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void PushMouseButton(int x, int y, bool down, Uint8 button) {
    SDL_Window* w = GameWindow();
    if (!w)
        return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void PushClickAt(int x, int y, bool down) {
    if (SDL_Window* w = GameWindow())
        SDL_WarpMouseInWindow(w, x, y);
    PushMouseButton(x, y, down);
}

} // namespace testsupport
