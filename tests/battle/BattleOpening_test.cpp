// A battle's creation and opening: the MP step of _BTL_Initialize, the opening's hidden pointer, title,
// overlays, radar mode and controller hand-over, the MP gauge refresh; floor objects made on cells, the floor
// rows near the current one, and the traps and items of a fresh floor; the set-up bindings on a real Lua
// state.
#include "battle/api/BattleServices.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/btFloorObjects.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/logic/floor_entries.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "scene/nodes.h"
#include "scene/pointer_keeper.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BattleOpening_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using stratum::grid_point;

const std::vector<std::string> kRooms = {
    "##############", //
    "#111111#22222#", //
    "#111111#22222#", //
    "#111111#22222#", //
    "#111111#22222#", //
    "#111111#22222#", //
    "####+#####+###", //
    "#............#", //
    "##############", //
};

// Records the HUD commands the opening and the MP refresh ask for, in the order they run.
class OpeningLink : public battletest::RecordingPresentation {
  public:
    driver::node_ptr alert(bool on) override { return Note(on ? "alert on" : "alert off"); }
    driver::node_ptr anacoustic(bool on) override { return Note(on ? "anacoustic on" : "anacoustic off"); }
    driver::node_ptr mp_gauge(int32_t mp) override { return Note("gauge " + std::to_string(mp)); }
    driver::node_ptr Note(const std::string& what) {
        quillon::battle::system_t* battle = current_battle();
        return battle->presentation->callback([this, what] { ran.push_back(what); });
    }
    std::vector<std::string> ran;
};

class ControllerStub : public controller_link_t {};

class BattleOpening : public battletest::BattleBench {
  protected:
    void SetUp() override {
        presentation = link;
        BattleBench::SetUp();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 16777217, "type": 3, "flags71": 1},
            {"id": 16777218, "type": 4, "flags71": 64},
            {"id": 16777219, "type": 4, "flags71": 64},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 2},
            {"id": 1015, "type": 2}])");
    }
    void TearDown() override {
        set_controller_hooks({});
        release_battle_process();
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    void Step(double dt = 0.1) {
        system_t& b = *current_battle();
        inputter::state_t step;
        step.running = true;
        step.accepts_input = true;
        step.dt = dt;
        step.running_dt = dt;
        b.advancers->sort_if_stale();
        b.advancers->for_each(step);
    }
    system_t& B() { return *current_battle(); }
    std::shared_ptr<OpeningLink> link = std::make_shared<OpeningLink>();
};

TEST_F(BattleOpening, ANewBattleRaisesTheMpByOne) {
    struct Case {
        int32_t limit, mp, after;
        bool second;
    };
    // A limit of 0 counts as 1, so an MP of 0 rises to 1, which the limit of 0 still shows as 0.
    const Case cases[] = {{5, 5, 5, false}, {5, 3, 4, true}, {5, -2, 1, true}, {0, 0, 1, false}};
    for (const Case& c : cases) {
        data::set_ivalue(14, c.limit);
        data::status().edit().mp = c.mp;
        ASSERT_TRUE(create_battle(false, true));
        EXPECT_EQ(data::status().get().mp, c.after) << c.limit << " " << c.mp;
        EXPECT_EQ(B().second, c.second) << c.limit << " " << c.mp;
    }
    data::set_ivalue(14, 5);
    data::status().edit().mp = 2;
    ASSERT_TRUE(create_battle(false, false));
    EXPECT_EQ(data::status().get().mp, 2) << "a restored battle leaves the MP alone";
    EXPECT_FALSE(B().second);
}

TEST_F(BattleOpening, TheOpeningShowsTheTitleThenOverlaysAndHandsOverOnce) {
    UsePictureFloor(kRooms);
    int made = 0, prepared = 0;
    std::shared_ptr<controller_link_t> controller;
    set_controller_hooks({[&prepared](system_t&) { ++prepared; },
                          [&](system_t&, const std::shared_ptr<unit::player_unit_t>&) {
                              ++made;
                              controller = std::make_shared<ControllerStub>();
                              return controller;
                          }});
    data::set_ivalue(5, 3);
    ASSERT_TRUE(create_battle(false, false));
    B().condition_record.alert = std::make_unique<condition_record_t::timed_t>();
    B().condition_record.anacoustic = std::make_unique<condition_record_t::timed_t>();
    ASSERT_TRUE(logic::set_player(B(), 10, {3, 3}, 4, 1).success);
    battle_globals().save_pending = false;
    core::pointer_keeper.in_use = true;
    open_battle(B());
    EXPECT_FALSE(core::pointer_keeper.in_use) << "the pointer hides until it moves";
    EXPECT_TRUE(core::pointer_keeper.requests && core::pointer_keeper.requests->has_anchor());
    core::pointer_keeper.requests.reset();
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(battle_globals().save_pending);
    Interface::cockpit_t* cockpit = B().presentation->implement->cockpit_raw;
    ASSERT_TRUE(cockpit);
    EXPECT_EQ(cockpit->radar_mode(), 3);
    Step();
    EXPECT_TRUE(cockpit->caption_wide) << "the title's band";
    for (int i = 0; i < 25; ++i)
        Step();
    EXPECT_TRUE(link->ran.empty()) << "the overlays wait for the title's 3 s";
    EXPECT_EQ(made, 0);
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(link->ran, (std::vector<std::string>{"alert on", "anacoustic on"}));
    EXPECT_EQ(made, 1) << "handed over once everything was driven";
    open_battle(B());
    for (int i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(made, 1) << "a living controller is not made again";
}

TEST_F(BattleOpening, WithoutAPlayerTheOpeningOnlyPreparesTheFloor) {
    int made = 0, prepared = 0;
    set_controller_hooks({[&prepared](system_t&) { ++prepared; },
                          [&made](system_t&, const std::shared_ptr<unit::player_unit_t>&) {
                              ++made;
                              return std::make_shared<ControllerStub>();
                          }});
    ASSERT_TRUE(create_battle(false, false));
    battle_globals().save_pending = false;
    open_battle(B());
    for (int i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(battle_globals().save_pending);
}

TEST_F(BattleOpening, TheMpGaugeShowsAtMostTheLimit) {
    UsePictureFloor(kRooms);
    ASSERT_TRUE(create_battle(false, false));
    show_current_mp();
    Step();
    EXPECT_TRUE(link->ran.empty()) << "no player";
    logic::set_player(B(), 10, {3, 3}, 4, 1);
    data::set_ivalue(14, 4);
    for (int32_t mp : {7, 2, -3}) {
        data::status().edit().mp = mp;
        show_current_mp();
        Step();
        Step();
    }
    EXPECT_EQ(link->ran, (std::vector<std::string>{"gauge 4", "gauge 2", "gauge 0"}));
}

// ---- floor objects ----

TEST_F(BattleOpening, FloorObjectsOfItemRowsAreRefusedAndTrapsFollowTheRevealSwitch) {
    UsePictureFloor(kRooms);
    ASSERT_TRUE(create_battle(false, false));
    const int32_t counter = *B().shared_counter;
    EXPECT_FALSE(B().add_lower(*info::unit_row(33554433), {2, 2}, 0, 0, nullptr, false));
    EXPECT_EQ(*B().shared_counter, counter) << "the id counter stays";
    struct Case {
        int32_t row, reveal;
        bool hidden;
    };
    const Case cases[] = {{16777217, 0, true},
                          {16777217, 1, false},
                          {16777217, -1, true},
                          {16777218, 0, false},
                          {16777218, -1, false}};
    int32_t x = 1;
    for (const Case& c : cases) {
        std::shared_ptr<unit::lower_t> made =
            B().add_lower(*info::unit_row(c.row), {x++, 2}, 0, c.reveal, nullptr, false);
        auto* trap = dynamic_cast<unit::ltrap_t*>(made.get());
        ASSERT_TRUE(trap);
        EXPECT_EQ(trap->ext, c.hidden) << c.row << " " << c.reveal;
        EXPECT_EQ(trap->id, 0x20000000 | (*B().shared_counter - 1));
    }
    EXPECT_EQ(B().lowers.entries.size(), 5u);
    std::shared_ptr<unit::lower_t> outside =
        B().add_lower(*info::unit_row(1015), {40, 2}, 0, 0, nullptr, false);
    ASSERT_TRUE(outside);
    EXPECT_EQ(B().lowers.entries.back().first, -1) << "a cell outside the grid";
}

TEST_F(BattleOpening, AnItemFoundOnTheFloorIsKnownWhenTheDungeonRemembersIt) {
    UsePictureFloor(kRooms);
    ASSERT_TRUE(create_battle(false, false));
    const info::unitinf_t row = *info::unit_row(33554433);
    data::item_t item;
    item.id = row.id();
    item.info = row.data();
    item.flags = data::item_flag::unidentified;
    EXPECT_FALSE(B().add_item(row, {2, 2}, 0, item, nullptr).object->item.flags &
                 data::item_flag::identified);
    data::remember_identified(row.id());
    struct Case {
        int32_t origin;
        bool known;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{4, true}, Case{5, false}, Case{6, false}}) {
        system_t::made_lower_t made = B().add_item(row, {3, 2}, c.origin, item, nullptr);
        ASSERT_TRUE(made.object);
        EXPECT_EQ((made.object->item.flags & data::item_flag::identified) != 0, c.known) << c.origin;
        EXPECT_TRUE(made.command);
    }
}

TEST_F(BattleOpening, FloorRowsNearTheCurrentOneStayInItsThousand) {
    SetTable(u"btFloorVelmorra", "floor", R"([{"id": 1001}, {"id": 1003}, {"id": 1005}, {"id": 2001}])");
    ASSERT_TRUE(create_battle(false, false));
    (*B().stage_record)[1] = 1003;
    B().stage_floor_row = info::floor_row(1003)->data();
    struct Case {
        int32_t n, id;
    };
    for (const Case c : {Case{0, 1003}, Case{2, 1005}, Case{3, 1005}, Case{-1, 1003}, Case{-2, 1001},
                         Case{-5, 1001}, Case{998, 1005}, Case{-1003, 1001}})
        EXPECT_EQ(logic::floor_row_near(B(), c.n)->id(), c.id) << c.n;
    (*B().stage_record)[1] = 1999;
    EXPECT_EQ(logic::floor_row_near(B(), 2)->id(), 1003) << "2001 is another thousand: the current row";
}

TEST_F(BattleOpening, AUniqueTrapIsPlacedAtMostOnce) {
    SetTable(u"btFloorVelmorra", "floor", R"([{"id": 1, "floor_number": 1}])");
    auto row = [](int32_t id) {
        return R"({"id": )" + std::to_string(id) +
               R"(, "first_floor": 1, "last_floor": 30, "floor_step": 1, "segments": [1, 30, 50, 50, 0, 0, 0, 0]})";
    };
    SetTable(u"btDropped", "dropped",
             "[" + row(16777217) + ", " + row(16777218) + ", " + row(16777219) + "]");
    UsePictureFloor(kRooms);
    ASSERT_TRUE(create_battle(false, false));
    B().stage_floor_row = info::floor_row(1)->data();
    (*B().stage_record)[0] = 1;
    (*B().stage_record)[1] = 1;
    for (int32_t count : {0, 8}) {
        B().lowers.entries.clear();
        logic::trap_request_t request;
        request.entry = info::floor_row(1);
        request.count = count;
        EXPECT_EQ(logic::add_initial_traps(B(), request), count);
        int uniques = 0;
        for (const auto& [cell, object] : B().lowers.entries)
            uniques += object->row_id() != 16777217 ? 1 : 0;
        EXPECT_LE(uniques, 1) << count;
    }
    logic::trap_request_t limited;
    limited.entry = info::floor_row(1);
    limited.count = 3;
    limited.limited = true;
    EXPECT_EQ(logic::add_initial_traps(B(), limited), 0) << "no candidate allowed in limited draws";
}

// ---- bindings ----

TEST_F(BattleOpening, TheSetUpBindingsOnAScriptState) {
    EXPECT_EQ(Eval("return BTL_Initialized()"), "false") << "no battle";
    EXPECT_EQ(Eval("return BTL_AddInitialItem()"), "false");
    ASSERT_TRUE(Run("BTL_EnterPlayer(10) BTL_EnterPlayer(30) BTL_LeavePlayer(30)"));
    EXPECT_EQ(data::exist(), (data::int_set_t{10}));
    data::set_ivalue(14, 5);
    data::status().edit().mp = 1;
    EXPECT_EQ(Eval("return _BTL_Initialize(true)"), "true");
    EXPECT_EQ(data::status().get().mp, 2);
    EXPECT_EQ(Eval("return BTL_Initialized()"), "true");
}

} // namespace

} // namespace BattleOpening_test
