// The battle's link over its own units: a unit's stand, its placement while an actor enters (put back also
// when the entry throws), its actor command, its look, and the link's life with the battle's.
#include "battle/act/actor_entries.h"
#include "battle/system/unit_link.h"
#include "battle/system/btSystem.h"
#include "tests/support/battle/BattleFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace UnitLink_test {

namespace {

using namespace quillon;
using battletest::MakeUnit;

class UnitLink : public battletest::BattleFixture {
  protected:
    void SetUp() override {
        BattleFixture::SetUp();
        battle = MakeBattle();
        unit = MakeUnit(12, 0x21000100);
        unit->area = {{6, 7}, {8, 9}};
        unit->dir = 2;
        unit->type = 0x0400;
        unit->row_bytes[8] = 0x05; // the shape word: 0x21000005
        unit->row_bytes[11] = 0x21;
        battle->insert_unit(unit);
    }
    void TearDown() override {
        unit.reset();
        battle.reset();
        BattleFixture::TearDown();
    }

    static Interface::battle_link_t& Link() { return Interface::battle_link(); }

    std::shared_ptr<battle::system_t> battle;
    std::shared_ptr<battletest::FakeUnit> unit;
};

TEST_F(UnitLink, AUnitOfTheBattleStandsAsItIsAndAnyOtherObjectIsNoUnit) {
    const Interface::unit_stand_t stand = Link().unit_stand(unit);
    EXPECT_EQ(stand.id, 12);
    EXPECT_EQ(stand.area.low, (stratum::grid_point{6, 7}));
    EXPECT_EQ(stand.area.high, (stratum::grid_point{8, 9}));
    EXPECT_EQ(stand.facing, 2);

    auto stranger = MakeUnit(13, 0x21000100); // never entered the battle's map
    for (const std::shared_ptr<void>& other : {std::shared_ptr<void>(std::make_shared<int>(12)),
                                               std::shared_ptr<void>(stranger), std::shared_ptr<void>()})
        EXPECT_EQ(Link().unit_stand(other).id, 0);

    const std::optional<Interface::battle_unit_look_t> look = Link().find_unit(12);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->race, 0x21000005) << "a shape without a race row is its own race";
    EXPECT_EQ(look->first_flags, 0x00);
    EXPECT_EQ(look->second_flags, 0x04);
    EXPECT_FALSE(Link().find_unit(13));
    EXPECT_EQ(Link().player_master_id(), 0) << "no player unit";
}

TEST_F(UnitLink, AnEntryRunsWithTheUnitPlacedAndTheUnitComesBackAfterwardsEvenWhenItThrows) {
    struct Case {
        const char* name;
        bool throws;
    };
    for (const Case c : {Case{"normal", false}, Case{"throwing", true}}) {
        Interface::unit_stand_t inside;
        auto run = [&] {
            Link().run_placed(unit, {2, 3}, 5, [&] {
                inside = Link().unit_stand(unit);
                if (c.throws)
                    throw std::runtime_error("entry");
            });
        };
        if (c.throws)
            EXPECT_THROW(run(), std::runtime_error) << c.name;
        else
            run();
        EXPECT_EQ(inside.area.low, (stratum::grid_point{2, 3})) << c.name;
        EXPECT_EQ(inside.area.high, (stratum::grid_point{4, 5})) << c.name << ": the area keeps its size";
        EXPECT_EQ(inside.facing, 5) << c.name;
        EXPECT_EQ(unit->area.low, (stratum::grid_point{6, 7})) << c.name;
        EXPECT_EQ(unit->area.high, (stratum::grid_point{8, 9})) << c.name;
        EXPECT_EQ(unit->dir, 2) << c.name;
    }

    // An object that is no unit of the battle runs the entry as it is.
    int runs = 0;
    Link().run_placed(std::make_shared<int>(0), {2, 3}, 5, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST_F(UnitLink, AnActOrdersPlacementReachesTheBattleUnit) {
    battle::act::base_add_unit_actor_t order;
    order.placement = {unit, {1, 4}, 6};
    battle::act::UNIT_ID seen = 0;
    stratum::grid_rect area{};
    order.run_placed(
        [&](const std::shared_ptr<void>&, battle::act::UNIT_ID id, const stratum::grid_rect& at) {
            seen = id;
            area = at;
        });
    EXPECT_EQ(seen, 12);
    EXPECT_EQ(area.low, (stratum::grid_point{1, 4}));
    EXPECT_EQ(area.high, (stratum::grid_point{3, 6}));
    EXPECT_EQ(unit->area.low, (stratum::grid_point{6, 7}));
}

TEST_F(UnitLink, EnteringAnActorChainsTheBattlesActorCommandBesideTheNode) {
    auto node = std::make_shared<driver::node_t>();
    EXPECT_EQ(Link().enter_unit_actor(*battle->presentation, node, unit), node);
    EXPECT_EQ(node->successors.size(), 1u) << "the actor command (a zero wait without an actor row)";

    EXPECT_EQ(Link().enter_unit_actor(*battle->presentation, node, std::make_shared<int>(0)), node);
    EXPECT_EQ(node->successors.size(), 1u) << "no actor for an object that is no unit of the battle";
    EXPECT_EQ(Link().enter_unit_actor(*battle->presentation, nullptr, unit), nullptr);
}

TEST_F(UnitLink, TheLinkLivesWithItsBattle) {
    EXPECT_NE(dynamic_cast<battle::unit_link_t*>(&Link()), nullptr);
    // A battle made while another lives takes the link over; the first one's end leaves it alone.
    auto second = MakeBattle();
    auto* link = dynamic_cast<battle::unit_link_t*>(&Link());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(&link->battle, second.get());
    battle.reset();
    EXPECT_EQ(dynamic_cast<battle::unit_link_t*>(&Link()), link);
    second.reset();
    EXPECT_EQ(dynamic_cast<battle::unit_link_t*>(&Link()), nullptr);
    EXPECT_EQ(Link().unit_stand(unit).id, 0);
}

} // namespace

} // namespace UnitLink_test
