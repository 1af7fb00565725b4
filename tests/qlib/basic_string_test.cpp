// The program string: null handling, sharing, sampled hash, comparison, upper-casing and formatting.
#include "qlib/basic_string.h"
#include "qlib/TextEncoding.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace basic_string_test {

using quillon::basic_string_t;

namespace {

constexpr uint32_t kOffset = 2166136261u;
constexpr uint32_t kPrime = 16777619u;

TEST(BasicStringTest, NullOrEmptySourcesGiveTheNullString) {
    const basic_string_t<char16_t> cases[] = {
        basic_string_t<char16_t>(),           basic_string_t<char16_t>(u""),
        basic_string_t<char16_t>(nullptr),    basic_string_t<char16_t>(u"abc", 0),
        basic_string_t<char16_t>(nullptr, 5), basic_string_t<char16_t>(u"", -1)};
    for (const auto& s : cases) {
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.block(), nullptr);
        EXPECT_EQ(s.length(), 0);
        EXPECT_EQ(s.c_str()[0], u'\0');
        EXPECT_EQ(s.hash(), kOffset);
    }
    basic_string_t<char> narrow("x");
    narrow = "";
    EXPECT_TRUE(narrow.empty());
}

TEST(BasicStringTest, CountedConstructionCopiesZeroUnitsAndEqualityStopsAtTheFirst) {
    basic_string_t<char16_t> counted(u"ab\0c", 4);
    EXPECT_EQ(counted.length(), 4);
    EXPECT_EQ(counted.c_str()[3], u'c');
    EXPECT_EQ(counted, basic_string_t<char16_t>(u"ab"));
    EXPECT_NE(counted, basic_string_t<char16_t>(u"abc"));
    EXPECT_EQ(basic_string_t<char16_t>(), basic_string_t<char16_t>(u"x", 0));
    EXPECT_NE(basic_string_t<char16_t>(), basic_string_t<char16_t>(u"x"));
    basic_string_t<char8_t> measured(u8"h\u00e9", -1);
    EXPECT_EQ(measured.length(), 3);
}

TEST(BasicStringTest, ComparisonIsByUnsignedUnits) {
    EXPECT_NE(basic_string_t<char>("\xE3"), basic_string_t<char>("\x63"));
    EXPECT_EQ(basic_string_t<char>("\xE3\x81"), basic_string_t<char>("\xE3\x81"));
}

TEST(BasicStringTest, CopiesShareTheBlockAndCountReferences) {
    basic_string_t<char16_t> a(u"shared");
    {
        basic_string_t<char16_t> b = a;
        EXPECT_EQ(b.block(), a.block());
        EXPECT_EQ(a.block()->refcount.load(), 2);
        basic_string_t<char16_t> c(std::move(b));
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(a.block()->refcount.load(), 2);
        c = c;
        EXPECT_EQ(a.block()->refcount.load(), 2);
    }
    EXPECT_EQ(a.block()->refcount.load(), 1);
}

TEST(BasicStringTest, SampledFnvHashFollowsTheStepRule) {
    // "a" wide, and the byte 0xE3 entering sign-extended.
    EXPECT_EQ(basic_string_t<char16_t>(u"a").hash(), (kOffset * kPrime) ^ 0x61u);
    EXPECT_EQ(basic_string_t<char>("\xE3").hash(), (kOffset * kPrime) ^ 0xFFFFFFE3u);
    EXPECT_EQ(basic_string_t<char8_t>(u8"\u00e9").hash(),
              (((kOffset * kPrime) ^ 0xFFFFFFC3u) * kPrime) ^ 0xFFFFFFA9u);

    // 25 units: positions 0, 3, ..., 24 only.
    std::u16string text;
    for (int i = 0; i < 25; ++i)
        text += static_cast<char16_t>(u'A' + i);
    uint32_t expected = kOffset;
    for (int i = 0; i < 25; i += 3)
        expected = (expected * kPrime) ^ text[i];
    basic_string_t<char16_t> s(text.c_str());
    EXPECT_EQ(s.hash(), expected);
    EXPECT_EQ(s.block()->hash.load(), expected);
    std::u16string unvisited = text, visited = text;
    unvisited[1] = u'z';
    visited[3] = u'z';
    EXPECT_EQ(basic_string_t<char16_t>(unvisited.c_str()).hash(), expected);
    EXPECT_NE(basic_string_t<char16_t>(visited.c_str()).hash(), expected);

    // A hash that comes out 0 is reported as 1.
    const char16_t zero_hash[] = {0x4F11, 0x6C0A, 0};
    EXPECT_EQ(basic_string_t<char16_t>(zero_hash).hash(), 1u);
    EXPECT_EQ(std::hash<basic_string_t<char16_t>>()(basic_string_t<char16_t>(u"a")),
              (kOffset * kPrime) ^ 0x61u);
}

TEST(BasicStringTest, PlusSharesTheNonEmptySide) {
    basic_string_t<char16_t> a(u"left"), b(u"right"), none;
    EXPECT_EQ((a + none).block(), a.block());
    EXPECT_EQ((none + b).block(), b.block());
    EXPECT_TRUE((none + none).empty());
    basic_string_t<char16_t> both = a + b;
    EXPECT_EQ(both, basic_string_t<char16_t>(u"leftright"));
    EXPECT_EQ(both.length(), 9);
    auto* block = basic_string_t<char16_t>::create_concat(u"ab", -1, nullptr, 3);
    EXPECT_EQ(basic_string_t<char16_t>::adopt(block), basic_string_t<char16_t>(u"ab"));
    EXPECT_EQ(basic_string_t<char16_t>::create_concat(nullptr, 0, u"", -1), nullptr);
    EXPECT_EQ(basic_string_t<char16_t>::allocate(0), nullptr);
}

TEST(BasicStringTest, MakeUpperChangesOnlyItsOwnObject) {
    basic_string_t<char16_t> a(u"stra\u00dfe \u00e9t\u00e9");
    basic_string_t<char16_t> b = a;
    a.make_upper();
    EXPECT_EQ(a, basic_string_t<char16_t>(u"STRA\u00dfE \u00c9T\u00c9"));
    EXPECT_EQ(b, basic_string_t<char16_t>(u"stra\u00dfe \u00e9t\u00e9"));
    EXPECT_NE(a.block(), b.block());
    basic_string_t<char16_t> none;
    none.make_upper();
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(basic_string_t<char16_t>(u"abc").to_upper(), basic_string_t<char16_t>(u"ABC"));
}

TEST(BasicStringTest, NarrowMakeUpperTouchesAsciiOnlyAndSkipsTrailBytes) {
    platform::SetThreadAnsiCodePage(932);
    TRANS_CODE::clear_thread_code_page();
    // 0x83 0x61 is one double-byte character whose trail byte looks like 'a'.
    basic_string_t<char> sjis("a\x83\x61"
                              "b\xE9");
    sjis.make_upper();
    EXPECT_EQ(std::string(sjis.c_str()), "A\x83\x61"
                                         "B\xE9");
    basic_string_t<char8_t> utf8(u8"a\u00e9z");
    utf8.make_upper();
    EXPECT_STREQ(reinterpret_cast<const char*>(utf8.c_str()), "A\xC3\xA9Z");
    platform::SetThreadAnsiCodePage(0);
    TRANS_CODE::clear_thread_code_page();
}

TEST(BasicStringTest, FormatAndAppendFormat) {
    basic_string_t<char16_t> s;
    s.format(u"%d-%s", 42, u"x");
    EXPECT_EQ(s, basic_string_t<char16_t>(u"42-x"));
    EXPECT_EQ(s.length(), 4);
    s.append_format(u"/%S", "narrow");
    EXPECT_EQ(s, basic_string_t<char16_t>(u"42-x/narrow"));
    auto* block = s.block();
    s.append_format(u"%s", u"");
    EXPECT_EQ(s.block(), block);
    s.format(u"%s", u"");
    EXPECT_TRUE(s.empty());

    basic_string_t<char16_t> appended, formatted;
    appended.append_format(u"%04x", 0xAB);
    formatted.format(u"%04x", 0xAB);
    EXPECT_EQ(appended, formatted);
    EXPECT_EQ(appended, basic_string_t<char16_t>(u"00ab"));

    basic_string_t<char> narrow;
    narrow.format("%s=%I64d", "k", (long long)-5);
    EXPECT_EQ(std::string(narrow.c_str()), "k=-5");
    narrow.format("%n");
    EXPECT_TRUE(narrow.empty()); // a refused format gives the null string
}

TEST(BasicStringTest, CopiesOnManyThreadsKeepTheCountExact) {
    basic_string_t<char16_t> shared(u"shared between threads, long enough to hash in steps");
    std::vector<std::thread> threads;
    std::atomic<uint32_t> mismatches{0};
    uint32_t expected = basic_string_t<char16_t>(shared.c_str()).hash();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                basic_string_t<char16_t> copy = shared;
                basic_string_t<char16_t> other(copy);
                if (other.hash() != expected)
                    ++mismatches;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0u);
    EXPECT_EQ(shared.block()->refcount.load(), 1);
}

} // namespace

} // namespace basic_string_test
