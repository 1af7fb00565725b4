// The Microsoft-dialect printf family: conversions, widths, cross-width text and the bounded forms.
#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace printf_test {

namespace {

struct NarrowRow {
    const char* want;
    std::string got;
};

struct WideRow {
    const char16_t* want;
    std::u16string got;
};

TEST(PrintfTest, NarrowConversionsFollowTheMicrosoftRules) {
    int64_t big = INT64_MIN;
    const NarrowRow rows[] = {
        {"42", FormatA("%d", 42)},
        {"-42", FormatA("%i", -42)},
        {"4294967295", FormatA("%u", 0xFFFFFFFFu)},
        {"ff FF 777", FormatA("%x %X %o", 255, 255, 0777)},
        {"0xff 0XFF 0777 0", FormatA("%#x %#X %#o %#x", 255, 255, 0777, 0)},
        {"+5 -5  5", FormatA("%+d %+d % d", 5, -5, 5)},
        {"   42|42   |00042", FormatA("%5d|%-5d|%05d", 42, 42, 42)},
        {"  007|-007", FormatA("%5.3d|%.3d", 7, -7)},
        {"|", FormatA("%.0d|", 0)},
        {"   42", FormatA("%*d", 5, 42)},
        {"42   |", FormatA("%*d|", -5, 42)},
        {"00042", FormatA("%.*d", 5, 42)},
        {"-9223372036854775808", FormatA("%I64d", big)},
        {"18446744073709551615", FormatA("%I64u", UINT64_MAX)},
        {"-9223372036854775808", FormatA("%lld", big)},
        {"-2147483648", FormatA("%I32d", INT32_MIN)},
        {"-2147483648 4294967295", FormatA("%ld %lu", (LONG)INT32_MIN, (DWORD)0xFFFFFFFFu)},
        {"-1 65535 -1 255", FormatA("%hd %hu %hhd %hhu", -1, 0xFFFF, 255, 255)},
        {"18446744073709551615 -1", FormatA("%Iu %Id", SIZE_MAX, (intptr_t)-1)},
        {"18446744073709551615", FormatA("%zu", SIZE_MAX)},
        {"00000000DEADBEEF", FormatA("%p", (void*)0xDEADBEEFull)},
        {"  0000000000000010|", FormatA("%18p|", (void*)16)},
        {"abc|  abc|abc  |ab", FormatA("%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc")},
        {"x|  x|x  ", FormatA("%c|%3c|%-3c", 'x', 'x', 'x')},
        {"wide|w\xC3\xA9", FormatA("%S|%ls", u"wide", u"w\u00e9")},
        {"narrow", FormatA("%hs", "narrow")},
        {"\xE2\x82\xAC|A", FormatA("%C|%lc", u'\u20ac', u'A')},
        {"(null)|(null)", FormatA("%s|%S", (const char*)nullptr, (const WCHAR*)nullptr)},
        {"42   |7", FormatA("%-05d|%+u", 42, 7u)}, // '-' beats '0'; '+' means nothing for unsigned
        {"ws|w", FormatA("%ws|%wc", u"ws", u'w')},
        {"100%", FormatA("%d%%", 100)},
        {"plain text", FormatA("plain text")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.got, row.want);
}

TEST(PrintfTest, WideConversionsReadSameWidthTextForPercentSAndTheOtherWidthForCapitalS) {
    const WideRow rows[] = {
        {u"42 -7", FormatW(u"%d %i", 42, -7)},
        {u"ff|0XFF|  +3", FormatW(u"%x|%#X|%+4d", 255, 255, 3)},
        {u"-9223372036854775808", FormatW(u"%I64d", INT64_MIN)},
        {u"wide|narrow", FormatW(u"%s|%S", u"wide", "narrow")},
        {u"narrow|wide", FormatW(u"%hs|%ls", "narrow", u"wide")},
        {u"\u65e5\u672c|\U0001F600", FormatW(u"%S|%S", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80")},
        {u"   ab|ab   |a", FormatW(u"%5s|%-5s|%.1s", u"ab", u"ab", u"ab")},
        {u"\u65e5|", FormatW(u"%.1S|", "\xE6\x97\xA5\xE6\x9C\xAC")},
        {u"x|y|z", FormatW(u"%c|%C|%hc", u'x', 'y', 'z')},
        {u"\uFFFD", FormatW(u"%hc", 0xE9)}, // a lone byte is no UTF-8 character
        {u"(null)|(null)", FormatW(u"%s|%S", (const WCHAR*)nullptr, (const char*)nullptr)},
        {u"0000000000000001", FormatW(u"%p", (void*)1)},
        {u"1.500000 2.50e+00", FormatW(u"%f %.2e", 1.5, 2.5)},
        {u"50%", FormatW(u"%d%%", 50)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Utf16ToUtf8(row.got), Utf16ToUtf8(row.want));
}

TEST(PrintfTest, PrecisionOnCrossWidthTextNeverSplitsACharacter) {
    // "e-acute" takes two bytes in UTF-8: a precision of 2 keeps "a" and drops the half character.
    EXPECT_EQ(FormatA("%.2S|", u"a\u00e9"), "a|");
    EXPECT_EQ(FormatA("%.3S|", u"a\u00e9"), "a\xC3\xA9|");
    // A surrogate pair is kept whole or dropped whole.
    EXPECT_EQ(Utf16ToUtf8(FormatW(u"%.2S|", "a\xF0\x9F\x98\x80")), "a|");
    EXPECT_EQ(Utf16ToUtf8(FormatW(u"%.3S|", "a\xF0\x9F\x98\x80")), "a\xF0\x9F\x98\x80|");
}

TEST(PrintfTest, FloatingPointMatchesGlibcForEveryConversion) {
    const char* specs[] = {"%f", "%.0f", "%.3f",   "%10.2f", "%-10.2f|", "%+f",  "% f",  "%010.3f", "%e",
                           "%E", "%.2e", "%12.4E", "%g",     "%G",       "%.3g", "%#g",  "%#.0f",   "%a",
                           "%A", "%.2a", "%020a",  "%08.2f", "%-08.2f|", "%F",   "%+.1e"};
    const double values[] = {0.0, -0.0,    1.0,     -1.5,     3.14159265358979, 1e300, 1e-300, 123456789.125,
                             0.1, DBL_MAX, DBL_MIN, HUGE_VAL, -HUGE_VAL,        NAN,   2.5,    5e-5};
    for (const char* spec : specs) {
        for (double v : values) {
            char want[512];
            std::snprintf(want, sizeof want, spec, v);
            EXPECT_EQ(FormatA(spec, v), want) << spec << " " << v;
            std::u16string wideSpec = Utf8ToUtf16(spec);
            EXPECT_EQ(Utf16ToUtf8(FormatW(wideSpec.c_str(), v)), want) << spec << " " << v;
        }
    }
    char want[64];
    std::snprintf(want, sizeof want, "%Lf|%12.3Le", (long double)1.25, (long double)-3.5);
    EXPECT_EQ(FormatA("%Lf|%12.3Le", (long double)1.25, (long double)-3.5), want);
    std::snprintf(want, sizeof want, "%*.*f", 12, 3, 2.0);
    EXPECT_EQ(FormatA("%*.*f", 12, 3, 2.0), want);
}

TEST(PrintfTest, BoundedFormReturnsMinusOneWithoutTerminatorWhenTheTextDoesNotFit) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 8, "%s", "abc"), 3);
    EXPECT_STREQ(buf, "abc");

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 4, "%s", "abcd"), 4); // exact fit: no terminator
    EXPECT_EQ(std::string(buf, 5), "abcd#");

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(_snprintf(buf, 4, "%d", 123456), -1);
    EXPECT_EQ(std::string(buf, 5), "1234#");

    EXPECT_EQ(_snprintf(nullptr, 0, "%d", 123456), 6); // measuring call

    WCHAR wbuf[6];
    std::fill(std::begin(wbuf), std::end(wbuf), u'#');
    EXPECT_EQ(_snwprintf(wbuf, 3, u"%s", u"wide"), -1);
    EXPECT_EQ(std::u16string(wbuf, 4), u"wid#");
    EXPECT_EQ(_snwprintf(wbuf, 6, u"%S", "ok"), 2);
    EXPECT_EQ(std::u16string(wbuf), u"ok");
}

TEST(PrintfTest, SecureFormsLeaveAnEmptyStringOnOverflow) {
    char buf[4] = "zz";
    EXPECT_EQ(sprintf_s(buf, sizeof buf, "%d", 1234), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(sprintf_s(buf, sizeof buf, "%d", 123), 3);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(sprintf_s(buf, "%s", "ab"), 2);
    EXPECT_STREQ(buf, "ab");

    WCHAR wbuf[4] = u"zz";
    EXPECT_EQ(swprintf_s(wbuf, 4, u"%s", u"long"), -1);
    EXPECT_EQ(wbuf[0], 0);
    EXPECT_EQ(swprintf_s(wbuf, u"%d", 7), 1);
    EXPECT_EQ(std::u16string(wbuf), u"7");
    EXPECT_EQ(sprintf_s(nullptr, 4, "x"), -1);
}

TEST(PrintfTest, PercentNAndMalformedFormatsAreRefused) {
    int sink = 0;
    char buf[16] = "zz";
    EXPECT_EQ(_snprintf(buf, sizeof buf, "ab%n", &sink), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(sink, 0);
    EXPECT_EQ(sprintf_s(buf, sizeof buf, "%n", &sink), -1);
    EXPECT_EQ(_scprintf("%n", &sink), -1);
    EXPECT_EQ(FormatA("x%n", &sink), "");
    WCHAR wbuf[8] = u"zz";
    EXPECT_EQ(_snwprintf(wbuf, 8, u"%n", &sink), -1);
    EXPECT_EQ(wbuf[0], 0);
    EXPECT_EQ(_scprintf("trailing %"), -1);
    EXPECT_EQ(_scprintf("%q", 1), -1);
    EXPECT_EQ(_scwprintf(u"%\u00e9", 1), -1);
    EXPECT_EQ(_scprintf("%99999999999d", 1), -1);
}

TEST(PrintfTest, CountingFormsMeasureWithoutWriting) {
    EXPECT_EQ(_scprintf("%d-%s", 12, "abc"), 6);
    EXPECT_EQ(_scwprintf(u"%s%S", u"ab", "\xE6\x97\xA5"), 3);
    EXPECT_EQ(_scprintf("%100000d", 1), 100000);
    EXPECT_EQ(_scprintf("%100000f", 1.0), 100000);
}

std::u16string Latin1ToWide(const char* text, size_t length) {
    std::u16string out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(char16_t((unsigned char)text[i]));
    return out;
}

std::string WideToLatin1(const WCHAR* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(text[i] < 0x100 ? char(text[i]) : '?');
    return out;
}

TEST(PrintfTest, CrossWidthTextGoesThroughTheInstalledCodePageConverter) {
    SetAnsiCodePageConverter(&Latin1ToWide, &WideToLatin1);
    EXPECT_EQ(FormatW(u"%S", "\xE9"), u"\u00e9");
    EXPECT_EQ(FormatA("%S|%C", u"\u00e9\u20ac", u'\u20ac'), "\xE9?|?");
    SetAnsiCodePageConverter(nullptr, nullptr);
    EXPECT_EQ(FormatW(u"%S", "\xC3\xA9"), u"\u00e9");
}

} // namespace

} // namespace printf_test
