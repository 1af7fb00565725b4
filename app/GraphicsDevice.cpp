// The graphics lock, the registries' device and the screen-quad depth.
#include "app/GraphicsDevice.h"

#include <atomic>

namespace {
std::atomic<IDirect3DDevice9Ex*> g_device{nullptr};
} // namespace

float ScreenQuadDepth = 0.0f;

CriticalSection& GraphicsLock() {
    static CriticalSection lock;
    return lock;
}

IDirect3DDevice9Ex* GraphicsDevice() {
    return g_device.load();
}

void SetGraphicsDevice(IDirect3DDevice9Ex* device) {
    g_device.store(device);
}
