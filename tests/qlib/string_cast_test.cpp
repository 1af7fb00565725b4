// string_cast_t between the UTF-16, UTF-8 and ANSI forms, its length-limit messages and the text helpers.
#include "qlib/string_cast.h"
#include "qlib/TextEncoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace string_cast_test {

using quillon::basic_string_t;
using quillon::string_cast_t;

namespace {

using WideFromUtf8 = string_cast_t<char16_t, char8_t>;
using WideFromAnsi = string_cast_t<char16_t, char>;
using AnsiFromWide = string_cast_t<char, char16_t>;
using Utf8FromWide = string_cast_t<char8_t, char16_t>;
using Utf8FromAnsi = string_cast_t<char8_t, char>;
using AnsiFromUtf8 = string_cast_t<char, char8_t>;
using Wide = basic_string_t<char16_t>;

class StringCastTest : public ::testing::Test {
  protected:
    void SetUp() override { use_code_page(1252); }
    void TearDown() override { use_code_page(0); }
    static void use_code_page(UINT cp) {
        platform::SetThreadAnsiCodePage(cp);
        TRANS_CODE::clear_thread_code_page();
    }
};

TEST_F(StringCastTest, Utf8AndWideConvertBothWays) {
    Wide wide = WideFromUtf8::cast(u8"\u00e9");
    EXPECT_EQ(wide.length(), 1);
    EXPECT_EQ(wide.c_str()[0], u'\u00e9');
    basic_string_t<char8_t> utf8 = Utf8FromWide::cast(u"\u00e9", 1);
    EXPECT_EQ(utf8.length(), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(utf8.c_str()), "\xC3\xA9");
    EXPECT_EQ(Utf8FromWide::cast(std::u16string(u"ab")).length(), 2);
    const char8_t range[] = u8"xyz";
    EXPECT_EQ(WideFromUtf8::cast(range, range + 2), Wide(u"xy"));
    EXPECT_EQ(WideFromUtf8::cast(basic_string_t<char8_t>(u8"q")), Wide(u"q"));
}

TEST_F(StringCastTest, EmptyOrNullSourcesGiveTheNullString) {
    EXPECT_TRUE(WideFromUtf8::cast(static_cast<const char8_t*>(nullptr)).empty());
    EXPECT_TRUE(WideFromUtf8::cast(u8"").empty());
    EXPECT_TRUE(WideFromAnsi::cast(basic_string_t<char>()).empty());
    EXPECT_TRUE(AnsiFromUtf8::cast(basic_string_t<char8_t>()).empty());
    EXPECT_TRUE(Utf8FromAnsi::cast(nullptr, 5).empty());
}

TEST_F(StringCastTest, AnsiFollowsTheThreadCodePageAfterTheCacheIsCleared) {
    basic_string_t<char> ansi("caf\xE9");
    EXPECT_EQ(WideFromAnsi::cast(ansi), Wide(u"caf\u00e9"));
    EXPECT_EQ(std::string(AnsiFromWide::cast(u"\u3042", 1).c_str()), "?");
    use_code_page(932);
    EXPECT_EQ(std::string(AnsiFromWide::cast(u"\u3042", 1).c_str()), "\x82\xA0");
    basic_string_t<char8_t> utf8 = Utf8FromAnsi::cast(basic_string_t<char>("\x82\xA0"));
    EXPECT_STREQ(reinterpret_cast<const char*>(utf8.c_str()), "\xE3\x81\x82");
    EXPECT_EQ(std::string(AnsiFromUtf8::cast(utf8).c_str()), "\x82\xA0");
}

TEST_F(StringCastTest, NegativeLengthsAndSizesThrowTheInstanceMessages) {
    struct Case {
        std::function<void()> length_call;
        std::function<void()> size_call;
        const char* name;
    };
    auto run = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const std::length_error& e) {
            return e.what();
        }
        return "no exception";
    };
    char16_t w[4];
    char a[4];
    char8_t u[4];
    const Case cases[] = {
        {[&] {
             WideFromAnsi::work_t<>{"a", -1}(w, 4);
         },
         [&] {
             WideFromAnsi::work_t<>{"a", 1}(w, -1);
         },
         "wchar_t,char"},
        {[&] {
             WideFromUtf8::work_t<>{u8"a", -1}(w, 4);
         },
         [&] {
             WideFromUtf8::work_t<>{u8"a", 1}(w, -1);
         },
         "wchar_t,char8_t"},
        {[&] {
             AnsiFromWide::work_t<>{u"a", -1}(a, 4);
         },
         [&] {
             AnsiFromWide::work_t<>{u"a", 1}(a, -1);
         },
         "char,wchar_t"},
        {[&] {
             Utf8FromWide::work_t<>{u"a", -1}(u, 4);
         },
         [&] {
             Utf8FromWide::work_t<>{u"a", 1}(u, -1);
         },
         "char8_t,wchar_t"},
        {[&] {
             Utf8FromAnsi::work_t<>{"a", -1}(u, -1);
         },
         [&] {
             Utf8FromAnsi::work_t<>{"a", 1}(u, -1);
         },
         "char8_t,char"},
        {[&] {
             AnsiFromUtf8::work_t<>{u8"a", -1}(a, 4);
         },
         [&] {
             AnsiFromUtf8::work_t<>{u8"a", 1}(a, -1);
         },
         "char,char8_t"},
    };
    for (const Case& c : cases) {
        std::string prefix = std::string("string_cast_t<") + c.name + ">::work_t<R> ";
        EXPECT_EQ(run(c.length_call), prefix + "length limit is std::numeric_limits<int>::max().");
        EXPECT_EQ(run(c.size_call), prefix + "size limit is std::numeric_limits<int>::max().");
    }
    EXPECT_THROW(WideFromUtf8::cast(u8"x", -1), std::length_error);
}

TEST_F(StringCastTest, WorkersMeasureAndRefuseUnusableBuffers) {
    WideFromUtf8::work_t<> work{u8"abc", 3};
    char16_t w[4];
    EXPECT_EQ(work(nullptr, 0), 3);
    EXPECT_EQ(work(nullptr, 4), 0);
    EXPECT_EQ(work(w, 0), 0);
    EXPECT_EQ(work(w, 3), 0); // no room for the terminator
    EXPECT_EQ(work(w, 4), 3);
    EXPECT_EQ(std::u16string(w), u"abc");
}

TEST_F(StringCastTest, StandardStringConversions) {
    EXPECT_EQ(quillon::wide_from_cstr("caf\xE9"), u"caf\u00e9");
    EXPECT_EQ(quillon::wide_from_cstr(nullptr), u"");
    EXPECT_EQ(quillon::narrow_from_wide(u"caf\u00e9"), "caf\xE9");
    EXPECT_EQ(quillon::utf8_from_ansi("caf\xE9"), "caf\xC3\xA9");
    const char text[] = "ab\xE9z";
    EXPECT_EQ(quillon::utf8_from_ansi(text, text + 3), "ab\xC3\xA9");
    EXPECT_EQ(quillon::utf8_from_ansi(nullptr), "");
}

TEST_F(StringCastTest, ScratchConversionsAndUpperCase) {
    EXPECT_STREQ(NarrowFromWide(u"caf\u00e9"), "caf\xE9");
    EXPECT_STREQ(NarrowFromWide(nullptr), "");
    EXPECT_STREQ(ToMultiByte(u"abcdef", 3), "abc");
    EXPECT_STREQ(Wide(u"x\u00e9").to_multibyte(), "x\xE9");
    EXPECT_STREQ(Wide().to_multibyte(), "");
    EXPECT_EQ(StrToUpperW(nullptr), u"");
    EXPECT_EQ(StrToUpperW(u"abc"), u"ABC");
    EXPECT_EQ(StrToUpperW(u"\u00e9a\\b.png"), u"\u00c9A\\B.PNG");
}

} // namespace

} // namespace string_cast_test
