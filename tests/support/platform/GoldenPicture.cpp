#include "tests/support/platform/GoldenPicture.h"

#include "platform/d3dx9/PictureCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string GoldenPath(const std::string& folder, const std::string& name) {
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    return std::string(source ? source : ".") + "/tests/" + folder + "/golden/" + name;
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h) {
    d3dxpic::Picture pic;
    if (!pic.Allocate(d3dxpic::PixelFormat::X8R8G8B8, w, h))
        return false;
    std::memcpy(pic.pixels.data(), argb.data(), argb.size() * 4);
    std::vector<uint8_t> file;
    std::string error;
    if (!d3dxpic::EncodePicture(d3dxpic::FileKind::Png, pic, &file, &error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
    return bool(out);
}

bool ReadPng(const std::string& path, std::vector<uint32_t>* argb, uint32_t* w, uint32_t* h) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d3dxpic::Picture pic;
    std::string error;
    if (file.empty() || !d3dxpic::DecodePicture(file.data(), file.size(), &pic, &error))
        return false;
    *w = pic.width;
    *h = pic.height;
    argb->resize(size_t(pic.width) * pic.height);
    std::memcpy(argb->data(), pic.pixels.data(), argb->size() * 4);
    for (uint32_t& p : *argb)
        p |= 0xFF000000u;
    return true;
}

void ExpectGolden(const std::string& folder, const std::string& name, const std::vector<uint32_t>& argb,
                  uint32_t w, uint32_t h, int tolerance) {
    const std::string path = GoldenPath(folder, name);
    const char* update = std::getenv("VELMORRA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(path, argb, w, h)) << path;
        return;
    }
    std::vector<uint32_t> expected;
    uint32_t ew = 0, eh = 0;
    ASSERT_TRUE(ReadPng(path, &expected, &ew, &eh))
        << path << " is missing; run with VELMORRA_UPDATE_GOLDEN=1";
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    size_t differing = 0;
    for (size_t i = 0; i < argb.size(); ++i)
        for (int shift : {0, 8, 16}) {
            int a = (argb[i] >> shift) & 0xFF, b = (expected[i] >> shift) & 0xFF;
            if (std::abs(a - b) > tolerance) {
                ++differing;
                break;
            }
        }
    EXPECT_LE(differing, argb.size() / 200) << name << ": " << differing << " pixels differ";
}

void ExpectGoldenScreenshotArea(const std::string& screenshot, uint32_t width, uint32_t height,
                                const std::string& folder, const std::string& name, uint32_t x0, uint32_t y0,
                                uint32_t w, uint32_t h, int tolerance) {
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(screenshot, keep, std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(screenshot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d3dxpic::Picture pic;
    std::string error;
    if (bytes.empty() || !d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) {
        ADD_FAILURE() << "screenshot " << screenshot << " unreadable: " << error;
        return;
    }
    if (pic.width != width || pic.height != height) {
        ADD_FAILURE() << "screenshot is " << pic.width << "x" << pic.height << ", not " << width << "x"
                      << height;
        return;
    }
    const d3dxpic::PixelFormatInfo* format = d3dxpic::FindPixelFormat(pic.format);
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    if (!format || x0 + w > width || y0 + h > height ||
        !d3dxpic::ReadArgb(pic.format, pic.Level(0, 0), d3dxpic::RowPitch(*format, pic.width), pic.width,
                           pic.height, argb.data())) {
        ADD_FAILURE() << "screenshot " << screenshot << ": unknown format or area outside the picture";
        return;
    }
    std::vector<uint32_t> area((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            area[(size_t)y * w + x] = argb[(size_t)(y0 + y) * pic.width + x0 + x] | 0xFF000000u;
    ExpectGolden(folder, name, area, w, h, tolerance);
}

} // namespace testsupport
