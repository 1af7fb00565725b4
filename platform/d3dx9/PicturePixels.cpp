// Pixel layouts of pictures and the conversions between them through 0xAARRGGBB words: packed 8/16/24/32-bit
// texels, luminance and alpha layouts, and DXT1-5 blocks (decoded, and compressed with a bounding-box fit).
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>

namespace d3dxpic {

namespace {

const PixelFormatInfo kPixelFormats[] = {
    {PixelFormat::R8G8B8, "R8G8B8", 24, false, 0, false},
    {PixelFormat::A8R8G8B8, "A8R8G8B8", 32, false, 0, true},
    {PixelFormat::X8R8G8B8, "X8R8G8B8", 32, false, 0, false},
    {PixelFormat::R5G6B5, "R5G6B5", 16, false, 0, false},
    {PixelFormat::X1R5G5B5, "X1R5G5B5", 16, false, 0, false},
    {PixelFormat::A1R5G5B5, "A1R5G5B5", 16, false, 0, true},
    {PixelFormat::A4R4G4B4, "A4R4G4B4", 16, false, 0, true},
    {PixelFormat::A8, "A8", 8, false, 0, true},
    {PixelFormat::X4R4G4B4, "X4R4G4B4", 16, false, 0, false},
    {PixelFormat::A2B10G10R10, "A2B10G10R10", 32, false, 0, true},
    {PixelFormat::A8B8G8R8, "A8B8G8R8", 32, false, 0, true},
    {PixelFormat::X8B8G8R8, "X8B8G8R8", 32, false, 0, false},
    {PixelFormat::L8, "L8", 8, false, 0, false},
    {PixelFormat::A8L8, "A8L8", 16, false, 0, true},
    {PixelFormat::A4L4, "A4L4", 8, false, 0, true},
    {PixelFormat::DXT1, "DXT1", 4, true, 8, true},
    {PixelFormat::DXT2, "DXT2", 8, true, 16, true},
    {PixelFormat::DXT3, "DXT3", 8, true, 16, true},
    {PixelFormat::DXT4, "DXT4", 8, true, 16, true},
    {PixelFormat::DXT5, "DXT5", 8, true, 16, true},
};

inline uint32_t Expand(uint32_t v, int bits) {
    // Scales a bits-wide channel to 8 bits so that the largest value gives 255.
    const uint32_t max = (1u << bits) - 1;
    return (v * 255 + max / 2) / max;
}
inline uint32_t Reduce(uint32_t v8, int bits) {
    const uint32_t max = (1u << bits) - 1;
    return (v8 * max + 127) / 255;
}
inline uint32_t PicturePixelsArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t Luminance(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

uint32_t From565(uint32_t v) {
    return PicturePixelsArgb(0xFF, Expand((v >> 11) & 31, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
}
uint32_t PicturePixelsTo565(uint32_t argb) {
    return (Reduce((argb >> 16) & 0xFF, 5) << 11) | (Reduce((argb >> 8) & 0xFF, 6) << 5) |
           Reduce(argb & 0xFF, 5);
}

uint32_t ReadTexel(PixelFormat format, const uint8_t* p) {
    switch (format) {
    case PixelFormat::R8G8B8:
        return PicturePixelsArgb(0xFF, p[2], p[1], p[0]);
    case PixelFormat::A8R8G8B8:
        return le_u32(p);
    case PixelFormat::X8R8G8B8:
        return le_u32(p) | 0xFF000000u;
    case PixelFormat::R5G6B5:
        return From565(le_u16(p));
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5: {
        const uint32_t v = le_u16(p);
        const uint32_t a = format == PixelFormat::X1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
        return PicturePixelsArgb(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
    }
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4: {
        const uint32_t v = le_u16(p);
        const uint32_t a = format == PixelFormat::X4R4G4B4 ? 0xFF : ((v >> 12) & 15) * 17;
        return PicturePixelsArgb(a, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case PixelFormat::A8:
        return (uint32_t)p[0] << 24;
    case PixelFormat::A2B10G10R10: {
        const uint32_t v = le_u32(p);
        return PicturePixelsArgb((v >> 30) * 85, Expand(v & 1023, 10), Expand((v >> 10) & 1023, 10),
                                 Expand((v >> 20) & 1023, 10));
    }
    case PixelFormat::A8B8G8R8:
        return PicturePixelsArgb(p[3], p[0], p[1], p[2]);
    case PixelFormat::X8B8G8R8:
        return PicturePixelsArgb(0xFF, p[0], p[1], p[2]);
    case PixelFormat::L8:
        return PicturePixelsArgb(0xFF, p[0], p[0], p[0]);
    case PixelFormat::A8L8:
        return PicturePixelsArgb(p[1], p[0], p[0], p[0]);
    case PixelFormat::A4L4: {
        const uint32_t l = (p[0] & 15) * 17;
        return PicturePixelsArgb((p[0] >> 4) * 17, l, l, l);
    }
    default:
        return 0;
    }
}

void WriteTexel(PixelFormat format, uint32_t argb, uint8_t* p) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case PixelFormat::R8G8B8:
        p[0] = (uint8_t)b;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)r;
        break;
    case PixelFormat::A8R8G8B8:
        put_le_u32(p, argb);
        break;
    case PixelFormat::X8R8G8B8:
        put_le_u32(p, argb | 0xFF000000u);
        break;
    case PixelFormat::R5G6B5:
        put_le_u16(p, PicturePixelsTo565(argb));
        break;
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5: {
        const uint32_t top = format == PixelFormat::X1R5G5B5 || a >= 128 ? 0x8000 : 0;
        put_le_u16(p, top | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) | Reduce(b, 5));
        break;
    }
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4: {
        const uint32_t a4 = format == PixelFormat::X4R4G4B4 ? 15 : Reduce(a, 4);
        put_le_u16(p, (a4 << 12) | (Reduce(r, 4) << 8) | (Reduce(g, 4) << 4) | Reduce(b, 4));
        break;
    }
    case PixelFormat::A8:
        p[0] = (uint8_t)a;
        break;
    case PixelFormat::A2B10G10R10:
        put_le_u32(p, (Reduce(a, 2) << 30) | (Reduce(b, 10) << 20) | (Reduce(g, 10) << 10) | Reduce(r, 10));
        break;
    case PixelFormat::A8B8G8R8:
    case PixelFormat::X8B8G8R8:
        p[0] = (uint8_t)r;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)b;
        p[3] = format == PixelFormat::X8B8G8R8 ? 0xFF : (uint8_t)a;
        break;
    case PixelFormat::L8:
        p[0] = (uint8_t)Luminance(argb);
        break;
    case PixelFormat::A8L8:
        p[0] = (uint8_t)Luminance(argb);
        p[1] = (uint8_t)a;
        break;
    case PixelFormat::A4L4:
        p[0] = (uint8_t)((Reduce(a, 4) << 4) | Reduce(Luminance(argb), 4));
        break;
    default:
        break;
    }
}

// ---- DXT blocks ----

void DecodeColorBlock(const uint8_t* block, bool allowTransparent, uint32_t out[16]) {
    const uint32_t c0 = le_u16(block), c1 = le_u16(block + 2);
    uint32_t colors[4];
    colors[0] = From565(c0);
    colors[1] = From565(c1);
    auto mix = [&](int w0, int w1, int d) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t v = (((colors[0] >> shift) & 0xFF) * w0 + ((colors[1] >> shift) & 0xFF) * w1) / d;
            result |= v << shift;
        }
        return result;
    };
    if (c0 > c1 || !allowTransparent) {
        colors[2] = mix(2, 1, 3);
        colors[3] = mix(1, 2, 3);
    } else {
        colors[2] = mix(1, 1, 2);
        colors[3] = 0; // transparent black
    }
    const uint32_t bits = le_u32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = colors[(bits >> (2 * i)) & 3];
}

void DecodeBlock(PixelFormat format, const uint8_t* block, uint32_t out[16]) {
    if (format == PixelFormat::DXT1) {
        DecodeColorBlock(block, true, out);
        return;
    }
    DecodeColorBlock(block + 8, false, out);
    uint32_t alpha[16];
    if (format == PixelFormat::DXT2 || format == PixelFormat::DXT3) {
        for (int i = 0; i < 16; ++i)
            alpha[i] = ((block[i / 2] >> (4 * (i & 1))) & 15) * 17;
    } else {
        const uint32_t a0 = block[0], a1 = block[1];
        uint32_t levels[8] = {a0, a1};
        if (a0 > a1) {
            for (int i = 1; i <= 6; ++i)
                levels[i + 1] = (a0 * (7 - i) + a1 * i) / 7;
        } else {
            for (int i = 1; i <= 4; ++i)
                levels[i + 1] = (a0 * (5 - i) + a1 * i) / 5;
            levels[6] = 0;
            levels[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= (uint64_t)block[2 + i] << (8 * i);
        for (int i = 0; i < 16; ++i)
            alpha[i] = levels[(bits >> (3 * i)) & 7];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFFu) | (alpha[i] << 24);
}

uint32_t ColorDistance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        d += (uint32_t)(x * x);
    }
    return d;
}

void EncodeColorBlock(const uint32_t in[16], bool dxt1, uint8_t* block) {
    bool transparent = false;
    uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (dxt1 && (in[i] >> 24) < 128) {
            transparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (in[i] >> (8 * c)) & 0xFF;
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    if (lo[0] > hi[0]) { // every texel transparent
        lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    }
    uint32_t c0 = PicturePixelsTo565(PicturePixelsArgb(0xFF, hi[2], hi[1], hi[0]));
    uint32_t c1 = PicturePixelsTo565(PicturePixelsArgb(0xFF, lo[2], lo[1], lo[0]));
    // Four-colour mode needs c0 > c1, the three-colour mode with transparency c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    if (!transparent && c0 == c1) {
        put_le_u16(block, c0);
        put_le_u16(block + 2, c1);
        put_le_u32(block + 4, 0);
        return;
    }
    put_le_u16(block, c0);
    put_le_u16(block + 2, c1);
    uint32_t colors[4];
    {
        uint32_t palette[16];
        uint8_t probe[8];
        put_le_u16(probe, c0);
        put_le_u16(probe + 2, c1);
        put_le_u32(probe + 4, 0xE4E4E4E4u); // texels 0..3 use indices 0, 1, 2, 3
        DecodeColorBlock(probe, dxt1, palette);
        for (int i = 0; i < 4; ++i)
            colors[i] = palette[i];
    }
    const int choices = transparent ? 3 : 4;
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 3;
        if (!(transparent && (in[i] >> 24) < 128)) {
            uint32_t best = UINT32_MAX;
            for (int k = 0; k < choices; ++k) {
                const uint32_t d = ColorDistance(in[i], colors[k]);
                if (d < best) {
                    best = d;
                    index = (uint32_t)k;
                }
            }
        }
        bits |= index << (2 * i);
    }
    put_le_u32(block + 4, bits);
}

void EncodeBlock(PixelFormat format, const uint32_t in[16], uint8_t* block) {
    if (format == PixelFormat::DXT1) {
        EncodeColorBlock(in, true, block);
        return;
    }
    EncodeColorBlock(in, false, block + 8);
    if (format == PixelFormat::DXT2 || format == PixelFormat::DXT3) {
        std::memset(block, 0, 8);
        for (int i = 0; i < 16; ++i)
            block[i / 2] |= (uint8_t)(Reduce(in[i] >> 24, 4) << (4 * (i & 1)));
        return;
    }
    uint32_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, in[i] >> 24);
        a1 = std::min(a1, in[i] >> 24);
    }
    block[0] = (uint8_t)a0;
    block[1] = (uint8_t)a1;
    uint32_t levels[8] = {a0, a1};
    for (int i = 1; i <= 6; ++i)
        levels[i + 1] = (a0 * (7 - i) + a1 * i) / 7;
    uint64_t bits = 0;
    if (a0 > a1) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t a = in[i] >> 24;
            uint32_t best = UINT32_MAX, index = 0;
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t d = a > levels[k] ? a - levels[k] : levels[k] - a;
                if (d < best) {
                    best = d;
                    index = k;
                }
            }
            bits |= (uint64_t)index << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i)
        block[2 + i] = (uint8_t)(bits >> (8 * i));
}

} // namespace

const PixelFormatInfo* FindPixelFormat(PixelFormat format) {
    for (const PixelFormatInfo& info : kPixelFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

uint32_t RowPitch(const PixelFormatInfo& info, uint32_t width) {
    if (info.compressed)
        return ((width + 3) / 4) * info.blockBytes;
    return width * (info.bitsPerPixel / 8);
}

uint32_t RowCount(const PixelFormatInfo& info, uint32_t height) {
    return info.compressed ? (height + 3) / 4 : height;
}

size_t LevelBytes(const PixelFormatInfo& info, uint32_t width, uint32_t height) {
    const uint64_t bytes = (uint64_t)RowPitch(info, width) * RowCount(info, height);
    if (width > kMaxPictureEdge || height > kMaxPictureEdge || bytes > (uint64_t)SIZE_MAX)
        return 0;
    return (size_t)bytes;
}

size_t Picture::LevelSize(uint32_t level) const {
    const PixelFormatInfo* info = FindPixelFormat(format);
    return info ? LevelBytes(*info, LevelWidth(level), LevelHeight(level)) : 0;
}

size_t Picture::LevelOffset(uint32_t face, uint32_t level) const {
    size_t faceBytes = 0;
    for (uint32_t l = 0; l < levels; ++l)
        faceBytes += LevelSize(l);
    size_t offset = faceBytes * face;
    for (uint32_t l = 0; l < level; ++l)
        offset += LevelSize(l);
    return offset;
}

bool Picture::Allocate(PixelFormat layout, uint32_t w, uint32_t h, uint32_t levelCount, uint32_t faceCount,
                       bool zeroFill) {
    const PixelFormatInfo* info = FindPixelFormat(layout);
    if (info == nullptr || w == 0 || h == 0 || w > kMaxPictureEdge || h > kMaxPictureEdge ||
        (uint64_t)w * h > kMaxPicturePixels || levelCount == 0 || levelCount > 32 || faceCount == 0 ||
        faceCount > 6)
        return false;
    format = layout;
    width = w;
    height = h;
    levels = levelCount;
    faces = faceCount;
    const size_t total = LevelOffset(faceCount, 0);
    if (zeroFill) {
        pixels.assign(total, 0);
    } else {
        pixels.clear();
        pixels.resize(total);
    }
    return true;
}

bool ReadArgb(PixelFormat format, const uint8_t* src, size_t pitch, uint32_t w, uint32_t h, uint32_t* argb) {
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (info == nullptr)
        return false;
    if (info->compressed) {
        uint32_t texels[16];
        for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
            const uint8_t* row = src + by * pitch;
            for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
                DecodeBlock(format, row + bx * info->blockBytes, texels);
                for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
                    for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
                        argb[(size_t)(by * 4 + y) * w + bx * 4 + x] = texels[y * 4 + x];
            }
        }
        return true;
    }
    const uint32_t bytes = info->bitsPerPixel / 8;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + y * pitch;
        uint32_t* out = argb + (size_t)y * w;
        if (format == PixelFormat::A8R8G8B8 || format == PixelFormat::X8R8G8B8) {
            const uint32_t force = format == PixelFormat::X8R8G8B8 ? 0xFF000000u : 0;
            for (uint32_t x = 0; x < w; ++x)
                out[x] = le_u32(row + 4 * x) | force;
            continue;
        }
        for (uint32_t x = 0; x < w; ++x)
            out[x] = ReadTexel(format, row + x * bytes);
    }
    return true;
}

bool WriteArgb(PixelFormat format, const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* dst, size_t pitch) {
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (info == nullptr)
        return false;
    if (info->compressed) {
        uint32_t texels[16];
        for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
            uint8_t* row = dst + by * pitch;
            for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        const uint32_t sx = std::min(bx * 4 + x, w - 1), sy = std::min(by * 4 + y, h - 1);
                        texels[y * 4 + x] = argb[(size_t)sy * w + sx];
                    }
                EncodeBlock(format, texels, row + bx * info->blockBytes);
            }
        }
        return true;
    }
    const uint32_t bytes = info->bitsPerPixel / 8;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = dst + y * pitch;
        const uint32_t* in = argb + (size_t)y * w;
        for (uint32_t x = 0; x < w; ++x)
            WriteTexel(format, in[x], row + x * bytes);
    }
    return true;
}

void ScaleArgb(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t* dst, uint32_t dw, uint32_t dh,
               bool linear) {
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    if (!linear) {
        for (uint32_t y = 0; y < dh; ++y) {
            const uint32_t sy = (uint32_t)((uint64_t)y * sh / dh);
            for (uint32_t x = 0; x < dw; ++x)
                dst[(size_t)y * dw + x] = src[(size_t)sy * sw + (uint32_t)((uint64_t)x * sw / dw)];
        }
        return;
    }
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t sums[4] = {0, 0, 0, 0};
            uint32_t count = 0;
            if (sw >= dw && sh >= dh) {
                // Reduction: the average of the source texels the destination texel covers.
                const uint32_t x0 = (uint32_t)((uint64_t)x * sw / dw),
                               x1 = (uint32_t)((uint64_t)(x + 1) * sw / dw);
                const uint32_t y0 = (uint32_t)((uint64_t)y * sh / dh),
                               y1 = (uint32_t)((uint64_t)(y + 1) * sh / dh);
                for (uint32_t sy = y0; sy < std::max(y1, y0 + 1); ++sy)
                    for (uint32_t sx = x0; sx < std::max(x1, x0 + 1); ++sx) {
                        const uint32_t v = src[(size_t)sy * sw + sx];
                        for (int c = 0; c < 4; ++c)
                            sums[c] += (v >> (8 * c)) & 0xFF;
                        ++count;
                    }
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c)
                    v |= ((sums[c] + count / 2) / count) << (8 * c);
                dst[(size_t)y * dw + x] = v;
                continue;
            }
            // Enlargement (or mixed): bilinear between the nearest source centres.
            const double fx = std::max(0.0, ((double)x + 0.5) * sw / dw - 0.5);
            const double fy = std::max(0.0, ((double)y + 0.5) * sh / dh - 0.5);
            const uint32_t ix = std::min((uint32_t)fx, sw - 1), iy = std::min((uint32_t)fy, sh - 1);
            const uint32_t jx = std::min(ix + 1, sw - 1), jy = std::min(iy + 1, sh - 1);
            const double tx = fx - ix, ty = fy - iy;
            const uint32_t p00 = src[(size_t)iy * sw + ix], p10 = src[(size_t)iy * sw + jx];
            const uint32_t p01 = src[(size_t)jy * sw + ix], p11 = src[(size_t)jy * sw + jx];
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                const int s = 8 * c;
                const double top = ((p00 >> s) & 0xFF) * (1 - tx) + ((p10 >> s) & 0xFF) * tx;
                const double bottom = ((p01 >> s) & 0xFF) * (1 - tx) + ((p11 >> s) & 0xFF) * tx;
                v |= (uint32_t)(top * (1 - ty) + bottom * ty + 0.5) << s;
            }
            dst[(size_t)y * dw + x] = v;
        }
    }
}

} // namespace d3dxpic
