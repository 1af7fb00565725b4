#include "program/Services.h"

#include "menus/SystemMenu.h"

namespace program {

void InstallServices() {
    menus::InstallSystemMenus();
}

} // namespace program
