// The battle's scaled amounts: the watch factor (never for entries 49 and 50), the reached warning level's
// factor and the difficulty's amount factor, rounded half up; and the deviltry set counted again only when
// the valet change counter moved.
#include "battle/state/btGlobals.h"
#include "battle/logic/amounts.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BattleAmounts_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

class BattleAmounts : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([{"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]}])");
    }
};

TEST_F(BattleAmounts, AmountsScaleByTheWatchTheWarningAndTheDifficulty) {
    SetConfig({{48, "3"}, {49, "3"}, {51, "7"}, {52, "1.5"}, {62, "2.0"}});
    system_t& b = Battle();
    EXPECT_EQ(logic::scaled_config_amount(b, 48), 3) << "nobody watched";
    EXPECT_EQ(logic::scaled_config_amount(b, 51), 7);
    auto boss = AddUnit(50, 1, 1, 0x200);
    b.watch_list.push_back(boss);
    EXPECT_EQ(logic::scaled_config_amount(b, 48), 5) << "3 x 1.5 + 0.5";
    EXPECT_EQ(logic::scaled_config_amount(b, 49), 3) << "49 never takes the watch factor";
    EXPECT_EQ(logic::base_amount(b), 2) << "1.5 + 0.5";
    b.warning_state.current_level = 2;
    EXPECT_EQ(logic::scaled_amount(b, 7, false), 14) << "level 2 scales by entry 62";
    EXPECT_EQ(logic::scaled_amount(b, 3, true), 9);
    boss->life_value = 0.0;
    b.warning_state.current_level = -1;
    EXPECT_EQ(logic::scaled_config_amount(b, 48), 3) << "the watched unit fell";
    EXPECT_TRUE(b.watch_list.empty());
}

TEST_F(BattleAmounts, ALowerWatchFactorRoundsDown) {
    SetConfig({{52, "1.4"}});
    EXPECT_EQ(logic::scaled_amount(Battle(), 3, true), 4) << "4.2 + 0.5";
}

TEST_F(BattleAmounts, TheDeviltrySetIsCountedAgainOnlyWhenTheValetCounterMoved) {
    SetTable(u"btSkill", "skill", R"([{"id": 11, "cost": 2}, {"id": 12, "cost": 3}])");
    SetTable(u"btDeviltry", "deviltry", R"([{"skill_id": 11, "threshold": 0, "slot_skill": 11},
                                            {"skill_id": 12, "threshold": 1, "slot_skill": 12}])");
    system_t& b = Battle();
    const info::deviltry_set_t* first = &logic::unsettled_count_cache(b);
    EXPECT_EQ(first->entries.size(), 1u);
    data::dvalet_for_change()[30] = data::valet_t{};
    EXPECT_EQ(&logic::unsettled_count_cache(b), first) << "the counter did not move";
    EXPECT_EQ(logic::unsettled_count_cache(b).entries.size(), 1u);
    ++battle_globals().valet_change_counter;
    EXPECT_EQ(logic::unsettled_count_cache(b).entries.size(), 2u) << "one valet now";
}

} // namespace

} // namespace BattleAmounts_test
