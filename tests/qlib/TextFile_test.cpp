// Text files in every encoding the loader recognises, written byte by byte in a temporary folder.
#include "qlib/TextFile.h"

#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

namespace TextFile_test {

namespace {

const CodePageExpression kScriptExpression{std::regex(R"(^\s*//\s*codepage\s+(\d+).*$)")};

class TextFileTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    std::u16string load(const std::string& bytes, UINT code_page = 1252,
                        const CodePageExpression* expression = nullptr) {
        dir.write("t.txt", bytes);
        const std::u16string path = GamePathFromHostPath((dir.path() / "t.txt").string());
        return LoadTextFile(ResolvedFileName(path), code_page, expression);
    }
};

TEST_F(TextFileTest, ByteOrderMarksChooseTheEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFh\xC3\xA9llo", u"h\u00E9llo"},
        {"UTF-16 LE", std::string("\xFF\xFEh\0i\0", 6), u"hi"},
        {"UTF-16 LE odd byte", std::string("\xFF\xFEh\0i\0!", 7), u"hi"},
        {"UTF-16 BE", std::string("\xFE\xFF\0h\0i\x30\xC6", 8), u"hi\u30C6"},
        {"UTF-7 mark then minus", "+/v8-Hi +AOk-", u"Hi \u00E9"},
        {"UTF-7 mark alone", "+/v8-", u""},
        {"mark alone", "\xFF\xFE", u""},
        {"no mark, code page 1252", "caf\xE9", u"caf\u00E9"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(load(c.bytes), c.text) << c.what;
        EXPECT_EQ(log.text(), "") << c.what;
    }
    EXPECT_EQ(load("\xEF\xBB\xBFx", 932), u"x");
    EXPECT_EQ(load("\x83\x65", 932), u"\u30C6") << "no mark: the default code page";
    EXPECT_EQ(load("\xEF\xBB\xBF", 1252), u"");
}

TEST_F(TextFileTest, Utf32IsRefused) {
    for (const std::string& bytes : {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4),
                                     std::string("\xFF\xFE\0\0a\0\0\0", 8)}) {
        log.clear();
        EXPECT_EQ(load(bytes), u"");
        EXPECT_TRUE(log.contains("Unsupported UTF-XX. \"")) << log.text();
    }
}

// Files cut inside a mark are read only as far as they go (the loader's zero bytes behind the data must not
// complete a mark).
TEST_F(TextFileTest, FilesCutInsideAMarkAreReadAsFarAsTheyGo) {
    EXPECT_EQ(load("\xFF"), u"\u00FF");
    EXPECT_EQ(load(std::string("\xFF\xFE\0", 3)), u"") << "FF FE 00 is UTF-16 with an odd byte, not UTF-32";
    EXPECT_EQ(load(std::string("\0\0\xFE", 3)), std::u16string(u"\0\0\u00FE", 3));
    EXPECT_EQ(load("\xEF\xBB"), u"\u00EF\u00BB");
    EXPECT_EQ(load("+/v"), u"+/v");
    EXPECT_EQ(load(""), u"");
}

TEST_F(TextFileTest, TheFirstLineCanNameTheCodePage) {
    EXPECT_EQ(load("// codepage 932\r\n\x83\x65", 1252, &kScriptExpression), u"// codepage 932\r\n\u30C6");
    EXPECT_EQ(load("  //codepage   1252 trailing\ncaf\xE9", 932, &kScriptExpression),
              u"  //codepage   1252 trailing\ncaf\u00E9");
    EXPECT_EQ(load("// codepage 65001", 932, &kScriptExpression), u"// codepage 65001");
    EXPECT_EQ(load("\xEF\xBB\xBFmarked", 932, &kScriptExpression), u"marked") << "a mark comes first";

    struct Case {
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"// code page 932\nx", "Could not get codepage from line."},
        {"no line at all", "Could not get codepage from line."},
        {"// codepage 99999999999\nx", "stoul argument out of range"},
        {"// codepage 4294967296\nx", "stoul argument out of range"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(load(c.bytes, 1252, &kScriptExpression), u"") << c.bytes;
        EXPECT_TRUE(log.contains(c.logged)) << c.bytes << ": " << log.text();
    }
    const CodePageExpression letters{std::regex(R"(^cp=(\w+))")};
    log.clear();
    EXPECT_EQ(load("cp=abc\nx", 1252, &letters), u"");
    EXPECT_TRUE(log.contains("invalid stoul argument")) << log.text();
    const CodePageExpression empty;
    log.clear();
    EXPECT_EQ(load("// codepage 932\nx", 1252, &empty), u"");
    EXPECT_TRUE(log.contains("Could not get codepage from line.")) << log.text();
    log.clear();
    EXPECT_EQ(load("// codepage 12345\nx", 1252, &kScriptExpression), u"");
    EXPECT_TRUE(log.contains("t.txt\""))
        << "an unknown code page fails with a line naming the file: " << log.text();
}

TEST_F(TextFileTest, AMissingFileLogsOnlyTheLoadersLine) {
    EXPECT_EQ(LoadTextFile(ResolvedFileName(u"\\nowhere\\x.txt"), 1252, nullptr), u"");
    EXPECT_TRUE(log.contains("File not found.")) << log.text();
}

} // namespace

} // namespace TextFile_test
