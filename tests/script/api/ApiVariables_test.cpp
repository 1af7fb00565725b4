// The script functions over the variable stores, the system flags and the debug message.
#include "qlib/log.h"
#include "script/SystemFlags.h"
#include "script/api/ScriptApi.h"
#include "tests/support/script/ScriptFixture.h"

namespace scripttest::ApiVariables_test {
namespace {

class ApiVariablesTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        InstallScriptApi();
        Start({});
        ScriptGlobalVariables.clear();
    }
    void TearDown() override {
        quillon::log_enabled = 1;
        ScriptFixture::TearDown();
    }
};

TEST_F(ApiVariablesTest, ValuesReadBackAsTheyWereWritten) {
    struct Case {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return GetVar('never')", "0"},
        {"return HasVar('never')", "false"},
        {"EraseVar('never') return HasVar('never')", "false"},
        {"SetVar('a', 2.9) return GetVar('a')", "2"},
        {"SetVar('a', -2.9) return GetVar('a')", "-2"},
        {"_SetVarB('b', 3, 7) return _GetVarB1st('b')", "3"},
        {"return _GetVarB2nd('b')", "7"},
        {"return GetVar('b')", "3"},
        {"SetVarF('f', 1.5) return GetVarF('f')", "1.5"},
        {"SetVar('one', 1) return GetVarF('one')", "4.9406564584125e-324"},
        {"SetVar('nan', 0/0) return GetVar('nan')", "-2147483648"},
        {"SetVar('big', 1e12) return GetVar('big')", "-2147483648"},
        {"return HasVar('a')", "true"},
        {"EraseVar('a') return HasVar('a')", "false"},
        {"SetGlobalVar('g', 5) return GetVar('g')", "0"},
        {"SetVar('g', 9) return GetGlobalVar('g')", "5"},
        {"return HasGlobalVar('g')", "true"},
        {"InitGlobalVar() return HasGlobalVar('g')", "false"},
        {"return GetVar(1, 2)", "error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk).substr(0, std::string(c.expected).size()), c.expected) << c.chunk;
    EXPECT_NE(Eval("return GetVar()").find("argument #1 is '[no object]'; 'string' expected."),
              std::string::npos)
        << Eval("return GetVar()");
    EXPECT_EQ(Script::GetWord("b"), 3);
    EXPECT_EQ(Script::GetWordReal("f"), 1.5);
    Script::SetWord("Result", -4);
    EXPECT_EQ(Eval("return GetVar('Result')"), "-4");
}

TEST_F(ApiVariablesTest, DebugMessagesFollowTheLogFlag) {
    log.clear();
    EXPECT_EQ(Eval("_DispDebugMsg('hello') _DispDebugMsg('') local was = _SetSystemFlag(26, 0) "
                   "_DispDebugMsg('hidden') _SetSystemFlag(26) return was, _GetSystemFlag(26), "
                   "_ResetSystemFlag(3), _GetSystemFlag(3)"),
              "true,true,false,false");
    EXPECT_EQ(log.text(), "hello\r\n\r\n");
    std::string huge(40000, 'x');
    log.clear();
    DispDebugMsg(huge.c_str());
    EXPECT_EQ(log.text().size(), 32765u + 2);
}

} // namespace
} // namespace scripttest::ApiVariables_test
