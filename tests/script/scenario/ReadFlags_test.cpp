// Read flags and the choice history: bits, names, the skip stop, writing once, byte-exact files and damaged
// files.
#include "app/Settings.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/ReadFlags.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace scripttest::ReadFlags_test {
namespace {

using namespace scenario;

class ReadFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ClearReadFlags();
        ClearChoiceHistory();
        ReadFlags().loaded = false;
        ChoiceHistory().loaded = false;
        g_settings = GameSettings{};
    }
    std::filesystem::path File(int number) {
        return home.path() / "Orvendale" / "velmorra_2_trial" / "save" /
               ("save" + std::to_string(number) + ".dat");
    }
    std::vector<uint8_t> Bytes(int number) {
        std::ifstream in(File(number), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }
    testsupport::TempDir home;
    testsupport::LogCapture log;
};

TEST_F(ReadFlagsTest, MarkingSetsBitsPerScriptWhateverItsCase) {
    EXPECT_TRUE(MarkMessageRead(u"x\\script\\Intro.lua", 0));
    ASSERT_EQ(ReadFlags().records.size(), 1u);
    EXPECT_EQ(ReadFlags().records[0].bits, (std::vector<uint8_t>{0x01}));
    EXPECT_FALSE(MarkMessageRead(u"intro", 0));
    EXPECT_TRUE(MarkMessageRead(u"INTRO", 17));
    EXPECT_EQ(ReadFlags().records[0].bits.size(), 3u);
    EXPECT_EQ(ReadFlags().records[0].bits[2], 0x02);
    EXPECT_EQ(ReadFlags().records.size(), 1u);
    EXPECT_FALSE(MarkMessageRead(u"intro", -1));
    EXPECT_EQ(ReadFlags().lastIndex, 17);
}

TEST_F(ReadFlagsTest, SkippingStopsAtUnreadTextUnlessTheSettingLetsItPass) {
    skipMode = 1;
    MarkMessageRead(u"a", 1);
    EXPECT_EQ(skipMode, 0);
    skipMode = 1;
    MarkMessageRead(u"a", 1);
    EXPECT_EQ(skipMode, 1) << "read text keeps skipping";
    g_settings.msgSkipUnseen = 1;
    MarkMessageRead(u"a", 2);
    EXPECT_EQ(skipMode, 1);
    skipMode = 0;
}

TEST_F(ReadFlagsTest, FilesRoundTripByteForByte) {
    MarkMessageRead(u"ab", 9);
    SaveReadFlagsIfChanged();
    EXPECT_FALSE(ReadFlags().dirty);
    std::vector<uint8_t> expected = {1, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 2, 0, 0, 0, 0x00, 0x02};
    EXPECT_EQ(Bytes(900), expected);

    EXPECT_TRUE(RememberChoice(u"ab", 1, 7));
    std::vector<uint8_t> choices = {1, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 2, 0, 0,
                                    0, 0, 0, 0, 0,   1, 0,   0, 0, 7, 0, 0, 0};
    EXPECT_EQ(Bytes(901), choices);
    std::filesystem::remove(File(901));
    EXPECT_TRUE(RememberChoice(u"ab", 1, 7));
    EXPECT_FALSE(std::filesystem::exists(File(901))) << "an answer already given writes nothing";
    EXPECT_FALSE(RememberChoice(u"ab", -1, 7));

    std::vector<ChoiceRecord> back;
    ASSERT_TRUE(ParseChoiceHistory(choices.data(), choices.size(), back));
    EXPECT_EQ(SerializeChoiceHistory(back), choices);
}

TEST_F(ReadFlagsTest, DamagedFilesGiveAnEmptyHistory) {
    std::vector<uint8_t> good = SerializeReadFlags({{u"ab", {1, 2, 3}}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"huge record count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"name without end", {1, 0, 0, 0, 'a', 0, 'b', 0}},
        {"byte count past the end",
         [&] {
             auto b = good;
             put_le_u32(b.data() + 10, 1000);
             return b;
         }()},
        {"cut in the count", {1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<ReadFlagRecord> out{{u"old", {1}}};
        EXPECT_FALSE(ParseReadFlags(c.bytes.data(), c.bytes.size(), out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<ChoiceRecord> choices;
    std::vector<uint8_t> list = {1, 0, 0, 0, 'a', 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_FALSE(ParseChoiceHistory(list.data(), list.size(), choices));
    // A damaged file on disk: marking goes on with an empty history and a log line.
    std::filesystem::create_directories(File(900).parent_path());
    std::ofstream(File(900), std::ios::binary).write("\xFF\xFF\xFF\x7F", 4);
    EXPECT_TRUE(MarkMessageRead(u"ab", 0));
    EXPECT_TRUE(log.contains("the file is damaged")) << log.text();
}

} // namespace
} // namespace scripttest::ReadFlags_test
