// Copies between surfaces drawn by the device, checked byte for byte against GL's blit on Mesa.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// A render-target texture made after one alike was released reads all zero wherever nothing was drawn, as a
// new one does, whatever it is first used for; and its making leaves the device's own drawing as it was (the
// back buffer still drawn into, under its scissor).
TEST_F(Pixels, ARenderTargetMadeAfterOneAlikeWasReleasedHoldsNothingOfIt) {
    enum class Use { ReadBack, CopiedInto, CopiedFrom, SampledUnderScissor, DrawnInto };
    struct Case {
        const char* what;
        Use use;
        UINT levels;
    };
    const Case cases[] = {
        {"read back as made", Use::ReadBack, 1},
        {"read back as made, both levels", Use::ReadBack, 2},
        {"a copy into part of it", Use::CopiedInto, 1},
        {"copied from into another target", Use::CopiedFrom, 1},
        {"sampled by a draw under a scissor", Use::SampledUnderScissor, 1},
        {"part of it cleared as the render target", Use::DrawnInto, 1},
    };
    constexpr UINT kSide = 32;
    constexpr D3DCOLOR kBack = 0xFF204060, kEarlier = 0xFFC08040;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    // The bytes of a level where `inside` (in that level) holds `color` and the rest zero.
    auto expected = [](UINT side, RECT inside, D3DCOLOR color) {
        std::vector<uint8_t> bytes((size_t)side * side * 4, 0);
        for (LONG y = inside.top; y < inside.bottom; ++y)
            for (LONG x = inside.left; x < inside.right; ++x)
                std::memcpy(&bytes[((size_t)y * side + (size_t)x) * 4], &color, 4);
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A target to copy into, made and filled before the earlier one goes.
        IDirect3DTexture9* other = nullptr;
        ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &other, nullptr),
                  S_OK);
        IDirect3DSurface9* otherLevel = nullptr;
        ASSERT_EQ(other->GetSurfaceLevel(0, &otherLevel), S_OK);
        ASSERT_EQ(device->ColorFill(otherLevel, nullptr, 0xFFFFFFFF), S_OK);
        IDirect3DTexture9* earlier = nullptr;
        ASSERT_EQ(device->CreateTexture(kSide, kSide, c.levels, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &earlier, nullptr),
                  S_OK);
        for (UINT i = 0; i < c.levels; ++i) {
            IDirect3DSurface9* level = nullptr;
            ASSERT_EQ(earlier->GetSurfaceLevel(i, &level), S_OK);
            ASSERT_EQ(device->ColorFill(level, nullptr, kEarlier), S_OK);
            level->Release();
        }
        // The frame's end lets go of what it wrote into: the earlier texture goes with its release.
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        ASSERT_EQ(earlier->Release(), 0u);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBack, 1.0f, 0), S_OK);

        IDirect3DTexture9* made = nullptr;
        ASSERT_EQ(device->CreateTexture(kSide, kSide, c.levels, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &made, nullptr),
                  S_OK);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(made->GetSurfaceLevel(0, &level), S_OK);
        RECT written{};
        D3DCOLOR writtenColor = 0;
        RECT backScissor{0, 0, (LONG)kWidth, (LONG)kHeight};
        switch (c.use) {
        case Use::ReadBack:
            break;
        case Use::CopiedInto: {
            const RECT from{0, 0, 16, 16};
            written = {4, 6, 20, 22};
            writtenColor = kBack;
            ASSERT_EQ(device->StretchRect(back, &from, level, &written, D3DTEXF_POINT), S_OK);
            break;
        }
        case Use::CopiedFrom:
            ASSERT_EQ(device->StretchRect(level, nullptr, otherLevel, nullptr, D3DTEXF_POINT), S_OK);
            EXPECT_EQ(SurfaceBytes(device, otherLevel), expected(kSide, RECT{}, 0));
            break;
        case Use::SampledUnderScissor: {
            backScissor = {8, 8, 24, 24};
            ASSERT_EQ(device->SetScissorRect(&backScissor), S_OK);
            ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE), S_OK);
            ASSERT_EQ(device->SetTexture(0, made), S_OK);
            const float w = (float)kWidth - 0.5f, h = (float)kHeight - 0.5f;
            const TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                      {w, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                      {-0.5f, h, 0, 1, 0xFFFFFFFF, 0, 1},
                                      {w, h, 0, 1, 0xFFFFFFFF, 1, 1}};
            ASSERT_EQ(device->SetFVF(kFvfTLTex), S_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLTexVertex)), S_OK);
            ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
            ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE), S_OK);
            break;
        }
        case Use::DrawnInto: {
            written = {2, 3, 10, 12};
            writtenColor = 0xFFFFFFFF;
            ASSERT_EQ(device->SetRenderTarget(0, level), S_OK);
            const D3DRECT rect{written.left, written.top, written.right, written.bottom};
            ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, writtenColor, 1.0f, 0), S_OK);
            ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
            break;
        }
        }
        EXPECT_EQ(SurfaceBytes(device, level), expected(kSide, written, writtenColor));
        for (UINT i = 1; i < c.levels; ++i) {
            IDirect3DSurface9* next = nullptr;
            ASSERT_EQ(made->GetSurfaceLevel(i, &next), S_OK);
            EXPECT_EQ(SurfaceBytes(device, next), expected(kSide >> i, RECT{}, 0)) << "level " << i;
            next->Release();
        }
        // The back buffer: black where the zero texture was drawn, its own colour elsewhere, and drawn into.
        PixelQuad(40, 40, 48, 48, 0xFF00FF00);
        const std::vector<uint32_t> pixels = ReadBack();
        EXPECT_EQ(pixels[44 * kWidth + 44] & 0xFFFFFF, 0x00FF00u);
        for (UINT y = 0; y < 32; y += 3)
            for (UINT x = 0; x < 32; x += 3) {
                const bool drawn = c.use == Use::SampledUnderScissor && (LONG)x >= backScissor.left &&
                                   (LONG)x < backScissor.right && (LONG)y >= backScissor.top &&
                                   (LONG)y < backScissor.bottom;
                EXPECT_EQ(pixels[y * kWidth + x] & 0xFFFFFF, drawn ? 0u : kBack & 0xFFFFFF) << x << ", " << y;
            }
        level->Release();
        made->Release();
        otherLevel->Release();
        other->Release();
    }
    back->Release();
}

} // namespace

} // namespace d3d9_copies_gl_test
