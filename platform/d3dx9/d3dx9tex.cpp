// D3DX picture functions over the picture codecs: textures from picture files (sizes, levels, format choice,
// filtering), surface loads and copies through locked rectangles, and saving surfaces as picture files.
#include "platform/d3dx9/d3dx9tex.h"

#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/debug.h"
#include "platform/win32/files.h"
#include "platform/win32/handle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace d3dxpic;

namespace {

void LogFailure(const char* operation, const std::string& reason) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s\n", operation, reason.c_str());
    OutputDebugStringA(line);
}

D3DXIMAGE_INFO ImageInfo(const PictureInfo& info) {
    D3DXIMAGE_INFO out{};
    out.Width = info.width;
    out.Height = info.height;
    out.Depth = info.depth;
    out.MipLevels = info.levels;
    out.Format = (D3DFORMAT)info.format;
    out.ResourceType = info.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    out.ImageFileFormat = (D3DXIMAGE_FILEFORMAT)info.kind;
    return out;
}

bool IsDefault(UINT value) {
    return value == 0 || value == D3DX_DEFAULT;
}

UINT PowerOfTwoAtLeast(UINT value) {
    UINT p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    while ((width >> levels) | (height >> levels))
        ++levels;
    return levels;
}

// The filter kind in the low byte: 1 none, 2 point, anything else averages.
enum class Filter { None, Point, Linear };
Filter FilterKind(DWORD filter) {
    if (filter == D3DX_DEFAULT)
        return Filter::Linear;
    switch (filter & 0xFF) {
    case 1:
        return Filter::None;
    case 2:
        return Filter::Point;
    default:
        return Filter::Linear;
    }
}

bool DeviceSupports(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) {
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || d3d == nullptr)
        return false;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DDISPLAYMODE mode{};
    bool ok =
        SUCCEEDED(device->GetCreationParameters(&creation)) && SUCCEEDED(device->GetDisplayMode(0, &mode));
    ok = ok && SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format,
                                                usage & ~(DWORD)D3DUSAGE_DYNAMIC, type, format));
    d3d->Release();
    return ok;
}

// The format a texture made from the picture gets.
// The format a texture made from a file gets: the file's as its header tells (`info`), or failing that the
// decoded texels' kind of alpha (`decoded`).
D3DFORMAT ChooseFormat(IDirect3DDevice9* device, D3DFORMAT requested, const PictureInfo& info,
                       PixelFormat decoded, DWORD usage, D3DRESOURCETYPE type) {
    D3DFORMAT format = requested;
    if (format == D3DFMT_UNKNOWN || (UINT)format == D3DX_DEFAULT || format == D3DFMT_FROM_FILE)
        format = (D3DFORMAT)info.format;
    if (FindPixelFormat((PixelFormat)format) != nullptr && DeviceSupports(device, format, usage, type))
        return format;
    const PixelFormatInfo* layout = FindPixelFormat(decoded);
    return layout && layout->alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

D3DFORMAT ChooseFormat(IDirect3DDevice9* device, D3DFORMAT requested, const Picture& picture, DWORD usage,
                       D3DRESOURCETYPE type) {
    return ChooseFormat(device, requested, picture.info, picture.format, usage, type);
}

std::vector<uint32_t> PictureArgb(const Picture& picture, uint32_t face, uint32_t level) {
    const uint32_t w = picture.LevelWidth(level), h = picture.LevelHeight(level);
    std::vector<uint32_t> argb((size_t)w * h);
    ReadArgb(picture.format, picture.Level(face, level), RowPitch(*FindPixelFormat(picture.format), w), w, h,
             argb.data());
    return argb;
}

void ApplyColorKey(std::vector<uint32_t>& argb, D3DCOLOR key) {
    if (key == 0)
        return;
    for (uint32_t& v : argb)
        if (v == key)
            v = 0;
}

// Brings w x h pixels to dw x dh with the filter; without filtering the overlap is kept and the rest is
// transparent black.
std::vector<uint32_t> Resize(const std::vector<uint32_t>& argb, uint32_t w, uint32_t h, uint32_t dw,
                             uint32_t dh, Filter filter) {
    if (w == dw && h == dh)
        return argb;
    std::vector<uint32_t> out((size_t)dw * dh, 0);
    if (filter == Filter::None) {
        for (uint32_t y = 0; y < std::min(h, dh); ++y)
            std::copy_n(argb.data() + (size_t)y * w, std::min(w, dw), out.data() + (size_t)y * dw);
        return out;
    }
    ScaleArgb(argb.data(), w, h, out.data(), dw, dh, filter == Filter::Linear);
    return out;
}

// A locked surface, unlocked when the object goes.
class SurfaceLock {
  public:
    SurfaceLock(IDirect3DSurface9* surface, DWORD flags) : surface_(surface) {
        hr_ = surface->LockRect(&locked_, nullptr, flags);
    }
    ~SurfaceLock() {
        if (SUCCEEDED(hr_))
            surface_->UnlockRect();
    }
    HRESULT result() const { return hr_; }
    uint8_t* bits() const { return static_cast<uint8_t*>(locked_.pBits); }
    size_t pitch() const { return (size_t)locked_.Pitch; }

  private:
    IDirect3DSurface9* surface_;
    D3DLOCKED_RECT locked_{};
    HRESULT hr_;
};

bool ValidRect(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && (UINT)r.right <= width &&
           (UINT)r.bottom <= height;
}

// Render targets in the default pool cannot be locked: reads go through a system-memory copy
// (GetRenderTargetData) and writes through a staged copy sent with UpdateSurface.
bool OnlyThroughCopies(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc) {
    return SUCCEEDED(surface->GetDesc(desc)) && desc->Pool == D3DPOOL_DEFAULT &&
           (desc->Usage & D3DUSAGE_RENDERTARGET) != 0;
}

HRESULT SystemCopy(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, bool withContents,
                   IDirect3DSurface9** copy) {
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = surface->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, copy,
                                             nullptr);
    if (SUCCEEDED(hr) && withContents) {
        hr = device->GetRenderTargetData(surface, *copy);
        if (FAILED(hr)) {
            (*copy)->Release();
            *copy = nullptr;
        }
    }
    device->Release();
    return hr;
}

// A surface to lock for reading (one reference): the surface itself or a copy of a render target.
HRESULT Readable(IDirect3DSurface9* surface, IDirect3DSurface9** out) {
    D3DSURFACE_DESC desc{};
    if (OnlyThroughCopies(surface, &desc))
        return SystemCopy(surface, desc, true, out);
    surface->AddRef();
    *out = surface;
    return D3D_OK;
}

// Runs `write` on a lockable stand-in of the surface and sends a staged copy to a render target afterwards.
template <class Write> HRESULT WriteThrough(IDirect3DSurface9* surface, bool whole, Write write) {
    D3DSURFACE_DESC desc{};
    if (!OnlyThroughCopies(surface, &desc))
        return write(surface);
    IDirect3DSurface9* staged = nullptr;
    HRESULT hr = SystemCopy(surface, desc, !whole, &staged);
    if (FAILED(hr))
        return hr;
    hr = write(staged);
    if (SUCCEEDED(hr)) {
        IDirect3DDevice9* device = nullptr;
        hr = surface->GetDevice(&device);
        if (SUCCEEDED(hr)) {
            hr = device->UpdateSurface(staged, nullptr, surface, nullptr);
            device->Release();
        }
    }
    staged->Release();
    return hr;
}

// Reads a rectangle of a surface as 0xAARRGGBB pixels.
HRESULT ReadSurfaceDirect(IDirect3DSurface9* surface, const RECT* rect, std::vector<uint32_t>* argb,
                          RECT* used, D3DSURFACE_DESC* descOut) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)desc.Format);
    if (layout == nullptr)
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    if (!ValidRect(r, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
    SurfaceLock lock(surface, D3DLOCK_READONLY);
    if (FAILED(lock.result()))
        return lock.result();
    std::vector<uint32_t> all((size_t)desc.Width * desc.Height);
    ReadArgb(layout->format, lock.bits(), lock.pitch(), desc.Width, desc.Height, all.data());
    const uint32_t w = (uint32_t)(r.right - r.left), h = (uint32_t)(r.bottom - r.top);
    argb->resize((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(all.data() + (size_t)(r.top + y) * desc.Width + r.left, w, argb->data() + (size_t)y * w);
    *used = r;
    if (descOut)
        *descOut = desc;
    return D3D_OK;
}

// Writes w x h pixels into a rectangle of a surface, converting to its format.
HRESULT WriteSurfaceDirect(IDirect3DSurface9* surface, const RECT& r, const uint32_t* argb) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)desc.Format);
    if (layout == nullptr)
        return D3DERR_INVALIDCALL;
    const uint32_t w = (uint32_t)(r.right - r.left), h = (uint32_t)(r.bottom - r.top);
    const bool whole = r.left == 0 && r.top == 0 && w == desc.Width && h == desc.Height;
    SurfaceLock lock(surface, whole ? D3DLOCK_DISCARD : 0);
    if (FAILED(lock.result()))
        return lock.result();
    if (layout->compressed) {
        // Blocks are rewritten whole: read the surface, patch the rectangle, compress it all again.
        std::vector<uint32_t> all((size_t)desc.Width * desc.Height);
        if (!whole)
            ReadArgb(layout->format, lock.bits(), lock.pitch(), desc.Width, desc.Height, all.data());
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(argb + (size_t)y * w, w, all.data() + (size_t)(r.top + y) * desc.Width + r.left);
        WriteArgb(layout->format, all.data(), desc.Width, desc.Height, lock.bits(), lock.pitch());
        return D3D_OK;
    }
    const uint32_t bytes = layout->bitsPerPixel / 8;
    WriteArgb(layout->format, argb, w, h, lock.bits() + (size_t)r.top * lock.pitch() + (size_t)r.left * bytes,
              lock.pitch());
    return D3D_OK;
}

// Copies stored texels unchanged (same layout, same size).
HRESULT WriteSurfaceRawDirect(IDirect3DSurface9* surface, const uint8_t* texels, size_t srcPitch, UINT width,
                              UINT height, const PixelFormatInfo& layout) {
    SurfaceLock lock(surface, D3DLOCK_DISCARD);
    if (FAILED(lock.result()))
        return lock.result();
    const size_t rowBytes = RowPitch(layout, width);
    for (uint32_t row = 0; row < RowCount(layout, height); ++row)
        std::memcpy(lock.bits() + row * lock.pitch(), texels + row * srcPitch, rowBytes);
    return D3D_OK;
}

HRESULT ReadSurface(IDirect3DSurface9* surface, const RECT* rect, std::vector<uint32_t>* argb, RECT* used,
                    D3DSURFACE_DESC* descOut) {
    IDirect3DSurface9* readable = nullptr;
    HRESULT hr = Readable(surface, &readable);
    if (FAILED(hr))
        return hr;
    hr = ReadSurfaceDirect(readable, rect, argb, used, descOut);
    readable->Release();
    return hr;
}

HRESULT WriteSurface(IDirect3DSurface9* surface, const RECT& r, const uint32_t* argb) {
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    const bool whole =
        r.left == 0 && r.top == 0 && (UINT)r.right == desc.Width && (UINT)r.bottom == desc.Height;
    return WriteThrough(surface, whole, [&](IDirect3DSurface9* s) { return WriteSurfaceDirect(s, r, argb); });
}

HRESULT WriteSurfaceRaw(IDirect3DSurface9* surface, const uint8_t* texels, size_t srcPitch, UINT width,
                        UINT height, const PixelFormatInfo& layout) {
    return WriteThrough(surface, true, [&](IDirect3DSurface9* s) {
        return WriteSurfaceRawDirect(s, texels, srcPitch, width, height, layout);
    });
}

// Fills every level of one face of a texture from the picture's face.
HRESULT FillLevels(IDirect3DSurface9* (*surfaceOf)(void* texture, UINT face, UINT level), void* texture,
                   UINT levels, UINT width, UINT height, D3DFORMAT format, const Picture& picture,
                   uint32_t pictureFace, UINT face, Filter filter, Filter mipFilter, D3DCOLOR colorKey) {
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)format);
    std::vector<uint32_t> previous;
    UINT pw = 0, ph = 0;
    for (UINT level = 0; level < levels; ++level) {
        const UINT lw = std::max(1u, width >> level), lh = std::max(1u, height >> level);
        IDirect3DSurface9* surface = surfaceOf(texture, face, level);
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        HRESULT hr;
        const bool fileLevel = level < picture.levels && picture.LevelWidth(level) == lw &&
                               picture.LevelHeight(level) == lh && picture.LevelWidth(0) == width &&
                               picture.LevelHeight(0) == height;
        if (fileLevel && layout && picture.format == (PixelFormat)format && colorKey == 0) {
            // The file holds this level in the texture's layout (DXT blocks stay as they are).
            hr = WriteSurfaceRaw(surface, picture.Level(pictureFace, level), RowPitch(*layout, lw), lw, lh,
                                 *layout);
            if (SUCCEEDED(hr) && level + 1 < levels) {
                previous = PictureArgb(picture, pictureFace, level);
                pw = lw;
                ph = lh;
            }
        } else {
            std::vector<uint32_t> argb;
            if (fileLevel) {
                argb = PictureArgb(picture, pictureFace, level);
                ApplyColorKey(argb, colorKey);
            } else if (level == 0) {
                argb = PictureArgb(picture, pictureFace, 0);
                ApplyColorKey(argb, colorKey);
                argb = Resize(argb, picture.width, picture.height, lw, lh, filter);
            } else {
                argb =
                    Resize(previous, pw, ph, lw, lh, mipFilter == Filter::None ? Filter::Point : mipFilter);
            }
            hr = WriteSurface(surface, RECT{0, 0, (LONG)lw, (LONG)lh}, argb.data());
            previous = std::move(argb);
            pw = lw;
            ph = lh;
        }
        surface->Release();
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

IDirect3DSurface9* Surface2D(void* texture, UINT, UINT level) {
    IDirect3DSurface9* surface = nullptr;
    static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, &surface);
    return surface;
}

IDirect3DSurface9* SurfaceCube(void* texture, UINT face, UINT level) {
    IDirect3DSurface9* surface = nullptr;
    static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface((D3DCUBEMAP_FACES)face, level, &surface);
    return surface;
}

bool DecodeForD3DX(const char* operation, LPCVOID data, UINT size, Picture* picture) {
    std::string error;
    if (data == nullptr || size == 0) {
        LogFailure(operation, "no picture data");
        return false;
    }
    if (!DecodePicture(static_cast<const uint8_t*>(data), size, picture, &error)) {
        LogFailure(operation, error);
        return false;
    }
    return true;
}

// Makes a one-level texture of the picture's own sizes and layout and decodes the file straight into it:
// S_OK, D3DXERR_INVALIDDATA for a broken file (logged, as DecodeForD3DX does), a device failure, or S_FALSE
// when the file decodes to something else after all (no texture then; the caller goes the usual way).
HRESULT CreateTextureDecodedInPlace(IDirect3DDevice9* device, LPCVOID data, UINT size,
                                    const PictureInfo& info, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                    IDirect3DTexture9** out) {
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = device->CreateTexture(info.width, info.height, 1, usage, format, pool, &texture, nullptr);
    if (FAILED(hr))
        return hr;
    IDirect3DSurface9* surface = Surface2D(texture, 0, 0);
    bool refused = false;
    std::string error;
    hr = surface == nullptr ? D3DERR_INVALIDCALL : WriteThrough(surface, true, [&](IDirect3DSurface9* s) {
        SurfaceLock lock(s, D3DLOCK_DISCARD);
        if (FAILED(lock.result()))
            return lock.result();
        return DecodePictureInto(static_cast<const uint8_t*>(data), size, (PixelFormat)format, info.width,
                                 info.height, TexelRows{lock.bits(), (ptrdiff_t)lock.pitch()}, &refused,
                                 &error)
                   ? D3D_OK
                   : D3DXERR_INVALIDDATA;
    });
    if (surface)
        surface->Release();
    if (SUCCEEDED(hr)) {
        *out = texture;
        return S_OK;
    }
    texture->Release();
    if (refused)
        return S_FALSE;
    if (hr == D3DXERR_INVALIDDATA)
        LogFailure("D3DXCreateTextureFromFileInMemoryEx", error);
    return hr;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
    if (pSrcData == nullptr || SrcDataSize == 0)
        return D3DERR_INVALIDCALL;
    PictureInfo info;
    std::string error;
    if (!ReadPictureInfo(static_cast<const uint8_t*>(pSrcData), SrcDataSize, &info, &error))
        return D3DXERR_INVALIDDATA;
    if (pSrcInfo)
        *pSrcInfo = ImageInfo(info);
    return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture) {
    if (pDevice == nullptr || ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    const UINT w = IsDefault(Width) ? 256 : Width, h = IsDefault(Height) ? 256 : Height;
    const UINT levels = IsDefault(MipLevels) ? FullChain(w, h) : std::min(MipLevels, FullChain(w, h));
    if (Format == D3DFMT_UNKNOWN || (UINT)Format == D3DX_DEFAULT)
        Format = D3DFMT_A8R8G8B8;
    return pDevice->CreateTexture(w, h, levels, Usage, Format, Pool, ppTexture, nullptr);
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* pDevice, UINT Size, UINT MipLevels, DWORD Usage,
                              D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture) {
    if (pDevice == nullptr || ppCubeTexture == nullptr)
        return D3DERR_INVALIDCALL;
    const UINT edge = IsDefault(Size) ? 256 : Size;
    const UINT levels =
        IsDefault(MipLevels) ? FullChain(edge, edge) : std::min(MipLevels, FullChain(edge, edge));
    if (Format == D3DFMT_UNKNOWN || (UINT)Format == D3DX_DEFAULT)
        Format = D3DFMT_A8R8G8B8;
    return pDevice->CreateCubeTexture(edge, levels, Usage, Format, Pool, ppCubeTexture, nullptr);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                            D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                            D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** ppTexture) {
    if (pDevice == nullptr || ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    auto size = [](UINT requested, UINT own) {
        if (IsDefault(requested))
            return PowerOfTwoAtLeast(own);
        if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
            return own;
        return requested;
    };
    auto level_count = [MipLevels](UINT w, UINT h, UINT fileLevels) {
        const UINT chain = FullChain(w, h);
        return std::min(MipLevels == D3DX_FROM_FILE ? fileLevels : IsDefault(MipLevels) ? chain : MipLevels,
                        chain);
    };
    // A file whose picture becomes the texture's only level as it stands is decoded straight into that level.
    PictureInfo info;
    PixelFormat decoded = PixelFormat::Unknown;
    std::string infoError;
    if (ColorKey == 0 &&
        ReadPictureInfo(static_cast<const uint8_t*>(pSrcData), SrcDataSize, &info, &infoError) &&
        DecodesIntoRows(static_cast<const uint8_t*>(pSrcData), SrcDataSize, info, &decoded)) {
        const UINT w = size(Width, info.width), h = size(Height, info.height);
        const UINT levels = level_count(w, h, info.levels);
        const D3DFORMAT format = ChooseFormat(pDevice, Format, info, decoded, Usage, D3DRTYPE_TEXTURE);
        if (w == info.width && h == info.height && levels == 1 && format == (D3DFORMAT)decoded) {
            const HRESULT hr = CreateTextureDecodedInPlace(pDevice, pSrcData, SrcDataSize, info, format,
                                                           Usage, Pool, ppTexture);
            if (hr != S_FALSE) {
                if (SUCCEEDED(hr) && pSrcInfo)
                    *pSrcInfo = ImageInfo(info);
                return hr;
            }
        }
    }
    Picture picture;
    if (!DecodeForD3DX("D3DXCreateTextureFromFileInMemoryEx", pSrcData, SrcDataSize, &picture))
        return D3DXERR_INVALIDDATA;
    const UINT w = size(Width, picture.width), h = size(Height, picture.height);
    const UINT levels = level_count(w, h, picture.levels);
    const D3DFORMAT format = ChooseFormat(pDevice, Format, picture, Usage, D3DRTYPE_TEXTURE);
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = pDevice->CreateTexture(w, h, levels, Usage, format, Pool, &texture, nullptr);
    if (FAILED(hr))
        return hr;
    hr = FillLevels(Surface2D, texture, levels, w, h, format, picture, 0, 0, FilterKind(Filter),
                    FilterKind(MipFilter), ColorKey);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    if (pSrcInfo)
        *pSrcInfo = ImageInfo(picture.info);
    *ppTexture = texture;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture) {
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** ppCubeTexture) {
    if (pDevice == nullptr || ppCubeTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    Picture picture;
    if (!DecodeForD3DX("D3DXCreateCubeTextureFromFileInMemoryEx", pSrcData, SrcDataSize, &picture))
        return D3DXERR_INVALIDDATA;
    UINT edge = IsDefault(Size)                                          ? PowerOfTwoAtLeast(picture.width)
                : Size == D3DX_DEFAULT_NONPOW2 || Size == D3DX_FROM_FILE ? picture.width
                                                                         : Size;
    UINT levels = MipLevels == D3DX_FROM_FILE ? picture.levels
                  : IsDefault(MipLevels)      ? FullChain(edge, edge)
                                              : MipLevels;
    levels = std::min(levels, FullChain(edge, edge));
    const D3DFORMAT format = ChooseFormat(pDevice, Format, picture, Usage, D3DRTYPE_CUBETEXTURE);
    IDirect3DCubeTexture9* cube = nullptr;
    HRESULT hr = pDevice->CreateCubeTexture(edge, levels, Usage, format, Pool, &cube, nullptr);
    if (FAILED(hr))
        return hr;
    for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face)
        hr = FillLevels(SurfaceCube, cube, levels, edge, edge, format, picture, picture.faces == 6 ? face : 0,
                        face, FilterKind(Filter), FilterKind(MipFilter), ColorKey);
    if (FAILED(hr)) {
        cube->Release();
        return hr;
    }
    if (pSrcInfo)
        *pSrcInfo = ImageInfo(picture.info);
    *ppCubeTexture = cube;
    return D3D_OK;
}

namespace {

// Puts source pixels (sw x sh) into a destination rectangle of a surface.
HRESULT PlacePixels(IDirect3DSurface9* dest, const RECT* destRect, std::vector<uint32_t> argb, uint32_t sw,
                    uint32_t sh, DWORD filter, D3DCOLOR colorKey) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = dest->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    const RECT r = destRect ? *destRect : RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    if (!ValidRect(r, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
    ApplyColorKey(argb, colorKey);
    const uint32_t dw = (uint32_t)(r.right - r.left), dh = (uint32_t)(r.bottom - r.top);
    const Filter kind = FilterKind(filter);
    if (kind == Filter::None && (dw != sw || dh != sh)) {
        // Without filtering only the overlap is written; the rest of the rectangle keeps its pixels.
        const uint32_t cw = std::min(sw, dw), ch = std::min(sh, dh);
        std::vector<uint32_t> part((size_t)cw * ch);
        for (uint32_t y = 0; y < ch; ++y)
            std::copy_n(argb.data() + (size_t)y * sw, cw, part.data() + (size_t)y * cw);
        return WriteSurface(dest, RECT{r.left, r.top, r.left + (LONG)cw, r.top + (LONG)ch}, part.data());
    }
    const auto sized = Resize(argb, sw, sh, dw, dh, kind);
    return WriteSurface(dest, r, sized.data());
}

} // namespace

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY*,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                        const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo) {
    if (pDestSurface == nullptr)
        return D3DERR_INVALIDCALL;
    Picture picture;
    if (!DecodeForD3DX("D3DXLoadSurfaceFromFileInMemory", pSrcData, SrcDataSize, &picture))
        return D3DXERR_INVALIDDATA;
    std::vector<uint32_t> argb = PictureArgb(picture, 0, 0);
    uint32_t sw = picture.width, sh = picture.height;
    if (pSrcRect) {
        const RECT& s = *pSrcRect;
        if (!ValidRect(s, picture.width, picture.height))
            return D3DERR_INVALIDCALL;
        sw = (uint32_t)(s.right - s.left);
        sh = (uint32_t)(s.bottom - s.top);
        std::vector<uint32_t> part((size_t)sw * sh);
        for (uint32_t y = 0; y < sh; ++y)
            std::copy_n(argb.data() + (size_t)(s.top + y) * picture.width + s.left, sw,
                        part.data() + (size_t)y * sw);
        argb = std::move(part);
    }
    const HRESULT hr = PlacePixels(pDestSurface, pDestRect, std::move(argb), sw, sh, Filter, ColorKey);
    if (SUCCEEDED(hr) && pSrcInfo)
        *pSrcInfo = ImageInfo(picture.info);
    return hr;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY*,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface, const PALETTEENTRY*,
                                   const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey) {
    if (pDestSurface == nullptr || pSrcSurface == nullptr)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC src{}, dst{};
    if (FAILED(pSrcSurface->GetDesc(&src)) || FAILED(pDestSurface->GetDesc(&dst)))
        return D3DERR_INVALIDCALL;
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)src.Format);
    if (pSrcRect == nullptr && pDestRect == nullptr && ColorKey == 0 && src.Format == dst.Format &&
        src.Width == dst.Width && src.Height == dst.Height && layout != nullptr) {
        // Same layout and size: the bits are copied as they are (a backup gives back identical pixels).
        IDirect3DSurface9* readable = nullptr;
        HRESULT hr = Readable(pSrcSurface, &readable);
        if (FAILED(hr))
            return hr;
        {
            SurfaceLock from(readable, D3DLOCK_READONLY);
            hr = from.result();
            if (SUCCEEDED(hr))
                hr = WriteSurfaceRaw(pDestSurface, from.bits(), from.pitch(), src.Width, src.Height, *layout);
        }
        readable->Release();
        return hr;
    }
    std::vector<uint32_t> argb;
    RECT used{};
    HRESULT hr = ReadSurface(pSrcSurface, pSrcRect, &argb, &used, nullptr);
    if (FAILED(hr))
        return hr;
    return PlacePixels(pDestSurface, pDestRect, std::move(argb), (uint32_t)(used.right - used.left),
                       (uint32_t)(used.bottom - used.top), Filter, ColorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                  LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch, const PALETTEENTRY*,
                                  const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey) {
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)SrcFormat);
    if (pDestSurface == nullptr || pSrcMemory == nullptr || pSrcRect == nullptr || layout == nullptr ||
        pSrcRect->left < 0 || pSrcRect->top < 0 || pSrcRect->right <= pSrcRect->left ||
        pSrcRect->bottom <= pSrcRect->top)
        return D3DERR_INVALIDCALL;
    const uint32_t w = (uint32_t)pSrcRect->right, h = (uint32_t)pSrcRect->bottom;
    std::vector<uint32_t> all((size_t)w * h);
    ReadArgb(layout->format, static_cast<const uint8_t*>(pSrcMemory), SrcPitch, w, h, all.data());
    const uint32_t sw = w - (uint32_t)pSrcRect->left, sh = h - (uint32_t)pSrcRect->top;
    std::vector<uint32_t> argb((size_t)sw * sh);
    for (uint32_t y = 0; y < sh; ++y)
        std::copy_n(all.data() + (size_t)(pSrcRect->top + y) * w + pSrcRect->left, sw,
                    argb.data() + (size_t)y * sw);
    return PlacePixels(pDestSurface, pDestRect, std::move(argb), sw, sh, Filter, ColorKey);
}

HRESULT d3dxpic::SaveSurfaceToBytes(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* rect,
                                    std::vector<uint8_t>* bytes) {
    if (surface == nullptr || bytes == nullptr)
        return D3DERR_INVALIDCALL;
    if (format != D3DXIFF_BMP && format != D3DXIFF_JPG && format != D3DXIFF_PNG && format != D3DXIFF_DDS &&
        format != D3DXIFF_DIB)
        return D3DERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    RECT used{};
    D3DSURFACE_DESC desc{};
    HRESULT hr = ReadSurface(surface, rect, &argb, &used, &desc);
    if (FAILED(hr))
        return hr;
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)desc.Format);
    Picture picture;
    const uint32_t w = (uint32_t)(used.right - used.left), h = (uint32_t)(used.bottom - used.top);
    // DDS keeps the surface's own layout; the other kinds take 8-bit colour, with alpha when the layout has
    // it.
    const PixelFormat keep = format == D3DXIFF_DDS ? layout->format
                             : layout->alpha       ? PixelFormat::A8R8G8B8
                                                   : PixelFormat::X8R8G8B8;
    if (!picture.Allocate(keep, w, h))
        return D3DERR_INVALIDCALL;
    WriteArgb(keep, argb.data(), w, h, picture.pixels.data(), RowPitch(*FindPixelFormat(keep), w));
    std::string error;
    if (!EncodePicture((FileKind)format, picture, bytes, &error)) {
        LogFailure("D3DXSaveSurfaceToFile", error);
        return E_FAIL;
    }
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                               IDirect3DSurface9* pSrcSurface, const PALETTEENTRY*, const RECT* pSrcRect) {
    if (pDestFile == nullptr)
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    HRESULT hr = SaveSurfaceToBytes(DestFormat, pSrcSurface, pSrcRect, &bytes);
    if (FAILED(hr))
        return hr;
    HANDLE file = CreateFileW(pDestFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) {
        DeleteFileW(pDestFile);
        return E_FAIL;
    }
    return D3D_OK;
}

namespace {

HRESULT BytesToBuffer(const std::vector<uint8_t>& bytes, LPD3DXBUFFER* out) {
    ID3DXBuffer* buffer = nullptr;
    const HRESULT hr = D3DXCreateBuffer((DWORD)bytes.size(), &buffer);
    if (FAILED(hr))
        return hr;
    std::memcpy(buffer->GetBufferPointer(), bytes.data(), bytes.size());
    *out = buffer;
    return D3D_OK;
}

IDirect3DSurface9* TextureSurface(IDirect3DBaseTexture9* texture, UINT face, UINT level) {
    IDirect3DSurface9* surface = nullptr;
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface((D3DCUBEMAP_FACES)face, level,
                                                                        &surface);
    else if (texture->GetType() == D3DRTYPE_TEXTURE)
        static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, &surface);
    return surface;
}

// Every level and face of a texture in its own layout, as a DDS file.
HRESULT TextureToDds(IDirect3DBaseTexture9* texture, std::vector<uint8_t>* bytes) {
    const bool cube = texture->GetType() == D3DRTYPE_CUBETEXTURE;
    IDirect3DSurface9* first = TextureSurface(texture, 0, 0);
    if (first == nullptr)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    first->GetDesc(&desc);
    first->Release();
    const PixelFormatInfo* layout = FindPixelFormat((PixelFormat)desc.Format);
    Picture picture;
    if (layout == nullptr ||
        !picture.Allocate(layout->format, desc.Width, desc.Height, texture->GetLevelCount(), cube ? 6 : 1))
        return D3DERR_INVALIDCALL;
    for (UINT face = 0; face < picture.faces; ++face)
        for (UINT level = 0; level < picture.levels; ++level) {
            IDirect3DSurface9* surface = TextureSurface(texture, face, level);
            if (surface == nullptr)
                return D3DERR_INVALIDCALL;
            {
                SurfaceLock lock(surface, D3DLOCK_READONLY);
                if (FAILED(lock.result())) {
                    surface->Release();
                    return lock.result();
                }
                const uint32_t w = picture.LevelWidth(level), h = picture.LevelHeight(level);
                const size_t rowBytes = RowPitch(*layout, w);
                for (uint32_t row = 0; row < RowCount(*layout, h); ++row)
                    std::memcpy(picture.Level(face, level) + row * rowBytes, lock.bits() + row * lock.pitch(),
                                rowBytes);
            }
            surface->Release();
        }
    std::string error;
    if (!EncodePicture(FileKind::Dds, picture, bytes, &error)) {
        LogFailure("D3DXSaveTextureToFileInMemory", error);
        return E_FAIL;
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY*,
                                      const RECT* pSrcRect) {
    if (ppDestBuf == nullptr)
        return D3DERR_INVALIDCALL;
    *ppDestBuf = nullptr;
    std::vector<uint8_t> bytes;
    const HRESULT hr = SaveSurfaceToBytes(DestFormat, pSrcSurface, pSrcRect, &bytes);
    return FAILED(hr) ? hr : BytesToBuffer(bytes, ppDestBuf);
}

HRESULT D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY*) {
    if (ppDestBuf == nullptr || pSrcTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppDestBuf = nullptr;
    std::vector<uint8_t> bytes;
    HRESULT hr;
    if (DestFormat == D3DXIFF_DDS) {
        hr = TextureToDds(pSrcTexture, &bytes);
    } else {
        IDirect3DSurface9* surface = TextureSurface(pSrcTexture, 0, 0);
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        hr = SaveSurfaceToBytes(DestFormat, surface, nullptr, &bytes);
        surface->Release();
    }
    return FAILED(hr) ? hr : BytesToBuffer(bytes, ppDestBuf);
}
