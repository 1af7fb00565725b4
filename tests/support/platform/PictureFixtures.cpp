// Picture files made in code with the program's own encoders.
#include "tests/support/platform/PictureFixtures.h"

#include <gtest/gtest.h>

namespace imagefixtures {

std::string PictureFile(d3dxpic::FileKind kind, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                        d3dxpic::PixelFormat layout) {
    d3dxpic::Picture picture;
    EXPECT_TRUE(picture.Allocate(layout, w, h));
    d3dxpic::WriteArgb(layout, argb.data(), w, h, picture.pixels.data(),
                       d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(layout), w));
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(d3dxpic::EncodePicture(kind, picture, &file, &error)) << error;
    return std::string(file.begin(), file.end());
}

std::string FlatPicture(d3dxpic::FileKind kind, uint32_t w, uint32_t h, uint32_t argb,
                        d3dxpic::PixelFormat layout) {
    return PictureFile(kind, w, h, std::vector<uint32_t>((size_t)w * h, argb), layout);
}

std::vector<uint32_t> Gradient(uint32_t w, uint32_t h) {
    std::vector<uint32_t> argb((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            argb[(size_t)y * w + x] = 0xFF000000u | (((x * 255) / (w > 1 ? w - 1 : 1)) << 16) |
                                      (((y * 255) / (h > 1 ? h - 1 : 1)) << 8);
    return argb;
}

} // namespace imagefixtures
