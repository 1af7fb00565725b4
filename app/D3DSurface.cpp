// The surface registry and its reset handling.
#include "app/D3DSurface.h"

#include "app/D3DApplication.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
std::vector<D3DSurface*>& D3DSurfaceRegistry() {
    static std::vector<D3DSurface*> registry;
    return registry;
}
} // namespace

D3DSurface::D3DSurface() {
    CriticalSectionLock lock(GraphicsLock());
    D3DSurfaceRegistry().push_back(this);
}

D3DSurface::~D3DSurface() = default;

size_t D3DSurface::Count() {
    CriticalSectionLock lock(GraphicsLock());
    return D3DSurfaceRegistry().size();
}

LONG D3DSurface::Release() {
    LONG left = --refCount;
    if (left != 0)
        return left;
    CriticalSectionLock lock(GraphicsLock());
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    std::free(name);
    name = nullptr;
    auto& registry = D3DSurfaceRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    delete this;
    return 0;
}

void D3DSurface::OnLostDevice() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DSurface* s : D3DSurfaceRegistry())
        if (s->desc.Pool == D3DPOOL_DEFAULT && s->surface) {
            s->surface->Release();
            s->surface = nullptr;
        }
}

HRESULT D3DSurface::OnResetDevice() {
    CriticalSectionLock lock(GraphicsLock());
    D3DApplication* app = D3DApplication::Get();
    if (app == nullptr || app->device == nullptr)
        return E_FAIL;
    IDirect3DDevice9Ex* device = app->device;
    for (D3DSurface* s : D3DSurfaceRegistry()) {
        if (s->desc.Pool != D3DPOOL_DEFAULT || s->surface)
            continue;
        const D3DSURFACE_DESC& d = s->desc;
        HRESULT hr;
        if (s->lockable == -1 && s->discard == -1)
            hr = device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_DEFAULT,
                                                     &s->surface, nullptr);
        else if (s->lockable == -1)
            hr = device->CreateDepthStencilSurface(d.Width, d.Height, d.Format, d.MultiSampleType,
                                                   d.MultiSampleQuality, s->discard, &s->surface, nullptr);
        else
            hr = device->CreateRenderTarget(d.Width, d.Height, d.Format, d.MultiSampleType,
                                            d.MultiSampleQuality, s->lockable, &s->surface, nullptr);
        if (FAILED(hr)) {
            s->surface = nullptr;
            quillon::log_print_w(u"%S: %S \"%s\"", "D3DSurface::OnResetDevice", HResultName(hr),
                                 s->name ? s->name : u"no name");
            return hr;
        }
    }
    return S_OK;
}

void D3DSurface::ReleaseAll() {
    CriticalSectionLock lock(GraphicsLock());
    while (!D3DSurfaceRegistry().empty())
        D3DSurfaceRegistry().front()->Release();
}
