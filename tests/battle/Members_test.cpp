// Queries over the battle's registered members: living counts, lookups by btUnit id, the targetable members,
// the leader, the members before and after a unit, the order key and whether a valet can be called.
#include "battle/logic/members.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/FakeUnit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Members_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::FakeUnit;

class Members : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1},
                                         {"id": 30, "type": 1, "placement": 1},
                                         {"id": 31, "type": 1, "placement": 1}])");
    }
    // A registered member with a row id, key order and life.
    std::shared_ptr<FakeUnit> Member(int32_t id, int32_t row_id, uint32_t order, double life = 10.0) {
        auto u = battletest::MakeUnit(id, row_id, order, false, life);
        u->type = 0x02;
        Battle().register_object(u);
        kept.push_back(u);
        return u;
    }
    std::shared_ptr<unit::player_unit_t> Player(double life) {
        data::status().edit().hp = life;
        auto p = AddUnit<unit::player_unit_t>(10, 1, 1, 0x01);
        return p;
    }
    std::vector<std::shared_ptr<FakeUnit>> kept;
};

TEST_F(Members, CountsLookupsAndTargets) {
    auto a = Member(101, 30, 1);
    auto b = Member(102, 31, 2, 0.5);
    auto c = Member(103, 32, 3);
    c->passives.insert(131);
    EXPECT_EQ(logic::count_living_members(Battle()), 2);
    EXPECT_TRUE(logic::has_members(Battle(), true));
    EXPECT_EQ(logic::member_by_id(Battle(), 31, false), b);
    EXPECT_EQ(logic::member_by_id(Battle(), 31, true), nullptr);
    EXPECT_EQ(logic::member_by_id(Battle(), 0, false), nullptr);
    EXPECT_EQ(logic::member_by_id(Battle(), 29, false), nullptr);
    EXPECT_TRUE(logic::watch_reached(Battle(), 31, false));
    EXPECT_FALSE(logic::watch_reached(Battle(), 31, true));
    EXPECT_FALSE(logic::watch_reached(Battle(), 0, false));
    EXPECT_EQ(logic::targetable_members(Battle(), false), (std::vector<std::shared_ptr<unit::unit_t>>{a, b}));
    EXPECT_EQ(logic::targetable_members(Battle(), true), (std::vector<std::shared_ptr<unit::unit_t>>{a}));

    a->life_value = b->life_value = c->life_value = 0.0;
    EXPECT_EQ(logic::count_living_members(Battle()), 0);
    EXPECT_FALSE(logic::has_members(Battle(), true));
    EXPECT_TRUE(logic::has_members(Battle(), false));
}

TEST_F(Members, TheLeaderIsTheFirstLivingMemberElseTheLivingPlayer) {
    auto a = Member(101, 30, 1, 0.0);
    auto b = Member(102, 31, 2);
    EXPECT_EQ(logic::leader(Battle()), b);
    b->life_value = 0.0;
    EXPECT_EQ(logic::leader(Battle()), nullptr);
    auto p = Player(20.0);
    EXPECT_EQ(logic::leader(Battle()), p);
    data::status().edit().hp = 0.5;
    EXPECT_EQ(logic::leader(Battle()), nullptr);
}

TEST_F(Members, BeforeAfterAndFirst) {
    auto a = Member(101, 30, 1);
    auto b = Member(102, 31, 2, 0.0);
    auto c = Member(103, 32, 3);
    auto p = Player(20.0);
    EXPECT_EQ(logic::member_before(Battle(), *c, false, false), b);
    EXPECT_EQ(logic::member_before(Battle(), *c, false, true), a);
    EXPECT_EQ(logic::member_before(Battle(), *a, false, false), p)
        << "the first member's predecessor is the player";
    data::status().edit().hp = 0.0;
    EXPECT_EQ(logic::member_before(Battle(), *a, true, false), nullptr);
    EXPECT_EQ(logic::member_before(Battle(), *a, false, false), p);
    EXPECT_EQ(logic::member_after(Battle(), *a, false), b);
    EXPECT_EQ(logic::member_after(Battle(), *a, true), c);
    EXPECT_EQ(logic::member_after(Battle(), *c, false), nullptr);
    EXPECT_EQ(logic::member_after(Battle(), *p, false), nullptr) << "the player is not registered";
    EXPECT_EQ(logic::first_member(Battle(), false), a);
    a->life_value = 0.0;
    EXPECT_EQ(logic::first_member(Battle(), true), c);

    // A unit whose own key leads elsewhere is found by a scan.
    c->key = unit_key_t{1, false};
    EXPECT_EQ(logic::member_before(Battle(), *c, false, false), b);
}

TEST_F(Members, ExpiredEntriesAreSkippedByNestedWalksAndErasedByTheOutermost) {
    auto a = Member(101, 30, 1);
    Member(102, 31, 2);
    auto c = Member(103, 32, 3);
    kept.erase(kept.begin() + 1);
    EXPECT_EQ(Battle().object_registry.entries.size(), 3u);
    {
        unit::registry_walk_t outer(Battle().object_registry);
        EXPECT_EQ(logic::count_living_members(Battle()), 2);
        EXPECT_EQ(logic::member_after(Battle(), *a, false), c);
        EXPECT_EQ(Battle().object_registry.entries.size(), 3u);
    }
    EXPECT_EQ(logic::count_living_members(Battle()), 2);
    EXPECT_EQ(Battle().object_registry.entries.size(), 2u);
}

TEST_F(Members, OrderKeysPutThePlayerFirstAndUnkeyedUnitsLast) {
    auto a = Member(101, 30, 7);
    auto p = Player(20.0);
    auto stray = battletest::MakeUnit(200, 40);
    stray->type = 0x100; // no player-side byte
    auto unregistered = battletest::MakeUnit(201, 41);
    unregistered->type = 0x02;
    EXPECT_EQ(logic::registry_key_of(Battle(), *p), (order_key_t{-1, 0}));
    EXPECT_EQ(logic::registry_key_of(Battle(), *a), (order_key_t{7, 0}));
    EXPECT_EQ(logic::registry_key_of(Battle(), *stray), (order_key_t{2147483647, 0}));
    EXPECT_EQ(logic::registry_key_of(Battle(), *unregistered), (order_key_t{2147483647, 0}));
    EXPECT_LT(logic::registry_key_of(Battle(), *p), logic::registry_key_of(Battle(), *a));
    EXPECT_LT(logic::registry_key_of(Battle(), *a), logic::registry_key_of(Battle(), *stray));
    EXPECT_LT((order_key_t{2147483647, 0}), (order_key_t{-5, 1})) << "the flag decides first";
}

TEST_F(Members, AValetCanBeCalledOnlyWhenNoneOfItsRowIsOnTheFloor) {
    EXPECT_FALSE(logic::can_call_valet(Battle(), 30)) << "no player";
    auto p = Player(20.0);
    EXPECT_TRUE(logic::can_call_valet(Battle(), 30));
    const logic::valet_call_check_t check = logic::valet_call_check(Battle(), 30);
    EXPECT_EQ(check.player, p);
    ASSERT_TRUE(check.row);
    EXPECT_EQ(check.row->id(), 30);
    EXPECT_FALSE(logic::can_call_valet(Battle(), 99)) << "no row";
    // A dead valet of the row still on the floor blocks the call while its pointer lives.
    auto dead = Member(101, 30, 1, 0.0);
    EXPECT_FALSE(logic::can_call_valet(Battle(), 30));
    kept.clear();
    dead.reset();
    EXPECT_TRUE(logic::can_call_valet(Battle(), 30));
}

} // namespace

} // namespace Members_test
