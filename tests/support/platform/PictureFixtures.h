// Picture files made in code for the texture, plane and image-cache tests.
#pragma once

#include "platform/d3dx9/PictureCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imagefixtures {

// A w x h picture of 0xAARRGGBB pixels written as a file of the kind (PNG, JPEG, BMP, DDS); the layout
// decides whether alpha is kept.
std::string PictureFile(d3dxpic::FileKind kind, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                        d3dxpic::PixelFormat layout = d3dxpic::PixelFormat::X8R8G8B8);
// A picture of one colour.
std::string FlatPicture(d3dxpic::FileKind kind, uint32_t w, uint32_t h, uint32_t argb,
                        d3dxpic::PixelFormat layout = d3dxpic::PixelFormat::X8R8G8B8);
// Every pixel different: red from x, green from y.
std::vector<uint32_t> Gradient(uint32_t w, uint32_t h);

} // namespace imagefixtures
