// The global helpers of every state: argument helpers, text cleaning, folder listing, number classes and
// the text-input request through a fake box.
#include "app/WndProc.h"
#include "script/GlobalHelpers.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

namespace scripttest::GlobalHelpers_test {
namespace {

class GlobalHelpersTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Start({});
    }
};

TEST_F(GlobalHelpersTest, VariableArgumentHelpers) {
    struct Case {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return _argc('a', nil, 3)", "3"},
        {"return _argv(2, 'a', 'b', 'c')", "b"},
        {"return _argv(-1, 'a', 'b', 'c')", "c"},
        {"return _argv(0, 'a', 'b', 'c')", "nil"},
        {"return _argv(4, 'a', 'b', 'c')", "nil"},
        {"return _argv('x', 'a')", "nil"},
        {"return _reduce(1, 'a', 'b', 'c')", "b,c"},
        {"return _reduce(-1, 'a', 'b', 'c')", "a,b"},
        {"return _reduce(-5, 'a', 'b', 'c')", ""},
        {"return _reduce(9, 'a')", ""},
        {"return _reduce()", "error: There is nothing in the arguments."},
        {"return _nil_coalescing(nil, nil, 3, nil)", "3"},
        {"return _nil_coalescing(nil)", "error: There is no non-nil arguments."},
        {"return IsInfinite(1/0), IsNaN(0/0), IsFinite('1'), IsFinite(2), IsNaN()",
         "true,true,false,true,false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(GlobalHelpersTest, RemovingUnprintableCharactersTagsAndMarkers) {
    struct Case {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return _remove_no_print_char('[ff8000]Red[] {0a}icon')", "Red icon"},
        {"return _remove_no_print_char('a\\1b\\127c')", "abc"},
        {"return _remove_no_print_char('&+xName', true)", "Name"},
        {"return _remove_no_print_char('*@!&-yA', true)", "A"},
        {"return _remove_no_print_char('&+xName', false)", "&+xName"},
        {"return _remove_no_print_char('[not-a-tag]')", "[not-a-tag]"},
        {"return _remove_no_print_char(nil)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(GlobalHelpersTest, FolderListingsHideDotEntriesAndStayInsideTheFolder) {
    dir.write("alpha/x.txt", "x");
    dir.write("beta/y.txt", "y");
    dir.write(".secret/z.txt", "z");
    dir.write(".hidden.txt", "h");
    dir.write("alpha/two.txt", "2");
    auto sorted = [this](const std::string& call) {
        return Eval("local t = " + call + " table.sort(t) return table.concat(t, ' ')");
    };
    EXPECT_EQ(sorted("_find_dir()"), "alpha beta");
    EXPECT_EQ(sorted("_find_file('alpha\\\\*.txt')"), "two.txt x.txt");
    EXPECT_EQ(sorted("_find_file('*.txt')"), "");
    EXPECT_EQ(sorted("_find_file('..\\\\*')"), "");
    EXPECT_EQ(sorted("_find_dir('nowhere\\\\*')"), "");
    EXPECT_NE(Eval("return _find_file(1, {})").find("error"), std::string::npos);
}

struct FakeBox : ITextInputBox {
    void Open(std::shared_ptr<INPUTTEXTINFO> r) override { request = r; }
    std::shared_ptr<INPUTTEXTINFO> request;
};

TEST_F(GlobalHelpersTest, TextInputAnswersThroughTheBox) {
    FakeBox box;
    SetTextInputBox(&box);
    EXPECT_EQ(Eval("return _inputed_text()"), "-2");
    EXPECT_EQ(Eval("_input_text('Your name?', 'Ash')"), "");
    ASSERT_TRUE(box.request);
    EXPECT_EQ(box.request->first, u"Your name?");
    EXPECT_EQ(box.request->second, u"Ash");
    box.request->second = u"Rowan";
    box.request->accepted = 1;
    EXPECT_EQ(Eval("return _inputed_text()"), "1,Rowan");
    EXPECT_EQ(Eval("return _inputed_text()"), "-2") << "the answer is taken once";
    Eval("_input_text('Again?', 'kept')");
    EXPECT_EQ(Eval("return _inputed_text()"), "0,kept") << "a cancelled box keeps the initial text";
    SetTextInputBox(nullptr);
}

} // namespace
} // namespace scripttest::GlobalHelpers_test
