// The Direct3D object without a device: capabilities, format checks and the 9-on-12 entry.
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

namespace d3d9_object_test {

namespace {

class D3D9ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK); }
    void TearDown() override { EXPECT_EQ(d3d->Release(), 0u); }
    HRESULT Check(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format);
    }
    IDirect3D9Ex* d3d = nullptr;
};

TEST_F(D3D9ObjectTest, ResultCodesKeepTheirDocumentedValues) {
    EXPECT_EQ((uint32_t)D3DERR_DEVICELOST, 0x88760868u);
    EXPECT_EQ((uint32_t)D3DERR_INVALIDCALL, 0x8876086Cu);
    EXPECT_EQ((uint32_t)D3DERR_NOTAVAILABLE, 0x8876086Au);
    EXPECT_EQ((uint32_t)D3DERR_DEVICENOTRESET, 0x88760869u);
    EXPECT_EQ((uint32_t)D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu);
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xFF010203u);
    EXPECT_EQ((DWORD)D3DFMT_DXT1, 0x31545844u);
    EXPECT_EQ(sizeof(D3DLIGHT9), 104u);
    EXPECT_EQ(sizeof(D3DMATERIAL9), 68u);
    EXPECT_EQ(sizeof(D3DDISPLAYMODEEX), 24u);
    EXPECT_EQ(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 0x144);
}

TEST_F(D3D9ObjectTest, CapabilitiesOfferWhatTheGameTests) {
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.VertexShaderVersion, (DWORD)D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, (DWORD)D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.RasterCaps & 0x01000000u, 0x01000000u);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT);
    EXPECT_TRUE(caps.CursorCaps & D3DCURSORCAPS_COLOR);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD);
    EXPECT_GE(caps.MaxActiveLights, 8u);
    EXPECT_GE(caps.MaxAnisotropy, 2u);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC);
    EXPECT_FALSE(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
}

struct FormatCase {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool available;
};

TEST_F(D3D9ObjectTest, FormatChecksKeepTheSubstitutionChainsWorking) {
    const FormatCase cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8L8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4L4, false}, // the glyph chain moves on to A4R4G4B4
        {0, D3DRTYPE_TEXTURE, D3DFMT_A2B10G10R10, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false}, // falls back to RGBA8
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
        {0, D3DRTYPE_TEXTURE, (D3DFORMAT)12345, false},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Check(c.usage, c.type, c.format), c.available ? S_OK : D3DERR_NOTAVAILABLE)
            << "format " << c.format << " usage " << c.usage;
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
              S_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), S_OK);
    DWORD quality = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE,
                                              &quality),
              S_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_4_SAMPLES, &quality),
              D3DERR_NOTAVAILABLE);
}

TEST_F(D3D9ObjectTest, AdapterOffersTheDesktopModeInBothDisplayFormats) {
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        UINT count = d3d->GetAdapterModeCount(0, format);
        ASSERT_GT(count, 0u);
        bool found = false;
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            ASSERT_EQ(d3d->EnumAdapterModes(0, format, i, &mode), S_OK);
            EXPECT_EQ(mode.Format, format);
            found |= mode.Width == desktop.Width && mode.Height == desktop.Height;
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
}

TEST_F(D3D9ObjectTest, NineOnTwelveIsReportedUnavailable) {
    EXPECT_FALSE(Direct3DCreate9On12ExAvailable());
    IDirect3D9Ex* other = reinterpret_cast<IDirect3D9Ex*>(1);
    D3D9ON12_ARGS args{TRUE, nullptr, {nullptr, nullptr}, 0, 0};
    EXPECT_EQ(Direct3DCreate9On12Ex(D3D_SDK_VERSION, &args, 1, &other), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    IDirect3D9Ex* wrongVersion = nullptr;
    EXPECT_EQ(Direct3DCreate9Ex(31, &wrongVersion), D3DERR_NOTAVAILABLE);
}

} // namespace

} // namespace d3d9_object_test
