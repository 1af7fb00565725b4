// The graphics module's per-frame services, installed into the shell at start-up.
#pragma once

namespace graphics {

// The frame steps every layer-0 sprite (ISprite::UpdateAll) and, after the process stack has drawn, draws the
// auto-drawn sprites (ISprite::DrawAutoSprites).
void InstallFrameServices();

} // namespace graphics
