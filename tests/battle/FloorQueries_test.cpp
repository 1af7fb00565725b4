// The floor's exit among its exit traps, the stage rank and opened words the scripts answer on a real Lua
// state, and the kotodama, youkon and youriki checks of a defeat.
#include "battle/logic/btFloorQueries.h"
#include "battle/logic/defeat_drops.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "script/LuaScript.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <lua.hpp>

namespace FloorQueries_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

constexpr int32_t kLow = int32_t(0x80000001u), kHigh = int32_t(0x80000002u), kFinal = int32_t(0x80000005u);

class FloorQueries : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777220, "type": 3, "equip_class": 2},
            {"id": 16777221, "type": 3, "equip_class": 1},
            {"id": 120, "type": 12, "flags71": 32},
            {"id": 121, "type": 12, "flags71": 32},
            {"id": 130, "type": 12},
            {"id": 140, "type": 12, "flags74": 64}])");
        SetTable(u"btFloorVelmorra", "floor", R"([{"id": 1, "floor_level": 3}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"135266424": "Word of the deep"}})"));
        btText::reset();
        btText::install_text_source();
        Start({});
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    lua_State* L() { return Script::Get()->L; }
};

TEST_F(FloorQueries, TheExitSearchPrefersFinalCodesThenTheHighExit) {
    struct Case {
        std::vector<int32_t> codes;
        int32_t code;
    };
    const Case cases[] = {{{}, 0},
                          {{kLow}, kLow},
                          {{kLow, kHigh}, kHigh},
                          {{kHigh, kLow}, kHigh},
                          {{kLow, kFinal, kHigh}, kFinal},
                          {{7, 9}, 0}};
    for (const Case& c : cases) {
        Battle().lowers.entries.clear();
        int32_t x = 1;
        for (int32_t code : c.codes)
            AddTrap(16777220, x++, 1)->no = code;
        AddTrap(16777221, x, 1)->no = kFinal;
        const destination_t found = logic::find_exit_default(Battle());
        EXPECT_EQ(found.code, c.code) << c.codes.size();
        EXPECT_EQ(found.kind, c.code ? 4 : -1);
        EXPECT_EQ(found.object != nullptr, c.code != 0);
    }
}

TEST_F(FloorQueries, TheStageRankFallsBackToOne) {
    EXPECT_EQ(stage_rank_of(nullptr, 5), 1) << "no script host";
    struct Case {
        const char* body;
        int32_t rank;
    };
    for (const Case c : {Case{"return 3", 3}, Case{"return 0", 1}, Case{"return 'high'", 1},
                         Case{"error('no rank')", 1}, Case{"return", 1}}) {
        ASSERT_TRUE(Run(std::string("function BTL_GetStageRank(id) ") + c.body + " end"));
        const int top = lua_gettop(L());
        EXPECT_EQ(stage_rank_of(L(), 5), c.rank) << c.body;
        EXPECT_EQ(lua_gettop(L()), top) << "the stack is put back";
    }
}

TEST_F(FloorQueries, AKotodamaDropsOnlyWhileItsWordIsNotOpened) {
    EXPECT_EQ(kotodama_text_id(125, 1), 0x08100078);
    EXPECT_EQ(kotodama_text_id(0, 0), 0);
    struct Case {
        const char* answer;
        int32_t text;
    };
    for (const Case c : {Case{"0", 0x08100078}, Case{"1", 0}, Case{"'0'", 0}, Case{"error('x')", 0}}) {
        ASSERT_TRUE(Run(std::string("function BTL_GetOpenedKotodama(id) return ") + c.answer + " end"));
        EXPECT_EQ(logic::kotodama_drop(Battle(), 125, true), c.text) << c.answer;
    }
    ASSERT_TRUE(Run("function BTL_GetOpenedKotodama(id) return 0 end"));
    Battle().kotodama_boss = false;
    EXPECT_EQ(logic::kotodama_drop(Battle(), 125, true), 0) << "the boss switch is off";
    EXPECT_EQ(logic::kotodama_drop(Battle(), 95, true), 0) << "no text for the family";
}

TEST_F(FloorQueries, OrdinaryKotodamaDrawOnTheChanceAndPutItBackForFlaggedRows) {
    ASSERT_TRUE(Run("function BTL_GetOpenedKotodama(id) return 0 end"));
    SetConfig({{43, "1.0"}});
    EXPECT_EQ(logic::kotodama_drop(Battle(), 125, false), 0x08100078);
    const Xorshift::xorshift_t<32> before = data::dungeon().get().seed[26];
    EXPECT_EQ(logic::kotodama_drop(Battle(), 140, false), 0) << "byte 74 bit 6";
    EXPECT_EQ(data::dungeon().get().seed[26].x, before.x) << "the generator is put back";
    Battle().kotodama_zako = false;
    EXPECT_EQ(logic::kotodama_drop(Battle(), 125, false), 0);
}

TEST_F(FloorQueries, YoukonStopsAtItsLimit) {
    Battle().stage_floor_row = info::floor_row(1)->data();
    (*Battle().stage_record)[1] = 1;
    SetConfig({{186, "5"}});
    data::set_ivalue(4, 4);
    EXPECT_EQ(logic::youkon_drop(Battle(), true, false), 2);
    EXPECT_EQ(logic::youkon_drop(Battle(), false, false), 0) << "the floor's rate is 0";
    data::set_ivalue(4, 5);
    EXPECT_EQ(logic::youkon_drop(Battle(), true, false), 0) << "at the limit";
    EXPECT_EQ(logic::drop_level(Battle(), 0), 0);
}

TEST_F(FloorQueries, AFamilysLastLivingMemberGivesTheBossLikeYouriki) {
    Battle().stage_floor_row = info::floor_row(1)->data();
    (*Battle().stage_record)[1] = 1;
    SetConfig({{197, "1"}, {198, "9"}});
    auto first = AddEnemy(120, 2, 2, 1, 0x200);
    auto second = AddEnemy(121, 3, 2, 1, 0x200);
    EXPECT_EQ(logic::youriki_drop(Battle(), 120, *first, false), 0)
        << "a member lives: ordinary, and the floor's rate is 0";
    Battle().units.erase(second->id);
    EXPECT_EQ(logic::youriki_drop(Battle(), 120, *first, false), 2) << "the family's last";
    EXPECT_TRUE(Battle().lyriki.count(120));
    EXPECT_EQ(logic::youriki_drop(Battle(), 120, *first, false), 0) << "met already: ordinary";
    auto plain = AddEnemy(130, 4, 2, 1, 0x200);
    EXPECT_EQ(logic::youriki_drop(Battle(), 130, *plain, false), 2) << "no family flag: always boss-like";
    data::sections().vyriki.edit()[130] = 9;
    EXPECT_EQ(logic::youriki_drop(Battle(), 130, *plain, false), 0) << "at the youriki limit";
}

} // namespace

} // namespace FloorQueries_test
