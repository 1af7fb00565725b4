// The developer's variable list: the section after the marker, comments found at the next "/", the end.
#include "script/scenario/VariablePanel.h"

#include <gtest/gtest.h>

namespace scripttest::VariablePanel_test {
namespace {

TEST(VariablePanel, TheListRunsFromTheMarkerToEnd) {
    const std::u16string text = u"// codepage 65001\r\n"
                                u"ignored before the marker\r\n"
                                u"VARS\r\n"
                                u"// a comment line\r\n"
                                u"Result   // the answer\r\n"
                                u"Code\r\n"
                                u"\t//   of the next line\r\n"
                                u"Result // twice\r\n"
                                u"end\r\n"
                                u"After // not listed\r\n";
    auto list = scenario::ParseVariableList(text, u"VARS");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Result");
    EXPECT_EQ(list[0].comment, u"the answer");
    EXPECT_EQ(list[1].name, "Code");
    EXPECT_EQ(list[1].comment, u"of the next line") << "a name without a comment takes the next one";
    EXPECT_EQ(list[2].name, "Result") << "duplicates are kept";
    EXPECT_EQ(list[2].comment, u"twice");
}

TEST(VariablePanel, NoMarkerOrNoCommentStaysInsideTheText) {
    EXPECT_TRUE(scenario::ParseVariableList(u"a // b", u"VARS").empty());
    auto list = scenario::ParseVariableList(u"VARS\nlast", u"VARS");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].comment.empty());
    EXPECT_TRUE(scenario::ParseVariableList(u"VARS", u"VARS").empty());
    EXPECT_EQ(scenario::ParseVariableList(u"VARS\nx /", u"VARS")[0].comment, u"");
}

} // namespace
} // namespace scripttest::VariablePanel_test
