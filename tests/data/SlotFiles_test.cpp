// Thumbnail records and captions, retried file operations, and copying, exchanging and deleting slots.
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/files.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "tests/data/SaveFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace SlotFiles_test {

using namespace quillon::data;
namespace fs = std::filesystem;

namespace {

// A 2 x 2 picture of 24 bits (no colour table); its first pixel byte is `shade`.
std::vector<uint8_t> bmp(uint8_t shade) {
    return savetest::SmallBmp(2, 2, shade);
}

// Makes the copy of one path fail with a sharing violation, every time.
struct LockedTarget : win32::FileOperationHook {
    std::u16string target;
    DWORD before(win32::FileOp op, LPCWSTR path) override {
        return (op == win32::FileOp::MoveFile || op == win32::FileOp::CopyFile) &&
                       std::u16string(path).rfind(target, 0) == 0
                   ? 32
                   : 0;
    }
};

class SlotFilesTest : public savetest::SaveFolderTest {
  protected:
    void TearDown() override {
        win32::SetFileOperationHook(nullptr);
        SaveFolderTest::TearDown();
    }
    // A save in the slot (title) and its thumbnail (shade).
    void seed(int slot, const char16_t* title, uint8_t shade) {
        SaveImage image;
        image.header.set_marker(save_marker);
        image.header.set_name(title);
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(slot).c_str(), image, false));
        std::vector<uint8_t> picture = bmp(shade);
        std::u16string caption = title;
        ASSERT_TRUE(WriteThumbnailFile(SlotFilePath(slot, u".bmp"), uint32_t(slot), &caption, picture.data(),
                                       picture.size(), 1));
    }
    uint8_t shade_of(int slot) {
        std::optional<std::vector<uint8_t>> p = LoadSlotThumbnailPicture(slot, 0, nullptr, nullptr);
        return p ? (*p)[54] : 0;
    }
    bool work_files_left() {
        for (const auto& e : fs::directory_iterator(native(SlotFilePath(0)).parent_path()))
            if (e.path().filename().string().rfind("save112", 0) == 0 ||
                e.path().filename().string().find(".copying") != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(SlotFilesTest, RecordBytesAndChecks) {
    auto r = make_snapshot_record(7, 1, u"Hi");
    EXPECT_EQ(std::memcmp(r.data(), "OVSS", 4), 0);
    EXPECT_EQ(le_u32(r.data() + 4), 132u);
    EXPECT_EQ(le_u32(r.data() + 8), 3u);
    EXPECT_EQ(le_u32(r.data() + 12), 7u);
    EXPECT_EQ(le_u32(r.data() + 16), 1u);
    EXPECT_EQ(le_u16(r.data() + 22), u'i');
    EXPECT_EQ(le_u32(r.data() + 128), quillon::crc32(r.data(), 128));

    seed(3, u"Cove", 9);
    uint32_t flag = 0;
    std::u16string caption;
    ASSERT_TRUE(LoadSlotThumbnailPicture(3, 0, &flag, &caption));
    EXPECT_EQ(caption, u"Cove");
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(shade_of(3), 9);
    // Its record says 3: under another slot's name it is not shown until it is re-numbered.
    fs::copy_file(native(SlotFilePath(3, u".bmp")), native(SlotFilePath(7, u".bmp")));
    EXPECT_FALSE(LoadSlotThumbnailPicture(7, 0, nullptr, &caption));
    EXPECT_TRUE(caption.empty());
    EXPECT_TRUE(RetagThumbnail(SlotFilePath(7, u".bmp"), 7, 3));
    EXPECT_TRUE(LoadSlotThumbnailPicture(7, 0, nullptr, nullptr));
    // A changed caption byte fails the CRC-32.
    {
        std::fstream f(native(SlotFilePath(3, u".bmp")), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(54 + 20);
        f.put('X');
    }
    EXPECT_FALSE(LoadSlotThumbnailPicture(3, 0, nullptr, nullptr));
    // Too short a picture deletes the file.
    std::vector<uint8_t> tiny(54, 0);
    EXPECT_FALSE(WriteThumbnailFile(SlotFilePath(7, u".bmp"), 7, nullptr, tiny.data(), tiny.size(), 0));
    EXPECT_FALSE(fs::exists(native(SlotFilePath(7, u".bmp"))));
}

TEST_F(SlotFilesTest, VersionTwoRecordsAndPlainCaptions) {
    std::vector<uint8_t> picture = bmp(1);
    std::array<uint8_t, 132> r = make_snapshot_record(2, 0, u"");
    put_le_u32(r.data() + 8, 2);
    std::memcpy(r.data() + 20, "\x82\xA0", 2);
    put_le_u32(r.data() + 128, quillon::crc32(r.data(), 128));
    picture.insert(picture.begin() + 54, r.begin(), r.end());
    std::optional<snapshot_record_t> read = read_snapshot_record(picture.data(), picture.size(), 932);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->caption, u"\u3042");

    EXPECT_EQ(PlainCaption(u"{A/a}b[ff0000]c[]\n"), u"Abc");
    EXPECT_EQ(PlainCaption(u"x{y"), u"xy");
    EXPECT_EQ(PlainCaption(u"x{y/z"), u"x");
    EXPECT_EQ(PlainCaption(u"x[y"), u"x");
    EXPECT_EQ(ClampThumbnailHeight(1280, 800), 720);
    EXPECT_EQ(ClampThumbnailHeight(1280, 600), 600);
}

TEST_F(SlotFilesTest, CopyExchangeAndDelete) {
    seed(104, u"Auto", 4);
    LoadSlotCache(true);
    EXPECT_TRUE(CopySaveSlot(2, 104));
    EXPECT_TRUE(fs::exists(native(SlotFilePath(2))));
    EXPECT_EQ(shade_of(2), 4); // the picture now names slot 2
    EXPECT_EQ(slot_cache_entry(2).header.name(), u"Auto");
    EXPECT_FALSE(CopySaveSlot(104, 2)); // only into normal slots
    EXPECT_FALSE(CopySaveSlot(3, 5));   // from a slot holding a save
    EXPECT_FALSE(work_files_left());

    seed(4, u"Four", 44);
    LoadSlotCache(true);
    EXPECT_TRUE(SwapSaveSlots(4, 9));
    EXPECT_FALSE(fs::exists(native(SlotFilePath(4))));
    EXPECT_FALSE(fs::exists(native(SlotFilePath(4, u".bmp"))));
    EXPECT_EQ(shade_of(9), 44);
    EXPECT_FALSE(slot_cache_entry(4).valid);
    EXPECT_EQ(slot_cache_entry(9).header.name(), u"Four");
    EXPECT_FALSE(SwapSaveSlots(4, 5)); // neither holds a save
    EXPECT_FALSE(work_files_left());

    fs::remove(native(SlotFilePath(9, u".bmp")));
    EXPECT_TRUE(DeleteSaveSlot(9));
    EXPECT_FALSE(fs::exists(native(SlotFilePath(9))));
    EXPECT_FALSE(slot_cache_entry(9).valid);
    EXPECT_FALSE(DeleteSaveSlot(100));
}

TEST_F(SlotFilesTest, ACopyFailingAtTheDestinationLeavesItAsItWas) {
    seed(1, u"Source", 1);
    seed(6, u"Destination", 6);
    LoadSlotCache(true);
    LockedTarget locked;
    locked.target = SlotFilePath(6);
    win32::SetFileOperationHook(&locked);
    testsupport::LogCapture quiet;
    EXPECT_FALSE(CopySaveSlot(6, 1));
    win32::SetFileOperationHook(nullptr);
    EXPECT_EQ(shade_of(6), 6);
    EXPECT_EQ(slot_cache_entry(6).header.name(), u"Destination");
    SaveImage image;
    ASSERT_TRUE(ReadSaveFile(SlotFilePath(6).c_str(), 0, image));
    EXPECT_EQ(image.header.name(), u"Destination");
    EXPECT_FALSE(work_files_left());
}

} // namespace SlotFiles_test
