// Hooks that let tests and benchmarks drive the Direct3D layer into states a GL context never reaches by
// itself, and the plain-OpenGL yardstick the draw benchmark compares the layer with.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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
// Draws a device handed to GL (a batch of UP draws counts once).
uint64_t GLDrawCount(IDirect3DDevice9* device);
// Bytes of the storage texel uploads are staged in (0 where GL has no buffer storage).
size_t TexelStagingSize(IDirect3DDevice9* device);
// Gathering consecutive UP draws into one GL draw, on by default; off, every draw goes to GL by itself.
void SetBatching(IDirect3DDevice9* device, bool on);
// Programs sampling several stage-0 textures in one batch pick each pixel's by branches, as on GLs that may
// shade several triangles' pixels together; off by default (where the GL allows, they index an array).
void SetTextureSetsByBranches(IDirect3DDevice9* device, bool on);
// Under D3DCREATE_MULTITHREADED, the device's own thread takes the device lock without a locked instruction
// where the system allows (on by default); off, every thread takes the lock's mutex. Set while no other
// thread uses the device.
void SetFastDeviceLock(IDirect3DDevice9* device, bool on);
// Skipping presents of frames that would draw the picture already shown, on by default; off, every frame is
// drawn (benchmarks that time the same frame again and again).
void SetFrameSkipping(IDirect3DDevice9* device, bool on);
// Copies between surfaces (StretchRect, and Present's copy to the window) drawn as a quad by a program of
// the device, on by default; off, they are GL blits, the yardstick the drawn copies are compared with.
void SetCopiesDrawn(IDirect3DDevice9* device, bool on);
// Frames a device skipped so far.
uint64_t SkippedFrames(IDirect3DDevice9* device);
// Frames a device drew only inside the rectangle where they differed from the picture shown, the last such
// rectangle, and the rectangles inside it that frame was drawn in, one play-back each.
uint64_t DamagedFrames(IDirect3DDevice9* device);
RECT LastDamage(IDirect3DDevice9* device);
std::vector<RECT> LastDamageRects(IDirect3DDevice9* device);
// The pixels drawing a frame once more is reckoned to cost when its changed boxes are joined into rectangles
// (boxes farther apart than that are drawn in rectangles of their own); negative: the device's own reckoning.
void SetDamagePassCost(IDirect3DDevice9* device, int64_t pixels);
// Copies between surfaces (StretchRect) a device handed to GL.
uint64_t GLCopyCount(IDirect3DDevice9* device);
// Hands every draw made so far to GL and waits until GL has carried them out. The wait counts as GL work
// from outside the device: the next frame is not compared with the one before it.
void Finish(IDirect3DDevice9* device);
// Waits until GL has carried out every draw it was given (a frame's after its Present), leaving the
// device's comparison of frames as it is: between two frames of the game nothing else touches GL either.
void WaitForGL(IDirect3DDevice9* device);

// True when a device binds the named GL function to its context's entry point as it starts, before the
// function's first call (platform/d3d9/D3D9EntryPoints.cpp).
bool BindsGLEntryPoint(std::string_view name);

// Quads drawn by plain OpenGL in one indexed draw on the device's own context, into its current render
// target: 4 vertices a quad in two-triangle-strip order, laid out as FVF XYZRHW|DIFFUSE|TEX1, the texture
// sampled by point and multiplied by the diffuse colour, blended source alpha plus one. What the layer's
// own UP draws of the same quads are measured against.
class RawQuads {
  public:
    virtual ~RawQuads() = default;
    // Uploads the vertices and draws them (the device's own state is left as the device expects it).
    virtual void Draw(const void* vertices, uint32_t quads) = 0;
    static std::unique_ptr<RawQuads> Create(IDirect3DDevice9* device, IDirect3DTexture9* texture);
};

} // namespace d3d9test
