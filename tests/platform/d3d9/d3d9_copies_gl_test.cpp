// Copies between surfaces drawn by the device, checked byte for byte against GL's blit on Mesa.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace d3d9_copies_gl_test {

namespace {

using Pixels = D3D9DeviceTest;

// The bytes of a GPU surface, read through a memory surface of its format.
std::vector<uint8_t> SurfaceBytes(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    IDirect3DSurface9* memory = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                  &memory, nullptr),
              S_OK);
    std::vector<uint8_t> bytes;
    if (!memory)
        return bytes;
    EXPECT_EQ(device->GetRenderTargetData(surface, memory), S_OK);
    D3DLOCKED_RECT locked{};
    if (memory->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
        const UINT row =
            desc.Width * (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8 ? 4 : 2);
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint8_t* from =
                static_cast<const uint8_t*>(locked.pBits) + (size_t)y * (size_t)locked.Pitch;
            bytes.insert(bytes.end(), from, from + row);
        }
        memory->UnlockRect();
    }
    memory->Release();
    return bytes;
}

// A copy drawn by the device lands on the same bytes as GL's blit of the same rectangles: the title's
// thumbnail (the back buffer shrunk by filtering), into 32- and 16-bit targets, enlarged, shifted and uneven
// rectangles, from the back buffer and from a texture target.
TEST_F(Pixels, StretchRectDrawnGivesTheBytesOfTheBlit) {
    // A texture target of noise in every channel, alpha too, and the back buffer holding the same.
    IDirect3DTexture9* staging = nullptr;
    ASSERT_EQ(
        device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr),
        S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), S_OK);
    uint32_t seed = 12345;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            static_cast<uint32_t*>(locked.pBits)[y * (UINT)locked.Pitch / 4 + x] = seed;
        }
    staging->UnlockRect(0);
    IDirect3DTexture9* noise = nullptr;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &noise, nullptr),
              S_OK);
    ASSERT_EQ(device->UpdateTexture(staging, noise), S_OK);
    IDirect3DSurface9* noiseLevel = nullptr;
    ASSERT_EQ(noise->GetSurfaceLevel(0, &noiseLevel), S_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    d3d9test::SetCopiesDrawn(device, false);
    ASSERT_EQ(device->StretchRect(noiseLevel, nullptr, back, nullptr, D3DTEXF_POINT), S_OK);

    struct Case {
        const char* what;
        bool fromBack;
        D3DFORMAT format;
        UINT width, height;
        RECT from;
        RECT to;
        D3DTEXTUREFILTERTYPE filter;
    };
    const Case cases[] = {
        {"thumbnail: shrunk by filtering",
         true,
         D3DFMT_X8R8G8B8,
         16,
         9,
         {0, 0, 64, 36},
         {0, 0, 16, 9},
         D3DTEXF_LINEAR},
        {"shrunk by filtering into 16 bits",
         true,
         D3DFMT_A4R4G4B4,
         16,
         9,
         {0, 0, 64, 36},
         {0, 0, 16, 9},
         D3DTEXF_LINEAR},
        {"shrunk by filtering, 32 bits",
         true,
         D3DFMT_A8R8G8B8,
         24,
         24,
         {3, 5, 61, 50},
         {0, 0, 24, 24},
         D3DTEXF_LINEAR},
        {"enlarged by filtering",
         false,
         D3DFMT_A8R8G8B8,
         40,
         40,
         {10, 10, 17, 19},
         {2, 3, 38, 40},
         D3DTEXF_LINEAR},
        {"enlarged, nearest texel",
         false,
         D3DFMT_A4R4G4B4,
         40,
         40,
         {10, 10, 17, 19},
         {2, 3, 38, 40},
         D3DTEXF_POINT},
        {"shrunk unevenly, nearest texel",
         true,
         D3DFMT_X8R8G8B8,
         30,
         20,
         {1, 2, 64, 63},
         {4, 1, 29, 20},
         D3DTEXF_NONE},
        {"one to one, shifted",
         false,
         D3DFMT_A8R8G8B8,
         64,
         64,
         {8, 4, 40, 36},
         {20, 24, 52, 56},
         D3DTEXF_POINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes[2];
        for (int drawn = 0; drawn < 2; ++drawn) {
            IDirect3DTexture9* target = nullptr;
            ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, D3DUSAGE_RENDERTARGET, c.format,
                                            D3DPOOL_DEFAULT, &target, nullptr),
                      S_OK);
            IDirect3DSurface9* level = nullptr;
            ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
            ASSERT_EQ(device->ColorFill(level, nullptr, 0xFF336699), S_OK);
            d3d9test::SetCopiesDrawn(device, drawn == 1);
            ASSERT_EQ(device->StretchRect(c.fromBack ? back : noiseLevel, &c.from, level, &c.to, c.filter),
                      S_OK);
            bytes[drawn] = SurfaceBytes(device, level);
            level->Release();
            target->Release();
        }
        ASSERT_FALSE(bytes[0].empty());
        EXPECT_EQ(bytes[1], bytes[0]);
    }
    d3d9test::SetCopiesDrawn(device, true);
    back->Release();
    noiseLevel->Release();
    noise->Release();
    staging->Release();
}

} // namespace

} // namespace d3d9_copies_gl_test
