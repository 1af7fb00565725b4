// Version resources: registration by path, copying, and the three kinds of VerQueryValueW look-up.
#include "platform/win32/lasterror.h"
#include "platform/win32/version.h"

#include <gtest/gtest.h>

#include <string>

namespace version_test {

namespace {

platform::VersionResourceDesc sample() {
    platform::VersionResourceDesc d;
    d.fixed.dwSignature = VS_FFI_SIGNATURE;
    d.fixed.dwProductVersionMS = 0x00020003;
    d.fixed.dwProductVersionLS = 0x00040000;
    d.translations = {0x04B00409u, 0x03A40411u};
    d.strings = {{0x0409, 1200, u"ProductName", u"Sample"},
                 {0x0411, 932, u"Comments", u"\u65e5\u672c"},
                 {0x0409, 1200, u"Empty", u""}};
    return d;
}

} // namespace

TEST(VersionTest, RegisteredResourceIsReadThroughTheVersionApi) {
    const std::u16string path = u"\\opt\\game\\Sample.EXE";
    platform::SetFileVersionResource(path, platform::BuildVersionResource(sample()));
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeW(u"/OPT/game/sample.exe", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    EXPECT_EQ(length, 52u);
    EXPECT_EQ(((const VS_FIXEDFILEINFO*)value)->dwProductVersionMS, 0x00020003u);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(((const DWORD*)value)[1], 0x03A40411u);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\productname", &value, &length));
    EXPECT_EQ(std::u16string((const WCHAR*)value), u"Sample");
    EXPECT_EQ(length, 7u);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041103a4\\Comments", &value, &length));
    EXPECT_EQ(std::u16string((const WCHAR*)value), u"\u65e5\u672c");
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Empty", &value, &length));
    EXPECT_EQ(length, 1u);

    for (const char16_t* missing :
         {u"\\StringFileInfo\\040904b0\\Comments", u"\\StringFileInfo\\0409\\ProductName",
          u"\\StringFileInfo\\04090zb0\\ProductName", u"\\Other"}) {
        EXPECT_FALSE(VerQueryValueW(block.data(), missing, &value, &length)) << (int)missing[1];
        EXPECT_EQ(value, nullptr);
    }
    platform::SetFileVersionResource(path, {});
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(VersionTest, ResourceWithoutFixedPartOrTranslations) {
    platform::VersionResourceDesc d;
    d.hasFixed = false;
    const std::vector<BYTE> block = platform::BuildVersionResource(d);
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length));
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    const BYTE garbage[16] = {1, 2, 3};
    EXPECT_FALSE(VerQueryValueW(garbage, u"\\", &value, &length));
}

} // namespace version_test
