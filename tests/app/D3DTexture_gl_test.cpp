// Textures and the texture cache on a headless device: shared paths and references, formats as separate
// entries, the size divisor, refused pictures, backups across a device reset, fills and drawn quads.
#include "app/D3DTexture.h"

#include "app/GraphicsDevice.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/D3D9DeviceFixture.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <cmath>
#include <thread>

namespace D3DTexture_gl_test {

namespace {

using d3dxpic::FileKind;
using d3dxpic::PixelFormat;

class D3DTextureTest : public D3D9DeviceTest {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    void SetUp() override {
        D3D9DeviceTest::SetUp();
        SetGraphicsDevice(device);
        EnableImageCache = 0;
    }
    void TearDown() override {
        D3DTexture::ReleaseAll();
        EXPECT_EQ(D3DTexture::Count(), 0u);
        SetGraphicsDevice(nullptr);
        EnableImageCache = -1;
        TextureSizeDivisor = 1;
        D3D9DeviceTest::TearDown();
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return GamePathFromHostPath((dir.path() / name).string());
    }
    static std::vector<uint32_t> Level0(D3DTexture* texture) {
        auto* t = static_cast<IDirect3DTexture9*>(texture->texture());
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> argb(desc.Width * desc.Height);
        d3dxpic::ReadArgb((PixelFormat)desc.Format, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                          desc.Width, desc.Height, argb.data());
        t->UnlockRect(0);
        return argb;
    }
};

TEST_F(D3DTextureTest, PathsInAnyLetterCaseShareOneTextureAndCountReferences) {
    const auto path = Write("Pic.png", imagefixtures::FlatPicture(FileKind::Png, 8, 8, 0xFF102030u));
    std::u16string upper = path;
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - 32);
    D3DTexture* a = nullptr;
    D3DTexture* b = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &a), S_OK);
    ASSERT_EQ(D3DTexture::Acquire(upper.c_str(), &b), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(a->cacheKey(), upper);
    EXPECT_EQ(std::u16string(a->name()), u"Pic.png");
    EXPECT_EQ(D3DTexture::FindByName(u"PIC.PNG"), a);
    // Flag bit 0 always makes a new one.
    D3DTexture* c = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &c, D3DTexture::kAcquireNew), S_OK);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->refCount(), 1);
    EXPECT_EQ(D3DTexture::Count(), 2u);
    // The cache holds no reference: the texture leaves it with its last owner.
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(D3DTexture::FindCached(path.c_str(), true, D3DFMT_UNKNOWN), c);
    c->Release();
    EXPECT_EQ(D3DTexture::FindCached(path.c_str(), true, D3DFMT_UNKNOWN), nullptr);
}

TEST_F(D3DTextureTest, LoaderThreadsShareCachedTexturesWithoutLosingReferences) {
    const auto path = Write("shared.png", imagefixtures::FlatPicture(FileKind::Png, 4, 4, 0xFF445566u));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                D3DTexture* texture = nullptr;
                if (FAILED(D3DTexture::Acquire(path.c_str(), &texture)) || texture->texture() == nullptr)
                    ++failures;
                else
                    texture->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(D3DTexture::Count(), 0u);
}

TEST_F(D3DTextureTest, AnotherFormatMakesASecondEntryUnderTheSameKey) {
    const auto path =
        Write("f.png", imagefixtures::FlatPicture(FileKind::Png, 8, 8, 0x80FF0000u, PixelFormat::A8R8G8B8));
    D3DTexture* first = nullptr;
    D3DTexture* second = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &first), S_OK);
    EXPECT_EQ(first->format(), D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &second, 0, 0, D3DFMT_A4R4G4B4), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->format(), D3DFMT_A4R4G4B4);
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
    EXPECT_EQ(D3DTexture::FindCached(path.c_str(), true, D3DFMT_UNKNOWN), first);
    EXPECT_EQ(D3DTexture::FindCached(path.c_str(), true, D3DFMT_A4R4G4B4), second);
    first->Release();
    second->Release();
}

TEST_F(D3DTextureTest, TheSizeDivisorShrinksWithTheLinearFilterAndKeepsThePictureSize) {
    const auto path = Write(
        "d.png", imagefixtures::PictureFile(FileKind::Png, 512, 256, imagefixtures::Gradient(512, 256)));
    TextureSizeDivisor = 2;
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &texture), S_OK);
    TextureSizeDivisor = 1;
    EXPECT_EQ(texture->width(), 256u);
    EXPECT_EQ(texture->height(), 128u);
    EXPECT_EQ(texture->usedWidth(), 256u);
    EXPECT_EQ(texture->usedHeight(), 128u);
    EXPECT_EQ(texture->pictureWidth(), 512u);
    EXPECT_EQ(texture->pictureHeight(), 256u);
    EXPECT_EQ(texture->filter(), (DWORD)D3DX_FILTER_LINEAR);
    EXPECT_EQ(texture->format(), D3DFMT_X8R8G8B8);
    texture->Release();

    // At full size: no filter, sizes as the picture's (the device takes any size).
    const auto odd = Write("o.bmp", imagefixtures::FlatPicture(FileKind::Bmp, 300, 200, 0xFF00FF00u));
    ASSERT_EQ(D3DTexture::Acquire(odd.c_str(), &texture), S_OK);
    EXPECT_EQ(texture->width(), 300u);
    EXPECT_EQ(texture->usedWidth(), 300u);
    EXPECT_EQ(texture->filter(), (DWORD)D3DX_FILTER_NONE);
    texture->Release();
}

TEST_F(D3DTextureTest, APictureThatCannotBeDecodedIsAFailureAndIsNotCached) {
    std::string broken = imagefixtures::FlatPicture(FileKind::Png, 16, 16, 0xFF112233u);
    broken.resize(broken.size() / 2);
    const auto path = Write("broken.png", broken);
    for (int attempt = 0; attempt < 2; ++attempt) {
        D3DTexture* texture = reinterpret_cast<D3DTexture*>(1);
        EXPECT_EQ(D3DTexture::Acquire(path.c_str(), &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(D3DTexture::Count(), 0u);
        EXPECT_EQ(D3DTexture::FindCached(path.c_str(), false, D3DFMT_UNKNOWN), nullptr);
    }
    EXPECT_TRUE(log.contains("broken.png")) << log.text();

    // A missing file is E_FAIL with the path in the log line.
    D3DTexture* texture = nullptr;
    const auto missing = path + u"-gone";
    EXPECT_EQ(D3DTexture::Acquire(missing.c_str(), &texture), E_FAIL);
    EXPECT_TRUE(log.contains("E_FAIL")) << log.text();
    EXPECT_TRUE(log.contains("broken.png-gone\"")) << log.text();
}

TEST_F(D3DTextureTest, TheBackupSurvivesADeviceResetWithIdenticalPixels) {
    const auto path =
        Write("r.png", imagefixtures::PictureFile(FileKind::Png, 32, 16, imagefixtures::Gradient(32, 16)));
    D3DTexture* loaded = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &loaded), S_OK);
    D3DTexture* blank = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &blank), S_OK);
    const RECT half{0, 0, 4, 8};
    ASSERT_EQ(blank->Fill(nullptr, 0xFF0000FFu), S_OK);
    ASSERT_EQ(blank->Fill(&half, 0x80FF0000u), S_OK);
    const auto loadedBefore = Level0(loaded);
    const auto blankBefore = Level0(blank);

    D3DTexture::TakeDownAll();
    EXPECT_EQ(loaded->texture(), nullptr);
    EXPECT_EQ(blank->texture(), nullptr);
    ASSERT_NE(loaded->backup(), nullptr);
    ASSERT_EQ(device->ResetEx(&pp, nullptr), S_OK);
    ASSERT_EQ(D3DTexture::RestoreAll(), S_OK);
    ASSERT_NE(loaded->texture(), nullptr);
    EXPECT_EQ(Level0(loaded), loadedBefore);
    EXPECT_EQ(Level0(blank), blankBefore);
    EXPECT_EQ(blankBefore[0], 0x80FF0000u);
    EXPECT_EQ(blankBefore[7], 0xFF0000FFu);
    loaded->Release();
    blank->Release();
}

TEST_F(D3DTextureTest, PicturesThroughTheImageCacheGiveTheSamePixelsAndFormats) {
    EnableImageCache = 1;
    const auto argb = imagefixtures::Gradient(6, 5);
    std::vector<uint32_t> translucent = argb;
    for (auto& v : translucent)
        v = (v & 0x00FFFFFFu) | 0x80000000u;
    const auto opaque = Write("opaque.png", imagefixtures::PictureFile(FileKind::Png, 6, 5, argb));
    const auto alpha = Write(
        "alpha.png", imagefixtures::PictureFile(FileKind::Png, 6, 5, translucent, PixelFormat::A8R8G8B8));
    D3DTexture* a = nullptr;
    D3DTexture* b = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(opaque.c_str(), &a), S_OK);
    ASSERT_EQ(D3DTexture::Acquire(alpha.c_str(), &b), S_OK);
    EXPECT_EQ(a->format(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(b->format(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Level0(a), argb);
    EXPECT_EQ(Level0(b), translucent);
    EXPECT_GE(ImageCache::Instance().Count(), 2u);
    ImageCache::Instance().Clear();
    a->Release();
    b->Release();
}

TEST_F(D3DTextureTest, AFillReachingOutsideTheTextureFillsOnlyTheInside) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(4, 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture), S_OK);
    EXPECT_TRUE(texture->flags() & D3DTexture::kBlank);
    ASSERT_EQ(texture->Fill(nullptr, 0xFF000000u), S_OK);
    const RECT outside{2, -5, 10, 2};
    ASSERT_EQ(texture->Fill(&outside, 0xFFFFFFFFu), S_OK);
    const auto pixels = Level0(texture);
    EXPECT_EQ(pixels[0 * 4 + 2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1 * 4 + 3], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1 * 4 + 1], 0xFF000000u);
    EXPECT_EQ(pixels[2 * 4 + 2], 0xFF000000u);
    texture->Release();
}

TEST_F(D3DTextureTest, CubeTexturesComeFromCubeMapFiles) {
    d3dxpic::Picture cube;
    ASSERT_TRUE(cube.Allocate(PixelFormat::X8R8G8B8, 4, 4, 1, 6));
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(d3dxpic::EncodePicture(FileKind::Dds, cube, &file, &error));
    const auto path = Write("c.dds", std::string(file.begin(), file.end()));
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::AcquireCube(path.c_str(), &texture), S_OK);
    EXPECT_TRUE(texture->flags() & D3DTexture::kCube);
    EXPECT_EQ(texture->texture()->GetType(), D3DRTYPE_CUBETEXTURE);
    D3DTexture::TakeDownAll();
    ASSERT_EQ(D3DTexture::RestoreAll(), S_OK);
    EXPECT_NE(texture->texture(), nullptr);
    texture->Release();
}

TEST_F(D3DTextureTest, PastesLoadPicturesIntoTheTextureAtTheirOwnSize) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(8, 8, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture), S_OK);
    texture->Fill(nullptr, 0xFF000000u);
    const auto red = Write("red.bmp", imagefixtures::FlatPicture(FileKind::Bmp, 2, 2, 0xFFFF0000u));
    const auto green = Write("green.png", imagefixtures::FlatPicture(FileKind::Png, 2, 2, 0xFF00FF00u));
    ASSERT_EQ(texture->PasteFile(red.c_str(), 1, 1), S_OK);
    ASSERT_EQ(texture->PreparePaste(green.c_str(), 5, 5), S_OK);
    ASSERT_EQ(texture->PreparedPastes().size(), 1u);
    auto& record = texture->PreparedPastes()[0];
    ASSERT_EQ(texture->Load(record.data.Data(), record.size, &record.rect), S_OK);
    const auto pixels = Level0(texture);
    EXPECT_EQ(pixels[1 * 8 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * 8 + 2], 0xFFFF0000u);
    EXPECT_EQ(pixels[3 * 8 + 3], 0xFF000000u);
    EXPECT_EQ(pixels[6 * 8 + 6], 0xFF00FF00u);
    EXPECT_EQ(texture->PasteFile((red + u"-gone").c_str(), 0, 0), E_FAIL);
    texture->Release();
}

TEST_F(D3DTextureTest, SourceRectanglesInPicturePixelsMapOntoADividedTexture) {
    std::vector<uint32_t> argb(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            argb[y * 16 + x] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    const auto path = Write("half.png", imagefixtures::PictureFile(FileKind::Png, 16, 8, argb));
    TextureSizeDivisor = 2;
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &texture), S_OK);
    TextureSizeDivisor = 1;
    ASSERT_EQ(texture->width(), 8u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The right half of the picture (picture pixels 8..16) is the right half of the smaller texture.
    const int dest[4] = {0, 0, 16, 16};
    const int right[4] = {8, 0, 16, 8};
    ASSERT_EQ(D3DTexture::Draw(texture, dest, right, 0xFFFFFFFFu, 0.0f), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(14, 14), 0x0000FF));
    // Without a source rectangle the whole used area shows.
    ASSERT_EQ(D3DTexture::Draw(texture, dest, nullptr, 0xFFFFFFFFu, 0.0f), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(14, 14), 0x0000FF));
    texture->Release();
}

TEST_F(D3DTextureTest, DrawShowsTheUsedAreaAndTurnsClockwise) {
    // Left half red, right half blue.
    std::vector<uint32_t> argb(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            argb[y * 16 + x] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    const auto path = Write("q.png", imagefixtures::PictureFile(FileKind::Png, 16, 8, argb));
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(path.c_str(), &texture), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const int dest[4] = {8, 8, 24, 16};
    ASSERT_EQ(D3DTexture::Draw(texture, dest, nullptr, 0xFFFFFFFFu, 0.0f), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(9, 9), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(22, 14), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(25, 9), 0x000000));
    // A source rectangle of the right half stretched over the destination.
    const int source[4] = {8, 0, 16, 8};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(D3DTexture::Draw(texture, dest, source, 0xFFFFFFFFu, 0.0f), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(9, 9), 0x0000FF));
    // A quarter turn about the centre (16, 12): the left half (red) ends up on top.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(D3DTexture::Draw(texture, dest, nullptr, 0xFFFFFFFFu, (float)(M_PI / 2)), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(16, 6), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(16, 18), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(9, 12), 0x000000));
    texture->Release();
}

} // namespace

namespace {

TEST_F(D3DTextureTest, RenderTargetTexturesKeepWhatWasDrawnIntoThemAcrossAReset) {
    D3DTexture* target = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(static_cast<IDirect3DTexture9*>(target->texture())->GetSurfaceLevel(0, &surface), S_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    device->SetRenderTarget(0, back);
    back->Release();
    surface->Release();
    ASSERT_EQ(target->Backup(), S_OK);
    D3DTexture::TakeDownAll();
    ASSERT_EQ(device->ResetEx(&pp, nullptr), S_OK);
    ASSERT_EQ(D3DTexture::RestoreAll(), S_OK);
    // Drawn 1:1 onto the back buffer, the restored texture shows the cleared colour.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const int dest[4] = {0, 0, 16, 16};
    ASSERT_EQ(D3DTexture::Draw(target, dest, nullptr, 0xFFFFFFFFu, 0.0f), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0x204060));
    target->Release();
}

} // namespace

} // namespace D3DTexture_gl_test
