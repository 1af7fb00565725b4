// Backlog recording: pieces of message text, whole texts cut into lines, marks removed and long texts folded,
// the dump of the log and the name display table.
#include "platform/win32/byteorder.h"
#include "qlib/log.h"
#include "script/scenario/BacklogRecord.h"
#include "script/scenario/NameTable.h"
#include "script/scenario/ScenarioState.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::BacklogRecord_test {
namespace {

using namespace scenario;
using Lines = std::vector<std::u16string>;

struct OpenWindow : IBacklogWindow {
    bool IsOpen() const override { return true; }
};

using BacklogRecordTest = ScenarioFixture;

TEST_F(BacklogRecordTest, AppendedPiecesCloseAnOpenColour) {
    struct Case {
        const char* what;
        std::u16string last;
        std::u16string piece;
        std::u16string stored;
    } cases[] = {
        {"after an open colour", u"[FF8080]red words", u"plain", u"[]plain"},
        {"empty piece after an open colour", u"[FF8080]red", u"", u"[]"},
        {"after a closed colour", u"[FF8080]red[]", u"plain", u"plain"},
        {"after a line without tags", u"words", u"plain", u"plain"},
        {"a piece opening its own colour", u"[FF8080]red", u"[00FF00]green", u"[00FF00]green"},
        {"a line that is only a close mark", u"]", u"plain", u"plain"},
    };
    for (const Case& c : cases) {
        ScenarioState& s = GetScenarioState();
        s.Clear();
        s.AppendLogText(c.last);
        s.AppendLogText(c.piece);
        ASSERT_EQ(s.current.lines.size(), 2u) << c.what;
        EXPECT_EQ(s.current.lines[1], c.stored) << c.what;
    }
    ScenarioState& s = GetScenarioState();
    s.Clear();
    s.AppendLogText(u"first");
    EXPECT_EQ(s.current.lines, Lines{u"first"}) << "the first piece is stored as it is";
}

TEST_F(BacklogRecordTest, LineSplittingAndMarks) {
    EXPECT_EQ(SplitLogLines(u"one\r\ntwo\rthree\n\nfour\n"), (Lines{u"one", u"two", u"three", u"four"}));
    EXPECT_EQ(RemoveBraceTags(u"a{1F}b{}c{zz}d{12"), u"abc{zz}d{12");
    EXPECT_EQ(RemoveCommandMarks(u"&a&-b*well!said"), u"wellsaid");
    EXPECT_EQ(RemoveCommandMarks(u"mid &a line+@"), u"mid &a line");
    EXPECT_EQ(RemoveCommandMarks(u"&! x"), u"& x") << "an & command needs a word character";
    EXPECT_EQ(SplitLeadingTags(u"  [C0]x [D0]  text", u'[', u']'),
              (std::pair<std::u16string, std::u16string>{u"x [D0]  text", u"C0"}));
    EXPECT_EQ(SplitLeadingTags(u" [open", u'[', u']').first, u"[open");
}

TEST_F(BacklogRecordTest, JoinNormalisesEachLine) {
    const Lines lines{u"[FF0000]red words ", u"   more words[]"};
    EXPECT_EQ(JoinLogLines(lines.begin(), lines.end()), u"[FF0000]red words []more words");
    EXPECT_EQ(JoinLogLines(lines.begin(), lines.begin()), u"");
    EXPECT_EQ(NormalizeLogLine(u"\u3000 plain\t"), u"plain");
}

TEST_F(BacklogRecordTest, FoldingKeepsTheLongestLineAlone) {
    const std::u16string a5 = u"aaaaa", b20 = std::u16string(20, u'b'), c7 = u"ccccccc", d9 = u"ddddddddd",
                         e20 = std::u16string(20, u'e');
    struct Case {
        Lines in;
        Lines out;
    } cases[] = {
        {{a5, b20, c7, d9}, {a5, b20, c7 + u" []" + d9}},
        {{b20, a5, c7, d9}, {b20, a5 + u" []" + c7 + u" []" + d9}},
        {{a5, c7, d9, b20}, {a5 + u" []" + c7 + u" []" + d9, b20}},
        {{a5, b20, c7, e20}, {a5 + u" []" + b20 + u" []" + c7, e20}},
        {{a5, u" ", c7}, {a5, u" ", c7}},
        {{a5, u" ", u"\u3000", c7}, {a5, c7}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FoldLogLines(cases[i].in), cases[i].out) << "case " << i;
}

TEST_F(BacklogRecordTest, RecordLogMakesOneEntryAndKeepsTheComposedMessage) {
    ScenarioState& s = GetScenarioState();
    s.Clear();
    s.AppendLogText(u"being composed");
    s.current.speaker = u"Mirelle";

    s.RecordLog(u"first{2A}\r\nsecond\rthird\n\n", u"Tomas", u"La0002", u"smile");
    ASSERT_EQ(s.log.size(), 1u);
    const LogEntry& e = s.log.back();
    EXPECT_EQ(e.lines, (Lines{u"first", u"second", u"third"}));
    EXPECT_EQ(e.speaker, u"Tomas");
    EXPECT_EQ(e.face, u"smile");
    EXPECT_EQ(e.voices, Lines{u"La0002"});
    EXPECT_EQ(s.current.lines, Lines{u"being composed"});
    EXPECT_EQ(s.current.speaker, u"Mirelle");

    s.RecordLog(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(s.log.size(), 2u) << "an empty text still has its (empty) voice";
    EXPECT_EQ(s.log.back().voices, Lines{u""});

    s.logWindow = std::make_unique<OpenWindow>();
    s.RecordLog(u"hidden", u"Tomas", nullptr, nullptr);
    EXPECT_EQ(s.log.size(), 2u) << "nothing while the backlog window is open";
    EXPECT_EQ(s.current.lines, Lines{u"being composed"});
    s.SetLogFace(u"ignored");
    EXPECT_TRUE(s.current.face.empty());
    s.logWindow.reset();
    s.SetLogFace(u"frown");
    EXPECT_EQ(s.current.face, u"frown");
    s.SetLogFace(nullptr);
    EXPECT_TRUE(s.current.face.empty());
}

TEST_F(BacklogRecordTest, DumpWritesTheNewestEntry) {
    testsupport::LogCapture log;
    quillon::log_enabled = 1;
    ScenarioState& s = GetScenarioState();
    s.Clear();
    s.DumpLog();
    EXPECT_TRUE(log.contains("<none>"));
    s.RecordLog(u"line one\nline two", u"Tomas", u"La0001", u"smile");
    log.clear();
    s.DumpLog();
    EXPECT_TRUE(log.contains(" name  : Tomas"));
    EXPECT_TRUE(log.contains(" face  : smile"));
    EXPECT_TRUE(log.contains(" voice : La0001"));
    EXPECT_TRUE(log.contains(" msg   : line one"));
    EXPECT_TRUE(log.contains("         line two"));
}

std::string NameRecord(const std::u16string& name, const std::u16string& format, int32_t shift,
                       uint32_t colour) {
    std::vector<uint8_t> r(kNameRecordBytes, 0);
    for (size_t i = 0; i < name.size() && i < 32; ++i)
        put_le_u16(r.data() + 2 * i, name[i]);
    for (size_t i = 0; i < format.size() && i < 32; ++i)
        put_le_u16(r.data() + 64 + 2 * i, format[i]);
    put_le_u32(r.data() + 128, (uint32_t)shift);
    put_le_u32(r.data() + 132, colour);
    return std::string(r.begin(), r.end());
}

TEST_F(BacklogRecordTest, NameTableRecords) {
    const std::u16string full32(32, u'N');
    const std::string file = NameRecord(u"*", u"%s", 0, 0xFFFFFFFF) +
                             NameRecord(u"Mirelle", u"~%s~", -2, 0xFFFFC0C0) +
                             NameRecord(full32, u"%s%s%d", 1, 0xFF00FF00) + "tail";
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const std::vector<NameInfo> t = ParseNameTable(p, file.size());
    ASSERT_EQ(t.size(), 3u) << "a partial record is ignored";
    EXPECT_EQ(t[1].name, u"Mirelle");
    EXPECT_EQ(t[1].format, u"~%s~");
    EXPECT_EQ(t[1].shift, -2);
    EXPECT_EQ(t[1].colour, 0xFFFFC0C0u);
    EXPECT_EQ(t[2].name, full32) << "a field of 32 units needs no terminator";
    EXPECT_EQ(FormatSpeakerName(t[2].format, u"Ann"), u"Ann%s%d") << "only the first %s is replaced";

    const std::vector<NameInfo> none = ParseNameTable(p, kNameRecordBytes - 1);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].name, u"*");
    EXPECT_EQ(none[0].format, u"%s");
    EXPECT_EQ(none[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(ParseNameTable(nullptr, 0).size(), 1u);
}

} // namespace
} // namespace scripttest::BacklogRecord_test
