// The in-game text box: editing keys, the answer it leaves in the request, and the dialog state it raises.
#include "script/TextInputBox.h"

#include <gtest/gtest.h>

namespace TextInputBox_test {

namespace {

std::shared_ptr<INPUTTEXTINFO> Request(const std::u16string& prompt, const std::u16string& initial) {
    auto r = std::make_shared<INPUTTEXTINFO>();
    r->first = prompt;
    r->second = initial;
    return r;
}

void Type(TextInputBox& box, const std::u16string& text) {
    for (char16_t c : text)
        box.HandleMessage(nullptr, WM_CHAR, c, 1);
}

void Key(TextInputBox& box, WPARAM vk) {
    EXPECT_TRUE(box.HandleMessage(nullptr, WM_KEYDOWN, vk, 1));
}

TEST(TextInputBox, EditsTheLineAndAnswersOnEnter) {
    TextInputBox box;
    auto r = Request(u"Name?", u"Ash");
    box.Open(r);
    EXPECT_TRUE(ProgramDialogActive());
    Type(box, u"e");
    Key(box, VK_HOME);
    Type(box, u"M");
    Key(box, VK_DELETE);
    Key(box, VK_END);
    Key(box, VK_LEFT);
    Key(box, VK_BACK);
    Type(box, u"\x1B\r\b"); // control characters arrive as keys
    EXPECT_EQ(box.text(), u"Mse");
    EXPECT_EQ(box.caret(), 2u);
    EXPECT_FALSE(box.HandleMessage(nullptr, WM_PAINT, 0, 0)) << "other messages go on";
    Key(box, VK_RETURN);
    EXPECT_FALSE(box.IsOpen());
    EXPECT_FALSE(ProgramDialogActive());
    EXPECT_EQ(r->accepted, 1);
    EXPECT_EQ(r->second, u"Mse");
    EXPECT_FALSE(box.HandleMessage(nullptr, WM_CHAR, 'x', 1)) << "a closed box takes nothing";
}

TEST(TextInputBox, EscapeAndReplacementKeepTheInitialText) {
    TextInputBox box;
    auto first = Request(u"A?", u"one");
    box.Open(first);
    Type(box, u"xyz");
    auto second = Request(u"B?", u"two");
    box.Open(second);
    EXPECT_EQ(first->accepted, 0);
    EXPECT_EQ(first->second, u"one");
    EXPECT_EQ(box.text(), u"two");
    Type(box, u"\U0001F600");
    Key(box, VK_LEFT);
    EXPECT_EQ(box.caret(), 3u) << "a surrogate pair moves as one character";
    Key(box, VK_ESCAPE);
    EXPECT_EQ(second->accepted, 0);
    EXPECT_EQ(second->second, u"two");
    EXPECT_FALSE(ProgramDialogActive());
}

TEST(TextInputBox, TheLengthLimitHolds) {
    TextInputBox box;
    auto r = Request(u"?", u"");
    r->maxLength = 2;
    box.Open(r);
    Type(box, u"abc");
    EXPECT_EQ(box.text(), u"ab");
    box.Close(true);
    EXPECT_EQ(r->second, u"ab");
}

} // namespace

} // namespace TextInputBox_test
