#include "app/FrameHooks.h"

namespace {
SpriteFrameHooks g_spriteHooks;
}

void SetSpriteFrameHooks(SpriteFrameHooks hooks) {
    g_spriteHooks = std::move(hooks);
}

const SpriteFrameHooks& GetSpriteFrameHooks() {
    return g_spriteHooks;
}
