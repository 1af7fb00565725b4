#include "app/ShellServices.h"

namespace {
SystemMenuServices g_systemMenuServices;
}

void SetSystemMenuServices(SystemMenuServices services) {
    g_systemMenuServices = std::move(services);
}

const SystemMenuServices& GetSystemMenuServices() {
    return g_systemMenuServices;
}
