// The log: byte-exact file contents, the switch, the length cap, the stream, concurrency and lost lines.
#include "qlib/log.h"

#include "platform/win32/debug.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/FileName.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace log_test {

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// UTF-16LE bytes of ASCII or UTF-16 text.
std::string le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out += (char)(c & 0xFF);
        out += (char)(c >> 8);
    }
    return out;
}

const std::string kBom("\xFF\xFE", 2);

class LogTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    fs::path file = dir.path() / "velmorra_2.log";
    std::string debugger;

    void SetUp() override {
        quillon::log_enabled = 1;
        quillon::LOG::SetLogFileNameForTesting(Utf8ToUtf16(file.string()).c_str());
        SetDebugOutputSink([this](const std::string& s) { debugger += s; });
    }
    void TearDown() override {
        quillon::LOG::get_logstream().flush();
        SetDebugOutputSink({});
        quillon::LOG::SetLogFileNameForTesting(u"");
        quillon::log_enabled = 1;
    }
};

} // namespace

TEST_F(LogTest, FirstLineBringsTheByteOrderMarkAndEveryLineEndsWithCrLf) {
    quillon::log_print("abc %d", 5);
    quillon::log_print_w(u"%s=%S", u"w\u00e9", "n");
    quillon::log_print_u8("%s", "\xC3\xA9");
    EXPECT_EQ(read_bytes(file), kBom + le(u"abc 5\r\nw\u00e9=n\r\n\u00e9\r\n"));
    EXPECT_EQ(debugger, "abc 5\r\nw\xC3\xA9=n\r\n\xC3\xA9\r\n");
}

TEST_F(LogTest, ExistingFileGetsNoSecondByteOrderMark) {
    dir.write("velmorra_2.log", "xy");
    LogLine("z");
    EXPECT_EQ(read_bytes(file), "xy" + le(u"z\r\n"));
    // An emptied file starts again with the mark.
    dir.write("velmorra_2.log", "");
    LogLine("q");
    EXPECT_EQ(read_bytes(file), kBom + le(u"q\r\n"));
}

TEST_F(LogTest, SwitchOffSilencesTheFormattedWritersButNotWriteLogLine) {
    quillon::log_enabled = 0;
    quillon::log_print("a");
    quillon::log_print_w(u"b");
    quillon::log_print_u8("c");
    LogText("d");
    LogLine("e");
    quillon::LOG::get_logstream() << "f" << quillon::LOG::endl;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(debugger, "");
    EXPECT_EQ(WriteLogLine(u"g", true), 1);
    WriteLogLineAnsi("h", true);
    EXPECT_EQ(read_bytes(file), kBom + le(u"g\r\nh\r\n"));
}

TEST_F(LogTest, EmptyTextsGiveEmptyLinesOrNothing) {
    quillon::log_print_w(u"");
    quillon::log_print_w(nullptr);
    quillon::log_print(""); // narrow too: an empty line
    LogText("");            // nothing
    LogText("t");           // no line end
    LogLine(nullptr);       // empty line
    WriteLogLineAnsi(nullptr, false);
    WriteLogLineAnsi("", true);
    WriteLogLineMB(65001, nullptr, true);
    EXPECT_EQ(read_bytes(file), kBom + le(u"\r\n\r\n\r\nt\r\n\r\n\r\n"));
    EXPECT_EQ(debugger, "\r\n\r\n\r\nt\r\n\r\n\r\n");
}

TEST_F(LogTest, LongMessagesAreCutAt262143Characters) {
    const std::string narrow(300000, 'n');
    const std::u16string wide(300000, u'w');
    quillon::log_print("%s", narrow.c_str());
    quillon::log_print_w(u"%s", wide.c_str());
    const std::string bytes = read_bytes(file);
    const size_t line = 262143 * 2 + 4;
    ASSERT_EQ(bytes.size(), 2 + 2 * line);
    EXPECT_EQ(bytes.substr(2 + 262143 * 2, 4), le(u"\r\n"));
    EXPECT_EQ(bytes.substr(2 + line, 2), le(u"w"));
    EXPECT_EQ(bytes.substr(bytes.size() - 6), le(u"w\r\n"));
}

TEST_F(LogTest, StreamWritesWhenFlushedAndDropsZeroCharacters) {
    quillon::LOG::logstream& log = quillon::LOG::get_logstream();
    log << "data\\table.txt" << u"(" << 12 << u"): error: " << u'x' << (char16_t)0 << 'y' << -3 << ' ' << 2.5
        << ' ' << 7u;
    EXPECT_FALSE(fs::exists(file));
    log << quillon::LOG::endl;
    EXPECT_EQ(read_bytes(file), kBom + le(u"data\\table.txt(12): error: xy-3 2.5 7\r\n"));
    // Text without endl waits for the next flush.
    log << u"tail";
    EXPECT_EQ(read_bytes(file).size(),
              kBom.size() + le(u"data\\table.txt(12): error: xy-3 2.5 7\r\n").size());
    log.flush();
    EXPECT_EQ(read_bytes(file).substr(read_bytes(file).size() - 8), le(u"tail"));
}

TEST_F(LogTest, TwoThreadsWritingTenThousandLinesEachLoseNone) {
    SetDebugOutputSink([](const std::string&) {});
    auto writer = [](int id) {
        for (int i = 0; i < 10000; ++i)
            quillon::log_print("thread %d line %05d", id, i);
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    const std::string bytes = read_bytes(file);
    ASSERT_EQ(bytes.substr(0, 2), kBom);
    const std::u16string text = Utf8ToUtf16(testsupport::ReadLogFile(file));
    std::vector<int> next(3, 0);
    size_t pos = 0, lines = 0;
    while (pos < text.size()) {
        const size_t end = text.find(u"\r\n", pos);
        ASSERT_NE(end, std::u16string::npos);
        const std::string line = Utf16ToUtf8(text.substr(pos, end - pos));
        int id = 0, n = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &id, &n), 2) << line;
        ASSERT_TRUE(id == 1 || id == 2);
        EXPECT_EQ(n, next[id]) << "lines of one thread stay in order";
        next[id] = n + 1;
        ++lines;
        pos = end + 2;
    }
    EXPECT_EQ(lines, 20000u);
}

TEST_F(LogTest, LinesThatCannotReachTheFileAreCountedAndReported) {
    const fs::path missing = dir.path() / "later" / "velmorra_2.log";
    quillon::LOG::SetLogFileNameForTesting(Utf8ToUtf16(missing.string()).c_str());
    EXPECT_EQ(WriteLogLine(u"lost 1", true), 0);
    EXPECT_EQ(WriteLogLine(u"lost 2", true), 0);
    EXPECT_EQ(debugger, "lost 1\r\nlost 2\r\n");
    fs::create_directories(missing.parent_path());
    EXPECT_EQ(WriteLogLine(u"kept", true), 1);
    EXPECT_EQ(WriteLogLine(u"next", true), 1);
    EXPECT_EQ(read_bytes(missing),
              kBom + le(u"Log: 2 earlier line(s) could not be written to this file.\r\nkept\r\nnext\r\n"));
}

TEST_F(LogTest, TheFileStopsGrowingAtItsLimitWithALineThatSaysSo) {
    quillon::LOG::SetLogFileLimitForTesting(1000);
    for (int i = 0; i < 200; ++i)
        quillon::log_print("line %d of a script that logs in every frame", i);
    quillon::LOG::SetLogFileLimitForTesting(0);
    const std::string bytes = read_bytes(file);
    EXPECT_LE(bytes.size(), 1000u + 2 + 300) << "the limit, the byte-order mark and the closing line";
    EXPECT_NE(bytes.find(le(u"line 0 of a script")), std::string::npos);
    EXPECT_EQ(bytes.find(le(u"line 199 of a script")), std::string::npos);
    const std::string closing =
        le(u"Log: the log has reached its limit of 1000 bytes; later lines reach only the "
           u"debugger output.\r\n");
    ASSERT_GE(bytes.size(), closing.size());
    EXPECT_EQ(bytes.substr(bytes.size() - closing.size()), closing) << "the last line says why";
    EXPECT_NE(debugger.find("line 199 of a script"), std::string::npos)
        << "the debugger output still gets all";
}

TEST_F(LogTest, WithoutALogPathLinesReachOnlyTheDebuggerOutput) {
    quillon::LOG::SetLogFileNameForTesting(u"");
    EXPECT_EQ(WriteLogLine(u"only here", true), 0);
    EXPECT_EQ(debugger, "only here\r\n");
    EXPECT_EQ(GetLogFileName()[0], 0);
}

TEST_F(LogTest, LogPathIsBuiltInTheUserFolderOnFirstUse) {
    testsupport::TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    quillon::LOG::SetLogFileNameForTesting(nullptr);
    const std::u16string path = GetLogFileName();
    EXPECT_EQ(path,
              GamePathFromHostPath(data.path().string()) + u"\\Orvendale\\velmorra_2_trial\\velmorra_2.log");
    EXPECT_EQ(GetLogFileName(), GetLogFileName());
    fs::create_directories(data.path() / "Orvendale" / "velmorra_2_trial");
    LogLine("first");
    EXPECT_EQ(read_bytes(data.path() / "Orvendale" / "velmorra_2_trial" / "velmorra_2.log"),
              kBom + le(u"first\r\n"));
}

TEST_F(LogTest, ThreadsThatEndFreeTheirBuffersAndLinesStillArrive) {
    for (int i = 0; i < 8; ++i)
        std::thread([i] { quillon::log_print("worker %d", i); }).join();
    const std::string bytes = read_bytes(file);
    EXPECT_NE(bytes.find(le(u"worker 7\r\n")), std::string::npos);
}

} // namespace log_test
