// The fixture of the device tests: a 64 x 64 headless device with a depth buffer that must log nothing as
// unsupported, and the drawing and pixel helpers the tests share.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/support/platform/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct TLVertex { // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    D3DCOLOR color;
};
struct TLTexVertex { // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvfTL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kFvfTLTex = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class D3D9DeviceTest : public ::testing::Test {
  protected:
    static constexpr UINT kWidth = 64, kHeight = 64;

    void SetUp() override {
        testsupport::HeadlessDeviceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.depthStencil = D3DFMT_D16;
        headless = std::make_unique<testsupport::HeadlessDevice>(options);
        d3d = headless->d3d();
        device = headless->device();
        pp = headless->pp();
        // A failure here means no headless GL: the graphics tests must not pass without drawing.
        ASSERT_EQ(headless->result(), S_OK) << "EGL surfaceless OpenGL 3.3 core context unavailable";
        unsupportedBefore = d3d9test::UnsupportedCount();
    }

    void TearDown() override {
        if (device) {
            EXPECT_EQ(headless->ReleaseDevice(), 0u);
        }
        headless.reset();
        EXPECT_EQ(d3d9test::UnsupportedCount(), unsupportedBefore)
            << "a state or value was logged as unsupported";
    }

    // The back buffer, top row first, as 0xAARRGGBB values.
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels = headless->ReadBack();
        EXPECT_EQ(pixels.size(), (size_t)kWidth * kHeight) << "the back buffer could not be read";
        pixels.resize((size_t)kWidth * kHeight);
        return pixels;
    }

    uint32_t Pixel(int x, int y) { return ReadBack()[y * kWidth + x] & 0x00FFFFFF; }

    void Quad(float left, float top, float right, float bottom, D3DCOLOR color, float z = 0.0f) {
        TLVertex v[4] = {{left, top, z, 1.0f, color},
                         {right, top, z, 1.0f, color},
                         {left, bottom, z, 1.0f, color},
                         {right, bottom, z, 1.0f, color}};
        device->SetFVF(kFvfTL);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), S_OK);
    }

    // Covers exactly the pixels [x0, x1) x [y0, y1) under Direct3D's pixel-centre rule.
    void PixelQuad(int x0, int y0, int x1, int y1, D3DCOLOR color) {
        Quad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, color);
    }

    IDirect3DTexture9* MakeTexture(UINT width, UINT height, D3DPOOL pool, uint32_t (*texel)(UINT x, UINT y)) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), S_OK);
        Fill(texture, RECT{0, 0, (LONG)width, (LONG)height}, texel);
        return texture;
    }

    static void Fill(IDirect3DTexture9* texture, const RECT& rect, uint32_t (*texel)(UINT x, UINT y),
                     DWORD flags = 0) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, &rect, flags), S_OK);
        for (LONG y = rect.top; y < rect.bottom; ++y)
            for (LONG x = rect.left; x < rect.right; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                            (y - rect.top) * locked.Pitch)[x - rect.left] = texel(x, y);
        texture->UnlockRect(0);
    }

    // A textured square over the pixels [x, x + size) x [y, y + size), texels one to one from (u0, v0).
    void TexturedQuad(int x, int y, int size, float texels, D3DCOLOR color = 0xFFFFFFFF, float u0 = 0.0f) {
        float l = x - 0.5f, t = y - 0.5f, r = l + size, b = t + size;
        TLTexVertex v[4] = {{l, t, 0, 1, color, u0, 0},
                            {r, t, 0, 1, color, u0 + size / texels, 0},
                            {l, b, 0, 1, color, u0, size / texels},
                            {r, b, 0, 1, color, u0 + size / texels, size / texels}};
        device->SetFVF(kFvfTLTex);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    }

    std::unique_ptr<testsupport::HeadlessDevice> headless;
    IDirect3D9Ex* d3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    unsigned unsupportedBefore = 0;
};

inline int Channel(uint32_t color, int shift) {
    return (int)((color >> shift) & 0xFF);
}

// Colours equal within `tolerance` per channel (GL rounding differs from Direct3D's by at most one step).
inline ::testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance = 1) {
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << (actual & 0xFFFFFF) << " != 0x" << (expected & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}
