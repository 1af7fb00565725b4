// Picture files in memory: PNG, JPEG, BMP/DIB and DDS decoding into pixels and encoding from pixels, the
// pixel layouts the pictures use (numbered as D3DFORMAT) and conversions between them. No device is involved;
// the D3DX picture functions build on this. It is the platform's picture codec for everyone: game code and
// tools that read or write picture files without a device (the image cache, the cursor, the demo maker)
// include this header; PictureCodecInternal.h is private to the platform.
#pragma once

#include "platform/win32/uninitialized.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace d3dxpic {

// File kinds, numbered as D3DXIMAGE_FILEFORMAT.
enum class FileKind : uint32_t {
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
    Dds = 4,
    Ppm = 5,
    Dib = 6,
    Hdr = 7,
    Pfm = 8
};

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return (uint32_t)(uint8_t)a | ((uint32_t)(uint8_t)b << 8) | ((uint32_t)(uint8_t)c << 16) |
           ((uint32_t)(uint8_t)d << 24);
}

// Pixel layouts, numbered as D3DFORMAT. Multi-byte texels are little-endian words (A8R8G8B8 is B, G, R, A in
// memory).
enum class PixelFormat : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    X4R4G4B4 = 30,
    A2B10G10R10 = 31,
    A8B8G8R8 = 32,
    X8B8G8R8 = 33,
    P8 = 41,
    L8 = 50,
    A8L8 = 51,
    A4L4 = 52,
    DXT1 = FourCC('D', 'X', 'T', '1'),
    DXT2 = FourCC('D', 'X', 'T', '2'),
    DXT3 = FourCC('D', 'X', 'T', '3'),
    DXT4 = FourCC('D', 'X', 'T', '4'),
    DXT5 = FourCC('D', 'X', 'T', '5'),
};

struct PixelFormatInfo {
    PixelFormat format;
    const char* name;
    uint32_t bitsPerPixel; // for block formats: bits per texel on average
    bool compressed;       // 4x4 blocks
    uint32_t blockBytes;   // bytes per 4x4 block when compressed
    bool alpha;            // carries an alpha channel
};

// The layout's description, or null for a layout these functions cannot read or write (P8 included: palettes
// are expanded when a file is decoded).
const PixelFormatInfo* FindPixelFormat(PixelFormat format);
// Bytes of one row (of texels, or of 4x4 blocks) and the number of such rows.
uint32_t RowPitch(const PixelFormatInfo& info, uint32_t width);
uint32_t RowCount(const PixelFormatInfo& info, uint32_t height);
// Bytes of a whole level; 0 when the sizes overflow.
size_t LevelBytes(const PixelFormatInfo& info, uint32_t width, uint32_t height);

// Size limits of a picture this program accepts from a file.
constexpr uint32_t kMaxPictureEdge = 16384;
constexpr uint64_t kMaxPicturePixels = 64ull << 20;

// What a file's header tells about the picture.
struct PictureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t levels = 1;                       // mip levels stored in the file
    bool cube = false;                         // a cube map with six faces
    PixelFormat format = PixelFormat::Unknown; // the format the file describes (P8 and R8G8B8 included)
    FileKind kind = FileKind::Bmp;
};

// Bytes of a picture: growing the vector leaves new bytes as they are, so a decoder that writes every byte
// pays for no zero fill first.
using PixelBytes = UninitializedBytes;

// A decoded picture: `faces` faces (6 for a cube map, else 1), each with `levels` mip levels, stored face
// after face and level after level, every level's rows tightly packed (pitch = RowPitch).
struct Picture {
    PictureInfo info; // as read from the file
    PixelFormat format =
        PixelFormat::Unknown; // the layout of `pixels` (palettes expanded, RGB widened to 32 bits)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 1;
    uint32_t faces = 1;
    PixelBytes pixels;

    uint32_t LevelWidth(uint32_t level) const {
        return level >= 32 || (width >> level) == 0 ? 1 : width >> level;
    }
    uint32_t LevelHeight(uint32_t level) const {
        return level >= 32 || (height >> level) == 0 ? 1 : height >> level;
    }
    size_t LevelSize(uint32_t level) const;
    size_t LevelOffset(uint32_t face, uint32_t level) const;
    const uint8_t* Level(uint32_t face, uint32_t level) const {
        return pixels.data() + LevelOffset(face, level);
    }
    uint8_t* Level(uint32_t face, uint32_t level) { return pixels.data() + LevelOffset(face, level); }
    // Makes a picture of the layout, zero-filled (or left as the memory was, for a caller that writes every
    // byte); false when the sizes are refused.
    bool Allocate(PixelFormat layout, uint32_t w, uint32_t h, uint32_t levelCount = 1, uint32_t faceCount = 1,
                  bool zeroFill = true);
};

// The kind of file the bytes start with, judged by its signature; false when none is known.
bool DetectFileKind(const uint8_t* data, size_t size, FileKind* kind);

// Reads the header only (a leading part of the file is enough for PNG, BMP and DDS, and for JPEG when its
// frame header is inside). False with a reason in `error` when the bytes are not a picture this program
// reads.
bool ReadPictureInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error);

// Decodes a whole file. PNG, JPEG and BMP give A8R8G8B8 or X8R8G8B8 pixels; DDS keeps its stored layout (DXT
// blocks stay compressed). False with a reason when the file is broken, truncated or lies about its sizes.
bool DecodePicture(const uint8_t* data, size_t size, Picture* picture, std::string* error);

// Rows a decoder writes level 0 of a picture into: the first row and the distance to the next (negative for
// rows that run bottom-up), 32-bit texels, or with `packed` the texels of an opaque PNG picture as three
// bytes (blue, green, red).
struct TexelRows {
    uint8_t* first = nullptr;
    ptrdiff_t pitch = 0;
    bool packed = false;
};
// Gives the rows for a picture of the layout and sizes, or none (first null) to refuse it.
using TexelTarget = std::function<TexelRows(PixelFormat format, uint32_t width, uint32_t height)>;

// The layout DecodePicture gives for the file (`info` its header) when DecodePictureInto can decode it: PNG
// and BMP/DIB files, which decode to one level of A8R8G8B8 or X8R8G8B8 texels. False for other files and for
// a file too short for the pixels its header claims, so that no room is made for a picture that is not there.
bool DecodesIntoRows(const uint8_t* data, size_t size, const PictureInfo& info, PixelFormat* format);
// Decodes such a file straight into rows the caller holds, each texel as DecodePicture gives it, so that no
// picture of its own is made. `format`, `width` and `height` are what DecodesIntoRows and the header tell;
// a file that decodes to anything else is refused before a row is written (false, `refused` set). A broken
// file gives false with a reason, its rows partly written.
bool DecodePictureInto(const uint8_t* data, size_t size, PixelFormat format, uint32_t width, uint32_t height,
                       TexelRows rows, bool* refused, std::string* error);

// Decodes a PNG file straight into the BMP file EncodeBmpInto writes for its picture, with no picture of its
// own: `allocate` gets that file's size and gives memory for it (null gives up). Other files are refused
// before anything is allocated (false, `refused` set), as is, once its memory was given, a file whose
// pixels turn out other than its header told; a broken file gives false with a reason.
bool DecodePngAsBmp(const uint8_t* data, size_t size, const std::function<uint8_t*(size_t)>& allocate,
                    bool* refused, std::string* error);

// Writes a file of the kind from the picture: PNG, JPEG, BMP and DIB from level 0 of face 0 (converted to
// 8-bit colour; BMP/DIB are 24-bit bottom-up without alpha, 32-bit with it), DDS with every level and face in
// the picture's own layout. False with a reason for an unsupported kind or layout.
bool EncodePicture(FileKind kind, const Picture& picture, std::vector<uint8_t>* file, std::string* error);
// The BMP file EncodePicture writes, straight into memory the caller owns: its size (0 for a picture without
// pixels), then the file itself (false unless `size` is that size).
size_t EncodedBmpSize(const Picture& picture);
bool EncodeBmpInto(const Picture& picture, uint8_t* out, size_t size);

// ---- Pixel conversion ----

// Reads a w x h block of texels of `format` (the block's rows `pitch` bytes apart, starting at texel column 0
// of `src`) into 0xAARRGGBB words; layouts without alpha read as opaque. Block formats need the whole 4x4
// blocks covering the area.
bool ReadArgb(PixelFormat format, const uint8_t* src, size_t pitch, uint32_t w, uint32_t h, uint32_t* argb);
// Writes 0xAARRGGBB words as texels of `format`; block formats are compressed (whole 4x4 blocks, edges
// repeated).
bool WriteArgb(PixelFormat format, const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* dst, size_t pitch);

// Scales 0xAARRGGBB pixels: point sampling, or a linear (box-averaging on reduction) filter.
void ScaleArgb(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t* dst, uint32_t dw, uint32_t dh,
               bool linear);

} // namespace d3dxpic
