// The warpable record: the free default, a valet whose led unit is gone, the per-command counters, the
// conditions that keep a unit in place, the warping made once, and the skills usable while warping.
#include "battle/logic/warpable.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace Warpable_test {

namespace {

using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;

constexpr int32_t walker = 0x20000011, hold_condition = 0x24000006, warp_skill = 0x22000001,
                  plain_skill = 0x22000002;

class Warpable : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        SetTable(u"btSkill", "skill", R"([
            {"id": 570425345, "kind": 2, "flag_bytes": [0, 0, 0, 32]},
            {"id": 570425346, "kind": 2, "flag_bytes": [2, 0, 0, 32]}])");
        UsePictureFloor({"########", "#111111#", "#111111#", "########"});
        leader = AddUnit(walker, 1, 1, 0x01);
        follower = AddUnit(walker, 3, 1, 0x02);
        follower->ai = std::make_shared<ai_t>(*follower);
        Battle().register_object(follower);
        Battle().register_object(leader);
        data::dung2().flag = true;
        data::dung2().count_a = 3;
        follower->ai->valet_count_a = 2;
    }
    warpable_t Following() { return warpable_t({3, 1, 4}, {1, 2, 2}, leader, follower); }

    std::shared_ptr<battletest::BenchUnit> leader, follower;
};

TEST_F(Warpable, TheDefaultPermitsEverythingAndNeverWarps) {
    warpable_t free;
    EXPECT_FALSE(free.may_warp());
    EXPECT_EQ(free.get_warping(), nullptr);
    EXPECT_TRUE(free.permits(nullptr, nullptr));
    EXPECT_FALSE(free.may_warp_now(*follower));
    EXPECT_EQ(free.first.dir, -1);
}

TEST_F(Warpable, WarpsOncePerCommandWhileNothingHoldsTheUnit) {
    warpable_t w = Following();
    EXPECT_TRUE(w.may_warp_now(*follower));
    EXPECT_FALSE(w.may_warp_now(*leader)) << "only the following unit";
    EXPECT_EQ(w.following_unit_is(*follower), follower.get());
    EXPECT_EQ(w.following_unit_is(*leader), nullptr);

    follower->ai->valet_count_a = 3;
    EXPECT_FALSE(w.may_warp_now(*follower)) << "a second warp in one command";
    follower->ai->valet_count_a = 2;

    data::condition_entry_t held;
    held.source = hold_condition;
    follower->condition_list.emplace(0, held);
    EXPECT_FALSE(w.may_warp_now(*follower));
    follower->condition_list.clear();

    Battle().units.erase(leader->id);
    leader.reset();
    EXPECT_FALSE(w.may_warp_now(*follower)) << "the led unit was removed";
}

TEST_F(Warpable, TheWarpingPlacesTheUnitOnceAndBringsItBack) {
    warpable_t w = Following();
    std::shared_ptr<warping_t> warping = w.get_warping();
    ASSERT_NE(warping, nullptr);
    EXPECT_EQ(follower->area.low, (quillon::stratum::grid_point{1, 2}));
    EXPECT_EQ(follower->dir, 2);
    EXPECT_EQ(w.get_warping(), warping) << "one warping while it lives";
    warping.reset();
    EXPECT_EQ(follower->area.low, (quillon::stratum::grid_point{3, 1}));
}

TEST_F(Warpable, OnlyWarpSkillsStay) {
    unit::default_attack_t usable{warp_skill}, other{plain_skill}, missing{0x22000099};
    std::vector<unit::attack_candidate_t> list = {{&other}, {&usable}, {&missing}, {&usable, 1}};
    auto end = keep_warp_skills(list);
    ASSERT_EQ(end - list.begin(), 2);
    EXPECT_EQ(list[0].entry, &usable);
    EXPECT_EQ(list[1].first, 1);

    std::vector<unit::attack_candidate_t> none = {{&other}, {&missing}};
    EXPECT_EQ(keep_warp_skills(none), none.begin());
    warpable_t w = Following();
    EXPECT_FALSE(w.permits(nullptr, quillon::info::skill_row(plain_skill)->data()));
    EXPECT_TRUE(w.permits(nullptr, quillon::info::skill_row(warp_skill)->data()));
}

} // namespace

} // namespace Warpable_test
