#include "qlib/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace Json_test {

using quillon::JsonRestIsBlank;
using quillon::kJsonMaxDepth;
using quillon::ParseJson;

namespace {

std::string nested(size_t depth, const char* open, const char* close, const char* inner = "0") {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace

TEST(JsonTest, ReadsValuesWithTheirTypes) {
    picojson::value v;
    std::string error;
    ASSERT_TRUE(ParseJson("\xEF\xBB\xBF{\"a\": [1, 2.5, \"x\", true, null], \"b\": {}}", v, &error)) << error;
    const picojson::array& a = v.get("a").get<picojson::array>();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_TRUE(a[0].is<int64_t>());
    EXPECT_EQ(a[1].get<double>(), 2.5);
    EXPECT_EQ(a[2].get<std::string>(), "x");
    EXPECT_TRUE(v.get("b").is<picojson::object>());
    EXPECT_EQ(error, "");
}

TEST(JsonTest, NestingIsBoundedForArraysAndObjectsAlike) {
    struct {
        const char* open;
        const char* close;
        size_t per_step; // containers opened by one step
    } kinds[] = {{"[", "]", 1}, {"{\"k\":", "}", 1}, {"[{\"k\":", "}]", 2}};
    for (const auto& k : kinds) {
        picojson::value v;
        std::string error;
        const size_t per_step = k.per_step;
        EXPECT_TRUE(ParseJson(nested(kJsonMaxDepth / per_step, k.open, k.close), v, &error))
            << k.open << error;
        EXPECT_FALSE(ParseJson(nested(kJsonMaxDepth / per_step + 1, k.open, k.close), v, &error)) << k.open;
        EXPECT_EQ(error, "nesting deeper than 100 levels at line 1") << k.open;
        EXPECT_TRUE(v.is<picojson::null>());
        // Far deeper than any stack would survive when read recursively.
        EXPECT_FALSE(ParseJson(nested(200000, k.open, k.close), v, &error)) << k.open;
    }
    picojson::value v;
    // Siblings do not add up: depth falls back when a container closes.
    std::string wide = "[";
    for (int i = 0; i < 500; ++i)
        wide += (i ? "," : "") + nested(kJsonMaxDepth - 1, "[", "]");
    EXPECT_TRUE(ParseJson(wide + "]", v));
}

TEST(JsonTest, NumbersBeyondADoubleAreRefusedWithoutThrowing) {
    picojson::value v;
    std::string error;
    for (const char* text : {"[1e400]", "{\"a\": -1e309}", "[1, [2, {\"x\": 1e99999}], 3]"}) {
        EXPECT_FALSE(ParseJson(text, v, &error)) << text;
        EXPECT_EQ(error, "A number is out of range.") << text;
        EXPECT_TRUE(v.is<picojson::null>());
    }
    EXPECT_TRUE(ParseJson("[1e308, -1e308, 1e-400, 99999999999999999999]", v, &error)) << error;
    EXPECT_EQ(v.get(3).get<double>(), 1e20);
}

TEST(JsonTest, SyntaxErrorsNameTheLineAndTheRestTellsWhatFollows) {
    picojson::value v;
    std::string error;
    EXPECT_FALSE(ParseJson("{\n\"a\": [1,]}", v, &error));
    EXPECT_EQ(error, "syntax error at line 2 near: ]}");
    // A huge broken line is quoted only in part.
    EXPECT_FALSE(ParseJson("[" + std::string(100000, 'x') + "]", v, &error));
    EXPECT_LT(error.size(), 200u);
    for (const char* bad : {"", "   ", "[1", "{\"a\" 1}", "\"\\q\""})
        EXPECT_FALSE(ParseJson(bad, v, &error)) << bad;

    std::string_view rest;
    ASSERT_TRUE(ParseJson("[1] \n", v, &error, &rest));
    EXPECT_EQ(rest, " \n");
    EXPECT_TRUE(JsonRestIsBlank(rest));
    ASSERT_TRUE(ParseJson("[1] x", v, &error, &rest));
    EXPECT_FALSE(JsonRestIsBlank(rest));
}

} // namespace Json_test
