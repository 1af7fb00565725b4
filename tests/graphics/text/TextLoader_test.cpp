// The definition-text tokenizer: delimiters, quotes, comments and line ends, look-ahead, the value tests and
// conversions, and the error line with its file name and line number.
#include "graphics/text/TextLoader.h"

#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TextLoader_test {

namespace {

// Collects every token; fails at the token named `failAt` (reporting it).
class Collector : public CTextLoader {
  public:
    Collector() : CTextLoader("Collector") {}
    bool ParseBody(char* token) override {
        for (; token; token = NextToken()) {
            tokens.emplace_back(token);
            if (tokens.back() == failAt)
                return Error(u"bad %s here", token);
        }
        if (failAtEnd)
            return Error(u"missing %s", nullptr);
        return true;
    }
    std::vector<std::string> tokens;
    std::string failAt = "\x01";
    bool failAtEnd = false;
};

std::vector<std::string> Tokens(const std::string& text) {
    Collector c;
    EXPECT_TRUE(c.Parse(text.data(), text.size()));
    return c.tokens;
}

using V = std::vector<std::string>;

TEST(TextLoaderTest, CutsTokensAtDelimitersQuotesAndComments) {
    const struct {
        const char* text;
        V tokens;
    } cases[] = {
        {"", {}},
        {" \t,\r\n", {}},
        {"// only a comment", {}},
        {"// a\n// b\r\n", {}},
        {"a b,c\td", {"a", "b", "c", "d"}},
        {"a // rest of line\nb", {"a", "b"}},
        {"a //x\r\nb //y\rc //z", {"a", "b", "c"}},
        {"a//b c", {"a//b", "c"}},
        {"\"a b, c\" d", {"a b, c", "d"}},
        {"\"\" x", {"", "x"}},
        {"\"never closed", {"never closed"}},
        {"\"// quoted comment\" x\ny", {"y"}},
        {"last", {"last"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(TextLoaderTest, PushBackReturnsTheCurrentTokenOnce) {
    struct Reader : CTextLoader {
        Reader() : CTextLoader("R") {}
        bool ParseBody(char* first) override {
            seen.emplace_back(first);
            PushBack();
            seen.emplace_back(NextToken());
            seen.emplace_back(NextToken());
            atEnd = NextToken() == nullptr;
            PushBack();
            atEndAgain = NextToken() == nullptr;
            return true;
        }
        V seen;
        bool atEnd = false, atEndAgain = false;
    } r;
    const std::string text = "one two";
    ASSERT_TRUE(r.Parse(text.data(), text.size()));
    EXPECT_EQ(r.seen, (V{"one", "one", "two"}));
    EXPECT_TRUE(r.atEnd);
    EXPECT_TRUE(r.atEndAgain);
}

TEST(TextLoaderTest, ValueTestsLookAtTheFirstCharacterOnly) {
    Collector c;
    const struct {
        const char* token;
        bool integer, number;
    } cases[] = {{"7x", true, true},   {"-", true, true},    {"+", true, true}, {".5", false, true},
                 {"x7", false, false}, {"@7", false, false}, {"", false, false}};
    for (const auto& t : cases) {
        EXPECT_EQ(c.IsInteger(t.token), t.integer) << t.token;
        EXPECT_EQ(c.IsNumber(t.token), t.number) << t.token;
    }
    EXPECT_TRUE(c.IsKeyword("@x"));
    EXPECT_TRUE(c.IsComment("//x"));
    EXPECT_FALSE(c.IsComment("/x"));
}

TEST(TextLoaderTest, ConversionsReadTheLeadingPart) {
    EXPECT_EQ(CTextLoader::ToInteger("12abc"), 12);
    EXPECT_EQ(CTextLoader::ToInteger("-"), 0);
    EXPECT_EQ(CTextLoader::ToInteger("-35"), -35);
    EXPECT_EQ(CTextLoader::ToInteger("1.5"), 1);
    EXPECT_EQ(CTextLoader::ToInteger("99999999999"), 2147483647);
    EXPECT_FLOAT_EQ(CTextLoader::ToNumber(".5"), 0.5f);
    EXPECT_FLOAT_EQ(CTextLoader::ToNumber("-2.5e1x"), -25.0f);
    EXPECT_FLOAT_EQ(CTextLoader::ToNumber("3e"), 3.0f);
    EXPECT_FLOAT_EQ(CTextLoader::ToNumber("+"), 0.0f);
    EXPECT_FLOAT_EQ(CTextLoader::ToNumber("-inf"), 0.0f);
    EXPECT_TRUE(std::isinf(CTextLoader::ToNumber("1e999")));
}

TEST(TextLoaderTest, ErrorLineNamesReaderFileAndLine) {
    testsupport::LogCapture log;
    Collector c;
    c.failAt = "bad";
    const std::string text = "a\r\nb\r\nbad c\r\n";
    EXPECT_FALSE(c.Parse(text.data(), text.size()));
    EXPECT_TRUE(log.contains("Collector: error: file(*): line(3): bad bad here")) << log.text();
    EXPECT_EQ(c.tokens.back(), "bad") << "the text after the error is not read";
}

TEST(TextLoaderTest, ErrorAtTheEndReportsNullOnTheLineAfterTheLastBreak) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {{"a\nb\n", "line(3)"}, {"a\rb", "line(2)"}, {"", "line(1)"}, {"a\n// c", "line(2)"}};
    for (const auto& t : cases) {
        testsupport::LogCapture log;
        Collector c;
        c.failAtEnd = true;
        c.SetFileName(u"field\\x.txt");
        const std::string text = t.text;
        EXPECT_FALSE(c.Parse(text.data(), text.size()));
        EXPECT_TRUE(
            log.contains(std::string("Collector: error: file(field\\x.txt): ") + t.line + ": missing null"))
            << t.text << " -> " << log.text();
    }
}

TEST(TextLoaderTest, AVeryLongTokenIsCutToTheMessageBuffer) {
    testsupport::LogCapture log;
    Collector c;
    const std::string token(20000, 'z');
    c.failAt = token;
    EXPECT_FALSE(c.Parse(token.data(), token.size()));
    const size_t first = log.text().find('z');
    ASSERT_NE(first, std::string::npos);
    size_t run = 0;
    while (first + run < log.text().size() && log.text()[first + run] == 'z')
        ++run;
    EXPECT_GT(run, 4000u);
    EXPECT_LT(run, 4096u);
}

TEST(TextLoaderTest, TwoReadersTokenizeAtTheSameTime) {
    // Each reader keeps its own cursor: a parse inside another parse leaves the outer one's place alone.
    struct Outer : CTextLoader {
        Outer() : CTextLoader("Outer") {}
        bool ParseBody(char* token) override {
            for (; token; token = NextToken()) {
                seen.emplace_back(token);
                if (seen.size() == 1)
                    inner = Tokens("x y z");
            }
            return true;
        }
        V seen, inner;
    } o;
    const std::string text = "a b c";
    ASSERT_TRUE(o.Parse(text.data(), text.size()));
    EXPECT_EQ(o.seen, (V{"a", "b", "c"}));
    EXPECT_EQ(o.inner, (V{"x", "y", "z"}));
}

TEST(TextLoaderTest, KeywordTableIsCaseBlindAndComplete) {
    EXPECT_EQ(FindTextKeyword("@TEXTURE"), kwTexture);
    EXPECT_EQ(FindTextKeyword("Cw_Ccw"), kvCwCcw);
    EXPECT_EQ(FindTextKeyword("@glare"), kwGlare);
    EXPECT_EQ(FindTextKeyword("@glare2"), -1);
    EXPECT_EQ(kwGlare, kTextKeywordCount - 1);
    EXPECT_STREQ(TextKeywordName(kwShadowmap), "@shadowmap");
}

} // namespace

} // namespace TextLoader_test
