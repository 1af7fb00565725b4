// Debugger output reaches the installed sink as UTF-8.
#include "platform/win32/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace debug_test {

namespace {

TEST(DebugOutputTest, NarrowAndWideTextReachTheSinkAsUtf8) {
    std::vector<std::string> seen;
    SetDebugOutputSink([&](const std::string& text) { seen.push_back(text); });
    OutputDebugStringA("narrow\n");
    OutputDebugStringW(u"wide \u65e5\U0001F600\n");
    OutputDebugStringW(u"lone \xD800!");
    OutputDebugStringA(nullptr);
    SetDebugOutputSink({});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "narrow\n");
    EXPECT_EQ(seen[1], "wide \xE6\x97\xA5\xF0\x9F\x98\x80\n");
    EXPECT_EQ(seen[2], "lone \xEF\xBF\xBD!");
}

TEST(DebugOutputTest, WithoutASinkTextGoesToStderr) {
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

} // namespace

} // namespace debug_test
