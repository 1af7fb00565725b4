// A headless Direct3D 9 device (EGL surfaceless on Mesa) for tests and benchmarks: one set-up, read-back of
// the back buffer, and the count of states and values the device logged as unsupported since it was made.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

namespace testsupport {

struct HeadlessDeviceOptions {
    UINT width = 64;
    UINT height = 64;
    D3DFORMAT depthStencil = D3DFMT_UNKNOWN; // none
    DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
};

class HeadlessDevice {
  public:
    explicit HeadlessDevice(const HeadlessDeviceOptions& options = {});
    ~HeadlessDevice();
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    // The present parameters the device is made with: an X8R8G8B8 lockable back buffer of the size, windowed,
    // presenting at once, with the depth buffer when one is asked for.
    static D3DPRESENT_PARAMETERS PresentParameters(const HeadlessDeviceOptions& options);

    // Null when no headless OpenGL 3.3 core context could be made (result() tells what CreateDeviceEx said).
    IDirect3DDevice9Ex* device() const { return device_; }
    IDirect3D9Ex* d3d() const { return d3d_; }
    const D3DPRESENT_PARAMETERS& pp() const { return pp_; }
    HRESULT result() const { return result_; }

    // Releases the device now; returns what its Release returned (0 when nothing else holds it).
    ULONG ReleaseDevice();
    // States or values the device logged as unsupported since it was made; a test that draws expects 0.
    unsigned NewUnsupported() const;
    // The back buffer, top row first, as 0xAARRGGBB words.
    std::vector<uint32_t> ReadBack() const;

  private:
    IDirect3D9Ex* d3d_ = nullptr;
    IDirect3DDevice9Ex* device_ = nullptr;
    D3DPRESENT_PARAMETERS pp_{};
    HRESULT result_ = E_FAIL;
    unsigned unsupportedBefore_ = 0;
};

// Counts the states and values logged as unsupported from its making on, for tests whose device another
// object makes (the application's device).
class UnsupportedStateWatch {
  public:
    UnsupportedStateWatch();
    unsigned NewUnsupported() const;

  private:
    unsigned before_;
};

} // namespace testsupport
