#include "program/Services.h"

#include "menus/SystemMenu.h"
#include "scene/graphic_scopes.h"

namespace program {

void InstallServices() {
    menus::InstallSystemMenus();
    quillon::graphic::install_shader_switch();
}

} // namespace program
