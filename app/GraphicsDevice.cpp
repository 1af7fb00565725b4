// The registries' device and their reset and release hooks.
#include "app/GraphicsDevice.h"

#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/ImageCache.h"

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

void AddPictureHooks(D3DResourceHooks* hooks) {
    hooks->planesLost = [] { D3DPlane::SurfacesLost(); };
    hooks->planesRestore = [] { return D3DPlane::SurfacesRestore(); };
    hooks->releasePlanes = [] { D3DPlane::ReleaseAll(); };
    hooks->texturesLost = [] { D3DTexture::TakeDownAll(); };
    hooks->texturesRestore = [] { return D3DTexture::RestoreAll(); };
    hooks->releaseTextures = [] { D3DTexture::ReleaseAll(); };
    hooks->clearTextureNames = [] { D3DTexture::ClearCacheNames(); };
    hooks->clearImageCache = [] {
        ImageCache::Instance().Clear();
        ImageCache::Instance().ReleaseFactory();
    };
}
