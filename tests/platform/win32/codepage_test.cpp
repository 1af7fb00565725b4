// Code-page conversions with the Windows result rules, code-page information and DBCS helpers.
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace codepage_test {

namespace {

struct CodePageCase {
    UINT code_page;
    std::u16string wide;
    std::string bytes;
};

const CodePageCase kCases[] = {
    {1252, u"caf\u00e9 \u20ac\u0178", "caf\xE9 \x80\x9F"},
    {932, u"\u3042\u65e5\u672c\uff71", "\x82\xA0\x93\xFA\x96\x7B\xB1"},
    {936, u"\u4e2d\u6587a",
     "\xD6\xD0\xCE\xC4"
     "a"},
    {950, u"\u4e2d\u6587a",
     "\xA4\xA4\xA4\xE5"
     "a"},
    {65001, u"\u00e9\u20ac\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {65000, u"Hi Mom -\u263a-!", "Hi Mom -+Jjo--!"},
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << "code page " << c.code_page;
}

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ConvertsBothWaysAndMeasures) {
    const CodePageCase& c = GetParam();
    int n = MultiByteToWideChar(c.code_page, 0, c.bytes.data(), (int)c.bytes.size(), nullptr, 0);
    ASSERT_EQ(n, (int)c.wide.size());
    std::u16string wide(n, u'\0');
    ASSERT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.data(), (int)c.bytes.size(), wide.data(), n), n);
    EXPECT_EQ(wide, c.wide);

    int m =
        WideCharToMultiByte(c.code_page, 0, c.wide.data(), (int)c.wide.size(), nullptr, 0, nullptr, nullptr);
    ASSERT_GT(m, 0);
    std::string bytes(m, '\0');
    ASSERT_EQ(WideCharToMultiByte(c.code_page, 0, c.wide.data(), (int)c.wide.size(), bytes.data(), m, nullptr,
                                  nullptr),
              m);
    if (c.code_page == CP_UTF7) {
        // UTF-7 has several spellings; the round trip is what counts.
        std::u16string back(64, u'\0');
        back.resize(MultiByteToWideChar(CP_UTF7, 0, bytes.data(), m, back.data(), 64));
        EXPECT_EQ(back, c.wide);
    } else {
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_P(CodePageTest, BufferOneUnitShortFailsWithInsufficientBuffer) {
    const CodePageCase& c = GetParam();
    std::u16string wide(c.wide.size(), u'\0');
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.data(), (int)c.bytes.size(), wide.data(),
                                  (int)c.wide.size() - 1),
              0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

    int m =
        WideCharToMultiByte(c.code_page, 0, c.wide.data(), (int)c.wide.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(m, '\0');
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.code_page, 0, c.wide.data(), (int)c.wide.size(), bytes.data(), m - 1,
                                  nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST_P(CodePageTest, LengthMinusOneCountsTheTerminator) {
    const CodePageCase& c = GetParam();
    EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.c_str(), -1, nullptr, 0), (int)c.wide.size() + 1);
    std::u16string wide(c.wide.size() + 1, u'x');
    EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.c_str(), -1, wide.data(), (int)wide.size()),
              (int)wide.size());
    EXPECT_EQ(wide.back(), u'\0');
    int m = WideCharToMultiByte(c.code_page, 0, c.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(m, 'x');
    EXPECT_EQ(WideCharToMultiByte(c.code_page, 0, c.wide.c_str(), -1, bytes.data(), m, nullptr, nullptr), m);
    EXPECT_EQ(bytes.back(), '\0');
}

INSTANTIATE_TEST_SUITE_P(AllCodePages, CodePageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "cp" + std::to_string(info.param.code_page); });

TEST(CodePageArgumentsTest, InvalidArgumentsFailWithTheWindowsErrors) {
    WCHAR w[8];
    char b[8];
    struct Case {
        int result;
        DWORD error;
    };
    auto run = [](auto call) {
        SetLastError(0);
        int r = call();
        return Case{r, GetLastError()};
    };
    const Case cases[] = {
        run([&] { return MultiByteToWideChar(1252, 0, nullptr, 3, w, 8); }),
        run([&] { return MultiByteToWideChar(1252, 0, "abc", 0, w, 8); }),
        run([&] { return MultiByteToWideChar(1252, 0, "abc", -2, w, 8); }),
        run([&] { return MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 8); }),
        run([&] { return MultiByteToWideChar(12345, 0, "abc", 3, w, 8); }),
        run([&] { return WideCharToMultiByte(1252, 0, nullptr, 3, b, 8, nullptr, nullptr); }),
        run([&] { return WideCharToMultiByte(1252, 0, u"abc", 3, nullptr, 8, nullptr, nullptr); }),
        run([&] {
            BOOL used;
            return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, b, 8, nullptr, &used);
        }),
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.error, (DWORD)ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"abc", 3, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST(CodePageInvalidInputTest, StrictFlagsRefuseWhatOtherwiseBecomesReplacement) {
    WCHAR w[8];
    const char bad[] = "a\xC3(b";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bad, 4, w, 8), 4);
    EXPECT_EQ(w[1], 0xFFFD);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, 4, w, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);

    char b[8];
    const WCHAR lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, b, 8, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(b, 5), "a\xEF\xBF\xBD"
                                 "b");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageDefaultCharTest, UnmappableCharactersBecomeTheDefaultCharacter) {
    for (UINT cp : {1252u, 932u, 936u, 950u}) {
        char b[8] = {};
        BOOL used = FALSE;
        int n = WideCharToMultiByte(cp, 0, u"a\u0e01b", 3, b, 8, nullptr, &used);
        EXPECT_EQ(n, 3) << cp;
        EXPECT_EQ(std::string(b, 3), "a?b") << cp;
        EXPECT_TRUE(used) << cp;
        used = TRUE;
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"ab", 2, b, 8, "*", &used), 2);
        EXPECT_FALSE(used) << cp;
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"\u0e01", 1, b, 8, "*", &used), 1);
        EXPECT_EQ(b[0], '*') << cp;
    }
}

TEST(CodePageThreadTest, ProcessAndThreadCodePagesDecideThePseudoCodePages) {
    CPINFOEXW info;
    ASSERT_TRUE(GetCPInfoExW(CP_THREAD_ACP, 0, &info));
    EXPECT_EQ(info.CodePage, 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    ASSERT_TRUE(platform::SetAnsiCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    ASSERT_TRUE(GetCPInfoExW(CP_THREAD_ACP, 0, &info));
    EXPECT_EQ(info.CodePage, 932u);
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.LeadByte[0], 0x81);
    EXPECT_EQ(info.LeadByte[3], 0xFC);
    EXPECT_EQ(info.UnicodeDefaultChar, 0x30FB);
    UINT other_thread = 0;
    std::thread([&] { other_thread = GetCPInfoExW(CP_THREAD_ACP, 0, &info) ? info.CodePage : 0; }).join();
    EXPECT_EQ(other_thread, 932u);
    EXPECT_TRUE(platform::SetThreadAnsiCodePage(65001));
    GetCPInfoExW(CP_THREAD_ACP, 0, &info);
    EXPECT_EQ(info.CodePage, 65001u);
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_FALSE(platform::SetThreadAnsiCodePage(12345));
    EXPECT_FALSE(platform::SetAnsiCodePage(12345));
    platform::SetThreadAnsiCodePage(0);
    platform::SetAnsiCodePage(1252);
    GetCPInfoExW(CP_THREAD_ACP, 0, &info);
    EXPECT_EQ(info.CodePage, 1252u);
    SetAnsiCodePageConverter(nullptr, nullptr); // choosing a code page switched printf over; undo for others
}

TEST(CodePageDbcsTest, CharNextStepsOverDoubleByteCharacters) {
    const char text[] = "a\x82\xA0"
                        "b\x82";
    const char* p = text;
    p = CharNextExA(932, p, 0);
    EXPECT_EQ(p, text + 1);
    p = CharNextExA(932, p, 0);
    EXPECT_EQ(p, text + 3);
    p = CharNextExA(932, p, 0);
    EXPECT_EQ(p, text + 4);
    p = CharNextExA(932, p, 0); // a lead byte before the terminator is one character
    EXPECT_EQ(p, text + 5);
    EXPECT_EQ(CharNextExA(932, p, 0), p);
    EXPECT_EQ(CharNextExA(1252, text + 1, 0), text + 2);
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
}

TEST(CodePageCaseTest, UpperCasingIsPerUnitSimpleMapping) {
    WCHAR text[] = u"abc\u00e4\u00df\u01c6\u03c9z";
    CharUpperBuffW(text, 7);
    EXPECT_EQ(std::u16string(text), u"ABC\u00c4\u00df\u01c4\u03a9z");
    EXPECT_EQ(lstrcmpiW(u"Stra\u00dfe", u"STRA\u00dfE"), 0);
    EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
    EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
}

TEST(CodePagePrintfTest, NarrowTextInWideFormatsUsesTheThreadCodePage) {
    platform::SetThreadAnsiCodePage(932);
    WCHAR buffer[16];
    _snwprintf(buffer, 16, u"[%S]", "\x82\xA0");
    EXPECT_EQ(std::u16string(buffer), u"[\u3042]");
    platform::SetThreadAnsiCodePage(0);
    SetAnsiCodePageConverter(nullptr, nullptr);
}

} // namespace

} // namespace codepage_test
