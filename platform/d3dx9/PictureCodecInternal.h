// The per-format readers and writers behind PictureCodec.h, and the helpers they share.
#pragma once

#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/byteorder.h"

namespace d3dxpic {

inline uint32_t GetU32BE(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

// Sets the reason a reader or writer gives up and gives false, so `return Fail(error, "...")` ends it.
inline bool Fail(std::string* error, const char* text) {
    *error = text;
    return false;
}

// Whether a picture of these sizes is accepted at all.
inline bool SizeAccepted(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureEdge && height <= kMaxPictureEdge &&
           width * height <= kMaxPicturePixels;
}

bool PngInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error);
// The PNG and BMP readers write level 0 into the rows the target gives; `read` receives the header's facts.
bool PngDecode(const uint8_t* data, size_t size, const TexelTarget& target, PictureInfo* read,
               std::string* error);
// Whether a PNG file of `size` bytes can hold a picture of these sizes.
bool PngPixelsFit(uint32_t width, uint32_t height, size_t size);
bool PngEncode(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, std::vector<uint8_t>* file,
               std::string* error);

bool JpegInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error);
bool JpegDecode(const uint8_t* data, size_t size, Picture* picture, std::string* error);
bool JpegEncode(const uint32_t* argb, uint32_t w, uint32_t h, int quality, std::vector<uint8_t>* file,
                std::string* error);

// `dib`: the bytes start at the info header (no 14-byte file header).
bool BmpInfo(const uint8_t* data, size_t size, bool dib, PictureInfo* info, std::string* error);
bool BmpDecode(const uint8_t* data, size_t size, bool dib, const TexelTarget& target, PictureInfo* read,
               std::string* error);
// Whether the BMP file holds the pixels its header claims.
bool BmpPixelsFit(const uint8_t* data, size_t size, bool dib);
bool BmpEncode(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, bool dib,
               std::vector<uint8_t>* file);
// The size of that file, and the file written into `out` (that many bytes).
size_t BmpEncodedSize(uint32_t w, uint32_t h, bool alpha, bool dib);
// That file's header alone, giving where its rows start (the bottom row first, each BmpStride bytes).
size_t BmpStride(uint32_t w, bool alpha);
uint8_t* BmpWriteHeader(uint32_t w, uint32_t h, bool alpha, bool dib, uint8_t* out);
void BmpWrite(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, bool dib, uint8_t* out);

bool DdsInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error);
bool DdsDecode(const uint8_t* data, size_t size, Picture* picture, std::string* error);
bool DdsEncode(const Picture& picture, std::vector<uint8_t>* file, std::string* error);

} // namespace d3dxpic
