// The frame data file and the frame pictures: the 64-byte metrics (and what a file of another size or none
// gives), pictures shared while held and loaded again after the last holder, the ".jpg" fall-back and full
// size under a texture-quality divisor.
#include "ui/menu2/FrameData.h"

#include "platform/win32/byteorder.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace FrameData_gl_test {

namespace {

using namespace menu2;

class FrameDataTest : public scenetest::GlDeviceTest {};

std::string FrameBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 4 <= size; i += 4)
        put_le_i32(reinterpret_cast<uint8_t*>(bytes.data()) + i, int32_t(i / 4) * 3 - 5);
    return bytes;
}

TEST_F(FrameDataTest, SixtyFourBytesAreSixteenValuesAndOtherSizesGiveZeros) {
    testsupport::ProgramFolder folder;
    int32_t values[kFrameDataCount];
    {
        testsupport::LogCapture log;
        ReadFrameData(values); // no file: zeros, no message of its own
        for (int32_t v : values)
            EXPECT_EQ(v, 0);
        EXPECT_FALSE(log.contains("size error"));
    }
    folder.Write("data/mainFrame.dat", FrameBytes(64));
    ReadFrameData(values);
    EXPECT_EQ(values[kFrameCornerWidth], -5);
    EXPECT_EQ(values[kFrameInsetLeft], 1);
    EXPECT_EQ(values[kFrameArrow3X + 1], 40);
    for (size_t size : {63u, 65u, 0u}) {
        folder.Write("data/mainFrame.dat", FrameBytes(size));
        testsupport::LogCapture log;
        ReadFrameData(values);
        for (int32_t v : values)
            EXPECT_EQ(v, 0) << size;
        EXPECT_TRUE(log.contains("error: mainFrame size error. 64 != " + std::to_string(size))) << log.text();
    }
    EXPECT_EQ(GetFrameData(), GetFrameData());
}

TEST_F(FrameDataTest, PicturesAreSharedWhileHeldAndLoadedAgainAfterwards) {
    testsupport::ProgramFolder folder;
    folder.Picture("bmp/frame3.png", 32, 32);
    auto first = GetFrameTexture(3);
    ASSERT_TRUE(first);
    auto second = GetFrameTexture(3);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->pictureWidth(), 32u);
    first.reset();
    second.reset();
    D3DTexture::ClearCacheNames(); // the texture cache would hand back the same picture file otherwise
    folder.Picture("bmp/frame3.png", 16, 16);
    auto again = GetFrameTexture(3);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pictureWidth(), 16u) << "loaded anew after the last holder let go";

    EXPECT_FALSE(GetFrameTexture(2)) << "missing picture";
    EXPECT_FALSE(GetFrameTexture(6));
    EXPECT_FALSE(GetFrameTexture(-1));
    EXPECT_EQ(LoadFrameTexture(nullptr), nullptr);
}

TEST_F(FrameDataTest, JpegFallbackAndFullSizeUnderADivisor) {
    testsupport::ProgramFolder folder;
    folder.Write("bmp/frame4.jpg", imagefixtures::FlatPicture(d3dxpic::FileKind::Jpg, 24, 24, 0xFF808080,
                                                              d3dxpic::PixelFormat::R8G8B8));
    folder.Picture("bmp/frame5.png", 64, 64);
    auto jpeg = GetFrameTexture(4);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pictureWidth(), 24u);

    const int32_t saved = TextureSizeDivisor;
    TextureSizeDivisor = 4;
    auto full = GetFrameTexture(5);
    const int32_t after = TextureSizeDivisor;
    TextureSizeDivisor = saved;
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pictureWidth(), 64u);
    EXPECT_EQ(after, 4);
}

} // namespace

} // namespace FrameData_gl_test
