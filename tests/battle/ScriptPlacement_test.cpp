// What the scripts change on the field: the active player switched to a member or along the party (only the
// record outside a battle; in one the player made again in place, with a save), a unit or floor object of
// any row placed near a cell, and stops scattered over a share of the free room cells with their log lines
// for malformed entries.
#include "battle/api/BattleServices.h"
#include "battle/logic/btFloor.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/logic/btScriptPlacement.h"
#include "battle/logic/placement.h"
#include "battle/system/btActivePlayer.h"
#include "battle/system/btCampLink.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSaving.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScriptPlacement_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

const std::vector<std::string> kTwoRooms = {
    "##############", //
    "#1111#2222222#", //
    "#1111#2222222#", //
    "#1111#2222222#", //
    "##+#####+#####", //
    "#...........##", //
    "##############", //
};

class FakeCamp : public camp_link_t {
  public:
    bool camp_exists() override { return exists; }
    void broadcast_switch_player(int32_t unit) override { told.push_back(unit); }
    bool exists = true;
    std::vector<int32_t> told;
};

class ScriptPlacement : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 20, "type": 1, "placement": 1, "stats": [25, 10, 8, 6]},
            {"id": 30, "type": 1, "placement": 1, "stats": [20, 10, 8, 6]},
            {"id": 40, "type": 0, "placement": 1},
            {"id": 41, "type": 2, "placement": 1},
            {"id": 1013, "type": 5, "placement": 1},
            {"id": 1014, "type": 5, "placement": 1},
            {"id": 1020, "type": 4, "placement": 1, "equip_class": 2}])");
        set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                            const floor_holder_t&, int32_t, const std::string&,
                                            bool) { return true; });
        set_save_image_writer_for_testing([this](const char16_t*, const char*, bool, bool, int) {
            ++saves;
            return 0;
        });
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
    }
    void TearDown() override {
        set_camp_link(nullptr);
        set_save_image_writer_for_testing(nullptr);
        battle.reset();
        release_battle_process();
        set_field_set_loader_for_testing(nullptr);
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    system_t& NewBattle() {
        UsePictureFloor(kTwoRooms);
        EXPECT_TRUE(create_battle(false, false));
        return *current_battle();
    }
    static void Party(std::initializer_list<int32_t> members, int32_t active) {
        data::exist() = members;
        data::set_ivalue(0, active);
    }
    int saves = 0;
};

TEST_F(ScriptPlacement, NextAndPreviousWalkThePartyRoundFromTheActiveMember) {
    struct case_t {
        int32_t active;
        const char* call;
        int32_t expected;
    } cases[] = {
        {30, "BTL_NextActivePlayer", 10}, {30, "BTL_PrevActivePlayer", 20}, {25, "BTL_NextActivePlayer", 10},
        {25, "BTL_PrevActivePlayer", 30}, {10, "BTL_PrevActivePlayer", 30}, {20, "BTL_NextActivePlayer", 30},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " from " + std::to_string(c.active));
        Party({10, 20, 30}, c.active);
        EXPECT_EQ(Eval(std::string("return ") + c.call + "()"), std::to_string(c.expected));
        EXPECT_EQ(data::ivalue_at(0), c.expected) << "outside a battle only the record changes";
    }
    Party({10}, 10);
    EXPECT_EQ(Eval("return BTL_NextActivePlayer(), BTL_PrevActivePlayer()"), "0,0") << "a single member";
    Party({}, 10);
    EXPECT_EQ(Eval("return BTL_NextActivePlayer()"), "0");
    EXPECT_EQ(Eval("return _BTL_SetActivePlayer(0)"), "false");
    EXPECT_EQ(Eval("return _BTL_SetActivePlayer(20)"), "true");
    EXPECT_EQ(data::ivalue_at(0), 20);
    EXPECT_EQ(saves, 0);
}

TEST_F(ScriptPlacement, ASwitchInABattleRemakesThePlayerInPlaceAndSaves) {
    system_t& b = NewBattle();
    Party({10, 20}, 10);
    ASSERT_TRUE(logic::create_player(b, 10, {3, 2}, 6, 5).unit);
    const int32_t old_id = b.player()->id;

    // The player may not act yet (no controller): refused unless forced or the camp is open.
    EXPECT_FALSE(set_active_player(20).switched);
    EXPECT_EQ(b.player()->id, old_id);
    EXPECT_EQ(saves, 0);
    const switch_result_t forced = switch_player({1, true}, 20);
    ASSERT_TRUE(forced.switched && forced.player);
    EXPECT_EQ(forced.player, b.player());
    EXPECT_NE(forced.player->id, old_id);
    EXPECT_EQ(forced.player->row_id(), 20);
    EXPECT_EQ(forced.player->area.low, (stratum::grid_point{3, 2}));
    EXPECT_EQ(forced.player->dir, 6);
    EXPECT_EQ(saves, 1) << "the switch asks for a save";

    FakeCamp camp;
    set_camp_link(&camp);
    // The made player is the active member now (variable 0 is 20): the next one wraps round to 10; with the
    // camp open the switch needs no ready player, and the camp hears of it.
    EXPECT_EQ(Eval("return BTL_NextActivePlayer()"), "10");
    EXPECT_EQ(b.player()->row_id(), 10);
    EXPECT_EQ(camp.told, (std::vector<int32_t>{10}));
    EXPECT_EQ(saves, 2);
}

TEST_F(ScriptPlacement, ABattleWithoutAPlayerSetsOneUpOffTheGrid) {
    system_t& b = NewBattle();
    const switch_result_t made = switch_player({1, true}, 10);
    ASSERT_TRUE(made.switched);
    ASSERT_TRUE(b.player());
    EXPECT_EQ(b.player()->area.low, (stratum::grid_point{-1, -1}));
}

TEST_F(ScriptPlacement, AnyUnitIsPlacedNearItsCellByItsKind) {
    EXPECT_EQ(Eval("return _BTL_AddAnyUnit(30, 0, 0, 4, 3, 1, 0, 0)"), "0") << "no battle";
    system_t& b = NewBattle();
    // An enemy of kind 1 on the script cell (grid + 2), variant A when flags bit 0 is set.
    const int32_t id = int32_t(std::stoi(Eval("return _BTL_AddAnyUnit(30, 0, 0, 4, 3, 1, 0, 0)")));
    ASSERT_NE(id, 0);
    const std::shared_ptr<unit::unit_t> enemy = b.units.at(id);
    EXPECT_EQ(enemy->area.low, (stratum::grid_point{2, 2}));
    EXPECT_NE(enemy->type & 0x200, 0u);
    EXPECT_EQ(b.watch_list.size(), 1u);
    for (const char* refused :
         {"return _BTL_AddAnyUnit(40, 1, 0, 4, 0, 0)", "return _BTL_AddAnyUnit(41, 1, 0, 4, 0, 0)",
          "return _BTL_AddAnyUnit(99, 1, 0, 4, 0, 0)"})
        EXPECT_EQ(Eval(refused), "0") << refused;
    // A fixture of kind 5 lands on the free cell nearest the asked one (radius 6).
    const int32_t stop = int32_t(std::stoi(Eval("return _BTL_AddAnyUnit(1013, 0, 0, 4, 0, 0)")));
    ASSERT_NE(stop, 0);
    EXPECT_EQ(b.lowers.entries.size(), 1u);
}

TEST_F(ScriptPlacement, AnExitWithoutACellKeepsOutOfThePlayersRoom) {
    system_t& b = NewBattle();
    ASSERT_TRUE(logic::create_player(b, 10, {1, 1}, 4, 5).unit);
    // A set cell is taken as it is, even in the player's room.
    EXPECT_NE(logic::add_any_unit(b, 1020, {2, 2}, 4, 0, 0), 0);
    // Without a cell the exit goes to another room, on floors of type 1 (radius 6 down) as on others (0).
    for (const int32_t word : {1, 1 | (1 << 16)}) {
        SCOPED_TRACE(word);
        data::set_ivalue(6, word);
        const int32_t id =
            int32_t(std::stoi(Eval("return _BTL_AddAnyUnit(1020, -2147483648, -2147483648, 4, 0, 0)")));
        ASSERT_NE(id, 0);
        for (const auto& [cell, object] : b.lowers.entries) {
            if (object->id == id) {
                EXPECT_GE(object->position().x, 6) << "outside room 1";
            }
        }
    }
}

TEST_F(ScriptPlacement, StopsFillTheirShareOfTheFreeRoomCellsInThePickOrder) {
    Run("BTL_AddInitialStopSp({50, 1013})"); // no battle: nothing
    system_t& b = NewBattle();
    ASSERT_TRUE(logic::create_player(b, 10, {1, 1}, 4, 5).unit);
    testsupport::LogCapture log;
    ASSERT_TRUE(Run("BTL_AddInitialStopSp({0, 1013}) BTL_AddInitialStopSp({-5, {}, 'x'})"));
    EXPECT_TRUE(b.lowers.entries.empty());
    EXPECT_TRUE(log.text().empty()) << "a share of 0 or less reads nothing further\n" << log.text();

    const size_t free_cells =
        logic::placement_area(b, 1, false, false, true, nullptr).size() - 1; // less the player
    ASSERT_TRUE(Run("BTL_AddInitialStopSp({50, {1013, 2.5}, 1014, {}, 'x', {9999}})"));
    EXPECT_TRUE(log.contains("BTL_AddInitialStopSp: empty x[4]")) << log.text();
    EXPECT_TRUE(log.contains("BTL_AddInitialStopSp: unknown x[5]")) << log.text();
    const size_t k = free_cells * 50 / 100;
    ASSERT_EQ(b.lowers.entries.size(), k);
    std::map<int32_t, size_t> by_row;
    for (const auto& [cell, object] : b.lowers.entries) {
        ++by_row[object->row_id()];
        EXPECT_FALSE(object->position() == b.player()->area.low) << "never under a unit";
    }
    // The pick list (1013, 1013, 1014) repeats.
    EXPECT_EQ(by_row[1013], (k + 2) / 3 + (k + 1) / 3);
    EXPECT_EQ(by_row[1014], k / 3);
}

} // namespace

} // namespace ScriptPlacement_test
