// DDS pictures: our own reader and writer for DXT1-5 blocks and the uncompressed layouts that bit masks
// describe, with mip levels and cube maps. Volume textures and the extended header are refused.
#include "platform/d3dx9/PictureCodecInternal.h"

namespace d3dxpic {

namespace {

constexpr size_t kHeaderBytes = 4 + 124;

enum : uint32_t {
    DDSD_CAPS = 0x1,
    DDSD_HEIGHT = 0x2,
    DDSD_WIDTH = 0x4,
    DDSD_PITCH = 0x8,
    DDSD_PIXELFORMAT = 0x1000,
    DDSD_MIPMAPCOUNT = 0x20000,
    DDSD_LINEARSIZE = 0x80000,
    DDSD_DEPTH = 0x800000,
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_RGB = 0x40,
    DDPF_LUMINANCE = 0x20000,
    DDSCAPS_COMPLEX = 0x8,
    DDSCAPS_TEXTURE = 0x1000,
    DDSCAPS_MIPMAP = 0x400000,
    DDSCAPS2_CUBEMAP = 0x200,
    DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00,
    DDSCAPS2_VOLUME = 0x200000,
};

// The uncompressed layouts and their bit masks (flags: RGB, luminance or alpha-only; with or without alpha).
struct MaskRow {
    PixelFormat format;
    uint32_t flags;
    uint32_t bits;
    uint32_t r, g, b, a;
};
const MaskRow kMaskRows[] = {
    {PixelFormat::A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {PixelFormat::X8R8G8B8, DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {PixelFormat::A8B8G8R8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {PixelFormat::X8B8G8R8, DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {PixelFormat::A2B10G10R10, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {PixelFormat::R8G8B8, DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {PixelFormat::R5G6B5, DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0},
    {PixelFormat::A1R5G5B5, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {PixelFormat::X1R5G5B5, DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {PixelFormat::A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {PixelFormat::X4R4G4B4, DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0},
    {PixelFormat::A8L8, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00},
    {PixelFormat::L8, DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0},
    {PixelFormat::A4L4, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 8, 0xF, 0, 0, 0xF0},
    {PixelFormat::A8, DDPF_ALPHA, 8, 0, 0, 0, 0xFF},
};

PixelFormat FormatFromPixelFormat(const uint8_t* pf) {
    const uint32_t flags = le_u32(pf + 4);
    const uint32_t fourCC = le_u32(pf + 8);
    if (flags & DDPF_FOURCC) {
        switch (fourCC) {
        case FourCC('D', 'X', 'T', '1'):
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'):
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'):
            return (PixelFormat)fourCC;
        default:
            // Some writers name an uncompressed layout by its format number.
            if (fourCC < 256 && FindPixelFormat((PixelFormat)fourCC) != nullptr)
                return (PixelFormat)fourCC;
            return PixelFormat::Unknown;
        }
    }
    const uint32_t bits = le_u32(pf + 12);
    const uint32_t r = le_u32(pf + 16), g = le_u32(pf + 20), b = le_u32(pf + 24);
    const uint32_t a = (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? le_u32(pf + 28) : 0;
    const uint32_t kind = flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA);
    for (const MaskRow& row : kMaskRows) {
        if ((row.flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA)) != kind || row.bits != bits || row.a != a)
            continue;
        if (kind == DDPF_ALPHA || (row.r == r && (kind == DDPF_LUMINANCE || (row.g == g && row.b == b))))
            return row.format;
    }
    return PixelFormat::Unknown;
}

struct DdsHeader {
    PictureInfo info;
    PixelFormat format = PixelFormat::Unknown;
    uint32_t faces = 1;
};

bool PictureDdsReadHeader(const uint8_t* data, size_t size, DdsHeader* h, std::string* error) {
    if (size < kHeaderBytes || le_u32(data) != FourCC('D', 'D', 'S', ' '))
        return Fail(error, "DDS: truncated header");
    const uint8_t* p = data + 4;
    if (le_u32(p) != 124 || le_u32(p + 72) != 32)
        return Fail(error, "DDS: wrong header size");
    const uint32_t flags = le_u32(p + 4);
    const uint32_t height = le_u32(p + 8), width = le_u32(p + 12);
    const uint32_t depth = le_u32(p + 20), mipCount = le_u32(p + 24);
    const uint32_t caps2 = le_u32(p + 108);
    if (!SizeAccepted(width, height))
        return Fail(error, "DDS: picture size refused");
    if ((caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && depth > 1))
        return Fail(error, "DDS: volume textures are not supported");
    h->format = FormatFromPixelFormat(p + 72);
    if (h->format == PixelFormat::Unknown)
        return Fail(error, "DDS: unsupported pixel format");
    uint32_t maxLevels = 1;
    while (maxLevels < 32 && ((width >> maxLevels) | (height >> maxLevels)) != 0)
        ++maxLevels;
    uint32_t levels = (flags & DDSD_MIPMAPCOUNT) && mipCount > 0 ? mipCount : 1;
    if (levels > maxLevels)
        return Fail(error, "DDS: more mip levels than the size allows");
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
            return Fail(error, "DDS: cube map without all six faces");
        if (width != height)
            return Fail(error, "DDS: cube map faces are not square");
        h->faces = 6;
    }
    h->info.width = width;
    h->info.height = height;
    h->info.levels = levels;
    h->info.cube = h->faces == 6;
    h->info.format = h->format;
    h->info.kind = FileKind::Dds;
    return true;
}

} // namespace

bool DdsInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
    DdsHeader h;
    if (!PictureDdsReadHeader(data, size, &h, error))
        return false;
    *info = h.info;
    return true;
}

bool DdsDecode(const uint8_t* data, size_t size, Picture* picture, std::string* error) {
    DdsHeader h;
    if (!PictureDdsReadHeader(data, size, &h, error))
        return false;
    const PixelFormatInfo* fi = FindPixelFormat(h.format);
    uint64_t needed = 0;
    for (uint32_t level = 0; level < h.info.levels; ++level) {
        const uint32_t w = h.info.width >> level ? h.info.width >> level : 1;
        const uint32_t ht = h.info.height >> level ? h.info.height >> level : 1;
        needed += (uint64_t)RowPitch(*fi, w) * RowCount(*fi, ht);
    }
    needed *= h.faces;
    if (size - kHeaderBytes < needed)
        return Fail(error, "DDS: pixel data truncated");
    if (!picture->Allocate(h.format, h.info.width, h.info.height, h.info.levels, h.faces) ||
        picture->pixels.size() != needed)
        return Fail(error, "DDS: picture size refused");
    picture->info = h.info;
    std::copy(data + kHeaderBytes, data + kHeaderBytes + needed, picture->pixels.begin());
    return true;
}

bool DdsEncode(const Picture& picture, std::vector<uint8_t>* file, std::string* error) {
    const PixelFormatInfo* fi = FindPixelFormat(picture.format);
    if (fi == nullptr || (picture.faces != 1 && picture.faces != 6))
        return Fail(error, "DDS: layout cannot be saved");
    const MaskRow* row = nullptr;
    if (!fi->compressed) {
        for (const MaskRow& r : kMaskRows)
            if (r.format == picture.format)
                row = &r;
        if (row == nullptr)
            return Fail(error, "DDS: layout cannot be saved");
    }
    const bool mips = picture.levels > 1;
    const bool cube = picture.faces == 6;
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= fi->compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (mips)
        flags |= DDSD_MIPMAPCOUNT;
    std::vector<uint8_t>& out = *file;
    out.clear();
    append_le_u32(out, FourCC('D', 'D', 'S', ' '));
    append_le_u32(out, 124);
    append_le_u32(out, flags);
    append_le_u32(out, picture.height);
    append_le_u32(out, picture.width);
    append_le_u32(out, fi->compressed ? (uint32_t)picture.LevelSize(0) : RowPitch(*fi, picture.width));
    append_le_u32(out, 0); // depth
    append_le_u32(out, mips ? picture.levels : 0);
    for (int i = 0; i < 11; ++i)
        append_le_u32(out, 0);
    // Pixel format.
    append_le_u32(out, 32);
    if (fi->compressed) {
        append_le_u32(out, DDPF_FOURCC);
        append_le_u32(out, (uint32_t)picture.format);
        for (int i = 0; i < 5; ++i)
            append_le_u32(out, 0);
    } else {
        append_le_u32(out, row->flags);
        append_le_u32(out, 0);
        append_le_u32(out, row->bits);
        append_le_u32(out, row->r);
        append_le_u32(out, row->g);
        append_le_u32(out, row->b);
        append_le_u32(out, row->a);
    }
    uint32_t caps = DDSCAPS_TEXTURE;
    if (mips)
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    if (cube)
        caps |= DDSCAPS_COMPLEX;
    append_le_u32(out, caps);
    append_le_u32(out, cube ? DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES : 0);
    for (int i = 0; i < 3; ++i)
        append_le_u32(out, 0);
    const size_t bytes = picture.LevelOffset(picture.faces, 0);
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.begin() + (ptrdiff_t)bytes);
    return true;
}

} // namespace d3dxpic
