// Settings helpers: absent against default against changed values, sizes, buffers, erasing and KeyCustom.
#include "qlib/RegistrySettings.h"

#include "platform/win32/wstring.h"
#include "qlib/log.h"

#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace RegistrySettings_test {

namespace {

class RegistrySettingsTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir.path() / "Orvendale" / "velmorra_2_trial" / "settings.ini";
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        ResetSettingsForTesting();
    }
    void TearDown() override { ResetSettingsForTesting(); }
};

} // namespace

TEST_F(RegistrySettingsTest, WithNoSettingsKeyReadsFailAndEraseSucceeds) {
    DWORD value = 0x1234, size = 99;
    EXPECT_EQ(RegValueExists(u"main", u"Volume"), 0);
    EXPECT_EQ(RegReadValue(u"main", u"Volume", &value, sizeof value, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(value, 0x1234u); // untouched
    EXPECT_EQ(RegEraseValue(u"main", u"Volume"), 1);
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(RegWriteDword(7, u"main", u"Volume"), 1);
    EXPECT_EQ(RegValueExists(u"main", u"Volume"), 1);
    EXPECT_EQ(RegReadValue(u"main", u"Volume", &value, sizeof value, &size), 1);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(size, 4u);
    // The same name in another section or at the product key is another value.
    EXPECT_EQ(RegValueExists(u"voice", u"Volume"), 0);
    EXPECT_EQ(RegValueExists(nullptr, u"Volume"), 0);
    EXPECT_EQ(RegWriteDword(8, u"", u"Volume"), 1);
    EXPECT_EQ(RegReadValue(nullptr, u"Volume", &value, 0, &size), 1);
    EXPECT_EQ(value, 8u);
}

TEST_F(RegistrySettingsTest, DwordIsWrittenOnlyWhenItDiffersFromTheDefaultOrAlreadyExists) {
    EXPECT_EQ(RegWriteDwordIfChanged(5, 5, u"main", u"Speed"), -1);
    EXPECT_EQ(RegValueExists(u"main", u"Speed"), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(RegWriteDwordIfChanged(6, 5, u"main", u"Speed"), 1);
    // Set back to the default: stored with the default, not removed.
    EXPECT_EQ(RegWriteDwordIfChanged(5, 5, u"main", u"Speed"), 1);
    DWORD value = 0;
    EXPECT_EQ(RegReadValue(u"main", u"Speed", &value, 4), 1);
    EXPECT_EQ(value, 5u);
}

TEST_F(RegistrySettingsTest, BinaryValuesKeepTheirSizesAndSmallBuffersFail) {
    struct Case {
        const char16_t* name;
        DWORD size;
    };
    const Case cases[] = {{u"KeyCustom", 48},       {u"WindowRect", 16}, {u"WndColorHSV", 16},
                          {u"UserAccount", 0x8400}, {u"PadIdentity", 4}, {u"PadIdentity16", 16},
                          {u"MessageFont", 92}};
    for (const Case& c : cases) {
        std::vector<BYTE> data(c.size);
        for (DWORD i = 0; i < c.size; ++i)
            data[i] = (BYTE)(i ^ c.size);
        ASSERT_EQ(RegWriteValue(u"custom", c.name, REG_BINARY, data.data(), c.size), 1);
        platform::ResetRegistryForTesting();
        std::vector<BYTE> out(c.size);
        DWORD size = 0;
        ASSERT_EQ(RegReadValue(u"custom", c.name, out.data(), c.size, &size), 1);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(out, data);
        // One byte short fails and reports no size.
        std::vector<BYTE> small(c.size);
        size = 1;
        EXPECT_EQ(RegReadValue(u"custom", c.name, small.data(), c.size - 1, &size), 0);
        EXPECT_EQ(size, 0u);
    }
    // A 4-byte buffer for an 8-byte value fails.
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(RegWriteValue(u"main", u"Eight", REG_BINARY, eight, 8), 1);
    DWORD four = 0;
    EXPECT_EQ(RegReadValue(u"main", u"Eight", &four, 4), 0);
}

TEST_F(RegistrySettingsTest, SizedWritesDeriveTheSizeFromTheType) {
    const BYTE dword[4] = {1, 0, 0, 0}, qword[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(RegWriteSizedValue(u"main", u"D", REG_DWORD, dword, 0), 1);
    ASSERT_EQ(RegWriteSizedValue(u"main", u"Q", REG_QWORD, qword, 0), 1);
    ASSERT_EQ(RegWriteSizedValue(u"main", u"B", REG_BINARY, qword, 0), 1);
    ASSERT_EQ(RegWriteSizedValue(u"main", u"S", REG_SZ, u"abc", 0), 1);
    ASSERT_EQ(RegWriteSizedValue(u"main", u"M", REG_MULTI_SZ, u"a\0bc\0", 0), 1);
    struct Expect {
        const char16_t* name;
        DWORD size;
    };
    for (const Expect& e :
         {Expect{u"D", 4}, Expect{u"Q", 8}, Expect{u"B", 0}, Expect{u"S", 8}, Expect{u"M", 12}}) {
        BYTE buffer[32];
        DWORD size = 99;
        ASSERT_EQ(RegReadValue(u"main", e.name, buffer, sizeof buffer, &size), 1);
        EXPECT_EQ(size, e.size);
    }
}

TEST_F(RegistrySettingsTest, EraseRemovesAValueAndAcceptsAMissingOne) {
    ASSERT_EQ(RegWriteDword(1, u"voice", u"Alice"), 1);
    EXPECT_EQ(RegEraseValue(u"voice", u"Alice"), 1);
    EXPECT_EQ(RegValueExists(u"voice", u"Alice"), 0);
    EXPECT_EQ(RegEraseValue(u"voice", u"Alice"), 1);
    EXPECT_EQ(RegEraseValue(u"nosuchsection", u"Alice"), 1);
}

TEST_F(RegistrySettingsTest, KeyCustomAnswersDefaultsUntilReadThenKeepsWhatItRead) {
    const DWORD defaults[12] = {0x404, 0x2070, 0, 0, 0, 0x10000, 0x404, 0x2080, 0, 0, 0, 0x10000};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(GetKeyCustom(i), defaults[i]) << i;
    EXPECT_EQ(GetKeyCustom(12), 0u);
    EXPECT_EQ(GetKeyCustom(-1), 0u);

    // A stored value shorter than 48 bytes leaves the remaining words 0.
    const BYTE stored[8] = {0x11, 0, 0, 0, 0x22, 0x33, 0, 0};
    ASSERT_EQ(RegWriteValue(u"custom", u"KeyCustom", REG_BINARY, stored, sizeof stored), 1);
    EXPECT_EQ(GetKeyCustom(0), 0x11u);
    EXPECT_EQ(GetKeyCustom(1), 0x3322u);
    EXPECT_EQ(GetKeyCustom(2), 0u);
    EXPECT_EQ(GetKeyCustom(5), 0u);
    // Loaded once: a later write is not seen.
    const BYTE later[4] = {0x99, 0, 0, 0};
    ASSERT_EQ(RegWriteValue(u"custom", u"KeyCustom", REG_BINARY, later, sizeof later), 1);
    EXPECT_EQ(GetKeyCustom(0), 0x11u);
}

// Settings are first read before start-up has made the log: what the store reports then waits for the log.
TEST_F(RegistrySettingsTest, SettingsTroubleWaitsForTheLogAndThenReachesIt) {
    testsupport::TempDir logDir;
    const std::filesystem::path log = logDir.path() / "velmorra_2.log";
    quillon::LOG::SetLogFileNameForTesting(Utf8ToUtf16(log.string()).c_str());
    auto log_text = [&] { return testsupport::ReadLogFile(log); };
    dir.write("Orvendale/velmorra_2_trial/settings.ini", "[main]\ngarbage\n");
    EXPECT_EQ(RegValueExists(u"main", u"Volume"), 0);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad"));
    EXPECT_EQ(log_text().find("settings.ini is damaged"), std::string::npos)
        << "not before the log is started";

    StartSettingsReports();
    EXPECT_NE(log_text().find("settings.ini is damaged"), std::string::npos) << log_text();
    // Once the log runs, trouble reaches it at once: here a file stands where the settings folder should be.
    std::filesystem::remove_all(dir.path() / "Orvendale" / "velmorra_2_trial");
    dir.write("Orvendale/velmorra_2_trial", "not a folder");
    platform::ResetRegistryForTesting();
    EXPECT_EQ(RegWriteDword(1, u"main", u"Volume"), 0);
    EXPECT_NE(log_text().find("settings.ini cannot be written"), std::string::npos) << log_text();
    quillon::LOG::SetLogFileNameForTesting(u"");
}

} // namespace RegistrySettings_test
