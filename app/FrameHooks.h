// Per-frame work of modules above the shell that the frame function calls: stepping the sprites and drawing
// the auto-drawn ones at the end of the frame; updating and drawing the menu widgets. The program installs
// them before WinMain; an empty member does nothing.
#pragma once

#include <functional>

struct SpriteFrameHooks {
    std::function<void(double dt)> updateSprites;
    std::function<void()> drawSprites;
};
void SetSpriteFrameHooks(SpriteFrameHooks hooks);
const SpriteFrameHooks& GetSpriteFrameHooks();

// The widget registry's frame steps: update (before the scene), draw (after the classic menus) and the frame
// serial step after it.
struct WidgetFrameHooks {
    std::function<void(double dt)> updateWidgets;
    std::function<void()> drawWidgets;
    std::function<void()> advanceWidgetSerial;
};
void SetWidgetFrameHooks(WidgetFrameHooks hooks);
const WidgetFrameHooks& GetWidgetFrameHooks();
