// The one table of pixel formats: GL mapping and what each format may be used for. Texture and surface
// creation and CheckDeviceFormat all answer from it.
#include "platform/d3d9/D3D9Internal.h"

namespace d3d9gl {

namespace {

constexpr uint32_t kColor = FC_TEXTURE | FC_RENDERTARGET | FC_SURFACE | FC_FILTER;

#define SW(a, b, c, d)                                                                                       \
    { a, b, c, d }

const FormatInfo kFormats[] = {
    // format, name, bpp, compressed, block bytes, caps, internal, format, type, swizzle, alpha
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, false, 0, kColor | FC_DISPLAY, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, false, 0, kColor | FC_DISPLAY, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false},
    {D3DFMT_R5G6B5, "R5G6B5", 16, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER | FC_DISPLAY, GL_RGB565,
     GL_RGB, GL_UNSIGNED_SHORT_5_6_5, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 16, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_RGB5_A1, GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 16, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_RGB5_A1, GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16, false, 0, kColor, GL_RGBA4, GL_BGRA,
     GL_UNSIGNED_SHORT_4_4_4_4_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_A8, "A8", 8, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_R8, GL_RED, GL_UNSIGNED_BYTE,
     SW(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED), true},
    {D3DFMT_L8, "L8", 8, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_R8, GL_RED, GL_UNSIGNED_BYTE,
     SW(GL_RED, GL_RED, GL_RED, GL_ONE), false},
    {D3DFMT_A8L8, "A8L8", 16, false, 0, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_RG8, GL_RG, GL_UNSIGNED_BYTE,
     SW(GL_RED, GL_RED, GL_RED, GL_GREEN), true},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 32, false, 0, kColor, GL_RGB10_A2, GL_RGBA,
     GL_UNSIGNED_INT_2_10_10_10_REV, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32, false, 0, kColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
     SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 32, false, 0, kColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
     SW(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false},
    {D3DFMT_R16F, "R16F", 16, false, 0, FC_TEXTURE | FC_RENDERTARGET | FC_SURFACE | FC_FILTER, GL_R16F,
     GL_RED, GL_HALF_FLOAT, SW(GL_RED, GL_ONE, GL_ONE, GL_ONE), false},
    {D3DFMT_R32F, "R32F", 32, false, 0, FC_TEXTURE | FC_RENDERTARGET | FC_SURFACE, GL_R32F, GL_RED, GL_FLOAT,
     SW(GL_RED, GL_ONE, GL_ONE, GL_ONE), false},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64, false, 0, kColor, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT,
     SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128, false, 0, FC_TEXTURE | FC_RENDERTARGET | FC_SURFACE,
     GL_RGBA32F, GL_RGBA, GL_FLOAT, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_DXT1, "DXT1", 4, true, 8, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
     0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_DXT2, "DXT2", 8, true, 16, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
     0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_DXT3, "DXT3", 8, true, 16, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
     0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_DXT4, "DXT4", 8, true, 16, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
     0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_DXT5, "DXT5", 8, true, 16, FC_TEXTURE | FC_SURFACE | FC_FILTER, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
     0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    // Every depth format is one GL depth-stencil buffer (the stencil users need the bits).
    {D3DFMT_D16, "D16", 16, false, 0, FC_DEPTHSTENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_D24S8, "D24S8", 32, false, 0, FC_DEPTHSTENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_D24X8, "D24X8", 32, false, 0, FC_DEPTHSTENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_D24X4S4, "D24X4S4", 32, false, 0, FC_DEPTHSTENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_D15S1, "D15S1", 16, false, 0, FC_DEPTHSTENCIL, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_INDEX16, "INDEX16", 16, false, 0, FC_BUFFER, 0, 0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA),
     false},
    {D3DFMT_INDEX32, "INDEX32", 32, false, 0, FC_BUFFER, 0, 0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA),
     false},
    {D3DFMT_VERTEXDATA, "VERTEXDATA", 0, false, 0, FC_BUFFER, 0, 0, 0,
     SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    // Known but not offered, so the callers' substitution lists move on to the next format.
    {D3DFMT_A4L4, "A4L4", 8, false, 0, 0, 0, 0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true},
    {D3DFMT_R8G8B8, "R8G8B8", 24, false, 0, 0, 0, 0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
    {D3DFMT_P8, "P8", 8, false, 0, 0, 0, 0, 0, SW(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false},
};
#undef SW

} // namespace

const FormatInfo* FindFormat(D3DFORMAT format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

bool IsFloatTarget(D3DFORMAT format) {
    const FormatInfo* info = FindFormat(format);
    return info && (info->glType == GL_FLOAT || info->glType == GL_HALF_FLOAT);
}

UINT RowPitch(const FormatInfo& info, UINT width) {
    if (info.compressed)
        return ((width + 3) / 4) * info.blockBytes;
    return width * info.bitsPerPixel / 8;
}

UINT RowCount(const FormatInfo& info, UINT height) {
    return info.compressed ? (height + 3) / 4 : height;
}

bool FormatUsable(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) {
    const FormatInfo* info = FindFormat(format);
    if (info == nullptr || info->caps == 0)
        return false;
    if ((usage & D3DUSAGE_RENDERTARGET) && !(info->caps & FC_RENDERTARGET))
        return false;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && !(info->caps & FC_DEPTHSTENCIL))
        return false;
    if ((usage & D3DUSAGE_QUERY_FILTER) && !(info->caps & FC_FILTER))
        return false;
    if ((usage & D3DUSAGE_QUERY_VERTEXTEXTURE) && !(info->caps & FC_TEXTURE))
        return false;
    switch (type) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
        return (info->caps & (FC_TEXTURE | FC_DEPTHSTENCIL)) != 0 &&
               ((usage & D3DUSAGE_DEPTHSTENCIL) || (info->caps & FC_TEXTURE));
    case D3DRTYPE_SURFACE:
        return (info->caps & (FC_SURFACE | FC_RENDERTARGET | FC_DEPTHSTENCIL)) != 0;
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
        return (info->caps & FC_BUFFER) != 0;
    default:
        return false;
    }
}

} // namespace d3d9gl
