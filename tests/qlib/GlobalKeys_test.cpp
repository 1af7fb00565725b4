// The global key strings hold exactly the names that writers and readers share.
#include "qlib/GlobalKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace GlobalKeys_test {

using namespace quillon::keys;

namespace {
std::string text(const key_string& k) {
    return k.c_str() ? std::string(k.c_str()) : std::string();
}
} // namespace

TEST(GlobalKeysTest, EachGroupHoldsItsKeysInOrder) {
    {
        const char* expected[] = {"battle", "inf",      "ivalue",    "fvalue", "svalue",   "pc",     "exist",
                                  "svalet", "lvalet",   "cvalet",    "hvalet", "kvalet",   "pvalet", "dvalet",
                                  "avalet", "valet",    "vyriki",    "ryriki", "oyriki",   "skill",  "items",
                                  "strage", "delivery", "notimport", "build",  "result",   "rvalue", "rflags",
                                  "key_kb", "status",   "dungeon",   "dung2",  "shortcut", "pwords", "kill",
                                  "bexp",   "rdrp",     "rem"};
        ASSERT_EQ(state::count, sizeof expected / sizeof expected[0]);
        std::set<std::string> seen;
        for (size_t i = 0; i < state::count; ++i) {
            EXPECT_EQ(text(*state::all[i]), expected[i]);
            EXPECT_TRUE(seen.insert(text(*state::all[i])).second) << expected[i];
        }
    }
    {
        const char* expected[] = {"pc", "ai", "general", "t_pt", "t_ent", "move_seed"};
        ASSERT_EQ(controller::count, sizeof expected / sizeof expected[0]);
        std::set<std::string> seen;
        for (size_t i = 0; i < controller::count; ++i) {
            EXPECT_EQ(text(*controller::all[i]), expected[i]);
            EXPECT_TRUE(seen.insert(text(*controller::all[i])).second) << expected[i];
        }
    }
    {
        const char* expected[] = {
            "seeds", "stratum", "marker", "type",    "x",          "z",           "dir",
            "name",  "rank",    "units",  "lowers",  "ver",        "turn",        "general",
            "gacnd", "radar",   "result", "rlocate", "ritem",      "rtrap",       "racqs",
            "racq",  "rbomb",   "renemy", "alert",   "anacoustic", "loss",        "dkfh",
            "stw",   "hi",      "reloc",  "lyki",    "lyriki",     "poison_rain", "thunder_storm"};
        ASSERT_EQ(battle::count, sizeof expected / sizeof expected[0]);
        std::set<std::string> seen;
        for (size_t i = 0; i < battle::count; ++i) {
            EXPECT_EQ(text(*battle::all[i]), expected[i]);
            EXPECT_TRUE(seen.insert(text(*battle::all[i])).second) << expected[i];
        }
    }
    {
        const char* expected[] = {"unit", "race", "type", "x",   "z",   "dir",     "seeds", "m_base",
                                  "no",   "ext",  "item", "npc", "rem", "general", "valet", "hug2"};
        ASSERT_EQ(unit::count, sizeof expected / sizeof expected[0]);
        std::set<std::string> seen;
        for (size_t i = 0; i < unit::count; ++i) {
            EXPECT_EQ(text(*unit::all[i]), expected[i]);
            EXPECT_TRUE(seen.insert(text(*unit::all[i])).second) << expected[i];
        }
    }
    EXPECT_EQ(state::count, 38u);
    EXPECT_EQ(battle::count, 35u);
    EXPECT_EQ(text(state::strage), "strage");
    EXPECT_EQ(text(state::notimport), "notimport");
}

TEST(GlobalKeysTest, OtherFixedNames) {
    EXPECT_EQ(std::u16string(config_store_name.c_str()), u"btConfig");
    EXPECT_EQ(text(volume_sample_se), "se076");
    EXPECT_EQ(text(volume_sample_voice), "Sy20040");
    EXPECT_EQ(text(volume_sample_back), "");
}

} // namespace GlobalKeys_test
