// The picture canvas of the demo data generator and its file writers.
#pragma once

#include "platform/d3dx9/PictureCodec.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mkdemo {

// An A8R8G8B8 picture; pixels outside it are ignored.
struct Canvas {
    d3dxpic::Picture pic;
    Canvas(uint32_t w, uint32_t h) { pic.Allocate(d3dxpic::PixelFormat::A8R8G8B8, w, h); }
    void Set(uint32_t x, uint32_t y, uint32_t argb) {
        if (x >= pic.width || y >= pic.height)
            return;
        uint8_t* p = pic.pixels.data() + ((size_t)y * pic.width + x) * 4;
        p[0] = (uint8_t)argb;
        p[1] = (uint8_t)(argb >> 8);
        p[2] = (uint8_t)(argb >> 16);
        p[3] = (uint8_t)(argb >> 24);
    }
};

inline bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

inline bool WritePng(const std::filesystem::path& path, const Canvas& c) {
    std::vector<uint8_t> file;
    std::string error;
    if (!d3dxpic::EncodePicture(d3dxpic::FileKind::Png, c.pic, &file, &error)) {
        std::fprintf(stderr, "mkdemo: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return WriteFile(path, file);
}

} // namespace mkdemo
