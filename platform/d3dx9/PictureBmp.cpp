// BMP and DIB pictures: our own reader (1/4/8-bit palettes, RLE4/RLE8, 16/24/32-bit with or without bit
// fields, bottom-up and top-down rows) and writer (24-bit, or 32-bit with an alpha mask, bottom-up).
#include "platform/d3dx9/PictureCodecInternal.h"

#include <bit>
#include <cstring>

namespace d3dxpic {

namespace {

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

struct BmpHeader {
    size_t headerStart = 0; // offset of the info header in the bytes
    uint32_t headerSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    uint32_t paletteCount = 0;
    size_t paletteOffset = 0;
    uint32_t paletteEntryBytes = 4;
    size_t pixelOffset = 0; // 0: right behind the palette
    PixelFormat fileFormat = PixelFormat::Unknown;
    bool alpha = false;
};

bool PictureBmpReadHeader(const uint8_t* data, size_t size, bool dib, BmpHeader* h, std::string* error) {
    size_t pos = 0;
    if (!dib) {
        if (size < 14 || data[0] != 'B' || data[1] != 'M')
            return Fail(error, "BMP: no file header");
        h->pixelOffset = le_u32(data + 10);
        pos = 14;
    }
    if (size < pos + 4)
        return Fail(error, "BMP: truncated info header");
    h->headerStart = pos;
    h->headerSize = le_u32(data + pos);
    const uint32_t hs = h->headerSize;
    if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124)
        return Fail(error, "BMP: unknown info header size");
    if (size - pos < hs)
        return Fail(error, "BMP: truncated info header");
    const uint8_t* p = data + pos;
    int64_t width, height;
    if (hs == 12) {
        width = le_u16(p + 4);
        height = (int16_t)le_u16(p + 6);
        h->bitCount = le_u16(p + 10);
        h->paletteEntryBytes = 3;
    } else {
        width = (int32_t)le_u32(p + 4);
        height = (int32_t)le_u32(p + 8);
        h->bitCount = le_u16(p + 14);
        h->compression = le_u32(p + 16);
        h->paletteCount = le_u32(p + 32);
    }
    if (le_u16(p + (hs == 12 ? 8 : 12)) != 1)
        return Fail(error, "BMP: plane count is not 1");
    h->topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || !SizeAccepted((uint64_t)width, (uint64_t)height))
        return Fail(error, "BMP: picture size refused");
    h->width = (uint32_t)width;
    h->height = (uint32_t)height;

    size_t after = pos + hs;
    switch (h->compression) {
    case kBiRgb:
        break;
    case kBiRle8:
    case kBiRle4:
        if (h->bitCount != (h->compression == kBiRle8 ? 8u : 4u) || h->topDown)
            return Fail(error, "BMP: run-length coding does not fit the bit count");
        break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
        if (h->bitCount != 16 && h->bitCount != 32)
            return Fail(error, "BMP: bit fields need 16 or 32 bits per pixel");
        uint32_t count = h->compression == kBiAlphaBitfields ? 4 : 3;
        if (hs == 40) {
            // The masks follow the short header.
            if (size - after < 4 * count)
                return Fail(error, "BMP: truncated bit masks");
            after += 4 * count;
        } else {
            // Longer headers hold the masks themselves (from 56 bytes on with the alpha mask).
            count = (hs - 40) / 4 < 4 ? (hs - 40) / 4 : 4;
            if (count < 3)
                return Fail(error, "BMP: bit masks missing");
        }
        for (uint32_t i = 0; i < count; ++i)
            h->masks[i] = le_u32(data + pos + 40 + 4 * i);
        break;
    }
    default:
        return Fail(error, "BMP: unsupported compression");
    }

    switch (h->bitCount) {
    case 1:
    case 4:
    case 8: {
        const uint32_t max = 1u << h->bitCount;
        if (h->paletteCount == 0)
            h->paletteCount = max;
        if (h->paletteCount > max)
            return Fail(error, "BMP: palette larger than the bit count allows");
        h->fileFormat = PixelFormat::P8;
        break;
    }
    case 16:
        if (h->compression == kBiRgb) {
            h->masks[0] = 0x7C00;
            h->masks[1] = 0x03E0;
            h->masks[2] = 0x001F;
        }
        h->paletteCount = 0;
        break;
    case 24:
        if (h->compression != kBiRgb)
            return Fail(error, "BMP: 24-bit pictures take no compression");
        h->fileFormat = PixelFormat::R8G8B8;
        h->paletteCount = 0;
        break;
    case 32:
        if (h->compression == kBiRgb) {
            h->masks[0] = 0x00FF0000;
            h->masks[1] = 0x0000FF00;
            h->masks[2] = 0x000000FF;
        }
        h->paletteCount = 0;
        break;
    default:
        return Fail(error, "BMP: unsupported bit count");
    }
    if (h->bitCount == 16 || h->bitCount == 32) {
        const uint32_t bitMax = h->bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint32_t& mask : h->masks) {
            mask &= bitMax;
            // A mask must be one run of bits.
            if (mask != 0 && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) != 0)
                return Fail(error, "BMP: bit mask is not contiguous");
        }
        h->alpha = h->masks[3] != 0;
        const uint32_t* m = h->masks;
        if (h->bitCount == 16) {
            if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F)
                h->fileFormat = PixelFormat::R5G6B5;
            else if (m[0] == 0x0F00 && m[1] == 0x00F0 && m[2] == 0x000F)
                h->fileFormat = h->alpha ? PixelFormat::A4R4G4B4 : PixelFormat::X4R4G4B4;
            else
                h->fileFormat = h->alpha ? PixelFormat::A1R5G5B5 : PixelFormat::X1R5G5B5;
        } else {
            h->fileFormat = h->alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
        }
    }
    h->paletteOffset = after;
    if (h->paletteCount > 0) {
        const size_t bytes = (size_t)h->paletteCount * h->paletteEntryBytes;
        if (size < after || size - after < bytes) {
            // Some writers announce more entries than they store; take what is there, at least one entry.
            const size_t stored = size > after ? (size - after) / h->paletteEntryBytes : 0;
            if (stored == 0)
                return Fail(error, "BMP: palette missing");
            h->paletteCount = (uint32_t)stored;
        }
        after += (size_t)h->paletteCount * h->paletteEntryBytes;
    }
    if (dib || h->pixelOffset == 0)
        h->pixelOffset = after;
    if (h->pixelOffset > size)
        return Fail(error, "BMP: pixel data offset beyond the file");
    return true;
}

// One masked channel, measured once per picture: its shift and width, widened to 8 bits per texel; an absent
// channel reads as `missing`.
struct MaskChannel {
    MaskChannel(uint32_t mask, uint32_t missing)
        : mask(mask), missing(missing), shift(mask ? std::countr_zero(mask) : 0),
          bits(mask ? std::popcount(mask) : 0), max(bits > 0 && bits < 8 ? (1u << bits) - 1 : 0) {}
    uint32_t operator()(uint32_t value) const {
        if (mask == 0)
            return missing;
        const uint32_t v = (value & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        return (v * 255 + max / 2) / max;
    }
    uint32_t mask, missing;
    int shift, bits;
    uint32_t max;
};

bool DecodeRle(const uint8_t* data, size_t size, const BmpHeader& h, const uint32_t* palette, uint32_t* out,
               std::string* error) {
    // Rows run bottom-up; undefined (skipped) pixels stay the first palette colour.
    const bool four = h.compression == kBiRle4;
    size_t pos = h.pixelOffset;
    uint32_t x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](uint32_t index) {
        if (x < h.width && y < h.height)
            out[(size_t)(h.height - 1 - y) * h.width + x] =
                index < h.paletteCount ? palette[index] : 0xFF000000u;
        ++x;
    };
    while (true) {
        if (size - pos < 2)
            return Fail(error, "BMP: run-length data ends without an end marker");
        const uint32_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // delta
            if (size - pos < 2)
                return Fail(error, "BMP: truncated run-length delta");
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a word
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~(size_t)1;
            if (size - pos < padded)
                return Fail(error, "BMP: truncated run-length data");
            for (uint32_t i = 0; i < value; ++i)
                put(four ? ((i & 1) ? data[pos + i / 2] & 15 : data[pos + i / 2] >> 4) : data[pos + i]);
            pos += padded;
        }
        if (y > h.height)
            return Fail(error, "BMP: run-length data beyond the picture");
    }
}

// Whether the file holds the pixels its header claims (run-length data as much as any real file of its
// length can describe).
bool PixelsFit(const BmpHeader& h, size_t size, std::string* error) {
    const size_t stride = (((size_t)h.width * h.bitCount + 31) / 32) * 4;
    if (h.compression != kBiRle8 && h.compression != kBiRle4)
        return (size - h.pixelOffset) / stride >= h.height || Fail(error, "BMP: pixel data truncated");
    return (uint64_t)h.width * h.height <= (uint64_t)(size - h.pixelOffset) * 1024 + 65536 ||
           Fail(error, "BMP: picture size does not fit the data");
}

} // namespace

bool BmpPixelsFit(const uint8_t* data, size_t size, bool dib) {
    BmpHeader h;
    std::string error;
    return PictureBmpReadHeader(data, size, dib, &h, &error) && PixelsFit(h, size, &error);
}

bool BmpInfo(const uint8_t* data, size_t size, bool dib, PictureInfo* info, std::string* error) {
    BmpHeader h;
    if (!PictureBmpReadHeader(data, size, dib, &h, error))
        return false;
    info->width = h.width;
    info->height = h.height;
    info->format = h.fileFormat;
    info->kind = dib ? FileKind::Dib : FileKind::Bmp;
    return true;
}

bool BmpDecode(const uint8_t* data, size_t size, bool dib, const TexelTarget& target, PictureInfo* read,
               std::string* error) {
    BmpHeader h;
    if (!PictureBmpReadHeader(data, size, dib, &h, error))
        return false;
    if (!PixelsFit(h, size, error))
        return false;
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    const size_t stride = (((size_t)h.width * h.bitCount + 31) / 32) * 4;
    // Every texel is written below (run-length pictures through a filled buffer).
    const PixelFormat format = h.alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
    const TexelRows into = target(format, h.width, h.height);
    // Rows of 32-bit texels running down are all a BMP file is decoded into.
    if (into.first == nullptr || into.packed || into.pitch < (ptrdiff_t)h.width * 4)
        return Fail(error, "BMP: picture size refused");
    read->width = h.width;
    read->height = h.height;
    read->format = h.fileFormat;

    uint32_t palette[256];
    for (uint32_t i = 0; i < h.paletteCount; ++i) {
        const uint8_t* e = data + h.paletteOffset + (size_t)i * h.paletteEntryBytes;
        palette[i] = 0xFF000000u | ((uint32_t)e[2] << 16) | ((uint32_t)e[1] << 8) | e[0];
    }
    if (rle) {
        // Runs may skip texels: those keep the first palette colour.
        std::vector<uint32_t> argb((size_t)h.width * h.height, h.paletteCount ? palette[0] : 0xFF000000u);
        if (!DecodeRle(data, size, h, palette, argb.data(), error))
            return false;
        WriteArgb(format, argb.data(), h.width, h.height, into.first, (size_t)into.pitch);
    } else {
        // Rows are decoded as 0xAARRGGBB words straight into the picture's 32-bit texels.
        static_assert(std::endian::native == std::endian::little,
                      "texels are written as little-endian words");
        const uint32_t opaque = h.alpha ? 0 : 0xFF000000u;
        const MaskChannel red(h.masks[0], 0), green(h.masks[1], 0), blue(h.masks[2], 0),
            alpha(h.masks[3], 0xFF);
        // 32-bit rows laid out as the picture's own texels (blue, green, red, alpha bytes) are copied as they
        // stand; the image cache's pictures are all of this kind.
        const bool texelRows = h.bitCount == 32 && h.masks[0] == 0x00FF0000u && h.masks[1] == 0x0000FF00u &&
                               h.masks[2] == 0x000000FFu && (h.masks[3] == 0xFF000000u || h.masks[3] == 0);
        for (uint32_t row = 0; row < h.height; ++row) {
            const uint8_t* src = data + h.pixelOffset + stride * row;
            const uint32_t y = h.topDown ? row : h.height - 1 - row;
            uint32_t* out = reinterpret_cast<uint32_t*>(into.first + (size_t)y * (size_t)into.pitch);
            if (texelRows)
                std::memcpy(out, src, (size_t)h.width * 4);
            for (uint32_t x = 0; x < h.width && !texelRows; ++x) {
                switch (h.bitCount) {
                case 1:
                case 4:
                case 8: {
                    const uint32_t perByte = 8 / h.bitCount;
                    const uint32_t shift = 8 - h.bitCount * (x % perByte + 1);
                    const uint32_t index = (src[x / perByte] >> shift) & ((1u << h.bitCount) - 1);
                    out[x] = index < h.paletteCount ? palette[index] : 0xFF000000u;
                    break;
                }
                case 16:
                case 32: {
                    const uint32_t v = h.bitCount == 16 ? le_u16(src + 2 * x) : le_u32(src + 4 * x);
                    out[x] = (alpha(v) << 24) | (red(v) << 16) | (green(v) << 8) | blue(v);
                    break;
                }
                case 24:
                    out[x] = 0xFF000000u | ((uint32_t)src[3 * x + 2] << 16) |
                             ((uint32_t)src[3 * x + 1] << 8) | src[3 * x];
                    break;
                }
            }
            if (opaque)
                for (uint32_t x = 0; x < h.width; ++x)
                    out[x] |= opaque;
        }
    }
    return true;
}

size_t BmpStride(uint32_t w, bool alpha) {
    return (((size_t)w * (alpha ? 4 : 3)) + 3) & ~(size_t)3;
}

size_t BmpEncodedSize(uint32_t w, uint32_t h, bool alpha, bool dib) {
    return (dib ? 0 : 14) + (alpha ? 108u : 40u) + BmpStride(w, alpha) * h;
}

uint8_t* BmpWriteHeader(uint32_t w, uint32_t h, bool alpha, bool dib, uint8_t* out) {
    const uint32_t headerSize = alpha ? 108 : 40;
    const uint32_t bytesPerPixel = alpha ? 4 : 3;
    const size_t imageBytes = BmpStride(w, alpha) * h;
    const size_t fileHeader = dib ? 0 : 14;
    uint8_t* p = out;
    auto u32 = [&p](uint32_t v) {
        put_le_u32(p, v);
        p += 4;
    };
    if (!dib) {
        *p++ = 'B';
        *p++ = 'M';
        u32((uint32_t)(fileHeader + headerSize + imageBytes));
        u32(0);
        u32((uint32_t)(fileHeader + headerSize));
    }
    u32(headerSize);
    u32(w);
    u32(h); // positive: bottom-up
    put_le_u16(p, 1);
    put_le_u16(p + 2, (uint16_t)(bytesPerPixel * 8));
    p += 4;
    u32(alpha ? kBiBitfields : kBiRgb);
    u32((uint32_t)imageBytes);
    u32(0); // pixels per metre: not stated
    u32(0);
    u32(0); // palette entries
    u32(0);
    if (alpha) {
        u32(0x00FF0000);
        u32(0x0000FF00);
        u32(0x000000FF);
        u32(0xFF000000);
        u32(0x73524742); // colour space "sRGB"
        for (int i = 0; i < 12; ++i)
            u32(0); // end points and gamma
    }
    return p;
}

void BmpWrite(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, bool dib, uint8_t* out) {
    uint8_t* p = BmpWriteHeader(w, h, alpha, dib, out);
    const size_t stride = BmpStride(w, alpha);
    for (uint32_t row = 0; row < h; ++row) {
        uint8_t* dst = p + stride * row;
        const uint32_t* src = argb + (size_t)(h - 1 - row) * w;
        if (alpha) {
            for (uint32_t x = 0; x < w; ++x, dst += 4)
                put_le_u32(dst, src[x]);
            continue;
        }
        for (uint32_t x = 0; x < w; ++x, dst += 3) {
            const uint32_t v = src[x];
            dst[0] = (uint8_t)v;
            dst[1] = (uint8_t)(v >> 8);
            dst[2] = (uint8_t)(v >> 16);
        }
        // The row's padding bytes are part of the file: keep them defined.
        std::memset(dst, 0, stride - (size_t)w * 3);
    }
}

bool BmpEncode(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, bool dib,
               std::vector<uint8_t>* file) {
    file->resize(BmpEncodedSize(w, h, alpha, dib));
    BmpWrite(argb, w, h, alpha, dib, file->data());
    return true;
}

} // namespace d3dxpic
