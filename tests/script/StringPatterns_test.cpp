// The game state's pattern functions against the stock ones of a plain Lua state: the same answers (results,
// captures, substitution counts and error texts) for a table of ordinary patterns and for many generated
// ones, and an ordinary error where the stock matcher would overflow the stack.
#include "script/ScriptLimits.h"
#include "script/StringPatterns.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

#include <cstdint>

namespace scripttest::StringPatterns_test {
namespace {

// Every value a call gives, with its type; an error as "false" and its message.
const char* kAnswers = R"(
function answers(text)
    local f, e = loadstring("return " .. text)
    if not f then return "compile: " .. e end
    local r = {pcall(f)}
    local out = {}
    for i = 1, table.maxn(r) do out[#out + 1] = type(r[i]) .. ":" .. tostring(r[i]) end
    return table.concat(out, "|")
end
-- Every capture gmatch gives, to the end of the subject.
function gmatched(s, p)
    local out = {}
    for a, b in string.gmatch(s, p) do
        out[#out + 1] = tostring(a) .. "," .. tostring(b)
        if #out > 100 then break end
    end
    return table.concat(out, ";")
end
)";

class StringPatternsTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Start({});
        game = Script::Get()->L;
        stock = luaL_newstate();
        luaL_openlibs(stock);
        ASSERT_EQ(luaL_dostring(stock, kAnswers), 0);
        ASSERT_EQ(luaL_dostring(game, kAnswers), 0);
    }
    void TearDown() override {
        lua_close(stock);
        ScriptFixture::TearDown();
    }

    static std::string Answers(lua_State* L, const std::string& expression) {
        lua_getglobal(L, "answers");
        lua_pushlstring(L, expression.data(), expression.size());
        if (lua_pcall(L, 1, 1, 0) != 0) {
            std::string e = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "failed: " + e;
        }
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }

    lua_State* game = nullptr;
    lua_State* stock = nullptr;
};

TEST_F(StringPatternsTest, OrdinaryPatternsGiveTheStockAnswers) {
    const char* const cases[] = {
        // find: plain and pattern searches, start positions, anchors
        R"~(string.find("hello world", "o w"))~",
        R"~(string.find("hello world", "o", 6))~",
        R"~(string.find("hello world", "l+"))~",
        R"~(string.find("hello", ""))~",
        R"~(string.find("hello", "", 10))~",
        R"~(string.find("hello", "", -2))~",
        R"~(string.find("hello", "l", -100))~",
        R"~(string.find("abc", "b", 2.5))~",
        R"~(string.find("a.b", ".", 1, true))~",
        R"~(string.find("a+b", "+", 1, true))~",
        R"~(string.find("a.a", ".", 1, nil))~",
        R"~(string.find("hello", "^l"))~",
        R"~(string.find("hello", "^h", 2))~",
        R"~(string.find("hello", "()ll()"))~",
        R"~(string.find(12345, 34))~",
        R"~(("abc"):find("b"))~",
        // zero bytes: a pattern ends at its first one, %z stands for it
        R"~(string.find("a\0b", "\0b"))~",
        R"~(string.match("a\0b", "\0b"))~",
        R"~(string.match("a\0b", "%z"))~",
        R"~(string.find("a\0b", "%zb"))~",
        // match: captures, classes, sets, repetitions
        R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
        R"~(string.match("  trim  ", "^%s*(.-)%s*$"))~",
        R"~(string.match("2024-01-15", "(%d+)-(%d+)-(%d+)"))~",
        R"~(string.match("hello", "()ll()"))~",
        R"~(string.match("THE (quick) fox", "%((%a+)%)"))~",
        R"~(string.match("abc", "((a)(b))"))~",
        R"~(string.match("Hello123", "[A-Z][a-z]+%d+"))~",
        R"~(string.match("hello", "[^aeiou]+"))~",
        R"~(string.match("a]c", "[]]"))~",
        R"~(string.match("a]c", "[^]]+"))~",
        R"~(string.match("a-c", "[a-]+"))~",
        R"~(string.match("abc-", "[%a-]+"))~",
        R"~(string.match("x]", "[%]]"))~",
        R"~(string.match("a^b", "[b^]+"))~",
        R"~(string.match("a-z", "[a%-z]+"))~",
        R"~(string.match("\t x", "%s+"))~",
        R"~(string.match("abc!?", "%p+"))~",
        R"~(string.match("ab09fFg", "%X"))~",
        R"~(string.match("\200\201", "[\128-\255]+"))~",
        R"~(string.match("aaab", "a-b"))~",
        R"~(string.match("aaab", "a*"))~",
        R"~(string.match("b", "a+b"))~",
        R"~(string.match("aab", "a?b"))~",
        R"~(string.match("hello", ".-"))~",
        R"~(string.match("hello world", ".-o", 6))~",
        R"~(string.match("he$llo", "e$l"))~",
        R"~(string.match("hello", "$"))~",
        R"~(string.match("^hello", "^^h"))~",
        R"~(string.match("", "a*"))~",
        R"~(string.match(string.rep("a", 10), "a-a-a-b"))~",
        R"~(string.match("1.5e10", "^[+-]?%d+%.?%d*[eE]?[+-]?%d*$"))~",
        // balances, frontiers and back-references
        R"~(string.match("f(a(b)c)d", "%b()"))~",
        R"~(string.match("((a)", "%b()"))~",
        R"~(string.match("aab", "%baa"))~",
        R"~(string.match("THE (quick) fox", "%f[%a]%a+"))~",
        R"~(string.match("abab", "(ab)%1"))~",
        R"~(string.match("aa", "((a)%2)"))~",
        R"~(string.match("abab", "()%1"))~",
        // gsub: texts, functions, tables, counts, anchors and empty matches
        R"~(string.gsub("hello world", "(o)", "[%1]"))~",
        R"~(string.gsub("hello world", "o", "[%0]"))~",
        R"~(string.gsub("hello world", "l", "L", 2))~",
        R"~(string.gsub("hello world", "l", "L", -1))~",
        R"~(string.gsub("abc", "", "-"))~",
        R"~(string.gsub("abc", "x*", "-"))~",
        R"~(string.gsub("abc", "^a", "-"))~",
        R"~(string.gsub("abc", "$", "-"))~",
        R"~(string.gsub("abc", "b", "%"))~",
        R"~(string.gsub("abc", "b", "%%"))~",
        R"~(string.gsub("abc", "%a", "%%%0"))~",
        R"~(string.gsub("abc", "(a)(b)(c)", "%3%2%1%0"))~",
        R"~(string.gsub("abc", "%w", {a = "1", b = true, c = false}))~",
        R"~(string.gsub("abc", "%w", {a = 1}))~",
        R"~(string.gsub("abc", "(%w)(%w)", function(a, b) return b .. a end))~",
        R"~(string.gsub("abc", "%w", function() return nil end))~",
        R"~(string.gsub("abc", "()", function(p) return p end))~",
        R"~(string.gsub("abc", "()", "%1"))~",
        R"~(string.gsub("x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1"))~",
        R"~(string.gsub("abc", "b", 5))~",
        R"~(string.gsub(123, 2, 9))~",
        // gmatch (and its older name), where "^" is an ordinary character
        R"~(gmatched("hello world from lua", "%a+"))~",
        R"~(gmatched("k=v, a=b", "(%w+)=(%w+)"))~",
        R"~(gmatched("abc", "a*"))~",
        R"~(gmatched("^a^a", "^a"))~",
        R"~(gmatched("abc", "()"))~",
        R"~(gmatched("a1b22c333", "%d*"))~",
        R"~((function() local t = {} for w in string.gfind("one two", "%a+") do t[#t + 1] = w end
                       return table.concat(t, ",") end)())~",
        // errors
        R"~(string.match("abc", "(a"))~",
        R"~(string.find("abc", "(a"))~",
        R"~(string.match("abc", "a)"))~",
        R"~(string.match("abc", "%"))~",
        R"~(string.match("abc", "[a"))~",
        R"~(string.match("abc", "[%]"))~",
        R"~(string.match("abc", "%b"))~",
        R"~(string.match("abc", "%fa"))~",
        R"~(string.match("abab", "(ab)%2"))~",
        R"~(string.match("x", string.rep("()", 33)))~",
        R"~(string.gsub("abc", "b", "%2"))~",
        R"~(string.gsub("abc", "%w", {a = {}}))~",
        R"~(string.gsub("abc", "b", true))~",
        R"~(string.gsub("x"))~",
        R"~(string.find("x"))~",
        R"~(string.find({}, "x"))~",
        R"~(string.gmatch("x"))~",
        R"~(gmatched("x", "("))~",
    };
    for (const char* c : cases)
        EXPECT_EQ(Answers(game, c), Answers(stock, c)) << c;
}

// A small generator of our own, so that the cases are the same on every machine.
struct Draws {
    uint32_t state = 20240115;
    uint32_t Next(uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    }
};

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

TEST_F(StringPatternsTest, GeneratedPatternsGiveTheStockAnswers) {
    static const char* const kItems[] = {"a",      "b",     ".",  "%a", "%d",  "%s", "%w",   "[ab]",
                                         "[^a]",   "[a-c]", "%%", "(",  ")",   "()", "%1",   "%2",
                                         "*",      "+",     "-",  "?",  "^",   "$",  "%bab", "%f[a]",
                                         "%f[%s]", "x",     "%",  "[",  "[]]", "%z", "%A"};
    static const char kSubject[] = "aabbc x1.%";
    static const char* const kReplacements[] = {"\"<%0>\"", "\"%1\"", "\"x\"",
                                                "function(a, b) return (a or '') .. (b and '!' or '') end",
                                                "{a = 'A'}"};
    Draws draw;
    for (int i = 0; i < 3000; ++i) {
        std::string pattern;
        for (uint32_t n = 1 + draw.Next(7); n > 0; --n)
            pattern += kItems[draw.Next(sizeof kItems / sizeof *kItems)];
        std::string subject;
        for (uint32_t n = draw.Next(11); n > 0; --n)
            subject += kSubject[draw.Next(sizeof kSubject - 1)];
        const std::string s = Quoted(subject), p = Quoted(pattern);
        std::string expression;
        switch (draw.Next(4)) {
        case 0:
            expression = "string.find(" + s + ", " + p + ", " + std::to_string((int)draw.Next(8) - 3) + ")";
            break;
        case 1:
            expression = "string.match(" + s + ", " + p + ", " + std::to_string((int)draw.Next(8) - 3) + ")";
            break;
        case 2:
            expression = "string.gsub(" + s + ", " + p + ", " + kReplacements[draw.Next(5)] + ")";
            break;
        default:
            expression = "gmatched(" + s + ", " + p + ")";
            break;
        }
        ASSERT_EQ(Answers(game, expression), Answers(stock, expression)) << expression;
    }
}

TEST_F(StringPatternsTest, APatternNestedTooDeepIsAnErrorInEveryFunction) {
    // A million optional items would take a million nested calls of the stock matcher.
    ASSERT_TRUE(Run("subject = string.rep('a', 1048576) deep = string.rep('a?', 1048576)"));
    for (const char* call : {"string.find(subject, deep)", "string.match(subject, deep)",
                             "string.gmatch(subject, deep)()", "string.gsub(subject, deep, '')"})
        EXPECT_EQ(Answers(game, call),
                  "boolean:false|string:[string \"return " + std::string(call) + "\"]:1: pattern too complex")
            << call;
    // Up to the bound a pattern matches as it always did.
    const std::string within = "string.find(string.rep('a', 300), string.rep('a?', 150))";
    EXPECT_EQ(Answers(game, within), "boolean:true|number:1|number:150");
    EXPECT_EQ(Answers(game, within), Answers(stock, within));
    const auto optional = [](int items) {
        return "string.find(string.rep('a', 300), string.rep('a?', " + std::to_string(items) + "))";
    };
    EXPECT_EQ(Answers(game, optional(StringPatterns::kMaxDepth)),
              "boolean:true|number:1|number:" + std::to_string(StringPatterns::kMaxDepth));
    const std::string deeper = Answers(game, optional(StringPatterns::kMaxDepth + 1));
    EXPECT_EQ(deeper.rfind("boolean:false|", 0), 0u) << deeper;
    EXPECT_NE(deeper.find("]:1: pattern too complex"), std::string::npos) << deeper;
}

} // namespace
} // namespace scripttest::StringPatterns_test
