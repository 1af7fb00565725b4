// The image cache and picture-file loading: decode once per path, letter case, least-recently-used eviction,
// an over-budget picture, pass-through of files the converter does not take, and the budget formula.
#include "app/ImageCache.h"

#include "qlib/StaticInit.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ImageCache_test {

namespace {

using d3dxpic::FileKind;

class ImageCacheTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    std::u16string Write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return GamePathFromHostPath((dir.path() / name).string());
    }
    // Size of the BMP image the cache keeps for a w x h opaque picture.
    static DWORD BmpBytes(uint32_t w, uint32_t h) { return 54 + ((w * 3 + 3) & ~3u) * h; }
};

TEST_F(ImageCacheTest, TwoLoadsOfOneFileDecodeItOnceAndShareTheImage) {
    ImageCache cache(1 << 20);
    const auto path = Write("a.png", imagefixtures::FlatPicture(FileKind::Png, 8, 4, 0xFF102030u));
    DWORD size1 = 0, size2 = 0;
    PictureData first = cache.Load(path.c_str(), &size1);
    PictureData second = cache.Load(path.c_str(), &size2);
    ASSERT_FALSE(first.Empty());
    EXPECT_EQ(cache.Conversions(), 1u);
    EXPECT_EQ(first.Image(), second.Image());
    EXPECT_EQ(first.Image().use_count(), 3); // the cache and both loads
    EXPECT_EQ(size1, BmpBytes(8, 4));
    EXPECT_EQ(size2, size1);
    EXPECT_EQ(first.Data()[0], 'B'); // an uncompressed BMP image
    EXPECT_EQ(cache.Total(), size1);

    // The same path in other letters hits the same entry.
    std::u16string upper = path;
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - 32);
    PictureData third = cache.Load(upper.c_str(), nullptr);
    EXPECT_EQ(cache.Conversions(), 1u);
    EXPECT_EQ(third.Image(), first.Image());
}

TEST_F(ImageCacheTest, AFullCacheDropsTheLeastRecentlyUsedImages) {
    const DWORD one = BmpBytes(16, 16);
    ImageCache cache(3 * one);
    std::u16string paths[4];
    for (int i = 0; i < 4; ++i)
        paths[i] = Write("p" + std::to_string(i) + ".png",
                         imagefixtures::FlatPicture(FileKind::Png, 16, 16, 0xFF000000u + (uint32_t)i));
    for (int i = 0; i < 3; ++i)
        cache.Load(paths[i].c_str(), nullptr);
    cache.Load(paths[0].c_str(), nullptr); // picture 1 is now the oldest
    EXPECT_EQ(cache.Count(), 3u);
    const PictureData kept = cache.Load(paths[3].c_str(), nullptr);
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Total(), 3u * one);
    const unsigned before = cache.Conversions();
    cache.Load(paths[0].c_str(), nullptr);
    cache.Load(paths[2].c_str(), nullptr);
    EXPECT_EQ(cache.Conversions(), before) << "pictures 0 and 2 stayed";
    cache.Load(paths[1].c_str(), nullptr);
    EXPECT_EQ(cache.Conversions(), before + 1) << "picture 1 was dropped";
    // An image handed out stays valid after its entry went.
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Total(), 0u);
    EXPECT_EQ(kept.Data()[0], 'B');
}

TEST_F(ImageCacheTest, APictureLargerThanTheBudgetEmptiesTheCacheAndIsStillCached) {
    ImageCache cache(BmpBytes(16, 16) * 2);
    cache.Load(Write("s.png", imagefixtures::FlatPicture(FileKind::Png, 16, 16, 0xFF0000FFu)).c_str(),
               nullptr);
    const auto big = Write("big.png", imagefixtures::FlatPicture(FileKind::Png, 64, 64, 0xFF00FF00u));
    DWORD size = 0;
    PictureData data = cache.Load(big.c_str(), &size);
    EXPECT_EQ(size, BmpBytes(64, 64));
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Total(), size);
}

TEST_F(ImageCacheTest, FilesTheConverterDoesNotTakePassThroughUncached) {
    ImageCache cache(1 << 20);
    const std::string dds = imagefixtures::FlatPicture(FileKind::Dds, 4, 4, 0xFF123456u);
    const std::string text = "not a picture";
    for (const std::string& bytes : {dds, text}) {
        DWORD size = 0;
        PictureData data = cache.Load(Write("x.bin", bytes).c_str(), &size);
        ASSERT_EQ(size, bytes.size());
        EXPECT_EQ(std::memcmp(data.Data(), bytes.data(), size), 0);
        EXPECT_FALSE(data.Image());
    }
    EXPECT_EQ(cache.Count(), 0u);
    // A missing file gives nothing.
    DWORD size = 7;
    EXPECT_TRUE(cache.Load(Write("y", "").append(u"-missing").c_str(), &size).Empty());
    EXPECT_EQ(size, 0u);
}

// PNG pictures are decoded straight into the cache's BMP image, JPEG pictures and PNG pictures that decode
// other than their header tells through a decoded picture: each is the BMP image of the decoded picture. A
// broken picture passes through as its file, uncached, and is tried again on the next load.
TEST_F(ImageCacheTest, CompressedPicturesBecomeTheBmpOfTheirPixelsAndBrokenOnesPassThrough) {
    ImageCache cache(1 << 20);
    // The third PNG file's header tells of transparency its pixels lack (the chunk's check sum is broken, so
    // the reader drops it): decoded the usual way.
    std::string dropped = imagefixtures::PictureFile(FileKind::Png, 7, 5, imagefixtures::Gradient(7, 5));
    dropped.insert(33, std::string("\0\0\0\6tRNS\0\1\0\2\0\3\xDE\xAD\xBE\xEF", 18));
    const std::pair<FileKind, std::string> cases[] = {
        {FileKind::Png, imagefixtures::PictureFile(FileKind::Png, 7, 5, imagefixtures::Gradient(7, 5))},
        {FileKind::Jpg, imagefixtures::PictureFile(FileKind::Jpg, 7, 5, imagefixtures::Gradient(7, 5))},
        {FileKind::Png, dropped}};
    int number = 0;
    for (const auto& [kind, file] : cases) {
        SCOPED_TRACE(number);
        d3dxpic::Picture picture;
        std::string error;
        ASSERT_TRUE(d3dxpic::DecodePicture(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                           &picture, &error));
        std::string expected(d3dxpic::EncodedBmpSize(picture), '\0');
        ASSERT_TRUE(
            d3dxpic::EncodeBmpInto(picture, reinterpret_cast<uint8_t*>(expected.data()), expected.size()));
        DWORD size = 0;
        const std::string name = "g" + std::to_string(number++) + (kind == FileKind::Png ? ".png" : ".jpg");
        PictureData data = cache.Load(Write(name, file).c_str(), &size);
        ASSERT_EQ(size, expected.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), size), expected);
    }
    EXPECT_EQ(cache.Conversions(), 3u);

    std::string broken = imagefixtures::FlatPicture(FileKind::Png, 16, 16, 0xFF102030u);
    broken.resize(broken.size() / 2);
    const auto path = Write("broken.png", broken);
    for (int i = 0; i < 2; ++i) {
        DWORD size = 0;
        PictureData data = cache.Load(path.c_str(), &size);
        ASSERT_EQ(size, broken.size());
        EXPECT_EQ(std::memcmp(data.Data(), broken.data(), size), 0);
        EXPECT_FALSE(data.Image());
    }
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Conversions(), 3u);
}

TEST_F(ImageCacheTest, WithoutTheConverterTheWarningShowsOnceAndFilesPassThrough) {
    ImageCache cache(1 << 20);
    cache.SimulateFactoryFailure();
    const std::string png = imagefixtures::FlatPicture(FileKind::Png, 4, 4, 0xFF123456u);
    const auto path = Write("w.png", png);
    for (int i = 0; i < 3; ++i) {
        DWORD size = 0;
        PictureData data = cache.Load(path.c_str(), &size);
        EXPECT_EQ(size, png.size());
    }
    const std::string& text = log.text();
    const auto first = text.find("Warning: WIC cannot initialized.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Warning: WIC cannot initialized.", first + 1), std::string::npos);
    // Releasing the factory leaves a failed one failed.
    cache.ReleaseFactory();
    cache.Load(path.c_str(), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(ImageCacheTest, LoadPictureFileReadsWithOrWithoutTheCache) {
    const std::string png = imagefixtures::FlatPicture(FileKind::Png, 4, 4, 0xFF654321u);
    const auto path = Write("l.png", png);
    DWORD size = 0;
    PictureData plain = LoadPictureFile(path.c_str(), false, &size);
    EXPECT_EQ(size, png.size());
    EXPECT_EQ(std::memcmp(plain.Data(), png.data(), size), 0);
    PictureData cached = LoadPictureFile(path.c_str(), true, &size);
    EXPECT_EQ(size, BmpBytes(4, 4));
    ImageCache::Instance().Clear();
    EXPECT_TRUE(LoadPictureFile(u"", true, &size).Empty());
    EXPECT_EQ(size, 0u);
}

TEST(ImageCacheSwitches, TheMachineDecidesUntilTheSettingIsStoredAndTheBypassWins) {
    const uint32_t large = quillon::large_memory;
    EnableImageCache = -1;
    quillon::large_memory = 1;
    EXPECT_TRUE(ImageCacheInUse());
    quillon::large_memory = 0;
    EXPECT_FALSE(ImageCacheInUse());
    EnableImageCache = 1;
    EXPECT_TRUE(ImageCacheInUse());
    ImageCacheBypass = 1;
    EXPECT_FALSE(ImageCacheInUse());
    ImageCacheBypass = 0;
    EnableImageCache = 0;
    EXPECT_FALSE(ImageCacheInUse());
    EnableImageCache = -1;
    quillon::large_memory = large;
}

TEST(ImageCacheBudget, FollowsTheMachinesMemory) {
    const uint64_t MiB = 1ull << 20, GiB = 1ull << 30;
    EXPECT_EQ(quillon::compute_image_cache_budget(2 * GiB, 4 * GiB), 256 * MiB);
    EXPECT_EQ(quillon::compute_image_cache_budget(512 * MiB, 4 * GiB), 128 * MiB);
    EXPECT_EQ(quillon::compute_image_cache_budget(8 * GiB, 0xA0000000ull), 512 * MiB);
    EXPECT_EQ(quillon::compute_image_cache_budget(2 * GiB, 0x9FFFFFFFull), 256 * MiB);
    EXPECT_EQ(quillon::compute_image_cache_budget(32 * GiB, 128 * GiB), 512 * MiB);
    EXPECT_EQ(ImageCache::Instance().Budget(), quillon::image_cache_budget);
}

} // namespace

} // namespace ImageCache_test
