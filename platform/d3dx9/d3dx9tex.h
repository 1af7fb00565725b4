// D3DX picture functions: picture descriptions, textures and cube textures made from picture files in memory,
// surface loads and copies with format conversion and filtering, and saving surfaces as picture files.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"

#include <cstdint>
#include <vector>

// A palette entry as GDI stores it (palettes of palettised surfaces; pictures here are expanded on load).
#ifndef VELMORRA_PALETTEENTRY_DEFINED
#define VELMORRA_PALETTEENTRY_DEFINED
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
#endif

#ifndef D3DX_DEFAULT
#define D3DX_DEFAULT ((UINT)-1)
#endif
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)
#define D3DX_FILTER_SRGB_IN (1 << 21)
#define D3DX_FILTER_SRGB_OUT (2 << 21)
#define D3DX_FILTER_SRGB (3 << 21)

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Describes a picture file from its bytes (its first part is enough for PNG, BMP, DDS and most JPEG files).
// D3DXERR_INVALIDDATA when the bytes are no picture this program reads.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// A texture with the sizes, level count and format adjusted the way D3DX does: 0 or D3DX_DEFAULT sizes are
// 256, 0 or D3DX_DEFAULT levels a full chain, an unknown format A8R8G8B8.
HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* pDevice, UINT Size, UINT MipLevels, DWORD Usage,
                              D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture);

// Decodes a picture file into a new texture. Sizes: 0 or D3DX_DEFAULT round the picture's size up to powers
// of two, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep it. Levels: 0 or D3DX_DEFAULT a full chain,
// D3DX_FROM_FILE the file's. Format: 0, D3DX_DEFAULT or D3DFMT_FROM_FILE the file's (a layout the device
// refuses becomes X8R8G8B8 or A8R8G8B8). Filter: D3DX_FILTER_NONE copies without scaling (clipped at the
// texture's edge), POINT samples, the others average. A colour key (ARGB, non-zero) turns equal pixels
// transparent black.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                            D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                            D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture);
// A cube map from a cube-map DDS file; a flat picture fills all six faces.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppCubeTexture);

// Decodes a picture file into a rectangle of a surface (null rectangles: the whole surface and picture).
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                        const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo);
// Copies a rectangle between surfaces, converting the format; same format and size copy the bits exactly.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey);
// Copies memory pixels of a layout into a surface rectangle.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat,
                                  UINT SrcPitch, const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect,
                                  DWORD Filter, D3DCOLOR ColorKey);

// Writes a rectangle of a surface (null: all of it) as a BMP, JPG, PNG, DDS or DIB file.
HRESULT D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                               IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                               const RECT* pSrcRect);

// The same as file bytes in a new buffer.
HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect);
// A texture as picture-file bytes in a new buffer: level 0 (of the first face) for BMP, JPG, PNG and DIB (a
// BMP of an opaque texture is 24-bit bottom-up); every level and face for DDS.
HRESULT D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette);

namespace d3dxpic {
// The bytes of a picture file made from a surface rectangle (the work of D3DXSaveSurfaceToFileW and of the
// in-memory saves).
HRESULT SaveSurfaceToBytes(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* rect,
                           std::vector<uint8_t>* bytes);
} // namespace d3dxpic
