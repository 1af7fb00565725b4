// The device the texture, plane and image-cache registries work with.
#pragma once

#include "app/D3DApplication.h"

// The device textures and planes are made on: the one D3DApplication holds, unless a test handed in its own.
IDirect3DDevice9Ex* GraphicsDevice();
// A device for tests (null: back to D3DApplication's); no reference is taken.
void SetGraphicsDevice(IDirect3DDevice9Ex* device);

