// Slot thumbnails through a headless device: the snapshot texture written as the slot's BMP with its record,
// and read back as a texture with three levels, its drawing height clamped, its caption plain; pictures that
// are not the slot's own, and missing snapshots, give no texture.
#include "data/SlotThumbnails.h"

#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "tests/support/platform/D3D9DeviceFixture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace SlotThumbnails_gl_test {

namespace {

using namespace quillon::data;
namespace fs = std::filesystem;

class SlotThumbnailsTest : public D3D9DeviceTest {
  protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        SetGraphicsDevice(device);
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    }
    void TearDown() override {
        D3DTexture::ReleaseAll();
        SetGraphicsDevice(nullptr);
        D3D9DeviceTest::TearDown();
    }
    // A snapshot like the scenario player's: a render target, left half red, right half blue.
    D3DTexture* Snapshot(UINT width, UINT height) {
        D3DTexture* texture = nullptr;
        EXPECT_EQ(D3DTexture::CreateNew(width, height, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                        D3DPOOL_DEFAULT, &texture),
                  S_OK);
        if (!texture)
            return nullptr;
        const RECT left{0, 0, LONG(width / 2), LONG(height)},
            right{LONG(width / 2), 0, LONG(width), LONG(height)};
        EXPECT_EQ(texture->Fill(&left, 0xFFFF0000u), S_OK);
        EXPECT_EQ(texture->Fill(&right, 0xFF0000FFu), S_OK);
        return texture;
    }
    static std::vector<uint32_t> Level0(D3DTexture* texture, UINT* width) {
        auto* t = static_cast<IDirect3DTexture9*>(texture->texture());
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> argb(size_t(desc.Width) * desc.Height);
        d3dxpic::ReadArgb(d3dxpic::PixelFormat(desc.Format), static_cast<uint8_t*>(locked.pBits),
                          locked.Pitch, desc.Width, desc.Height, argb.data());
        t->UnlockRect(0);
        *width = desc.Width;
        return argb;
    }
    static fs::path Native(const std::u16string& path) { return HostPathFromGamePath(path); }
    testsupport::TempDir home;
};

TEST_F(SlotThumbnailsTest, ASnapshotWrittenForASlotComesBackAsItsTexture) {
    D3DTexture* snapshot = Snapshot(256, 144);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(SaveSlotThumbnail(4, snapshot, 1, u"{A/a}b[#ff0000]c[]\n"), 0);
    snapshot->Release();

    // The BMP carries the record of slot 4 with the flag.
    const fs::path file = Native(SlotFilePath(4, u".bmp"));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    std::optional<snapshot_record_t> record = read_snapshot_record(bytes.data(), bytes.size(), 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->slot, 4u);
    EXPECT_EQ(record->flags, 1u);

    D3DTexture* texture = nullptr;
    uint32_t flag = 0;
    std::u16string caption;
    ASSERT_EQ(LoadSlotThumbnail(4, &texture, &flag, 0, &caption), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(caption, u"Abc");
    EXPECT_EQ(texture->usedWidth(), 256u);
    EXPECT_EQ(texture->usedHeight(), 144u);
    EXPECT_EQ(texture->texture()->GetLevelCount(), 3u);
    EXPECT_EQ(TextureMipLevels, 1) << "the loader's level count is put back";
    UINT width = 0;
    std::vector<uint32_t> pixels = Level0(texture, &width);
    ASSERT_GE(width, 256u);
    EXPECT_EQ(pixels[size_t(10) * width + 20] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[size_t(100) * width + 200] & 0xFFFFFF, 0x0000FFu);
    texture->Release();
}

TEST_F(SlotThumbnailsTest, ATallSnapshotIsDrawnAtMostAtTheScreensProportion) {
    D3DTexture* snapshot = Snapshot(256, 256);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(SaveSlotThumbnail(2, snapshot, 0, u""), 0);
    snapshot->Release();
    D3DTexture* texture = nullptr;
    uint32_t flag = 7;
    ASSERT_EQ(LoadSlotThumbnail(2, &texture, &flag, 0, nullptr), 0);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(texture->usedHeight(), 144u);
    texture->Release();
}

TEST_F(SlotThumbnailsTest, PicturesThatAreNotTheSlotsOwnGiveNoTexture) {
    D3DTexture* snapshot = Snapshot(64, 36);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(SaveSlotThumbnail(3, snapshot, 0, u"Inn"), 0);
    // Moved by hand to slot 7: its record still says 3.
    fs::copy_file(Native(SlotFilePath(3, u".bmp")), Native(SlotFilePath(7, u".bmp")));
    D3DTexture* texture = nullptr;
    std::u16string caption = u"stale";
    EXPECT_EQ(LoadSlotThumbnail(7, &texture, nullptr, 0, &caption), 1);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(caption.empty());
    ASSERT_TRUE(RetagThumbnail(SlotFilePath(7, u".bmp"), 7, 3));
    ASSERT_EQ(LoadSlotThumbnail(7, &texture, nullptr, 0, &caption), 0);
    EXPECT_EQ(caption, u"Inn");
    texture->Release();
    // A missing file and a snapshot that is gone: no texture, and the old picture deleted.
    EXPECT_EQ(LoadSlotThumbnail(9, &texture, nullptr, 0, &caption), 1);
    EXPECT_EQ(SaveSlotThumbnail(3, nullptr, 0, u"Inn"), 2);
    EXPECT_FALSE(fs::exists(Native(SlotFilePath(3, u".bmp"))));
    // A picture whose pixel data is damaged past decoding: the record holds, the texture cannot be made.
    snapshot->AddRef();
    ASSERT_EQ(SaveSlotThumbnail(5, snapshot, 0, u"x"), 0);
    snapshot->Release();
    snapshot->Release();
    const fs::path five = Native(SlotFilePath(5, u".bmp"));
    fs::resize_file(five, 54 + 132 + 4);
    testsupport::LogCapture quiet;
    EXPECT_EQ(LoadSlotThumbnail(5, &texture, nullptr, 0, &caption), 1);
    EXPECT_EQ(texture, nullptr);
}

} // namespace

} // namespace SlotThumbnails_gl_test
