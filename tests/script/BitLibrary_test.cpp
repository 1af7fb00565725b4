// bit32 and flag32 on their edge cases, one table of expressions and answers.
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

namespace scripttest::BitLibrary_test {
namespace {

class BitLibraryTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Start({});
    }
};

TEST_F(BitLibraryTest, EdgeCases) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"bit32.bnot(0)", "-1"},
        {"bit32.band(-1, 255)", "255"},
        {"bit32.bor(-1)", "4294967295"},
        {"bit32.bxor(5, 3, 1)", "7"},
        {"bit32.lshift(1, 31)", "2147483648"},
        {"bit32.lshift(1, 32)", "0"},
        {"bit32.lshift(1, -1)", "0"},
        {"bit32.lshift(4, -1)", "2"},
        {"bit32.rshift(4, 1)", "2"},
        {"bit32.rshift(1, -31)", "2147483648"},
        {"bit32.arshift(-8, 1)", "4294967292"},
        {"bit32.arshift(-8, 40)", "4294967295"},
        {"bit32.arshift(8, 40)", "0"},
        {"bit32.arshift(1, -40)", "0"},
        {"bit32.arshift(1, -2)", "4"},
        {"bit32.lrotate(1, -1)", "2147483648"},
        {"bit32.rrotate(1, 1)", "2147483648"},
        {"bit32.lrotate(2147483648, 33)", "1"},
        {"bit32.extract(255, 4, 4)", "15"},
        {"bit32.extract(-1, 0, 32)", "-1"},
        {"bit32.extract(6, 1)", "1"},
        {"bit32.extract(255, 30, 3)", "error: bit32.extract: out of range. (field + width) >= 32"},
        {"bit32.extract(255, 32)", "error: bit32.extract: out of range. field >= 32"},
        {"bit32.extract(255, 0, 0)", "error: bit32.extract: out of range. (field + width) >= 32"},
        {"bit32.extract(255, 3, 0)", "0"},
        {"bit32.replace(0, 3, 4, 2)", "48"},
        {"bit32.replace(255, 0, 0, 4)", "240"},
        {"bit32.replace(0, 1, 31)", "-2147483648"},
        {"bit32.replace(0, 1, 40)", "error: bit32.replace: out of range. field >= 32"},
        {"bit32.btest(0)", "false"},
        {"bit32.btest(3, 2)", "true"},
        {"bit32.band()", "error: bit32.band: invalid arguments."},
        {"bit32.bor(1, 'x')", "error: bit32.bor: invalid arguments."},
        {"bit32.bnot(1, 2)", "error: bit32.bnot: invalid arguments."},
        {"bit32.lshift(1)", "error: bit32.lshift: invalid arguments."},
        {"bit32.extract(1)", "error: bit32.extract: invalid arguments."},
        {"bit32.btest()", "error: bit32.btest: invalid arguments."},
        {"bit32.band(0/0, 1)", "0"},
        {"flag32.up(1, 2, 4)", "7"},
        {"flag32.up(1, 'x')", "1"},
        {"flag32.down(7, 2)", "5"},
        {"flag32.set(5, false, 1)", "4"},
        {"flag32.set(4, 1, 1, 2)", "7"},
        {"flag32.test(4, 1, 2)", "false"},
        {"flag32.test(4, 1, 4)", "true"},
        {"flag32.up(-1, 0)", "-1"},
        {"flag32.up('1', 2)", "error: flag32.up: invalid arguments."},
        {"flag32.set(1, true)", "error: flag32.set: invalid arguments."},
        {"flag32.test(1, 2, 'x')", "error: flag32.test: invalid arguments."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.expected) << c.expression;
}

} // namespace
} // namespace scripttest::BitLibrary_test
