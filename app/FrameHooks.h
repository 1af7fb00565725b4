// Per-frame work of modules above the shell that the frame function calls: stepping the sprites and drawing
// the auto-drawn ones at the end of the frame. The program installs them before WinMain; an empty member does
// nothing.
#pragma once

#include <functional>

struct SpriteFrameHooks {
    std::function<void(double dt)> updateSprites;
    std::function<void()> drawSprites;
};
void SetSpriteFrameHooks(SpriteFrameHooks hooks);
const SpriteFrameHooks& GetSpriteFrameHooks();
