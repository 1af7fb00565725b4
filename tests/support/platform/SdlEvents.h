// Synthetic SDL input for window tests: key, wheel and mouse events for the program's window, pushed into
// SDL's queue so that they reach the game through its message loop and input layer like a player's.
#pragma once

#include <SDL.h>

namespace testsupport {

// The SDL window of the first live top-level window (the game's), or null.
SDL_Window* GameWindow();
void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE);
// Typed text, as the keyboard's text input gives it (at most 31 bytes).
void PushText(const char* utf8);
void PushWheel(int y);
// Warps the pointer there (client pixels) and reports the motion.
void PushMouseMove(int x, int y);
void PushMouseButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT);
// Warps the pointer there without a motion event, then presses or lets go of the left button.
void PushClickAt(int x, int y, bool down);

} // namespace testsupport
