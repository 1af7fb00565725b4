#include "program/Services.h"

#include "graphics/FrameServices.h"
#include "menus/SystemMenu.h"
#include "program/SceneServices.h"
#include "scene/graphic_scopes.h"

namespace program {

void InstallServices() {
    graphics::InstallFrameServices();
    menus::InstallSystemMenus();
    quillon::graphic::install_shader_switch();
    InstallSceneEffectServices();
}

} // namespace program
