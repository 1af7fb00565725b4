// The graphics lock and the device that the texture, plane and image-cache registries work with, and the
// depth of the program's pre-transformed screen quads.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qlib/Lock.h"

// Guards the device's reset and release, the texture, plane, surface and effect registries and the image
// cache; the frame holds it while it updates and draws planes. Recursive.
CriticalSection& GraphicsLock();

// The device textures and planes are made on, or null. The device owner sets it when it makes and releases
// the device; no reference is taken.
IDirect3DDevice9Ex* GraphicsDevice();
void SetGraphicsDevice(IDirect3DDevice9Ex* device);

// The z of every pre-transformed 2D quad (texture quads, colour fills, fonts, menus, sprites); 0 at start.
extern float ScreenQuadDepth;
