// Valet records: creation with base level and stored builds, experience and best experience, the build-up
// cost series and the build-up itself, youkon limits and costs, youriki and ranks, battle HP.
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace Valets_test {

using namespace quillon::data;
using quillon::info::level_result_t;

namespace {

constexpr int32_t imp = 0x20000005;   // base level 5, race number 77
constexpr int32_t shade = 0x20000006; // base level 1, race number 77, transient
constexpr int32_t wisp = 0x20000007;  // base level 1, no race number

class ValetsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 10},
            {"experience": 30}, {"experience": 60}, {"experience": 100}, {"experience": 150},
            {"experience": 210}, {"experience": 280}, {"experience": 360}, {"experience": 450}])");
        set_table(u"btUnit", "unit", R"([
            {"id": 536870917, "type": 1, "base_level": 5, "stats": [40, 1, 1, 1]},
            {"id": 536870918, "type": 1, "base_level": 1, "unit_flags": 4, "stats": [0.5, 1, 1, 1]},
            {"id": 536870919, "type": 1, "base_level": 1}])");
        set_table(u"btRaceNo", "raceno", R"([{"kind": 131104, "unit_id": 536870917, "value": 77},
            {"kind": 131104, "unit_id": 536870918, "value": 77}])");
        config({});
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        reset_max_level_for_testing();
        MasterDataTest::TearDown();
    }
    // A configuration (the valet entries missing unless given) and a fresh game state over it.
    void config(const std::vector<std::pair<size_t, std::string>>& entries) {
        std::vector<std::pair<size_t, std::string>> all;
        for (size_t n : {6, 7, 8, 10, 11, 12, 13, 186, 187, 188, 197})
            all.emplace_back(n, "null");
        all.insert(all.end(), entries.begin(), entries.end());
        set_config(all);
        testsupport::LogCapture quiet;
        reset_game_state();
        reset_max_level_for_testing();
    }
    // Missing entries are written as empty ones, which the store reports while loading.
    testsupport::LogCapture quiet_;

    valet_t& make(int32_t id, level_t level) {
        valet_t& v = dvalet_for_change()[id];
        v.unit = id;
        v.level = level;
        return v;
    }
};

} // namespace

TEST_F(ValetsTest, CreationAppliesTheBaseLevelAndOnlyLowersToTheRequestedLevel) {
    valet_lookup_t low = find_or_create_valet(imp, 1);
    ASSERT_TRUE(low.record);
    EXPECT_TRUE(low.created);
    EXPECT_EQ(low.record->level, level_t(1, 5, 0));
    EXPECT_EQ(valet_best_level(imp), 5);
    EXPECT_EQ(best_exp_of(imp), 100);

    dvalet_for_change().clear();
    sections().bexp.edit().clear();
    valet_lookup_t high = find_or_create_valet(imp, 8);
    EXPECT_EQ(high.record->level, level_t(5, 5, 100));
    EXPECT_EQ(best_exp_of(imp), 0);

    valet_lookup_t again = find_or_create_valet(imp, 1);
    EXPECT_EQ(again.record, high.record);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.record->level.level, 5);

    EXPECT_FALSE(find_or_create_valet(0, 1).record);
    EXPECT_FALSE(find_or_create_valet(0x20000099, 1).record);
    EXPECT_EQ(find_or_create_valet(shade, 1).record->transient, 1);
}

TEST_F(ValetsTest, AStoredBuildMovesIntoTheFirstValetOfItsRaceOnly) {
    build()[77] = valet_build_t{40, 3, 1, 9, {60, 10, 5}};
    valet_t* first = find_or_create_valet(imp, 100).record;
    ASSERT_TRUE(first);
    // Kind 1 takes the whole allowance of 50, leaving none for kinds 2 and 3.
    EXPECT_EQ(first->youkon_points[1], 50);
    EXPECT_EQ(first->youkon_points[2], 0);
    EXPECT_EQ(first->youkon_points[3], 0);
    EXPECT_EQ(valet_youriki(imp), 3);
    EXPECT_EQ(valet_youriki_rank(imp), 1);
    EXPECT_EQ(best_exp_of(imp), 40);
    EXPECT_TRUE(build().empty());

    valet_t* second = find_or_create_valet(shade, 100).record;
    ASSERT_TRUE(second);
    EXPECT_EQ(valet_youriki(shade), 0);
    EXPECT_EQ(second->youkon_points[1], 0);
}

TEST_F(ValetsTest, AddingDropsTheCaptureCountAndActiveSetAnswersCounts) {
    sections().cvalet.edit()[wisp] = 3;
    EXPECT_TRUE(add_valet(wisp, 1).record);
    EXPECT_EQ(sections().cvalet.get().count(wisp), 0u);

    EXPECT_EQ(avalet_lookup(wisp, true), 1);
    EXPECT_EQ(avalet_lookup(wisp, true), 0);
    EXPECT_EQ(avalet_lookup(wisp, false), 1);
    EXPECT_EQ(avalet_lookup(wisp, false), 0);
    EXPECT_EQ(avalet_lookup(0, true), 0);
}

TEST_F(ValetsTest, ExperienceAndLevels) {
    config({{7, "6"}});
    valet_t& v = make(wisp, {6, 6, 150});
    // At the cap nothing remains even though the table goes on.
    EXPECT_EQ(remaining_exp(wisp), 0);
    v.level = {3, 3, 40};
    EXPECT_EQ(remaining_exp(wisp), 20);
    EXPECT_EQ(remaining_exp(imp), 0);

    EXPECT_EQ(v.add_exp(65), (level_result_t{2, 3, 5}));
    EXPECT_EQ(v.level, level_t(5, 5, 105));
    EXPECT_EQ(v.add_exp(-1000), (level_result_t{-1, 5, 5}));
    EXPECT_EQ(v.level, level_t(1, 5, 0));
    // The cap holds the level; the experience is kept within its range.
    v.add_exp(400);
    EXPECT_EQ(v.level.level, 6);
    EXPECT_EQ(v.level.experience, 209);

    EXPECT_EQ(v.assign_growth(7, 9, 300), (level_result_t{2, 6, 9}));
    EXPECT_EQ(v.assign_growth(8, 9, 300), (level_result_t{1, 9, 9}));
    EXPECT_EQ(v.assign_growth(8, 9, 301), (level_result_t{}));
    EXPECT_EQ(v.assign_growth(2, 9, 10), (level_result_t{-1, 9, 9}));

    v.level = {2, 2, 15};
    record_valet_best(wisp);
    EXPECT_EQ(best_exp_of(wisp), 15);
    v.level.experience = 12;
    record_valet_best(wisp);
    EXPECT_EQ(best_exp_of(wisp), 15);
}

TEST_F(ValetsTest, BuildUpCostSeries) {
    config({{10, "4"}, {11, "1000"}, {12, "0.5"}, {13, "100"}});
    EXPECT_EQ(buildup_cost_table(), (std::vector<int32_t>{0, 300, 400, 600, 1000}));
    EXPECT_EQ(cumulative_buildup_costs(1, 99, false), (std::vector<int32_t>{0, 400, 1000, 2000}));
    set_ivalue(3, 999);
    EXPECT_EQ(cumulative_buildup_costs(-5, 99, true), (std::vector<int32_t>{0, 300, 700}));
    EXPECT_TRUE(cumulative_buildup_costs(4, 99, false).empty());
    EXPECT_TRUE(cumulative_buildup_costs(3, 2, false).empty());

    // A growing series saturates instead of overflowing, also in the running totals.
    config({{10, "40"}, {11, "2000000000"}, {12, "3.0"}, {13, "100"}});
    const std::vector<int32_t>& table = buildup_cost_table();
    ASSERT_EQ(table.size(), 41u);
    EXPECT_EQ(table[40], 2000000000);
    EXPECT_EQ(table[1], INT32_MAX);
    EXPECT_EQ(cumulative_buildup_costs(0, 40, false).back(), INT32_MAX);

    // The game-state reset empties the table; the next use rebuilds it from the configuration.
    config({{10, "1"}, {11, "7"}});
    EXPECT_EQ(buildup_cost_table(), (std::vector<int32_t>{0, 7}));
}

TEST_F(ValetsTest, BuildUpRaisesTheBestExperienceAndPaysFromThePool) {
    config({{7, "10"}, {10, "4"}, {11, "1000"}, {12, "0.5"}, {13, "100"}});
    valet_t& v = make(wisp, {2, 2, 15});
    sections().bexp.edit()[wisp] = 30;
    EXPECT_EQ(valet_buildup_costs(wisp, false), (std::vector<int32_t>{0, 1000}));

    set_ivalue(3, 999);
    EXPECT_FALSE(buildup_valet(wisp, 1));
    EXPECT_FALSE(buildup_valet(wisp, 2)); // as many level-ups as the list has entries
    EXPECT_FALSE(buildup_valet(0, 1));
    EXPECT_EQ(ivalue_at(3), 999);
    EXPECT_EQ(v.level, level_t(2, 2, 15));
    EXPECT_EQ(best_exp_of(wisp), 30);

    set_ivalue(3, 1500);
    std::optional<level_result_t> done = buildup_valet(wisp, 1);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, (level_result_t{2, 3, 4}));
    EXPECT_EQ(ivalue_at(3), 500);
    EXPECT_EQ(best_exp_of(wisp), 60);
    EXPECT_EQ(v.level.experience, 15);
    EXPECT_EQ(v.level.level, 2);
    EXPECT_EQ(valet_best_level(wisp), 4);
}

TEST_F(ValetsTest, YoukonPoolLimitsAndCosts) {
    config({{186, "100"}, {187, "50"}, {188, "3"}});
    EXPECT_EQ(set_youkon(150), 100);
    EXPECT_EQ(ivalue_at(4), 100);
    EXPECT_EQ(set_youkon(-5), -100);

    valet_t& v = make(wisp, {1, 1, 0});
    v.youkon_points[1] = 10;
    v.youkon_points[2] = 5;
    struct case_t {
        int32_t index, limit;
    } limits[] = {{1, 45}, {2, 40}, {3, 35}, {4, 50}};
    for (const auto& c : limits)
        EXPECT_EQ(valet_youkon_limit(wisp, c.index), c.limit) << c.index;
    EXPECT_EQ(valet_youkon_points(wisp, 4), 15);
    EXPECT_EQ(valet_youkon_limit(imp, 1), 0);
    EXPECT_EQ(valet_youkon_record(imp)[1], 0);

    EXPECT_EQ(v.youkon_cost(1, 20), 30);
    EXPECT_EQ(v.youkon_cost(1, 100), 105); // limited to 45
    EXPECT_EQ(v.youkon_cost(1, 5), 0);
    EXPECT_EQ(valet_youkon_add_cost(wisp, 2, 4), 12);
    EXPECT_EQ(valet_youkon_add_cost(wisp, 2, 0), 0);

    config({{187, "50"}, {188, "null"}});
    valet_t& w = make(wisp, {1, 1, 0});
    EXPECT_EQ(w.youkon_cost(1, 20), 0);
}

TEST_F(ValetsTest, YourikiCapRanksAndPlans) {
    config({{197, "3"}, {198, "10"}, {199, "5"}, {200, "20"}, {201, "7"}, {202, "30"}, {203, "9"}});
    set_table(u"btMaster", "master", R"([{"unit_id": 536870919, "skill0": 7, "from0": 32767, "to0": 2},
        {"unit_id": 536870917, "skill0": 7, "from0": 3, "to0": 9}])");
    make(wisp, {1, 1, 0});
    EXPECT_EQ(youriki_cap(), 30);
    EXPECT_EQ(youriki_requirement(2), 20);
    EXPECT_EQ(youriki_requirement(4), 0);
    EXPECT_EQ(set_valet_youriki(wisp, 0, 50), 30);
    EXPECT_EQ(valet_youriki(wisp), 30);
    EXPECT_EQ(set_valet_youriki(wisp, 30, 30), 0);
    EXPECT_EQ(set_valet_youriki(wisp, 30, 0), -30);
    EXPECT_EQ(sections().vyriki.get().count(wisp), 0u);

    EXPECT_EQ(highest_skill_rank(wisp), 2);
    EXPECT_EQ(highest_skill_rank(imp), 3); // a level slot allows every rank
    EXPECT_EQ(highest_skill_rank(shade), 0);

    set_valet_youriki(wisp, 0, 25);
    set_ivalue(3, 100);
    EXPECT_EQ(plan_youriki_rank(wisp, 0, 2), (youriki_rank_plan_t{1, 12, 20, 2}));
    EXPECT_EQ(plan_youriki_rank(wisp, 0, 5), (youriki_rank_plan_t{-1, 12, 20, 2}));
    EXPECT_EQ(plan_youriki_rank(wisp, 2, 2).code, 0);
    set_ivalue(3, 11);
    EXPECT_EQ(try_set_valet_youriki_rank(wisp, 2).code, 0);

    // A refused raise leaves rank, youriki and pool as they were.
    youriki_raise_t refused = raise_valet_youriki_rank(wisp, 2);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(valet_youriki_rank(wisp), 0);
    EXPECT_EQ(ivalue_at(3), 11);
    EXPECT_EQ(valet_youriki(wisp), 25);

    youriki_raise_t raised = raise_valet_youriki_rank(wisp, 1);
    EXPECT_TRUE(raised.ok);
    EXPECT_EQ(valet_youriki_rank(wisp), 1);
    EXPECT_EQ(ivalue_at(3), 6);
    EXPECT_EQ(set_valet_youriki_rank(wisp, 9), 1);
    EXPECT_EQ(valet_youriki_rank(wisp), 2);

    config({{197, "null"}});
    EXPECT_EQ(highest_skill_rank(wisp), 0);
    EXPECT_EQ(youriki_cap(), 0);
}

TEST_F(ValetsTest, BattleHitPoints) {
    testsupport::LogCapture quiet; // no growth table
    EXPECT_EQ(valet_hp_of(0), 0.0);
    EXPECT_EQ(valet_hp_of(wisp), DBL_MAX);
    status().get();
    EXPECT_EQ(valet_hp_of(wisp), DBL_MAX);
    EXPECT_TRUE(set_valet_hp(wisp, 12.5));
    EXPECT_EQ(valet_hp_of(wisp), 12.5);
    EXPECT_FALSE(set_valet_hp(0, 3.0));

    EXPECT_EQ(valet_max_hp(0x20000099), 1.0);
    EXPECT_EQ(valet_max_hp(imp), 40.0); // no growth row: the base stats
    EXPECT_EQ(valet_max_hp(shade), 1.0);
}

} // namespace Valets_test
