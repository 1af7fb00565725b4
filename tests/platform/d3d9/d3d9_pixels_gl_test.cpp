// Fixed-function drawing checked pixel by pixel on Mesa's software renderer.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace d3d9_pixels_gl_test {

namespace {

using Pixels = D3D9DeviceTest;

TEST_F(Pixels, ClearFillsTheWholeTargetAndOnlyTheGivenRectangles) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), S_OK);
    auto all = ReadBack();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0x102030; }));
    D3DRECT rects[2] = {{0, 0, 4, 4}, {10, 20, 12, 22}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(4, 4), 0x102030u);
    EXPECT_EQ(Pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(11, 21), 0xFF0000u);
    EXPECT_EQ(Pixel(12, 21), 0x102030u);
}

TEST_F(Pixels, ClearStaysInsideTheViewport) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DVIEWPORT9 vp{8, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(Pixel(7, 7), 0x000000u);
    EXPECT_EQ(Pixel(8, 8), 0xFFFFFFu);
    EXPECT_EQ(Pixel(23, 23), 0xFFFFFFu);
    EXPECT_EQ(Pixel(24, 24), 0x000000u);
}

TEST_F(Pixels, ColorFillCoversTheBackBufferOrARectangle) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    ASSERT_EQ(device->ColorFill(back, nullptr, 0xFF00FF00), S_OK);
    auto all = ReadBack();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0x00FF00; }));
    RECT r{5, 6, 9, 8};
    ASSERT_EQ(device->ColorFill(back, &r, 0xFF0000FF), S_OK);
    EXPECT_EQ(Pixel(5, 6), 0x0000FFu);
    EXPECT_EQ(Pixel(8, 7), 0x0000FFu);
    EXPECT_EQ(Pixel(9, 7), 0x00FF00u);
    EXPECT_EQ(Pixel(5, 8), 0x00FF00u);
    EXPECT_EQ(Pixel(4, 6), 0x00FF00u);
    back->Release();
}

TEST_F(Pixels, PreTransformedQuadCoversExactlyItsPixels) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PixelQuad(2, 3, 6, 9, 0xFFFFFFFF);
    auto p = ReadBack();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 9;
            EXPECT_EQ(p[y * kWidth + x] & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST_F(Pixels, UntexturedQuadShowsItsDiffuseColourAndAlpha) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    PixelQuad(0, 0, 8, 8, 0x80FF8000);
    EXPECT_TRUE(ColorNear(Pixel(4, 4), 0x804000, 1));
}

TEST_F(Pixels, PointFilteredTextureMapsTexelsToPixelsExactly) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF000000u | (uint32_t)(x * 60) << 16 | (uint32_t)(y * 60) << 8 | 0x11;
    texture->UnlockRect(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetFVF(kFvfTLTex);
    float l = 10 - 0.5f, t = 20 - 0.5f, r = 14 - 0.5f, b = 24 - 0.5f;
    TLTexVertex v[4] = {{l, t, 0, 1, 0xFFFFFFFF, 0, 0},
                        {r, t, 0, 1, 0xFFFFFFFF, 1, 0},
                        {l, b, 0, 1, 0xFFFFFFFF, 0, 1},
                        {r, b, 0, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    auto p = ReadBack();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p[(20 + y) * kWidth + 10 + x] & 0xFFFFFF,
                      (uint32_t)(x * 60) << 16 | (uint32_t)(y * 60) << 8 | 0x11)
                << x << "," << y;
    EXPECT_EQ(p[19 * kWidth + 10] & 0xFFFFFF, 0u);
    EXPECT_EQ(p[20 * kWidth + 14] & 0xFFFFFF, 0u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

struct BlendCase {
    DWORD src, dest, op;
};

float Factor(DWORD factor, const float s[4], const float d[4], int channel) {
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0.0f;
    case D3DBLEND_ONE:
        return 1.0f;
    case D3DBLEND_SRCCOLOR:
        return s[channel];
    case D3DBLEND_INVSRCCOLOR:
        return 1.0f - s[channel];
    case D3DBLEND_SRCALPHA:
        return s[3];
    case D3DBLEND_INVSRCALPHA:
        return 1.0f - s[3];
    case D3DBLEND_DESTALPHA:
        return d[3];
    case D3DBLEND_INVDESTALPHA:
        return 1.0f - d[3];
    case D3DBLEND_DESTCOLOR:
        return d[channel];
    case D3DBLEND_INVDESTCOLOR:
        return 1.0f - d[channel];
    default:
        return -1.0f;
    }
}

TEST_F(Pixels, EveryBlendFactorAndOperationMatchesTheBlendEquation) {
    const D3DCOLOR source = 0x80C08040, dest = 0xFF406080;
    std::vector<BlendCase> cases;
    for (DWORD f = D3DBLEND_ZERO; f <= D3DBLEND_INVDESTCOLOR; ++f) {
        cases.push_back({f, D3DBLEND_ZERO, D3DBLENDOP_ADD});
        cases.push_back({D3DBLEND_ZERO, f, D3DBLENDOP_ADD});
    }
    for (DWORD op = D3DBLENDOP_ADD; op <= D3DBLENDOP_MAX; ++op)
        cases.push_back({D3DBLEND_SRCALPHA, D3DBLEND_ONE, op});
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const BlendCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        PixelQuad(0, 0, 4, 4, source);
        float s[4], d[4];
        for (int i = 0; i < 3; ++i) {
            s[i] = Channel(source, 16 - 8 * i) / 255.0f;
            d[i] = Channel(dest, 16 - 8 * i) / 255.0f;
        }
        s[3] = Channel(source, 24) / 255.0f;
        d[3] = 1.0f; // an X8R8G8B8 target reads alpha as one
        uint32_t expected = 0;
        for (int i = 0; i < 3; ++i) {
            float a = s[i] * Factor(c.src, s, d, i), b = d[i] * Factor(c.dest, s, d, i), r = 0;
            switch (c.op) {
            case D3DBLENDOP_ADD:
                r = a + b;
                break;
            case D3DBLENDOP_SUBTRACT:
                r = a - b;
                break;
            case D3DBLENDOP_REVSUBTRACT:
                r = b - a;
                break;
            case D3DBLENDOP_MIN:
                r = std::min(s[i], d[i]);
                break;
            case D3DBLENDOP_MAX:
                r = std::max(s[i], d[i]);
                break;
            }
            expected |= (uint32_t)std::lround(std::clamp(r, 0.0f, 1.0f) * 255.0f) << (16 - 8 * i);
        }
        EXPECT_TRUE(ColorNear(Pixel(1, 1), expected, 2))
            << "src " << c.src << " dest " << c.dest << " op " << c.op;
    }
}

TEST_F(Pixels, SeparateAlphaBlendingKeepsItsOwnFactors) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40000000, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    PixelQuad(0, 0, 8, 8, 0xFF336699);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    ASSERT_EQ(device->GetRenderTargetData(surface, copy), S_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0x40336699u);
    copy->UnlockRect();
    copy->Release();
    surface->Release();
    target->Release();
}

TEST_F(Pixels, SixteenBitColourTargetsTakeFillsAndDrawsAtFourBitsAChannel) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    // A colour fill keeps the high four bits of each channel; a quad drawn into the target as well.
    const RECT left{0, 0, 4, 8};
    ASSERT_EQ(device->ColorFill(surface, nullptr, 0x00000000), S_OK);
    ASSERT_EQ(device->ColorFill(surface, &left, 0xFF4040FF), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
    PixelQuad(4, 4, 8, 8, 0x9CF0A050);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    ASSERT_EQ(device->GetRenderTargetData(surface, copy), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    auto texel = [&](int x, int y) {
        return static_cast<const uint16_t*>(locked.pBits)[y * locked.Pitch / 2 + x];
    };
    // Each channel to the nearest of 16 steps.
    auto a4r4g4b4 = [](uint32_t argb) {
        uint32_t out = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
            out = (out << 4) | ((((argb >> shift) & 0xFF) * 15 + 127) / 255);
        return out;
    };
    EXPECT_EQ(texel(1, 1), a4r4g4b4(0xFF4040FF));
    EXPECT_EQ(texel(5, 1), 0u);
    EXPECT_EQ(texel(5, 5), a4r4g4b4(0x9CF0A050));
    EXPECT_EQ(texel(3, 7), a4r4g4b4(0xFF4040FF));
    copy->UnlockRect();
    copy->Release();
    surface->Release();
    target->Release();
}

struct AlphaCase {
    DWORD func, ref, alpha;
    bool drawn;
};

TEST_F(Pixels, AlphaTestComparesTheEightBitAlphaWithTheReference) {
    const AlphaCase cases[] = {
        {D3DCMP_GREATER, 0x80, 0x40, false},      {D3DCMP_GREATER, 0x80, 0xC0, true},
        {D3DCMP_GREATER, 0xC0, 0xC0, false},      {D3DCMP_GREATEREQUAL, 0xC0, 0xC0, true},
        {D3DCMP_GREATEREQUAL, 0xC1, 0xC0, false}, {D3DCMP_LESS, 0x80, 0x7F, true},
        {D3DCMP_LESS, 0x80, 0x80, false},         {D3DCMP_LESSEQUAL, 0x80, 0x80, true},
        {D3DCMP_LESSEQUAL, 0x80, 0x81, false},    {D3DCMP_ALWAYS, 0xFF, 0x00, true},
    };
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (const AlphaCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        device->SetRenderState(D3DRS_ALPHAREF, c.ref);
        PixelQuad(0, 0, 4, 4, (c.alpha << 24) | 0x00FFFFFF);
        EXPECT_EQ(Pixel(1, 1), c.drawn ? 0xFFFFFFu : 0u)
            << "func " << c.func << " ref " << c.ref << " alpha " << c.alpha;
    }
}

struct StageCase {
    const char* name;
    DWORD op, arg1, arg2;
    bool texture;
    uint32_t expected;
};

TEST_F(Pixels, TextureStagesCombineConstantFactorTextureAndDiffuse) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF204060;
    texture->UnlockRect(0);
    const D3DCOLOR diffuse = 0xFF4080C0;
    const StageCase cases[] = {
        {"constant", D3DTOP_SELECTARG1, D3DTA_CONSTANT, D3DTA_DIFFUSE, false, 0x112233},
        {"invert scope", D3DTOP_SUBTRACT, D3DTA_CONSTANT, D3DTA_TEXTURE, true, 0xDFBF9F},
        {"factor times diffuse", D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE, false, 0x204060},
        {"texture times diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x082048},
        {"complemented factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, false,
         0x7F7F7F},
    };
    device->SetFVF(kFvfTLTex);
    for (const StageCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, c.texture ? texture : nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, c.op == D3DTOP_SUBTRACT ? 0xFFFFFFFF : 0xFF112233);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
        TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, diffuse, 0, 0},
                            {3.5f, -0.5f, 0, 1, diffuse, 1, 0},
                            {-0.5f, 3.5f, 0, 1, diffuse, 0, 1},
                            {3.5f, 3.5f, 0, 1, diffuse, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        EXPECT_TRUE(ColorNear(Pixel(1, 1), c.expected, 1)) << c.name;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// A stage's result is saturated before anything uses it: as the pixel written, as the source and the source
// alpha of blending, and on a floating-point target that keeps what it is given.
TEST_F(Pixels, AStageResultBeyondZeroToOneIsSaturatedBeforeBlendingAndOnFloatTargets) {
    struct Case {
        const char* name;
        DWORD colorOp, alphaOp;
        D3DCOLOR diffuse;
        DWORD src, dest; // blend factors; 0: blending off
        uint32_t expected;
    };
    // Diffuse (ARGB) and the factor 0xC0C0C0C0: ADD gives 1.5, SUBTRACT diffuse - factor below 0.
    const Case cases[] = {
        {"sum written", D3DTOP_ADD, D3DTOP_ADD, 0xC0C0C0C0, 0, 0, 0xFFFFFF},
        {"difference written", D3DTOP_SUBTRACT, D3DTOP_SUBTRACT, 0x40404040, 0, 0, 0x000000},
        {"sum's alpha scales the target", D3DTOP_SELECTARG1, D3DTOP_ADD, 0xC0C0C0C0, D3DBLEND_ZERO,
         D3DBLEND_SRCALPHA, 0x406080},
        {"difference's alpha keeps the target", D3DTOP_SELECTARG1, D3DTOP_SUBTRACT, 0x40404040, D3DBLEND_ZERO,
         D3DBLEND_INVSRCALPHA, 0x406080},
        {"difference adds nothing", D3DTOP_SUBTRACT, D3DTOP_SELECTARG1, 0xFF404040, D3DBLEND_ONE, D3DBLEND_ONE,
         0x406080},
        {"sum added saturates", D3DTOP_ADD, D3DTOP_SELECTARG1, 0xFFC0C0C0, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFFFF},
    };
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0C0C0C0);
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF406080, 1.0f, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.src != 0);
        if (c.src != 0) {
            device->SetRenderState(D3DRS_SRCBLEND, c.src);
            device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        }
        PixelQuad(0, 0, 4, 4, c.diffuse);
        EXPECT_TRUE(ColorNear(Pixel(1, 1), c.expected, 1)) << c.name << ": " << std::hex << Pixel(1, 1);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

    // A half-float target keeps 1.0 of the sum, not 1.5: drawn back at half it shows 0.5.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT,
                                    &target, nullptr),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* back = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device->GetRenderTarget(0, &back);
    ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    PixelQuad(0, 0, 4, 4, 0xFFC0C0C0);
    ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, target);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetFVF(kFvfTLTex);
    const TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF808080, 0, 0},
                              {3.5f, -0.5f, 0, 1, 0xFF808080, 1, 0},
                              {-0.5f, 3.5f, 0, 1, 0xFF808080, 0, 1},
                              {3.5f, 3.5f, 0, 1, 0xFF808080, 1, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0x808080, 1)) << std::hex << Pixel(1, 1);
    device->SetTexture(0, nullptr);
    back->Release();
    surface->Release();
    target->Release();
}

TEST_F(Pixels, SecondStageWithoutTextureCombinesCurrentAndFactor) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    PixelQuad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0x808080, 1));
}

struct XyzColor {
    float x, y, z;
    D3DCOLOR color;
};

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

TEST_F(Pixels, LinearVertexFogMixesTowardsTheFogColourWithViewDepth) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DMATRIX proj = Identity();
    proj._33 = 0.1f; // depth 0..10 into 0..1
    device->SetTransform(D3DTS_PROJECTION, &proj);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    float start = 0.0f, end = 10.0f;
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
    for (float z : {5.0f, 2.5f}) {
        XyzColor v[4] = {
            {-1, 1, z, 0xFFFF0000}, {1, 1, z, 0xFFFF0000}, {-1, -1, z, 0xFFFF0000}, {1, -1, z, 0xFFFF0000}};
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        float f = (end - z) / (end - start);
        uint32_t expected = (uint32_t)std::lround(255 * f) << 16 | (uint32_t)std::lround(255 * (1 - f));
        EXPECT_TRUE(ColorNear(Pixel(32, 32), expected, 2)) << "z " << z;
    }
}

struct XyzNormal {
    float x, y, z, nx, ny, nz;
};

TEST_F(Pixels, DirectionalLightAndMaterialLightATriangle) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device->SetLight(0, &light), S_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), S_OK);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(device->SetMaterial(&material), S_OK);
    XyzNormal v[3] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xFF8040, 1));
    EXPECT_EQ(Pixel(60, 60), 0u);

    light.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    device->SetLight(0, &light);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    // emissive 0 + ambient 0x40/255 x 1 + diffuse 0.5 x material
    uint32_t expected = (uint32_t)std::lround((0.251f + 0.5f) * 255) << 16 |
                        (uint32_t)std::lround((0.251f + 0.25f) * 255) << 8 |
                        (uint32_t)std::lround((0.251f + 0.125f) * 255);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), expected, 1));

    light.Direction = {0.0f, 0.0f, -1.0f}; // from behind: only the ambient part is left
    device->SetLight(0, &light);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0x404040, 1));
}

TEST_F(Pixels, WorldTransformAndViewportPlaceGeometry) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    XyzColor small[4] = {{-0.25f, 0.25f, 0.5f, 0xFFFFFFFF},
                         {0.25f, 0.25f, 0.5f, 0xFFFFFFFF},
                         {-0.25f, -0.25f, 0.5f, 0xFFFFFFFF},
                         {0.25f, -0.25f, 0.5f, 0xFFFFFFFF}};
    D3DMATRIX world = Identity();
    world._41 = 0.5f; // row-vector convention: translation in the fourth row
    device->SetTransform(D3DTS_WORLD, &world);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, small, sizeof small[0]);
    EXPECT_EQ(Pixel(48, 32), 0xFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0u);
    world._41 = 0.0f;
    world._42 = 0.5f; // up in clip space is towards the top row
    device->SetTransform(D3DTS_WORLD, &world);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, small, sizeof small[0]);
    EXPECT_EQ(Pixel(32, 16), 0xFFFFFFu);
    EXPECT_EQ(Pixel(32, 48), 0u);

    D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DVIEWPORT9 vp{16, 8, 32, 16, 0.0f, 1.0f};
    device->SetViewport(&vp);
    XyzColor full[4] = {{-1, 1, 0.5f, 0xFF00FF00},
                        {1, 1, 0.5f, 0xFF00FF00},
                        {-1, -1, 0.5f, 0xFF00FF00},
                        {1, -1, 0.5f, 0xFF00FF00}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, full, sizeof full[0]);
    EXPECT_EQ(Pixel(15, 8), 0u);
    EXPECT_EQ(Pixel(16, 8), 0x00FF00u);
    EXPECT_EQ(Pixel(47, 23), 0x00FF00u);
    EXPECT_EQ(Pixel(48, 23), 0u);
    EXPECT_EQ(Pixel(16, 24), 0u);
}

TEST_F(Pixels, DepthTestKeepsTheNearerQuad) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000, 0.25f);
    Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00, 0.75f);
    EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FF, 0.5f);
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
}

// A depth-stencil buffer cleared to 1.0 and stencil 0, then something, then cleared again (or not): a quad
// at depth 0.5 drawn with the depth test (and, in the stencil cases, where the stencil is 0) shows on the
// left and right halves as the buffer's values say. The second clear is left out when the buffer is known to
// hold its values already, so every way of changing or replacing what the buffer holds is here.
struct ClearAgainCase {
    const char* what;
    std::function<void(IDirect3DDevice9Ex*)> between;
    bool left, right; // the probe quad shows there
};

TEST_F(Pixels, AClearAgainOfTheDepthStencilBufferTakesEffectUnlessNothingChangedIt) {
    const D3DRECT leftHalf{0, 0, 32, 64};
    auto quad = [this](float z) { Quad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFF0000, z); };
    const ClearAgainCase cases[] = {
        {"draws that write no depth, then the same clear",
         [&](IDirect3DDevice9Ex* d) {
             d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
             quad(0.25f);
             d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
             quad(0.25f);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, true},
        {"a depth write, then the same clear",
         [&](IDirect3DDevice9Ex* d) {
             quad(0.25f);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, true},
        {"a clear to a nearer depth",
         [&](IDirect3DDevice9Ex* d) { d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0); }, false, false},
        {"a depth write, the left half cleared, then the whole",
         [&](IDirect3DDevice9Ex* d) {
             quad(0.25f);
             d->Clear(1, &leftHalf, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, true},
        {"a depth write, the left half cleared through the viewport, then the whole",
         [&](IDirect3DDevice9Ex* d) {
             quad(0.25f);
             D3DVIEWPORT9 half{0, 0, 32, kHeight, 0.0f, 1.0f}, whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
             d->SetViewport(&half);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             d->SetViewport(&whole);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, true},
        {"another buffer cleared to a nearer depth, then this one to the same",
         [&](IDirect3DDevice9Ex* d) {
             IDirect3DSurface9 *own = nullptr, *other = nullptr;
             ASSERT_EQ(d->GetDepthStencilSurface(&own), S_OK);
             ASSERT_EQ(d->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                    FALSE, &other, nullptr),
                       S_OK);
             d->SetDepthStencilSurface(other);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             d->SetDepthStencilSurface(own);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             other->Release();
             own->Release();
         },
         false, false},
        {"a reset, which makes the buffer again and clears it",
         [&](IDirect3DDevice9Ex* d) {
             D3DPRESENT_PARAMETERS same = pp;
             ASSERT_EQ(d->ResetEx(&same, nullptr), S_OK);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, true},
        {"a stencil write, then the same clear",
         [&](IDirect3DDevice9Ex* d) {
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
             d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
             d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
             d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
             d->SetRenderState(D3DRS_STENCILREF, 1);
             quad(0.25f);
             d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
         },
         true, true},
        {"a stencil write, then the left half's stencil cleared and the whole depth",
         [&](IDirect3DDevice9Ex* d) {
             d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
             d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
             d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
             d->SetRenderState(D3DRS_STENCILREF, 1);
             d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
             quad(0.25f);
             d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
             d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
             d->Clear(1, &leftHalf, D3DCLEAR_STENCIL, 0, 1.0f, 0);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
         },
         true, true},
    };
    for (const ClearAgainCase& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000,
                                1.0f, 0),
                  S_OK);
        c.between(device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // The probe: depth tested, stencil equal to 0, nothing written but colour.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILREF, 0);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        Quad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFF00FF00, 0.5f);
        EXPECT_EQ(Pixel(8, 32), c.left ? 0x00FF00u : 0u);
        EXPECT_EQ(Pixel(56, 32), c.right ? 0x00FF00u : 0u);
    }
}

struct CullCase {
    DWORD mode;
    bool clockwise;
    bool drawn;
};

TEST_F(Pixels, CullModesDropTheRightWinding) {
    const CullCase cases[] = {
        {D3DCULL_CCW, true, true}, {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true},
    };
    device->SetFVF(kFvfTL);
    for (const CullCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        // On screen (y down): top-left, top-right, bottom-left is clockwise.
        TLVertex cw[3] = {{10, 10, 0, 1, 0xFFFFFFFF}, {30, 10, 0, 1, 0xFFFFFFFF}, {10, 30, 0, 1, 0xFFFFFFFF}};
        TLVertex ccw[3] = {cw[0], cw[2], cw[1]};
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.clockwise ? cw : ccw, sizeof(TLVertex));
        EXPECT_EQ(Pixel(14, 14), c.drawn ? 0xFFFFFFu : 0u)
            << "mode " << c.mode << " clockwise " << c.clockwise;
    }
    // The same holds for transformed geometry.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    XyzColor cw[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    XyzColor ccw[3] = {cw[0], cw[2], cw[1]};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof cw[0]);
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFu);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof ccw[0]);
    EXPECT_EQ(Pixel(4, 4), 0u);
}

TEST_F(Pixels, VertexBufferAndIndexedUpDrawsMatchTheUpDraw) {
    TLVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF00FF},
                        {3.5f, -0.5f, 0, 1, 0xFFFF00FF},
                        {-0.5f, 3.5f, 0, 1, 0xFFFF00FF},
                        {3.5f, 3.5f, 0, 1, 0xFFFF00FF}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_DEFAULT, &vb, nullptr),
        S_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), S_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetFVF(kFvfTL);
    device->SetStreamSource(0, vb, 0, sizeof(TLVertex));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    EXPECT_EQ(Pixel(2, 2), 0xFF00FFu);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();

    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    for (auto& v : quad)
        v.color = 0xFF00FFFF;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                             sizeof quad[0]),
              S_OK);
    EXPECT_EQ(Pixel(2, 2), 0x00FFFFu);
    EXPECT_EQ(Pixel(4, 4), 0u);
    // A stride shorter than the vertex format would read past each vertex: refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 16), D3DERR_INVALIDCALL);
}

struct TLFogVertex { // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};

TEST_F(Pixels, PreTransformedFogComesFromTheSpecularAlphaAfterModulate2x) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    auto quad = [&](float x, D3DCOLOR diffuse, D3DCOLOR specular) {
        TLFogVertex v[4] = {{x - 0.5f, -0.5f, 0, 1, diffuse, specular, 0, 0},
                            {x + 3.5f, -0.5f, 0, 1, diffuse, specular, 1, 0},
                            {x - 0.5f, 3.5f, 0, 1, diffuse, specular, 0, 1},
                            {x + 3.5f, 3.5f, 0, 1, diffuse, specular, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    };
    quad(0, 0xFF404040, 0x80000000);  // half fogged
    quad(8, 0xFF404040, 0xFF000000);  // no fog
    quad(16, 0x10404040, 0xFF000000); // fails the alpha test
    const float f = 128.0f / 255.0f;
    const int fogged = (int)std::lround(f * 0x40 + (1 - f) * 255);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), (uint32_t)(fogged * 0x010101), 2));
    EXPECT_TRUE(ColorNear(Pixel(9, 1), 0x404040, 1));
    EXPECT_EQ(Pixel(17, 1), 0u);
}

TEST_F(Pixels, StencilMasksLaterDrawsToTheMarkedRectangle) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    // Colour writes off through the blend, as the game does it.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    PixelQuad(4, 4, 12, 12, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(5, 5), 0u);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    PixelQuad(0, 0, 32, 32, 0xFF00FF00);
    EXPECT_EQ(Pixel(3, 3), 0u);
    EXPECT_EQ(Pixel(4, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(11, 11), 0x00FF00u);
    EXPECT_EQ(Pixel(12, 12), 0u);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    PixelQuad(0, 0, 32, 32, 0xFFFF0000);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
}

TEST_F(Pixels, ScissorRectangleClipsDrawsAndClears) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    RECT r{2, 2, 6, 6};
    device->SetScissorRect(&r);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    PixelQuad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_EQ(Pixel(2, 2), 0xFFFFFFu);
    EXPECT_EQ(Pixel(6, 6), 0u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(Pixel(3, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(8, 8), 0u);
}

struct FormatCase {
    D3DFORMAT format;
    uint32_t texel; // the texel's bytes, little-endian
    UINT bytes;
    uint32_t expected; // 0xAARRGGBB as sampled
};

TEST_F(Pixels, EveryTextureFormatSamplesItsChannelsInDirect3DOrder) {
    const FormatCase cases[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, 4, 0x80112233},
        {D3DFMT_X8R8G8B8, 0x00112233, 4, 0xFF112233}, // alpha reads as one
        {D3DFMT_A8B8G8R8, 0x80332211, 4, 0x80112233},
        {D3DFMT_R5G6B5, 0xF800, 2, 0xFFFF0000},
        {D3DFMT_R5G6B5, 0x07E0, 2, 0xFF00FF00},
        {D3DFMT_A1R5G5B5, 0x801F, 2, 0xFF0000FF},
        {D3DFMT_X1R5G5B5, 0x001F, 2, 0xFF0000FF},
        {D3DFMT_A4R4G4B4, 0x8F00, 2, 0x88FF0000},
        {D3DFMT_A8, 0x80, 1, 0x80000000},
        {D3DFMT_L8, 0x40, 1, 0xFF404040},
        {D3DFMT_A8L8, 0x8040, 2, 0x80404040},
        {D3DFMT_A2B10G10R10, 0xC00003FFu, 4, 0xFFFF0000},
    };
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    device->SetRenderTarget(0, surface);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetFVF(kFvfTLTex);
    for (const FormatCase& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_DEFAULT, &texture, nullptr), S_OK)
            << c.format;
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, &c.texel, c.bytes);
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                            {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                            {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                            {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        ASSERT_EQ(device->GetRenderTargetData(surface, copy), S_OK);
        D3DLOCKED_RECT read{};
        copy->LockRect(&read, nullptr, D3DLOCK_READONLY);
        uint32_t got;
        std::memcpy(&got, read.pBits, 4);
        copy->UnlockRect();
        EXPECT_TRUE(ColorNear(got, c.expected, 1)) << "format " << c.format;
        EXPECT_NEAR(Channel(got, 24), Channel(c.expected, 24), 1) << "alpha of format " << c.format;
        device->SetTexture(0, nullptr);
        texture->Release();
    }
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    copy->Release();
    surface->Release();
    target->Release();
}

TEST_F(Pixels, LinearFilterBlendsNeighboursAndClampStopsWrapping) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    static_cast<uint32_t*>(locked.pBits)[0] = 0x000000;
    static_cast<uint32_t*>(locked.pBits)[1] = 0xFFFFFF;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(kFvfTLTex);
    auto draw = [&](float u0, float u1) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, 0},
                            {1.5f, -0.5f, 0, 1, 0xFFFFFFFF, u1, 0},
                            {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, u0, 1},
                            {1.5f, 0.5f, 0, 1, 0xFFFFFFFF, u1, 1}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    };
    // Two pixels over u 0..1: centres at u 0.25 and 0.75, the texel centres; point and linear agree.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    draw(0.0f, 1.0f);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(1, 0), 0xFFFFFFu);
    // Shifted by a quarter texel the linear filter meets halfway.
    draw(0.25f, 1.25f);
    EXPECT_TRUE(ColorNear(Pixel(0, 0), 0x808080, 2));
    EXPECT_EQ(Pixel(1, 0), 0xFFFFFFu); // clamped at the right edge
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    draw(0.25f, 1.25f);
    EXPECT_TRUE(ColorNear(Pixel(1, 0), 0x808080, 2)); // wraps back towards the black texel
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Pixels, StretchRectCopiesBetweenTheBackBufferAndATextureTarget) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                    &target, nullptr),
              S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DRECT red{4, 4, 8, 8};
    device->Clear(1, &red, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);

    // The back buffer's 8 x 8 corner into the texture, then the texture back at (40, 40), doubled.
    RECT corner{0, 0, 8, 8};
    ASSERT_EQ(device->StretchRect(back, &corner, level, &corner, D3DTEXF_POINT), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    RECT doubled{40, 40, 56, 56};
    ASSERT_EQ(device->StretchRect(level, &corner, back, &doubled, D3DTEXF_POINT), S_OK);
    EXPECT_EQ(Pixel(40, 40), 0x000000u);
    EXPECT_EQ(Pixel(47, 47), 0x000000u);
    EXPECT_EQ(Pixel(48, 48), 0xFF0000u);
    EXPECT_EQ(Pixel(55, 55), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 56), 0x0000FFu) << "nothing beyond the destination rectangle";
    EXPECT_EQ(Pixel(39, 39), 0x0000FFu);
    // Within the back buffer, between rectangles that do not overlap.
    RECT to{0, 0, 16, 16};
    ASSERT_EQ(device->StretchRect(back, &doubled, back, &to, D3DTEXF_POINT), S_OK);
    EXPECT_EQ(Pixel(0, 0), 0x000000u);
    EXPECT_EQ(Pixel(12, 12), 0xFF0000u);
    level->Release();
    target->Release();
    back->Release();
}

} // namespace

} // namespace d3d9_pixels_gl_test
