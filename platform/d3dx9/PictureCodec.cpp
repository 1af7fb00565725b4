// Picture files: the kind of a file by its signature, and the readers and writers chosen by kind.
#include "platform/d3dx9/PictureCodecInternal.h"

#include <bit>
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
    // The PNG and BMP readers write into a picture of their own.
    const TexelTarget own = [picture](PixelFormat format, uint32_t width, uint32_t height) {
        if (!picture->Allocate(format, width, height, 1, 1, false))
            return TexelRows{};
        return TexelRows{picture->pixels.data(), ptrdiff_t(width) * 4};
    };
    bool ok = false;
    switch (kind) {
    case FileKind::Png:
        ok = PngDecode(data, size, own, &picture->info, error);
        break;
    case FileKind::Jpg:
        ok = JpegDecode(data, size, picture, error);
        break;
    case FileKind::Bmp:
    case FileKind::Dib:
        ok = BmpDecode(data, size, kind == FileKind::Dib, own, &picture->info, error);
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

bool DecodesIntoRows(const uint8_t* data, size_t size, const PictureInfo& info, PixelFormat* format) {
    if (info.kind == FileKind::Png) {
        *format = info.format;
        return PngPixelsFit(info.width, info.height, size);
    }
    if ((info.kind != FileKind::Bmp && info.kind != FileKind::Dib) ||
        !BmpPixelsFit(data, size, info.kind == FileKind::Dib))
        return false;
    // A BMP file's texels come out with alpha only when it has an alpha mask; palettes and 24-bit ones are
    // opaque.
    const PixelFormatInfo* layout = FindPixelFormat(info.format);
    *format = info.format != PixelFormat::P8 && layout && layout->alpha ? PixelFormat::A8R8G8B8
                                                                        : PixelFormat::X8R8G8B8;
    return true;
}

bool DecodePictureInto(const uint8_t* data, size_t size, PixelFormat format, uint32_t width, uint32_t height,
                       TexelRows rows, bool* refused, std::string* error) {
    *refused = false;
    FileKind kind;
    if (!DetectFileKind(data, size, &kind) ||
        (kind != FileKind::Png && kind != FileKind::Bmp && kind != FileKind::Dib)) {
        *refused = true;
        *error = "not a picture decoded into rows";
        return false;
    }
    const TexelTarget given = [&](PixelFormat f, uint32_t w, uint32_t h) {
        if (f != format || w != width || h != height) {
            *refused = true;
            return TexelRows{};
        }
        return rows;
    };
    PictureInfo read;
    return kind == FileKind::Png ? PngDecode(data, size, given, &read, error)
                                 : BmpDecode(data, size, kind == FileKind::Dib, given, &read, error);
}

bool DecodePngAsBmp(const uint8_t* data, size_t size, const std::function<uint8_t*(size_t)>& allocate,
                    bool* refused, std::string* error) {
    PictureInfo info;
    *refused = !ReadPictureInfo(data, size, &info, error) || info.kind != FileKind::Png ||
               !PngPixelsFit(info.width, info.height, size);
    if (*refused)
        return false;
    const bool alpha = info.format == PixelFormat::A8R8G8B8;
    uint8_t* file = allocate(BmpEncodedSize(info.width, info.height, alpha, false));
    if (file == nullptr)
        return Fail(error, "PNG: out of memory");
    uint8_t* bottom = BmpWriteHeader(info.width, info.height, alpha, false, file);
    const size_t stride = BmpStride(info.width, alpha);
    // The rows run bottom-up; an opaque picture's rows are three bytes a texel, padded with zeros.
    const TexelTarget rows = [&](PixelFormat format, uint32_t width, uint32_t height) {
        if (format != info.format || width != info.width || height != info.height) {
            *refused = true;
            return TexelRows{};
        }
        return TexelRows{bottom + (height - 1) * stride, -(ptrdiff_t)stride, !alpha};
    };
    PictureInfo read;
    if (!PngDecode(data, size, rows, &read, error))
        return false;
    const size_t used = (size_t)info.width * (alpha ? 4 : 3);
    for (uint32_t y = 0; y < info.height && used < stride; ++y)
        std::memset(bottom + y * stride + used, 0, stride - used);
    return true;
}

namespace {

bool HasPixels(const Picture& picture, const PixelFormatInfo* info) {
    return info != nullptr && picture.width != 0 && picture.height != 0 &&
           picture.pixels.size() >= picture.LevelOffset(picture.faces, 0);
}

// Level 0 of face 0 as 0xAARRGGBB words: 32-bit ARGB pictures are read in place (the writers ignore the
// alpha byte of a picture without alpha), other layouts are converted into `converted`.
const uint32_t* ArgbOf(const Picture& picture, const PixelFormatInfo& info,
                       std::vector<uint32_t>* converted) {
    static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
    if (picture.format == PixelFormat::A8R8G8B8 || picture.format == PixelFormat::X8R8G8B8)
        return reinterpret_cast<const uint32_t*>(picture.Level(0, 0));
    converted->resize((size_t)picture.width * picture.height);
    ReadArgb(picture.format, picture.Level(0, 0), RowPitch(info, picture.width), picture.width,
             picture.height, converted->data());
    return converted->data();
}

} // namespace

bool EncodePicture(FileKind kind, const Picture& picture, std::vector<uint8_t>* file, std::string* error) {
    file->clear();
    const PixelFormatInfo* info = FindPixelFormat(picture.format);
    if (!HasPixels(picture, info)) {
        *error = "no pixels to save";
        return false;
    }
    if (kind == FileKind::Dds)
        return DdsEncode(picture, file, error);

    std::vector<uint32_t> converted;
    const uint32_t* argb = nullptr;
    switch (kind) {
    case FileKind::Png:
        argb = ArgbOf(picture, *info, &converted);
        return PngEncode(argb, picture.width, picture.height, info->alpha, file, error);
    case FileKind::Jpg:
        argb = ArgbOf(picture, *info, &converted);
        return JpegEncode(argb, picture.width, picture.height, 90, file, error);
    case FileKind::Bmp:
    case FileKind::Dib:
        argb = ArgbOf(picture, *info, &converted);
        return BmpEncode(argb, picture.width, picture.height, info->alpha, kind == FileKind::Dib, file);
    default:
        *error = "unsupported picture file format for saving";
        return false;
    }
}

size_t EncodedBmpSize(const Picture& picture) {
    const PixelFormatInfo* info = FindPixelFormat(picture.format);
    return HasPixels(picture, info) ? BmpEncodedSize(picture.width, picture.height, info->alpha, false) : 0;
}

bool EncodeBmpInto(const Picture& picture, uint8_t* out, size_t size) {
    const PixelFormatInfo* info = FindPixelFormat(picture.format);
    if (!HasPixels(picture, info) || out == nullptr ||
        size != BmpEncodedSize(picture.width, picture.height, info->alpha, false))
        return false;
    std::vector<uint32_t> converted;
    BmpWrite(ArgbOf(picture, *info, &converted), picture.width, picture.height, info->alpha, false, out);
    return true;
}

} // namespace d3dxpic
