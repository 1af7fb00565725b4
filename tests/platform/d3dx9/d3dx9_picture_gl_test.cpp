// D3DX picture functions on a headless device: textures from picture files (sizes, levels, filters, formats,
// DXT and cube maps), surface copies, saved screenshots, and the uploaded texture drawn and read back.
#include "platform/d3dx9/d3dx9tex.h"

#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/wstring.h"
#include "tests/support/platform/D3D9DeviceFixture.h"
#include "tests/support/platform/TempDir.h"

#include <fstream>
#include <iterator>

namespace d3dx9_picture_gl_test {

namespace {

using namespace d3dxpic;

std::vector<uint8_t> PictureFile(FileKind kind, PixelFormat layout, uint32_t w, uint32_t h,
                                 const std::vector<uint32_t>& argb, uint32_t levels = 1, uint32_t faces = 1) {
    Picture p;
    EXPECT_TRUE(p.Allocate(layout, w, h, levels, faces));
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t lw = p.LevelWidth(l), lh = p.LevelHeight(l);
            std::vector<uint32_t> level((size_t)lw * lh);
            for (uint32_t y = 0; y < lh; ++y)
                for (uint32_t x = 0; x < lw; ++x)
                    level[y * lw + x] = argb[(y * h / lh) * w + x * w / lw] ^ (f * 0x00010101u);
            WriteArgb(layout, level.data(), lw, lh, p.Level(f, l), RowPitch(*FindPixelFormat(layout), lw));
        }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(EncodePicture(kind, p, &file, &error)) << error;
    return file;
}

std::vector<uint32_t> Gradient(uint32_t w, uint32_t h) {
    std::vector<uint32_t> argb(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            argb[y * w + x] = 0xFF000000u | ((x * 40) << 16) | ((y * 60) << 8) | 0x30;
    return argb;
}

// Level pixels of a 2D texture as 0xAARRGGBB.
std::vector<uint32_t> LevelArgb(IDirect3DTexture9* texture, UINT level) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<uint32_t> argb(desc.Width * desc.Height);
    ReadArgb((PixelFormat)desc.Format, static_cast<uint8_t*>(locked.pBits), locked.Pitch, desc.Width,
             desc.Height, argb.data());
    texture->UnlockRect(level);
    return argb;
}

class D3DXPictureTest : public D3D9DeviceTest {
  protected:
    IDirect3DTexture9* Load(const std::vector<uint8_t>& file, UINT w, UINT h, UINT mips, D3DFORMAT format,
                            DWORD filter, D3DXIMAGE_INFO* info = nullptr) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), (UINT)file.size(), w, h, mips, 0,
                                                      format, D3DPOOL_DEFAULT, filter, D3DX_DEFAULT, 0, info,
                                                      nullptr, &texture),
                  S_OK);
        return texture;
    }
};

TEST_F(D3DXPictureTest, PictureInfoComesFromTheFileHeader) {
    const auto png = PictureFile(FileKind::Png, PixelFormat::A8R8G8B8, 5, 3, Gradient(5, 3));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(png.data(), (UINT)png.size(), &info), S_OK);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    const uint8_t junk[16] = {1, 2, 3};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof junk, &info), D3DXERR_INVALIDDATA);
}

TEST_F(D3DXPictureTest, TextureKeepsThePictureSizeAndPixelsWhenAskedTo) {
    const auto argb = Gradient(5, 3);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture =
        Load(PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 5, 3, argb), D3DX_DEFAULT_NONPOW2,
             D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE, &info);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 5u);
    EXPECT_EQ(desc.Height, 3u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(LevelArgb(texture, 0), argb);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    texture->Release();
}

// A picture that becomes a one-level texture of its own sizes and layout is decoded straight into the
// texture: each kind of file, and a render target (written through a staged copy), gives the decoded texels,
// and its information as the header tells it.
TEST_F(D3DXPictureTest, APictureTakenAsItStandsGivesTheDecodedTexels) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        D3DFORMAT format;
        DWORD usage;
    };
    const std::vector<Case> cases = {
        {"opaque PNG", PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 7, 5, Gradient(7, 5)),
         D3DFMT_X8R8G8B8, 0},
        {"PNG with alpha", PictureFile(FileKind::Png, PixelFormat::A8R8G8B8, 7, 5, Gradient(7, 5)),
         D3DFMT_A8R8G8B8, 0},
        {"24-bit BMP", PictureFile(FileKind::Bmp, PixelFormat::X8R8G8B8, 7, 5, Gradient(7, 5)),
         D3DFMT_X8R8G8B8, 0},
        {"32-bit BMP with alpha", PictureFile(FileKind::Bmp, PixelFormat::A8R8G8B8, 7, 5, Gradient(7, 5)),
         D3DFMT_A8R8G8B8, 0},
        {"PNG into a render target", PictureFile(FileKind::Png, PixelFormat::A8R8G8B8, 7, 5, Gradient(7, 5)),
         D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(c.file.data(), c.file.size(), &picture, &error)) << error;
        std::vector<uint32_t> expected(35);
        ReadArgb(picture.format, picture.Level(0, 0), 28, 7, 5, expected.data());
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, c.file.data(), (UINT)c.file.size(),
                                                      D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, c.usage,
                                                      D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, &info, nullptr, &texture),
                  S_OK);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, 7u);
        EXPECT_EQ(desc.Height, 5u);
        if (c.usage & D3DUSAGE_RENDERTARGET) {
            IDirect3DSurface9 *level = nullptr, *copy = nullptr;
            ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
            ASSERT_EQ(device->CreateOffscreenPlainSurface(7, 5, c.format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                      S_OK);
            ASSERT_EQ(device->GetRenderTargetData(level, copy), S_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
            std::vector<uint32_t> argb(35);
            ReadArgb((PixelFormat)c.format, static_cast<uint8_t*>(locked.pBits), locked.Pitch, 7, 5,
                     argb.data());
            copy->UnlockRect();
            EXPECT_EQ(argb, expected);
            copy->Release();
            level->Release();
        } else {
            EXPECT_EQ(LevelArgb(texture, 0), expected);
        }
        const D3DXIMAGE_INFO header{7,
                                    5,
                                    1,
                                    1,
                                    (D3DFORMAT)picture.info.format,
                                    D3DRTYPE_TEXTURE,
                                    (D3DXIMAGE_FILEFORMAT)picture.info.kind};
        EXPECT_EQ(std::memcmp(&info, &header, sizeof info), 0);
        texture->Release();
    }
}

TEST_F(D3DXPictureTest, DefaultSizesRoundUpToPowersOfTwoWithAFullMipChain) {
    IDirect3DTexture9* texture =
        Load(PictureFile(FileKind::Bmp, PixelFormat::X8R8G8B8, 5, 3, Gradient(5, 3)), D3DX_DEFAULT,
             D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    // R8G8B8 is not a texture layout: the opaque 32-bit one replaces it.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    // No filter: the picture sits in the top-left corner at its own size.
    const auto level0 = LevelArgb(texture, 0);
    EXPECT_EQ(level0[0], Gradient(5, 3)[0]);
    EXPECT_EQ(level0[2 * 8 + 4], Gradient(5, 3)[2 * 5 + 4]);
    texture->Release();
}

TEST_F(D3DXPictureTest, IntegerDivisorLoadsAverageWithTheLinearFilter) {
    // 4x2 picture: columns pairwise 0x10/0x30 and 0x50/0x70 in red; loaded at 2x1 the pairs average.
    const std::vector<uint32_t> argb = {0xFF100000u, 0xFF300000u, 0xFF500000u, 0xFF700000u,
                                        0xFF100000u, 0xFF300000u, 0xFF500000u, 0xFF700000u};
    IDirect3DTexture9* texture = Load(PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 4, 2, argb), 2, 1, 1,
                                      D3DFMT_UNKNOWN, D3DX_FILTER_LINEAR);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(LevelArgb(texture, 0), (std::vector<uint32_t>{0xFF200000u, 0xFF600000u}));
    texture->Release();
}

TEST_F(D3DXPictureTest, RequestedFormatsConvertAndDxtStaysCompressed) {
    const auto argb = Gradient(8, 8);
    IDirect3DTexture9* texture = Load(PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 8, 8, argb), 8, 8, 1,
                                      D3DFMT_R5G6B5, D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    const auto back = LevelArgb(texture, 0);
    for (size_t i = 0; i < argb.size(); ++i)
        for (int s : {0, 8, 16})
            ASSERT_LE(std::abs((int)((back[i] >> s) & 0xFF) - (int)((argb[i] >> s) & 0xFF)), 4);
    texture->Release();

    // A DXT5 file with its mip levels: the blocks reach the texture unchanged.
    Picture dxt;
    ASSERT_TRUE(dxt.Allocate(PixelFormat::DXT5, 8, 8, 4));
    for (size_t i = 0; i < dxt.pixels.size(); ++i)
        dxt.pixels[i] = (uint8_t)(i * 13);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodePicture(FileKind::Dds, dxt, &file, &error));
    texture = Load(file, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_FROM_FILE, D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT5);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, dxt.Level(0, 1), 16), 0);
    texture->UnlockRect(1);
    texture->Release();
}

TEST_F(D3DXPictureTest, CubeMapsTakeTheirSixFaces) {
    const auto file = PictureFile(FileKind::Dds, PixelFormat::A8R8G8B8, 4, 4, Gradient(4, 4), 1, 6);
    IDirect3DCubeTexture9* cube = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, file.data(), (UINT)file.size(), 4, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, &info, nullptr, &cube),
              S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)face, 0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        uint32_t first = 0;
        std::memcpy(&first, locked.pBits, 4);
        EXPECT_EQ(first, Gradient(4, 4)[0] ^ (face * 0x00010101u)) << "face " << face;
        cube->UnlockRect((D3DCUBEMAP_FACES)face, 0);
    }
    cube->Release();
}

TEST_F(D3DXPictureTest, BrokenPicturesGiveNoTexture) {
    auto file = PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 16, 16, Gradient(16, 16));
    file.resize(file.size() / 2);
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), (UINT)file.size(), 0, 0, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                                  D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
        S_OK);
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file.data(), (UINT)file.size(),
                                              nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3DXERR_INVALIDDATA);
    surface->Release();
}

TEST_F(D3DXPictureTest, SurfaceCopiesAreExactForOneLayoutAndConvertBetweenLayouts) {
    IDirect3DTexture9* a = nullptr;
    IDirect3DTexture9* b = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &a), S_OK);
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &b), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(a->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                0x01020304u * (uint32_t)(x + 8 * y);
    a->UnlockRect(0);
    IDirect3DSurface9* sa = nullptr;
    IDirect3DSurface9* sb = nullptr;
    a->GetSurfaceLevel(0, &sa);
    b->GetSurfaceLevel(0, &sb);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(sb, nullptr, nullptr, sa, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(LevelArgb(b, 0), LevelArgb(a, 0));

    // Into a 16-bit surface rectangle: only the rectangle changes.
    IDirect3DSurface9* s16 = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, &s16, nullptr),
              S_OK);
    const RECT dest{2, 2, 4, 4}, src{0, 0, 2, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s16, nullptr, &dest, sa, nullptr, &src, D3DX_FILTER_NONE, 0), S_OK);
    ASSERT_EQ(s16->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    const auto* row2 =
        reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(locked.pBits) + 2 * locked.Pitch);
    const auto* row3 =
        reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(locked.pBits) + 3 * locked.Pitch);
    EXPECT_EQ(row2[1], 0u);      // outside the rectangle
    EXPECT_EQ(row3[2], 0x0112u); // source (0, 1) = 0x08101820 in 4-bit channels
    EXPECT_EQ(row3[3], 0x1122u); // source (1, 1) = 0x09121B24
    s16->UnlockRect();
    s16->Release();
    sa->Release();
    sb->Release();
    a->Release();
    b->Release();
}

TEST_F(D3DXPictureTest, ScreenshotsOfTheBackBufferDecodeToItsPixels) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    PixelQuad(10, 10, 20, 20, 0xFFFF0000u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    testsupport::TempDir dir;
    for (auto kind : {D3DXIFF_BMP, D3DXIFF_PNG, D3DXIFF_DDS, D3DXIFF_DIB, D3DXIFF_JPG}) {
        const std::string path = (dir.path() / ("shot" + std::to_string((int)kind))).string();
        const RECT rect{8, 8, 24, 16};
        ASSERT_EQ(D3DXSaveSurfaceToFileW(Utf8ToUtf16(path).c_str(), kind, back, nullptr, &rect), S_OK);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), &picture, &error)) << error;
        ASSERT_EQ(picture.width, 16u);
        ASSERT_EQ(picture.height, 8u);
        std::vector<uint32_t> argb(16 * 8);
        ReadArgb(picture.format, picture.pixels.data(), RowPitch(*FindPixelFormat(picture.format), 16), 16, 8,
                 argb.data());
        const int tolerance = kind == D3DXIFF_JPG ? 40 : 0;
        EXPECT_TRUE(ColorNear(argb[0], 0x336699, tolerance)) << "kind " << kind;
        EXPECT_TRUE(ColorNear(argb[0 * 16 + 6], 0x336699, tolerance)) << "kind " << kind;
        EXPECT_TRUE(ColorNear(argb[4 * 16 + 8], 0xFF0000, tolerance)) << "kind " << kind;
        if (kind == D3DXIFF_BMP) {
            EXPECT_EQ(picture.info.format, PixelFormat::R8G8B8); // 24-bit for an opaque surface
        }
    }
    back->Release();
}

TEST_F(D3DXPictureTest, LoadedTextureDrawsItsPixels) {
    // Four quadrants of colour in an 8x8 picture, drawn 1:1 with point sampling.
    std::vector<uint32_t> argb(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            argb[y * 8 + x] =
                x < 4 ? (y < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 4 ? 0xFF0000FFu : 0xFFFFFFFFu);
    IDirect3DTexture9* texture = Load(PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 8, 8, argb), 8, 8, 1,
                                      D3DFMT_UNKNOWN, D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    TLTexVertex v[4] = {{9.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
                        {17.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                        {9.5f, 17.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
                        {17.5f, 17.5f, 0, 1, 0xFFFFFFFFu, 1, 1}};
    device->SetFVF(kFvfTLTex);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLTexVertex)), S_OK);
    device->SetTexture(0, nullptr);
    EXPECT_TRUE(ColorNear(Pixel(10, 10), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(16, 10), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(10, 16), 0x00FF00));
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFFFFFF));
    EXPECT_TRUE(ColorNear(Pixel(18, 18), 0x000000));
    texture->Release();
}

} // namespace

namespace {

std::vector<uint8_t> BufferBytes(ID3DXBuffer* buffer) {
    const auto* p = static_cast<const uint8_t*>(buffer->GetBufferPointer());
    std::vector<uint8_t> bytes(p, p + buffer->GetBufferSize());
    buffer->Release();
    return bytes;
}

TEST_F(D3DXPictureTest, TexturesSaveToMemoryAsBmpThumbnailsAndWholeDdsFiles) {
    IDirect3DTexture9* texture = Load(PictureFile(FileKind::Png, PixelFormat::X8R8G8B8, 6, 4, Gradient(6, 4)),
                                      6, 4, 3, D3DFMT_UNKNOWN, D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_BMP, texture, nullptr), S_OK);
    auto bytes = BufferBytes(buffer);
    // 24-bit, bottom-up: a positive height and 3 bytes a pixel, rows padded to 4 bytes.
    ASSERT_EQ(bytes.size(), 54u + 4 * 20);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[22], 4);
    Picture back;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), &back, &error)) << error;
    std::vector<uint32_t> argb(24);
    ReadArgb(back.format, back.pixels.data(), 24, 6, 4, argb.data());
    EXPECT_EQ(argb, Gradient(6, 4));

    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_DDS, texture, nullptr), S_OK);
    bytes = BufferBytes(buffer);
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.levels, 3u);
    EXPECT_EQ(back.format, PixelFormat::X8R8G8B8);
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_TGA, texture, nullptr), D3DERR_INVALIDCALL);
    texture->Release();
}

} // namespace

} // namespace d3dx9_picture_gl_test
