#include "qlib/qdlDiagnostics.h"

#include "qlib/FileName.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

namespace qdlDiagnostics_test {

using namespace quillon::data;
using testsupport::FakeDataFiles;
using testsupport::LogCapture;

namespace {
std::string raised_text(void (*raise)()) {
    try {
        raise();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}
} // namespace

TEST(DataFileLoading, ReadsATaggedFileAndKeepsItsBlock) {
    FakeDataFiles files;
    files.set(u"btText", testsupport::tagged_from_json(R"({"Key": [1, "two"]})"));
    auto result = load_tagged_file({u"btText", true, true});
    ASSERT_NE(result.block, nullptr);
    ASSERT_TRUE(result.root().is_object());
    EXPECT_EQ(result.root().print(), u"{\"key\":[1,\"two\"]}");
    LocalFree(result.block);
}

TEST(DataFileLoading, MissingOrUnreadableFilesGiveEmptyResultsOrRaise) {
    FakeDataFiles files;
    auto missing = load_tagged_file({u"btConfig", false, false});
    EXPECT_TRUE(missing.root().empty());
    EXPECT_EQ(missing.block, nullptr);
    try {
        load_tagged_file({u"btConfig", false, true});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "can't load. btConfig");
    }
    files.set(u"btEmpty", "");
    try {
        load_tagged_file({u"btEmpty", false, true});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "can't load. btEmpty");
    }
    files.set(u"btScalar", std::string("\x14\x01", 2));
    auto scalar = load_tagged_file({u"btScalar", false, false});
    EXPECT_TRUE(scalar.root().empty());
    ASSERT_NE(scalar.block, nullptr);
    LocalFree(scalar.block);
    try {
        load_tagged_file({u"btScalar", false, true});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "can't deserialize. btScalar");
    }
}

TEST(DataFileLoading, TheLoadWrapperReportsWhatTheLoadRaises) {
    LogCapture log;
    load_request_t request{u"btMotion", false, false};
    EXPECT_TRUE(run_guarded_load(request, [] {}));
    EXPECT_FALSE(run_guarded_load(request, [] { throw std::runtime_error("not array"); }));
    EXPECT_FALSE(run_guarded_load(request, [] { throw 5; }));
    EXPECT_EQ(log.text(), "qlib/qdlDeserialize(88): error: deserialize. not array \"btMotion\"\r\n"
                          "qlib/qdlDeserialize(88): error: deserialize. unknown. \"btMotion\"\r\n");
}

TEST(DataFileLoading, RaisesFormattedAndIndexedTexts) {
    EXPECT_EQ(raised_text([] { raise_indexed(12, std::runtime_error("bad")); }), "12:bad");
    EXPECT_EQ(raised_text([] { raise_indexed(0, std::runtime_error(std::string(5000, 'x'))); }).size(),
              4095u);
    EXPECT_EQ(raised_text([] { raise_formatted(u"%s #%d", u"btUnit", 7); }), "btUnit #7");
    EXPECT_EQ(raised_text([] { raise_formatted(u""); }), "");
}

TEST(DataFileLoading, WritesDiagnosticLinesWithSourceLineAndLevel) {
    LogCapture log;
    report_error("qlib/qdlFLD", 129, u"unknown file format. btUnit");
    report_warning("qlib/qdlFLD", 167, u"element count.");
    EXPECT_EQ(log.text(), "qlib/qdlFLD(129): error: unknown file format. btUnit\r\n"
                          "qlib/qdlFLD(167): warning: element count.\r\n");
}

namespace {
// Points the program folder at a temporary folder for one test.
struct program_folder_t {
    testsupport::TempDir dir;
    program_folder_t() {
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    }
    ~program_folder_t() { unsetenv("VELMORRA_PROGRAM_DIR"); }
};
} // namespace

TEST(DataFileLoading, ReadsDataFilesFromTheProgramsDataFolder) {
    program_folder_t program;
    program.dir.write("data/btText.dat", testsupport::tagged_from_json(R"(["a", 2])"));
    auto result = load_tagged_file({u"btText", false, true});
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(result.root().print(), u"[\"a\",2]");
    LocalFree(result.block);

    LogCapture log;
    auto missing = load_tagged_file({u"btNothing", false, false});
    EXPECT_TRUE(missing.root().empty());
    EXPECT_EQ(missing.block, nullptr);
    EXPECT_NE(log.text().find("File not found."), std::string::npos);
    EXPECT_NE(log.text().find("btNothing.dat"), std::string::npos);
}

// A file the game does without is read as any other when it is there; missing, it is simply absent, while
// another file missing beside it is still logged.
TEST(DataFileLoading, AnOptionalFileIsQuietOnlyAboutBeingMissing) {
    program_folder_t program;
    program.dir.write("data/btQuietPresent.dat", "FLD1");
    mark_optional_data_file(u"btQuietPresent");
    mark_optional_data_file(u"btQuietAbsent");
    const struct {
        const char16_t* name;
        bool read, logged;
    } cases[] = {
        {u"btQuietPresent", true, false}, {u"btQuietAbsent", false, false}, {u"btLoudAbsent", false, true}};
    for (const auto& c : cases) {
        LogCapture log;
        size_t size = 0;
        HLOCAL block = read_data_file(c.name, size);
        EXPECT_EQ(block != nullptr, c.read) << log.text();
        EXPECT_EQ(size, c.read ? 4u : 0u);
        EXPECT_EQ(log.text().find("File not found.") != std::string::npos, c.logged) << log.text();
        if (block)
            LocalFree(block);
    }
}

} // namespace qdlDiagnostics_test
