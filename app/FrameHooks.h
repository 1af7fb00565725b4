// Per-frame work of modules above the shell that the frame function calls: stepping the sprites and drawing
// the auto-drawn ones at the end of the frame; updating and drawing the menu widgets. The program installs
// them before WinMain; an empty member does nothing.
#pragma once

#include "platform/windows.h"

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
    // Speech balloons: the drawn marks cleared before the frame draws, the balloons nobody drew drawn last.
    std::function<void()> clearBalloonMarks;
    std::function<void()> drawBalloons;
    // The program's end: the registry's open tooltip closed while the fonts and textures it holds still live.
    std::function<void()> closeTooltip;
};
void SetWidgetFrameHooks(WidgetFrameHooks hooks);
const WidgetFrameHooks& GetWidgetFrameHooks();

// The frame menus' share of the frame and the window procedure: update (before the widgets), drawing (after
// the sprites), whether every menu is hidden, the window messages (never consumed) and loading the window
// frame pictures at start-up.
struct MenuFrameHooks {
    std::function<void(double dt)> updateMenus;
    std::function<void()> drawMenus;
    std::function<bool()> menusAllHidden;
    std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> menusHandleMessage;
    std::function<void()> loadWindowFrame;
};
void SetMenuFrameHooks(MenuFrameHooks hooks);
const MenuFrameHooks& GetMenuFrameHooks();
