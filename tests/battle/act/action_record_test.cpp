// The act action of one use as the battle logic makes it: the player's placement (or none), the action
// serial, a copy of the effect row and of the acting unit, the take-along record, the still camera of a
// player with passive 29, and the living registered units a row asks for.
#include "battle/act/action_t.h"
#include "battle/interface/actor/warp.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>

namespace action_record_test {

namespace {

using namespace quillon;
namespace act = quillon::battle::act;
using quillon::stratum::grid_rect;

constexpr int32_t hero = 0x20000001, walker = 0x20000011;
constexpr int32_t swift = 0x24000001; // passive 29

class ActionRecord : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870913, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979777, "passive_id": 1, "kind": 29}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
        data::status().get().hp = 25.0;
        row.fill(0);
        row[0] = 0x40;
    }
    act::user_t User(const battle::unit::unit_t& u, uint32_t group) {
        act::user_t user;
        user.id = u.id;
        user.area = u.area;
        user.group = group;
        user.direction = u.dir;
        return user;
    }
    std::array<uint8_t, 88> row;
};

TEST_F(ActionRecord, TheFieldsOfAUse) {
    auto enemy = AddUnit(walker, 4, 2, 0x100);
    battle::logic::action_serial() = 41;
    const uint8_t flags = 0x05;
    row[82] = 0x04;
    row[86] = 0x02;
    // Without a player: no placement, and no camera test.
    act::action_t bare(User(*enemy, 0), &Battle(), true, nullptr, flags, row.data(), 77);
    EXPECT_EQ(bare.origin_unit, 0);
    EXPECT_EQ(bare.origin_area.low.x, stratum::unset_coord);
    EXPECT_EQ(bare.origin_area.high.y, stratum::unset_coord);
    EXPECT_EQ(bare.action_serial, 41u);
    EXPECT_EQ(bare.options, 0x05);
    EXPECT_TRUE(bare.request_flag);
    EXPECT_EQ(bare.request_word, 77);
    EXPECT_EQ(bare.user.id, enemy->id);
    EXPECT_EQ(bare.creation_area, enemy->area);
    EXPECT_EQ(bare.motion_id, 0) << "the caller sets it";
    EXPECT_TRUE(bare.camera_work);
    EXPECT_FALSE(bare.warp);
    EXPECT_TRUE(bare.valet_ids.empty());
    EXPECT_EQ(bare.skill_row, row);
    row[0] = 0x41;
    EXPECT_EQ(bare.skill_row[0], 0x40) << "the row is a copy";

    // With a player: its id and area; a take-along record of the acting unit.
    auto player = AddPlayer(hero, 2, 3);
    ++battle::logic::action_serial();
    auto place = std::make_shared<Interface::warp_place_t>();
    act::action_t made(User(*player, 1), &Battle(), false, place, flags, row.data(), 0);
    EXPECT_EQ(made.origin_unit, player->id);
    EXPECT_EQ(made.origin_area, (grid_rect{{2, 3}, {3, 4}}));
    EXPECT_EQ(made.action_serial, 42u);
    ASSERT_TRUE(made.warp);
    EXPECT_EQ(made.warp->tag, player->id);
    EXPECT_EQ(made.warp->unit, player->id);
    EXPECT_EQ(made.warp->place, place);
    EXPECT_TRUE(made.warp->returns);
    EXPECT_TRUE(made.camera_work) << "no passive 29 yet";
    EXPECT_EQ(act::placement_of(nullptr).id, 0);
}

TEST_F(ActionRecord, AStillCameraForAPlayerWithPassive29) {
    auto player = AddPlayer(hero, 2, 3);
    auto enemy = AddUnit(walker, 4, 2, 0x100);
    player->add_condition_passives(info::condition_row(swift)->data(), 1);
    ASSERT_TRUE(player->has_passive(29));
    struct Case {
        uint32_t group;
        uint8_t byte82, byte86;
        bool camera;
    };
    const Case cases[] = {{1, 0, 0x02, false},    {1, 0, 0x04, false}, {0x200, 0, 0x02, false},
                          {0, 0x04, 0x02, false}, {1, 0, 0x01, true},  {0, 0, 0x06, true}};
    for (const Case& c : cases) {
        row[82] = c.byte82;
        row[86] = c.byte86;
        act::action_t a(User(*enemy, c.group), &Battle(), false, nullptr, 0, row.data(), 0);
        EXPECT_EQ(a.camera_work, c.camera) << c.group << " " << int(c.byte82) << " " << int(c.byte86);
    }
}

TEST_F(ActionRecord, TheLivingRegisteredUnitsARowAsksFor) {
    auto a = AddUnit(walker, 1, 1, 0x02);
    auto b = AddUnit(walker, 2, 1, 0x02);
    auto c = AddUnit(walker, 3, 1, 0x02);
    b->life_value = 0.5;
    for (auto u : {a, b, c})
        Battle().register_object(u);
    row[81] = 0x10;
    act::action_t made(User(*a, 0), &Battle(), false, nullptr, 0, row.data(), 0);
    EXPECT_EQ(made.valet_ids, (std::vector<act::UNIT_ID>{a->id, c->id}));
    row[81] = 0;
    EXPECT_TRUE(act::action_t(User(*a, 0), &Battle(), false, nullptr, 0, row.data(), 0).valet_ids.empty());
}

} // namespace

} // namespace action_record_test
