#include "app/FrameHooks.h"

namespace {
SpriteFrameHooks g_spriteHooks;
WidgetFrameHooks g_widgetHooks;
MenuFrameHooks g_menuHooks;
} // namespace

void SetSpriteFrameHooks(SpriteFrameHooks hooks) {
    g_spriteHooks = std::move(hooks);
}

const SpriteFrameHooks& GetSpriteFrameHooks() {
    return g_spriteHooks;
}

void SetWidgetFrameHooks(WidgetFrameHooks hooks) {
    g_widgetHooks = std::move(hooks);
}

const WidgetFrameHooks& GetWidgetFrameHooks() {
    return g_widgetHooks;
}

void SetMenuFrameHooks(MenuFrameHooks hooks) {
    g_menuHooks = std::move(hooks);
}

const MenuFrameHooks& GetMenuFrameHooks() {
    return g_menuHooks;
}
