// Hooks that let tests drive the Direct3D layer into states a GL context never reaches by itself.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace d3d9test {

// While set, TestCooperativeLevel, CheckDeviceState and Present answer D3DERR_DEVICELOST.
void ForceDeviceLost(IDirect3DDevice9* device, bool lost);
// The next ResetEx fails with D3DERR_INVALIDCALL and leaves the device as it was.
void FailNextReset(IDirect3DDevice9* device);
// States and values logged as unsupported so far (all devices); tests expect it not to grow.
unsigned UnsupportedCount();
// Draw calls made and generated programs cached by a device.
uint64_t DrawCount(IDirect3DDevice9* device);
size_t ProgramCount(IDirect3DDevice9* device);

} // namespace d3d9test
