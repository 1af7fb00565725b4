#include "app/FrameHooks.h"

namespace {
SpriteFrameHooks g_spriteHooks;
WidgetFrameHooks g_widgetHooks;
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
