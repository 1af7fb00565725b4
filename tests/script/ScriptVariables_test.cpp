// The "SCR " chunk of the script variables.
#include "platform/win32/byteorder.h"
#include "script/LuaScript.h"

#include <gtest/gtest.h>

namespace scripttest::ScriptVariables_test {
namespace {

using ScriptVariablesTest = ::testing::Test;

TEST_F(ScriptVariablesTest, AChunkRoundTripsInStoreOrderWithAnEmptyName) {
    ScriptVariableStore store;
    store[""] = ScriptWord{1, 2};
    store["Zeta"] = ScriptWord{-1, 0};
    store["alpha"] = ScriptWord::FromReal(0.25);
    std::vector<BYTE> chunk = Script::WriteWordChunk(store);
    std::vector<BYTE> expected = {'S', 'C', 'R',  ' ',  1,    0,    0, 0, 0, 0,   0,   0,
                                  0,   1,   0,    0,    0,    2,    0, 0, 0, 'Z', 'e', 't',
                                  'a', 0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    put_le_u32(expected.data() + 8, (uint32_t)chunk.size());
    ASSERT_GE(chunk.size(), expected.size());
    EXPECT_EQ(std::vector<BYTE>(chunk.begin(), chunk.begin() + expected.size()), expected);
    ScriptVariableStore back;
    ASSERT_TRUE(Script::ReadWordChunk(back, chunk.data(), chunk.size()));
    EXPECT_EQ(back, store);
}

TEST_F(ScriptVariablesTest, DamagedChunksEmptyTheStore) {
    std::vector<BYTE> good = Script::WriteWordChunk({{"x", ScriptWord{5, 0}}});
    auto with = [&](auto change) {
        std::vector<BYTE> c = good;
        change(c);
        return c;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> chunk;
        bool ok;
        size_t count;
    } cases[] = {
        {"good", good, true, 1},
        {"header only", with([](auto& c) {
             c.resize(12);
             put_le_u32(c.data() + 8, 12);
         }),
         true, 0},
        {"wrong tag", with([](auto& c) { c[0] = 'X'; }), false, 0},
        {"size below the header", with([](auto& c) { put_le_u32(c.data() + 8, 11); }), false, 0},
        {"size beyond the bytes", with([](auto& c) { put_le_u32(c.data() + 8, (uint32_t)c.size() + 1); }),
         false, 0},
        {"value cut short", with([](auto& c) {
             c.pop_back();
             put_le_u32(c.data() + 8, (uint32_t)c.size());
         }),
         false, 0},
        {"no terminator", with([](auto& c) {
             c.resize(14);
             put_le_u32(c.data() + 8, 14);
         }),
         false, 0},
        {"shorter than a header", std::vector<BYTE>{'S', 'C', 'R', ' '}, false, 0},
    };
    for (const Case& c : cases) {
        ScriptVariableStore store{{"old", ScriptWord{1, 1}}};
        EXPECT_EQ(Script::ReadWordChunk(store, c.chunk.data(), c.chunk.size()), c.ok) << c.what;
        EXPECT_EQ(store.size(), c.count) << c.what;
    }
}

} // namespace
} // namespace scripttest::ScriptVariables_test
