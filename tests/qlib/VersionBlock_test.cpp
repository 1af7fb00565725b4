// Program names from the generated version block, the string look-up order and a program without a block.
#include "qlib/VersionBlock.h"

#include "qlib/LocalText.h"
#include "qlib/SystemServices.h"
#include "qlib/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace VersionBlock_test {

namespace {

std::u16string str(const quillon::wstring_t& s) {
    return std::u16string(s.c_str(), (size_t)s.length());
}

} // namespace

TEST(VersionBlockTest, ProgramNamesComeFromTheGeneratedBlock) {
    // No local.json beside the tests: the title has the built-in suffix, which is empty.
    const WCHAR* suffix = INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_SUFFIX);
    const std::u16string title =
        suffix && suffix[0] ? u"Velmorra 2 Trial " + std::u16string(suffix) : u"Velmorra 2 Trial";
    EXPECT_EQ(str(GetProgramName()), u"qlib_tests");
    EXPECT_EQ(str(GetAppTitle()), title);
    EXPECT_EQ(str(GetProductName()), u"Velmorra 2");
    EXPECT_EQ(str(GetCompanyName()), u"Orvendale");
    EXPECT_EQ(str(GetVersionString(u"LegalCopyright")), u"Copyright (C) Orvendale");
    const VS_FIXEDFILEINFO* fixed = GetModuleFileVersion();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    const AboutInfo about = GetAboutInfo();
    EXPECT_EQ(str(about.title), title);
    EXPECT_EQ(str(about.legal), u"Copyright (C) Orvendale");
    EXPECT_EQ(about.productMajor, VELMORRA_VERSION_MAJOR);
    EXPECT_EQ(about.productMinor, VELMORRA_VERSION_MINOR);
    EXPECT_EQ(about.productThird, VELMORRA_VERSION_PATCH);
}

TEST(VersionBlockTest, LookupPrefersLanguageThenNeutralThenTheTranslationList) {
    platform::VersionResourceDesc d;
    d.translations = {0x03A40411u};
    d.strings = {{0x0411, 932, u"A", u"japanese"}, {0x0000, 1200, u"A", u"neutral"},
                 {0x0411, 932, u"B", u"japanese"}, {0x0409, 1200, u"C", u""},
                 {0x0411, 932, u"C", u"fallback"}, {0x0412, 949, u"D", u"unlisted"}};
    const std::vector<BYTE> block = platform::BuildVersionResource(d);
    // This machine's language information is the built-in English one (no localize.json beside the tests).
    EXPECT_EQ(str(FindVersionString(block.data(), u"A")), u"neutral");
    EXPECT_EQ(str(FindVersionString(block.data(), u"B")), u"japanese");
    EXPECT_EQ(str(FindVersionString(block.data(), u"C")), u"fallback");
    EXPECT_EQ(str(FindVersionString(block.data(), u"D")), u"");
    EXPECT_EQ(str(QueryVersionString(block.data(), 0x0412, 949, u"D")), u"unlisted");
    EXPECT_EQ(str(FindVersionString(nullptr, u"A")), u"");
}

TEST(VersionBlockTest, ReadFixedFileInfoReportsMissingResourcesAndParts) {
    std::vector<BYTE> buffer;
    const VS_FIXEDFILEINFO* fixed = (const VS_FIXEDFILEINFO*)1;
    EXPECT_FALSE(ReadFixedFileInfo(u"\\nowhere\\none.exe", buffer, &fixed));
    EXPECT_EQ(fixed, nullptr);
    platform::VersionResourceDesc d;
    d.hasFixed = false;
    platform::SetFileVersionResource(u"\\nowhere\\partial.exe", platform::BuildVersionResource(d));
    fixed = (const VS_FIXEDFILEINFO*)1;
    EXPECT_TRUE(ReadFixedFileInfo(u"\\nowhere\\partial.exe", buffer, &fixed));
    EXPECT_EQ(fixed, nullptr);
}

// A fresh process in which the executable's block is removed before any name is made.
TEST(VersionBlockTest, ProgramWithoutAVersionBlockFallsBackToItsNames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GetVersionString(u"ProductName"); // registers the executable's block
            platform::SetFileVersionResource(GetModulePath(), {});
            const AboutInfo about = GetAboutInfo();
            const bool ok = GetModuleFileVersion() == nullptr && str(GetAppTitle()) == u"qlib_tests" &&
                            str(GetProductName()) == u"qlib_tests" && str(GetCompanyName()) == u"Orvendale" &&
                            about.legal.length() == 0 && about.productMajor == 0 && about.productMinor == 0 &&
                            about.productThird == 0 && str(about.title) == u"qlib_tests";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace VersionBlock_test
