// Picture files: the kind of a file by its signature, and the readers and writers chosen by kind.
#include "platform/d3dx9/PictureCodecInternal.h"

#include <cstring>

namespace d3dxpic {

namespace {

bool LooksLikeDib(const uint8_t* data, size_t size) {
    if (size < 16)
        return false;
    const uint32_t headerSize = le_u32(data);
    return headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
           headerSize == 108 || headerSize == 124;
}

} // namespace

bool DetectFileKind(const uint8_t* data, size_t size, FileKind* kind) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr)
        return false;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        *kind = FileKind::Png;
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        *kind = FileKind::Jpg;
    else if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        *kind = FileKind::Bmp;
    else if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        *kind = FileKind::Dds;
    else if (LooksLikeDib(data, size))
        *kind = FileKind::Dib;
    else
        return false;
    return true;
}

bool ReadPictureInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
    FileKind kind;
    if (!DetectFileKind(data, size, &kind)) {
        *error = "unknown picture file format";
        return false;
    }
    *info = PictureInfo{};
    info->kind = kind;
    switch (kind) {
    case FileKind::Png:
        return PngInfo(data, size, info, error);
    case FileKind::Jpg:
        return JpegInfo(data, size, info, error);
    case FileKind::Bmp:
    case FileKind::Dib:
        return BmpInfo(data, size, kind == FileKind::Dib, info, error);
    case FileKind::Dds:
        return DdsInfo(data, size, info, error);
    default:
        *error = "unsupported picture file format";
        return false;
    }
}

bool DecodePicture(const uint8_t* data, size_t size, Picture* picture, std::string* error) {
    FileKind kind;
    *picture = Picture{};
    if (!DetectFileKind(data, size, &kind)) {
        *error = "unknown picture file format";
        return false;
    }
    bool ok = false;
    switch (kind) {
    case FileKind::Png:
        ok = PngDecode(data, size, picture, error);
        break;
    case FileKind::Jpg:
        ok = JpegDecode(data, size, picture, error);
        break;
    case FileKind::Bmp:
    case FileKind::Dib:
        ok = BmpDecode(data, size, kind == FileKind::Dib, picture, error);
        break;
    case FileKind::Dds:
        ok = DdsDecode(data, size, picture, error);
        break;
    default:
        *error = "unsupported picture file format";
        break;
    }
    if (!ok) {
        *picture = Picture{};
        return false;
    }
    picture->info.kind = kind;
    return true;
}

bool EncodePicture(FileKind kind, const Picture& picture, std::vector<uint8_t>* file, std::string* error) {
    file->clear();
    const PixelFormatInfo* info = FindPixelFormat(picture.format);
    if (info == nullptr || picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() < picture.LevelOffset(picture.faces, 0)) {
        *error = "no pixels to save";
        return false;
    }
    if (kind == FileKind::Dds)
        return DdsEncode(picture, file, error);

    std::vector<uint32_t> argb((size_t)picture.width * picture.height);
    ReadArgb(picture.format, picture.Level(0, 0), RowPitch(*info, picture.width), picture.width,
             picture.height, argb.data());
    switch (kind) {
    case FileKind::Png:
        return PngEncode(argb.data(), picture.width, picture.height, info->alpha, file, error);
    case FileKind::Jpg:
        return JpegEncode(argb.data(), picture.width, picture.height, 90, file, error);
    case FileKind::Bmp:
    case FileKind::Dib:
        return BmpEncode(argb.data(), picture.width, picture.height, info->alpha, kind == FileKind::Dib,
                         file);
    default:
        *error = "unsupported picture file format for saving";
        return false;
    }
}

} // namespace d3dxpic
