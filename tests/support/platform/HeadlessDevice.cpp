#include "tests/support/platform/HeadlessDevice.h"

#include "platform/d3d9/d3d9test.h"

#include <cstring>

namespace testsupport {

D3DPRESENT_PARAMETERS HeadlessDevice::PresentParameters(const HeadlessDeviceOptions& options) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = options.width;
    pp.BackBufferHeight = options.height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (options.depthStencil != D3DFMT_UNKNOWN) {
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = options.depthStencil;
        pp.Flags |= D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    }
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

HeadlessDevice::HeadlessDevice(const HeadlessDeviceOptions& options) : pp_(PresentParameters(options)) {
    unsupportedBefore_ = d3d9test::UnsupportedCount();
    result_ = Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d_);
    if (FAILED(result_))
        return;
    result_ = d3d_->CreateDeviceEx(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, options.behaviour, &pp_,
                                   nullptr, &device_);
    if (FAILED(result_))
        device_ = nullptr;
}

HeadlessDevice::~HeadlessDevice() {
    ReleaseDevice();
    if (d3d_)
        d3d_->Release();
}

ULONG HeadlessDevice::ReleaseDevice() {
    if (!device_)
        return 0;
    const ULONG left = device_->Release();
    device_ = nullptr;
    return left;
}

unsigned HeadlessDevice::NewUnsupported() const {
    return d3d9test::UnsupportedCount() - unsupportedBefore_;
}

std::vector<uint32_t> HeadlessDevice::ReadBack() const {
    std::vector<uint32_t> pixels((size_t)pp_.BackBufferWidth * pp_.BackBufferHeight);
    IDirect3DSurface9* back = nullptr;
    if (!device_ || FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return {};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        for (UINT y = 0; y < pp_.BackBufferHeight; ++y)
            std::memcpy(&pixels[(size_t)y * pp_.BackBufferWidth],
                        static_cast<const uint8_t*>(locked.pBits) + (size_t)y * locked.Pitch,
                        (size_t)pp_.BackBufferWidth * 4);
        back->UnlockRect();
    } else {
        pixels.clear();
    }
    back->Release();
    return pixels;
}

UnsupportedStateWatch::UnsupportedStateWatch() : before_(d3d9test::UnsupportedCount()) {}

unsigned UnsupportedStateWatch::NewUnsupported() const {
    return d3d9test::UnsupportedCount() - before_;
}

} // namespace testsupport
