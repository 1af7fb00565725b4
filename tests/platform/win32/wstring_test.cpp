// UTF-16 string helpers and the UTF-8 <-> UTF-16 conversions.
#include "platform/win32/wstring.h"

#include <gtest/gtest.h>

namespace wstring_test {

namespace {

TEST(WStringTest, LengthCopyAndBoundsStopAtTheTerminator) {
    EXPECT_EQ(Utf16Length(u"abc"), 3u);
    EXPECT_EQ(Utf16Length(nullptr), 0u);
    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(Utf16LengthBounded(unterminated, 3), 3u);
    EXPECT_EQ(Utf16LengthBounded(u"ab", 10), 2u);

    WCHAR buf[4];
    EXPECT_TRUE(Utf16CopyBounded(buf, 4, u"abc"));
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_FALSE(Utf16CopyBounded(buf, 4, u"abcd"));
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_FALSE(Utf16CopyBounded(buf, 0, u"x"));
    EXPECT_TRUE(Utf16CopyBounded(buf, 4, nullptr));
    EXPECT_EQ(buf[0], 0);
}

TEST(WStringTest, ComparisonsAreOrdinalAndFoldOnlyAsciiLetters) {
    struct Row {
        const WCHAR* a;
        const WCHAR* b;
        int ordinal;
        int ignoreCase;
    };
    const Row rows[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1},
        {u"abd", u"abc", 1, 1},
        {u"ABC", u"abc", -1, 0},
        {u"ab", u"abc", -1, -1},
        {u"", u"", 0, 0},
        {u"\u00c9", u"\u00e9", -1, -1}, // no folding outside ASCII
        {u"Data\\BtUnit.DAT", u"data\\btunit.dat", -1, 0},
        {u"[", u"a", -1, -1}, // '[' sits between 'Z' and 'a'
    };
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const auto& r : rows) {
        EXPECT_EQ(sign(Utf16Compare(r.a, r.b)), r.ordinal);
        EXPECT_EQ(sign(Utf16CompareIgnoreCaseAscii(r.a, r.b)), r.ignoreCase);
        EXPECT_EQ(Utf16EqualsIgnoreCaseAscii(r.a, r.b), r.ignoreCase == 0);
    }
    EXPECT_EQ(Utf16CompareN(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(Utf16CompareIgnoreCaseAsciiN(u"ABCx", u"abcy", 3), 0);
    EXPECT_EQ(Utf16Compare(nullptr, u""), 0);
}

TEST(WStringTest, FindLocatesSubstringsAndCharacters) {
    const WCHAR* s = u"data\\unit\\ch007.dat";
    EXPECT_EQ(Utf16Find(s, u"unit"), s + 5);
    EXPECT_EQ(Utf16Find(s, u"units"), nullptr);
    EXPECT_EQ(Utf16Find(s, u""), s);
    EXPECT_EQ(Utf16FindChar(s, u'\\'), s + 4);
    EXPECT_EQ(Utf16FindLastChar(s, u'\\'), s + 9);
    EXPECT_EQ(Utf16FindChar(s, u'z'), nullptr);
    EXPECT_EQ(Utf16FindChar(s, u'\0'), s + 19);
}

TEST(WStringTest, Utf8RoundTripsThroughUtf16IncludingSurrogatePairs) {
    const char* samples[] = {"",
                             "plain ASCII",
                             "caf\xC3\xA9",
                             "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                             "\xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF",
                             "\xEF\xBF\xBD"};
    for (const char* s : samples) {
        std::u16string w = Utf8ToUtf16(s);
        EXPECT_EQ(Utf16ToUtf8(w), s);
    }
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
    EXPECT_EQ(Utf16ToUtf8(u"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
}

TEST(WStringTest, IllFormedUtf8BecomesReplacementCharacters) {
    struct Row {
        std::string in;
        std::u16string want;
    };
    const Row rows[] = {
        {"\x80", u"\uFFFD"},                               // stray continuation byte
        {"a\xC3", u"a\uFFFD"},                             // truncated two-byte sequence
        {"\xE6\x97", u"\uFFFD"},                           // truncated three-byte sequence: one replacement
        {"\xF0\x9F\x98", u"\uFFFD"},                       // truncated four-byte sequence
        {"\xE6\x97x", u"\uFFFDx"},                         // cut by an ASCII byte, which survives
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong '/'
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong '/' in three bytes
        {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // overlong in four bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded high surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, // explicit length keeps embedded zeros
    };
    for (const auto& r : rows)
        EXPECT_EQ(Utf8ToUtf16(r.in), r.want) << Utf16ToUtf8(Utf8ToUtf16(r.in));
}

TEST(WStringTest, ExplicitLengthIsNeverExceeded) {
    const char bytes[] = {'a', '\xE6', '\x97', '\xA5'};
    EXPECT_EQ(Utf8ToUtf16(bytes, 3), u"a\uFFFD"); // the sequence is cut by the length, not read on
    EXPECT_EQ(Utf8ToUtf16(bytes, 4), u"a\u65e5");
    const WCHAR pair[] = {u'\xD83D', u'\xDE00'};
    EXPECT_EQ(Utf16ToUtf8(pair, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(pair, 2), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(nullptr), u"");
    EXPECT_EQ(Utf16ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
}

TEST(WStringTest, LoneSurrogatesBecomeReplacementCharacters) {
    const std::u16string lone[] = {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                   std::u16string{u'\xDC00', u'\xD800'},
                                   std::u16string{u'a', u'\xD83D', u'b'}};
    const char* want[] = {"\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD",
                          "a\xEF\xBF\xBD"
                          "b"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Utf16ToUtf8(lone[i]), want[i]);
}

} // namespace

} // namespace wstring_test
