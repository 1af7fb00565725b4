// Base64 and percent codecs and the bounded narrow printf.
#include "qlib/Base64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Base64_test {

namespace {

std::string encode(const std::string& bytes, bool escape) {
    std::unique_ptr<char[]> out(EncodeBase64(bytes.data(), bytes.size(), nullptr, 0, escape));
    return out.get();
}

TEST(Base64Test, KnownVectors) {
    struct Case {
        std::string bytes;
        bool escape;
        std::string text;
    };
    const Case cases[] = {
        {"abc", false, "YWJj"},      {"", false, ""},
        {"a", false, "YQ=="},        {"ab", false, "YWI="},
        {"\xFF", false, "/w=="},     {"\xFF", true, "%2fw"},
        {"\xFB\xEF", false, "++8="}, {"\xFB\xEF", true, "%2b%2b8="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.bytes, c.escape), c.text) << c.text;
}

TEST(Base64Test, LinesBreakAfter76ThenEvery74Characters) {
    std::string text = encode(std::string(57, 'x'), false);
    ASSERT_GE(text.size(), 78u);
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_EQ(text.find('='), 78u); // the line break counts towards the padding
    EXPECT_EQ(text.size() % 4, 0u);

    text = encode(std::string(200, 'y'), false);
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_EQ(text.substr(78 + 74, 2), "\r\n");
    EXPECT_EQ(text.size() % 4, 0u);
}

TEST(Base64Test, ManyEscapesFitTheResultAndCallerBuffersKeepTheirCapacity) {
    std::string bytes(300, '\xFF'); // every character an escape or a 'w'
    std::string text = encode(bytes, true);
    EXPECT_GT(text.size(), bytes.size() * 3);
    std::vector<char> exact(text.size() + 1);
    EXPECT_EQ(EncodeBase64(bytes.data(), bytes.size(), exact.data(), exact.size(), true), exact.data());
    EXPECT_EQ(std::string(exact.data()), text);
    std::vector<char> small(text.size(), 'z');
    EXPECT_EQ(EncodeBase64(bytes.data(), bytes.size(), small.data(), small.size(), true), nullptr);
    EXPECT_EQ(small[0], 0);
}

TEST(UrlCodecTest, EncodeEscapesReservedBlanksAndHighBytes) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b", "a%20b"},
        {"\xE9", "%E9"},
        {"Az09!()*~-._", "Az09!()*~-._"},
        {";/?:@&=+,$#%<>\"", "%3B%2F%3F%3A%40%26%3D%2B%2C%24%23%25%3C%3E%22"},
        {"\t\x7F", "%09\x7F"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> out(url_encode(c.text));
        EXPECT_STREQ(out.get(), c.encoded);
    }
    char buffer[6];
    EXPECT_EQ(url_encode("a b c", buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "a%20b");
    EXPECT_EQ(url_encode("a", buffer, 0), nullptr);
}

TEST(UrlCodecTest, EncodeEscapesBothBytesOfDoubleByteCharacters) {
    platform::SetAnsiCodePage(932);
    std::unique_ptr<char[]> out(url_encode("\x82\xA0"
                                           "a\xE9"));
    platform::SetAnsiCodePage(1252);
    SetAnsiCodePageConverter(nullptr, nullptr);
    // 0xE9 is a lead byte in 932 but the terminator follows, so it is one single byte.
    EXPECT_STREQ(out.get(), "%82%A0a%E9");
}

TEST(UrlCodecTest, DecodeReplacesEscapesAndNeverReadsPastTheEnd) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"a%41b", "aAb"}, {"a+b", "a+b"},    {"%e9", "\xE9"},   {"x%4", "x%4"},
        {"x%", "x%"},     {"%4G!", "\x04!"}, {"ab%zzcd", "ab"}, {"", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> out(url_decode(c.text));
        EXPECT_STREQ(out.get(), c.decoded) << c.text;
    }
    std::string long_text(2000, 'q');
    char buffer[1500];
    EXPECT_EQ(url_decode(long_text.c_str(), buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer).size(), 1023u);
    char small[4];
    url_decode("abcdef", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

TEST(BoundedSprintfTest, ResultsForFitCutAndInvalidSizes) {
    char buffer[8];
    EXPECT_EQ(bounded_sprintf(buffer, sizeof buffer, "%s-%d", "ab", 12), S_OK);
    EXPECT_STREQ(buffer, "ab-12");
    EXPECT_EQ(bounded_sprintf(buffer, sizeof buffer, "%s", "1234567"), S_OK);
    EXPECT_EQ(bounded_sprintf(buffer, sizeof buffer, "%s", "12345678"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(bounded_sprintf(buffer, sizeof buffer, "%n"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(bounded_sprintf(buffer, 0, "x"), E_INVALIDARG);
    buffer[0] = 'z';
    EXPECT_EQ(bounded_sprintf(buffer, size_t(1) << 31, "x"), E_INVALIDARG);
    EXPECT_EQ(buffer[0], 0);
}

} // namespace

} // namespace Base64_test
