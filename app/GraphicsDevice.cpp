// The registries' device.
#include "app/GraphicsDevice.h"

#include <atomic>

namespace {
std::atomic<IDirect3DDevice9Ex*> g_testDevice{nullptr};
} // namespace

IDirect3DDevice9Ex* GraphicsDevice() {
    if (IDirect3DDevice9Ex* device = g_testDevice.load())
        return device;
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

void SetGraphicsDevice(IDirect3DDevice9Ex* device) {
    g_testDevice.store(device);
}
