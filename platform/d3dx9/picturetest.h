// The plain-library yardstick the picture benchmark compares the decoders with.
#pragma once

#include "platform/win32/uninitialized.h"

#include <cstddef>
#include <cstdint>

namespace d3dxpic::picturetest {

// libjpeg-turbo's own decode of a JPEG file into a new BGRA buffer, without this layer's checks or picture
// record: what the JPEG decoder is measured against. The buffer is made the way a decoded picture's pixels are
// (the same allocator, so a fresh block of the same kind), so that the two differ only in the decoding around
// the library. False when the library refuses the file.
bool DecodeJpegPlain(const uint8_t* data, size_t size, UninitializedBytes* bgra, uint32_t* width,
                     uint32_t* height);

} // namespace d3dxpic::picturetest
