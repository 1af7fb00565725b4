#include "graphics/FrameServices.h"

#include "app/FrameHooks.h"
#include "graphics/sprite/ISprite.h"

namespace graphics {

void InstallFrameServices() {
    SpriteFrameHooks hooks;
    hooks.updateSprites = [](double dt) { ISprite::UpdateAll(dt); };
    hooks.drawSprites = [] { ISprite::DrawAutoSprites(); };
    SetSpriteFrameHooks(std::move(hooks));
}

} // namespace graphics
