// Grapheme clusters with ICU and with the built-in rule, and the markup pieces built on them.
#include "qlib/Grapheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Grapheme_test {

using GRAPHEME::SSEGMENT;

namespace {

struct Seg {
    int begin, end;
    bool operator==(const Seg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seg& s) {
    return os << "{" << s.begin << "," << s.end << "}";
}

std::vector<Seg> segments(const std::u16string& text, int length = -2) {
    std::vector<Seg> out;
    GRAPHEME::segment(text.c_str(), length == -2 ? (int)text.size() : length, [&](const SSEGMENT& s) {
        out.push_back({s.begin, s.end});
        return true;
    });
    return out;
}

// One event of the markup walk: 't' text, 'n' line break, 'g' tag (with its closer).
struct Event {
    char kind;
    int begin, end;
    int closer = 0;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.kind << "{" << e.begin << "," << e.end << "}" << (e.closer ? (char)e.closer : ' ');
}

struct Layout {
    int result;
    std::vector<Event> events;
};

Layout layout(const std::u16string& text, int stop_after = -1) {
    Layout out{};
    auto add = [&](Event e) {
        out.events.push_back(e);
        return stop_after < 0 || (int)out.events.size() < stop_after;
    };
    out.result = GRAPHEME::layout_segments(
        text.c_str(), (int)text.size(),
        [&](const SSEGMENT& s) {
            return add({'t', s.begin, s.end});
        },
        [&](const SSEGMENT& s) {
            return add({'n', s.begin, s.end});
        },
        [](int ch) { return ch == '[' ? ']' : 0; },
        [&](int closer, const SSEGMENT& s) {
            return add({'g', s.begin, s.end, closer});
        });
    return out;
}

class GraphemeBothRules : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { GRAPHEME::use_icu(GetParam()); }
    void TearDown() override { GRAPHEME::use_icu(true); }
};

} // namespace

TEST_P(GraphemeBothRules, ClustersOfThePlainCasesAreTheSameWithEitherRule) {
    struct Case {
        std::u16string text;
        std::vector<Seg> expected;
    } cases[] = {
        {u"abc", {{0, 1}, {1, 2}, {2, 3}}},
        {u"e\u0301x", {{0, 2}, {2, 3}}},                            // combining acute accent
        {u"a\u0301\u0323b", {{0, 3}, {3, 4}}},                      // two marks
        {u"\u304B\u3099\u304D", {{0, 2}, {2, 3}}},                  // kana with voiced mark
        {u"\u6F22\u5B57\u3002", {{0, 1}, {1, 2}, {2, 3}}},          // CJK
        {u"\U0001F600!", {{0, 2}, {2, 3}}},                         // emoji outside the BMP
        {u"\u2764\uFE0F\u2764", {{0, 2}, {2, 3}}},                  // emoji presentation selector
        {u"1\uFE0F\u20E3#", {{0, 3}, {3, 4}}},                      // keycap sequence
        {u"\U00020BB7\u0301", {{0, 3}}},                            // supplementary ideograph with a mark
        {std::u16string{u'x', char16_t(0xD800)}, {{0, 1}, {1, 2}}}, // lone high surrogate at the end
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segments(c.text), c.expected) << "text length " << c.text.size();
}

TEST_P(GraphemeBothRules, LengthMinusOneStopsAtTheNulAndZeroGivesNoCallback) {
    std::u16string text = u"ab";
    text.push_back(0);
    text += u"cd";
    EXPECT_EQ(segments(text, -1), (std::vector<Seg>{{0, 1}, {1, 2}}));
    int calls = 0;
    EXPECT_EQ(GRAPHEME::segment(text.c_str(), 0, [&](const SSEGMENT&) { return ++calls, true; }), 0);
    EXPECT_EQ(calls, 0);
}

TEST_P(GraphemeBothRules, AWalkInsideAWalkLeavesTheOuterWalkInPlace) {
    // Text layout measures each piece while it walks the line; the inner walk must not end the outer one.
    const std::u16string outer = u"Plain text", inner = u"xyz";
    std::vector<Seg> got;
    int innerCalls = 0;
    EXPECT_EQ(GRAPHEME::segment(outer.c_str(), (int32_t)outer.size(),
                                [&](const SSEGMENT& s) {
                                    got.push_back({s.begin, s.end});
                                    GRAPHEME::segment(inner.c_str(), (int32_t)inner.size(),
                                                      [&](const SSEGMENT&) { return ++innerCalls, true; });
                                    return true;
                                }),
              0);
    EXPECT_EQ(got.size(), outer.size());
    EXPECT_EQ(innerCalls, 3 * (int)outer.size());
    EXPECT_EQ(segments(u"abc"), (std::vector<Seg>{{0, 1}, {1, 2}, {2, 3}}))
        << "the thread's walker still works";
}

TEST_P(GraphemeBothRules, ALengthThatCutsAClusterEndsItThere) {
    // The mark lies beyond the given length; the cluster is cut at the length and nothing past it is read.
    EXPECT_EQ(segments(u"ae\u0301", 2), (std::vector<Seg>{{0, 1}, {1, 2}}));
}

TEST_P(GraphemeBothRules, StoppingCallbackEndsTheWalkWith100) {
    int calls = 0;
    EXPECT_EQ(GRAPHEME::segment(u"abc", 3, [&](const SSEGMENT&) { return ++calls < 2; }), 100);
    EXPECT_EQ(calls, 2);
}

TEST_P(GraphemeBothRules, NullTextIsRefusedWithoutCallbacks) {
    int calls = 0;
    auto count = [&](const SSEGMENT&) { return ++calls, true; };
    EXPECT_EQ(GRAPHEME::segment(nullptr, 3, count), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::layout_segments(nullptr, 3, count, count, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(calls, 0);
}

TEST_P(GraphemeBothRules, MarkupPiecesOfTheTypicalTexts) {
    struct Case {
        std::u16string text;
        int result;
        std::vector<Event> events;
    } cases[] = {
        {u"a\r\nb", 0, {{'t', 0, 1}, {'n', 1, 3}, {'t', 3, 4}}},
        {u"\r\r", 0, {{'n', 0, 1}, {'n', 1, 2}}},
        {u"\n", 0, {{'n', 0, 1}}},
        {u"x[ff0000]y", 0, {{'t', 0, 1}, {'g', 2, 8, ']'}, {'t', 9, 10}}},
        {u"[[", 0, {{'t', 1, 2}}},
        {u"[ab", 1, {{'g', 1, 3, ']'}}},
        {u"[a]]b]", 0, {{'g', 1, 3, ']'}, {'t', 4, 5}, {'t', 5, 6}}},
        {u"e\u0301[]", 0, {{'t', 0, 2}, {'g', 3, 3, ']'}}},
        {u"[e\u0301]", 0, {{'t', 1, 3}, {'g', 1, 3, ']'}}}, // a longer grapheme inside a tag is text
        {u"a\r\n\r\nb", 0, {{'t', 0, 1}, {'n', 1, 3}, {'n', 3, 5}, {'t', 5, 6}}},
    };
    for (const Case& c : cases) {
        Layout got = layout(c.text);
        EXPECT_EQ(got.result, c.result) << "text length " << c.text.size();
        EXPECT_EQ(got.events, c.events) << "text length " << c.text.size();
    }
}

TEST_P(GraphemeBothRules, AStoppingMarkupCallbackGives100AndNoTagForTheOpenTag) {
    Layout got = layout(u"ab[cd", 2);
    EXPECT_EQ(got.result, 100);
    EXPECT_EQ(got.events, (std::vector<Event>{{'t', 0, 1}, {'t', 1, 2}}));
}

TEST_P(GraphemeBothRules, WithoutSelectorBracketsAreText) {
    std::vector<Event> events;
    int r = GRAPHEME::layout_segments(
        u"[a]", 3,
        [&](const SSEGMENT& s) {
            events.push_back({'t', s.begin, s.end});
            return true;
        },
        nullptr, nullptr, nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(events, (std::vector<Event>{{'t', 0, 1}, {'t', 1, 2}, {'t', 2, 3}}));
}

INSTANTIATE_TEST_SUITE_P(IcuAndBuiltIn, GraphemeBothRules, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Icu" : "BuiltIn"; });

TEST(GraphemeTest, IcuJoinsCrLfIntoOneClusterWhileTheBuiltInRuleDoesNot) {
    GRAPHEME::use_icu(true);
    EXPECT_EQ(segments(u"\r\n"), (std::vector<Seg>{{0, 2}}));
    GRAPHEME::use_icu(false);
    EXPECT_EQ(segments(u"\r\n"), (std::vector<Seg>{{0, 1}, {1, 2}}));
    GRAPHEME::use_icu(true);
}

TEST(GraphemeTest, FirstCodePointStatuses) {
    struct Case {
        std::u16string text;
        int length;
        uint32_t cp;
        HRESULT status;
    } cases[] = {
        {u"a", 1, 'a', 0},
        {u"\U0001F600", 2, 0x1F600, 0},
        {u"e\u0301", 2, 'e', 100},
        {u"\U0001F600\uFE0F", 3, 0x1F600, 100},
        {u"\u0301a", 2, 0x301, E_FAIL},
        {u"a", 0, 0, E_FAIL},
    };
    for (const Case& c : cases) {
        GRAPHEME::code_point_t got = GRAPHEME::first_code_point(c.text.c_str(), c.length);
        EXPECT_EQ(got.code_point, c.cp);
        EXPECT_EQ(got.status, c.status);
    }
    EXPECT_EQ(GRAPHEME::first_code_point(nullptr, 1).status, E_INVALIDARG);
}

TEST(GraphemeTest, CharacterClassesWithAndWithoutIcu) {
    for (bool icu : {true, false}) {
        GRAPHEME::use_icu(icu);
        EXPECT_EQ(GRAPHEME::char_classes() != nullptr, icu);
        EXPECT_EQ(GRAPHEME::icu_module() != nullptr, icu);
        EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_DIGIT, u"7", 1));
        EXPECT_FALSE(GRAPHEME::is_class(GRAPHEME::CLASS_DIGIT, u"x", 1));
        EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_UPPER, u"Q", 1));
        EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_LOWER, u"\u00E9", 1));
        EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_SPACE, u"\u3000", 1));
        EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_ALPHA, u"e\u0301", 2));
        EXPECT_FALSE(GRAPHEME::is_class(GRAPHEME::CLASS_ALPHA, u"\u0301a", 2)); // a mark first: not a member
        EXPECT_FALSE(GRAPHEME::is_class(GRAPHEME::CLASS_PUNCT, nullptr, 1));
    }
    // Code points from U+FFFF up belong to every class without ICU.
    GRAPHEME::use_icu(false);
    EXPECT_TRUE(GRAPHEME::is_class(GRAPHEME::CLASS_DIGIT, u"\U0001F600", 2));
    GRAPHEME::use_icu(true);
    EXPECT_FALSE(GRAPHEME::is_class(GRAPHEME::CLASS_DIGIT, u"\U0001F600", 2));
}

} // namespace Grapheme_test
