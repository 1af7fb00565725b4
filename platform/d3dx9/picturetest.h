// The plain-library yardstick the picture benchmark compares the decoders with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace d3dxpic::picturetest {

// libjpeg-turbo's own decode of a JPEG file into a new BGRA buffer, without this layer's checks or picture
// record: what the JPEG decoder is measured against. False when the library refuses the file.
bool DecodeJpegPlain(const uint8_t* data, size_t size, std::unique_ptr<uint8_t[]>* bgra, uint32_t* width,
                     uint32_t* height);

} // namespace d3dxpic::picturetest
