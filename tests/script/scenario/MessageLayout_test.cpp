// Message layout over fixed font metrics: hanging punctuation, word wrap, markup runs, glyph events by
// speed, global words and message lengths.
#include "app/Settings.h"
#include "qlib/LocalizeInfo.h"
#include "script/LuaScript.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::MessageLayout_test {
namespace {

using namespace scenario;

struct Drawn {
    int x, y;
    DWORD colour;
    std::u16string text;
};
std::vector<Drawn> g_drawn;

void Record(int x, int y, D3DFont*, DWORD colour, LayoutColourState*, const char16_t* text, int length) {
    g_drawn.push_back(Drawn{x, y, colour, std::u16string(text, (size_t)length)});
}

class MessageLayoutTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        g_drawn.clear();
        g_settings.textSpeed = 12;
    }
    // Every unit `unit` pixels wide, lines 27 high; no character width of its own (so w = 27).
    static LayoutMetrics Fixed(int unit) {
        LayoutMetrics m;
        m.width = [unit](const char16_t*, int length) { return unit * length; };
        m.height = 27;
        return m;
    }
    bool Lay(const char16_t* text, int unit, bool animate, int& lines, int& glyphs) {
        return LayoutMessageText(0, 0, 39, text, 0xFFFFFFFF, &Record, nullptr, Fixed(unit), animate, lines,
                                 glyphs);
    }
};

TEST_F(MessageLayoutTest, ClosingPunctuationHangsUpToOneAndAHalfWidths) {
    // 30 columns of 27 pixels: the right edge is at 810, the hanging edge at 850.
    std::u16string text(81, u'-');
    text += u")a";
    int lines = 0, glyphs = 0;
    ASSERT_TRUE(Lay(text.c_str(), 10, false, lines, glyphs));
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(glyphs, 83);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].text, std::u16string(81, u'-') + u")");
    EXPECT_EQ(g_drawn[1].text, u"a");
    EXPECT_EQ(g_drawn[1].x, 0);
    EXPECT_EQ(g_drawn[1].y, 39);

    g_drawn.clear();
    std::u16string far(85, u'-');
    far += u",";
    ASSERT_TRUE(Lay(far.c_str(), 10, false, lines, glyphs));
    ASSERT_EQ(g_drawn.size(), 2u) << "past the hanging edge the comma goes to the next line";
    EXPECT_EQ(g_drawn[0].text.size(), 81u) << "the line ends where a break is allowed within the edge";
    EXPECT_EQ(g_drawn[1].text, u"----,");
}

TEST_F(MessageLayoutTest, AMegabytePageWrapsLineByLine) {
    // 200,000 words of five units, colour tags between some: each line of 30 columns holds 16 words.
    std::u16string page;
    for (int i = 0; i < 200000; ++i)
        page += i % 1000 == 0 ? u"[FF0000]word " : u"word ";
    int lines = 0, glyphs = 0;
    ASSERT_TRUE(Lay(page.c_str(), 10, false, lines, glyphs));
    EXPECT_EQ(glyphs, 1000000);
    EXPECT_EQ(lines, 200000 / 16);
    for (const Drawn& d : g_drawn)
        ASSERT_LE(d.x + 10 * (int)d.text.size(), 810 + 50) << "every run stays inside its line";

    // One unbreakable word of a million units stands on one line.
    g_drawn.clear();
    const std::u16string word(1000000, u'x');
    ASSERT_TRUE(Lay(word.c_str(), 10, false, lines, glyphs));
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(glyphs, 1000000);
}

TEST_F(MessageLayoutTest, EnglishWrapsBetweenWordsWithTheSpaceOnTheFirstLine) {
    textColumns = 6; // 8 columns of 27 pixels: the edge at 216
    int lines = 0, glyphs = 0;
    ASSERT_TRUE(INTERNATIONAL::LocalizeInfoEx::instance().worddivider);
    ASSERT_TRUE(Lay(u"hello world", 30, false, lines, glyphs));
    EXPECT_EQ(lines, 2);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].text, u"hello ");
    EXPECT_EQ(g_drawn[1].text, u"world");
    EXPECT_EQ(g_drawn[1].y, 39);
}

TEST_F(MessageLayoutTest, ColourTagsChangeTheFollowingRunAndLineBreaksAdvance) {
    int lines = 0, glyphs = 0;
    ASSERT_TRUE(Lay(u"a[ff0000]red[]b\nc", 10, false, lines, glyphs));
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(glyphs, 6);
    ASSERT_EQ(g_drawn.size(), 4u);
    EXPECT_EQ(g_drawn[1].text, u"red");
    EXPECT_EQ(g_drawn[1].colour, 0xFFFF0000u);
    EXPECT_EQ(g_drawn[1].x, 10);
    EXPECT_EQ(g_drawn[2].text, u"b");
    EXPECT_EQ(g_drawn[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(g_drawn[3].y, 39);
}

TEST_F(MessageLayoutTest, ACarriedColourRunsOnIntoTheNextTextUntilItIsClosed) {
    LayoutColourState carried{0xFFFFFFFF, 0xFFFFFFFF};
    int lines = 0, glyphs = 0;
    auto lay = [&](const char16_t* text) {
        return LayoutMessageText(0, 0, 39, text, 0xFFFFFFFF, &Record, nullptr, Fixed(10), false, lines,
                                 glyphs, &carried);
    };
    ASSERT_TRUE(lay(u"a[ff0000]open"));
    EXPECT_EQ(carried.current, 0xFFFF0000u) << "the colour in force at the end is handed back";
    ASSERT_TRUE(lay(u"still"));
    ASSERT_TRUE(lay(u"red[]white"));
    ASSERT_TRUE(lay(u"plain"));
    ASSERT_EQ(g_drawn.size(), 6u);
    EXPECT_EQ(g_drawn[2].text, u"still");
    EXPECT_EQ(g_drawn[2].colour, 0xFFFF0000u);
    EXPECT_EQ(g_drawn[3].colour, 0xFFFF0000u);
    EXPECT_EQ(g_drawn[4].text, u"white");
    EXPECT_EQ(g_drawn[4].colour, 0xFFFFFFFFu) << "\"[]\" returns to the text's own colour";
    EXPECT_EQ(g_drawn[5].colour, 0xFFFFFFFFu);

    // Without a carried state every text starts in its own colour.
    g_drawn.clear();
    ASSERT_TRUE(Lay(u"[00ff00]green", 10, false, lines, glyphs));
    ASSERT_TRUE(Lay(u"white", 10, false, lines, glyphs));
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[1].colour, 0xFFFFFFFFu);
}

TEST_F(MessageLayoutTest, PlainRunsMakeGlyphEventsOnlyWhileTheTextIsRevealedGradually) {
    int lines = 0, glyphs = 0;
    ASSERT_TRUE(Lay(u"abc", 10, true, lines, glyphs));
    EXPECT_TRUE(glyphEvents.empty()) << "speed 12 draws at once";
    EXPECT_EQ(g_drawn.size(), 1u);
    g_settings.textSpeed = 8;
    g_drawn.clear();
    ASSERT_TRUE(Lay(u"abc", 10, true, lines, glyphs));
    EXPECT_TRUE(g_drawn.empty());
    ASSERT_EQ(glyphEvents.size(), 3u);
    EXPECT_DOUBLE_EQ(glyphEvents[2].time, 0.03);
    EXPECT_DOUBLE_EQ(glyphTime, 0.045);
    EXPECT_EQ(glyphEvents[1].x, 10);
    FireDueGlyphEvents(0.02);
    EXPECT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(glyphEvents[1].time, -1);
    EXPECT_GE(glyphEvents[2].time, 0);
}

TEST_F(MessageLayoutTest, GlobalWordsAreReadWithABound) {
    testsupport::LogCapture log;
    Script::SetWord("Result", -5);
    Script::SetWord("Code", -1);
    EXPECT_EQ(ExpandGlobalWords(u"#3 and #1"), u"4294967295 and -1");
    EXPECT_EQ(ExpandGlobalWords(u"lone # here"), u"lone -5 here");
    EXPECT_EQ(ExpandGlobalWords(u"#2"), u"4294967291");
    EXPECT_EQ(ExpandGlobalWords(u"x#99999999999999999999y"), u"xy");
    EXPECT_TRUE(log.contains("GetGlobalWord: error. no(-1)"));
    EXPECT_EQ(ExpandGlobalWords(u"#7"), u"");
    EXPECT_TRUE(log.contains("GetGlobalWord: error. no(7)"));
    EXPECT_EQ(ExpandGlobalWords(nullptr), u"");
    ScriptVariables.clear();
}

TEST_F(MessageLayoutTest, MessageLengthsCountTheRubyBase) {
    EXPECT_EQ(MessageLength(u"{ab/xyz}c", -1, 1), 3);
    EXPECT_EQ(MessageLength(u"{ab/xyz}c", -1, 0), 3);
    EXPECT_EQ(MessageLength(u"e\u0301x", -1, 2), 2) << "a combining sequence is one grapheme";
    EXPECT_EQ(MessageLength(u"e\u0301x", -1, 3), 3);
    EXPECT_EQ(MessageLength(u"a\nb", -1, 2), 3);
    EXPECT_EQ(MessageLength(u"", -1, 1), 0);
    EXPECT_EQ(StripMarkup(u"[ff0000]r[]{x/y}"), u"rx");
}

TEST_F(MessageLayoutTest, RubyTokensSplitAtTheFirstSlash) {
    g_settings.msgUseRuby = 1;
    RubySplit r = SplitRubyToken(u'}', u"base/ruby");
    EXPECT_EQ(r.kind, RubySplit::Pair);
    EXPECT_EQ(r.first, u"base");
    EXPECT_EQ(r.second, u"ruby");
    EXPECT_TRUE(r.hasSecond);
    EXPECT_FALSE(SplitRubyToken(u'}', u"base/").hasSecond);
    EXPECT_EQ(SplitRubyToken(u'}', u"/x").kind, RubySplit::Mark);
    EXPECT_EQ(SplitRubyToken(u'}', u"").kind, RubySplit::Mark);
    EXPECT_EQ(SplitRubyToken(u']', u"a/b").kind, RubySplit::None);
    EXPECT_EQ(SplitRubyToken(u'}', u"plain").first, u"plain");
    g_settings.msgUseRuby = 0;
    r = SplitRubyToken(u'}', u"base/ruby");
    EXPECT_EQ(r.first, u"base");
    EXPECT_FALSE(r.hasSecond);
}

} // namespace
} // namespace scripttest::MessageLayout_test
