#include "app/ShellServices.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
SystemMenuServices g_systemMenuServices;
LauncherShellServices g_launcherShellServices;
std::vector<std::pair<SystemMenuListener, void*>> g_systemMenuListeners;
} // namespace

void SetSystemMenuServices(SystemMenuServices services) {
    g_systemMenuServices = std::move(services);
}

const SystemMenuServices& GetSystemMenuServices() {
    return g_systemMenuServices;
}

void SetLauncherShellServices(LauncherShellServices services) {
    g_launcherShellServices = std::move(services);
}

const LauncherShellServices& GetLauncherShellServices() {
    return g_launcherShellServices;
}

void RegisterSystemMenuListener(SystemMenuListener listener, void* data) {
    if (listener)
        g_systemMenuListeners.emplace_back(listener, data);
}

void UnregisterSystemMenuListener(SystemMenuListener listener, void* data) {
    auto it =
        std::find(g_systemMenuListeners.begin(), g_systemMenuListeners.end(), std::make_pair(listener, data));
    if (it != g_systemMenuListeners.end())
        g_systemMenuListeners.erase(it);
}

void NotifySystemMenuListeners(int opened) {
    // A listener may register or unregister while it is told: work on a copy, skipping pairs removed since.
    const auto listeners = g_systemMenuListeners;
    for (const auto& entry : listeners)
        if (std::find(g_systemMenuListeners.begin(), g_systemMenuListeners.end(), entry) !=
            g_systemMenuListeners.end())
            entry.first(opened, entry.second);
}
