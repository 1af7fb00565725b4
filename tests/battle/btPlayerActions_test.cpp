// The player's actions on a bench battle: the handlers hand walks, stands and attacks to the execution
// engine and record the kind of run, the engine walks, turns and ends the turn, the after-action step gathers
// the floor objects of the player's path and opens the next turn, items are picked up, an exit's yes ends the
// battle, and the game-state view answers from the live battle.
#include "battle/act/action_t.h"
#include "battle/state/btGlobals.h"
#include "battle/io/btIo.h"
#include "battle/control/btRuns.h"
#include "battle/control/btCallbacks.h"
#include "battle/state/btText.h"
#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/unit/controllers.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/turn_hooks.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/battle/RecordingEngine.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

namespace btPlayerActions_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;
using battletest::rat_row;

constexpr int32_t herb_row = 0x02000001;

using battletest::RecordingEngine;

class PlayerActions : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 33554433, "group": 553648208, "type": 6, "stack_limit": 9, "initial_count": 1},
            {"id": 16777217, "type": 4, "flags71": 8},
            {"id": 16777218, "type": 8},
            {"id": 16777219, "type": 3, "equip_class": 2},
            {"id": 16777220, "type": 3, "equip_class": 3},
            {"id": 16777221, "type": 3, "equip_class": 4},
            {"id": 16777222, "type": 4, "equip_class": 1},
            {"id": 16777223, "type": 4, "equip_class": 1, "flags71": 2}])");
        battle_globals().reset();
        data::item_section(data::item_list_id_t::items).edit() = data::item_list_t{};
    }
    // Plays the action's presentation out, then runs the after-action step as the frame step does until it
    // is satisfied.
    void Settle(main_t& c) {
        ASSERT_TRUE(PlayOut(c)) << "the action's presentation ends";
        for (int i = 0; i < 20 && c.needs_turn_step(); ++i)
            c.advance_turn_step();
    }

    // A condition of the player that brings a passive of `kind` with the value `target`.
    void GiveThePlayerAPassive(unit::player_unit_t& player, int32_t kind, int32_t target) {
        constexpr int32_t condition = 0x24000001;
        SetTable(u"btPassive", "passive",
                 R"([{"source_id": 603979777, "passive_id": 1, "kind": )" + std::to_string(kind) +
                     R"(, "target": )" + std::to_string(target) + "}]");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
        player.add_condition_passives(info::condition_row(condition)->data(), 1);
    }

    RecordingEngine engine;
};

TEST_F(PlayerActions, EachActionInputRunsItsEntryAndRecordsTheKindOfRun) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    OpenPhase(c);
    struct case_t {
        main_t::action_input_t input;
        bool accepted;
        RecordingEngine::call_t call;
        int32_t run_kind;
    };
    const case_t cases[] = {
        {{1, 2, 0}, true, {"walk", player->id, 2, 0}, 1},
        {{2, 6, 1}, true, {"stand", player->id, 6, 1}, 2},
        {{3, -1, 0}, true, {"attack", player->id, -1, 0}, 3},
        {{4, -1, 0}, false, {}, 0},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.input.kind);
        engine.calls.clear();
        c.pointer_mode = 0;
        c.turn_step_state = 4;
        c.swallow_next = false;
        c.right_armed = true;
        battle_globals().save_pending = false;
        inputter::state_t s = State();
        EXPECT_EQ(c.on_action_input(s, k.input), k.accepted);
        if (!k.accepted) {
            EXPECT_TRUE(engine.calls.empty());
            continue;
        }
        ASSERT_EQ(engine.calls.size(), 1u);
        EXPECT_EQ(engine.calls[0], k.call);
        EXPECT_EQ(c.pointer_mode, k.run_kind);
        EXPECT_EQ(c.turn_step_state, 0) << "the after-action step starts over";
        EXPECT_TRUE(c.swallow_next);
        EXPECT_FALSE(c.right_armed);
        EXPECT_TRUE(battle_globals().save_pending);
        EXPECT_FALSE(s.fresh_input) << "the frame's input is closed";
    }
}

TEST_F(PlayerActions, WithoutAPlayerNothingRuns) {
    main_t& c = Make();
    c.cursor->mouse = {5.0f, 7.0f};
    inputter::state_t s = State();
    EXPECT_FALSE(c.on_action_input(s, {1, 2, 0}));
    EXPECT_FALSE(c.on_action_input(s, {3, -1, 0}));
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(c.turn_player(3)) << "a turn only keeps its times";
    EXPECT_EQ(c.last_turn_mouse.x, c.cursor->mouse.x);
    EXPECT_EQ(c.last_turn_mouse.y, c.cursor->mouse.y);
}

TEST_F(PlayerActions, TheActionSerialCarriesIntoItsHighHalf) {
    logic::action_serial() = 0xFFFFFFFFull;
    EXPECT_EQ(advance_action_serial(), 0x100000000ull);
    logic::action_serial() = 0x1FFFFFFFFull;
    EXPECT_EQ(advance_action_serial(), 0x200000000ull);
    EXPECT_EQ(advance_action_serial(), 0x200000001ull);
}

TEST_F(PlayerActions, AWalkAdvancesTheSerialAndTheTurnThenTheNextTurnOpens) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    OpenPhase(c);
    const uint64_t serial = logic::action_serial();
    const uint32_t turn = Battle().turn.element[1];
    const uint32_t player_turns = Battle().turn.element[4];
    inputter::state_t s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 2, 0}));
    EXPECT_EQ(logic::action_serial(), serial + 1);
    EXPECT_EQ(Battle().turn.element[1], turn + 1);
    EXPECT_FALSE(c.can_accept_input()) << "the others' phase";
    ASSERT_TRUE(PlayOut(c)) << "the walk's presentation ends";
    EXPECT_TRUE(c.needs_turn_step());
    Settle(c);
    EXPECT_EQ(Battle().turn.element[4], player_turns + 1) << "the player's turn start counts its turn";
    EXPECT_EQ(c.turn_step_state, 4);
    EXPECT_TRUE(c.can_accept_input()) << "the player's next turn";
    EXPECT_EQ(Battle().control.last_cell, stratum::cell_index(player->area.low));
}

TEST_F(PlayerActions, ABlockedPlayerLosesItsTurnToTheOthers) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    // The phase counter passed the player's phase while the mark stayed behind: the others act first.
    ++Battle().turn.element[5];
    engine.calls.clear();
    Settle(c);
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls[0].entry, "npc");
    EXPECT_EQ(c.pointer_mode, main_t::run_npc);
    EXPECT_TRUE(c.can_accept_input());
}

TEST_F(PlayerActions, TheWalkStepsOntoAFreeCellAndOnlyTurnsTowardATakenOne) {
    UsePictureFloor({"#######", "#.....#", "#.....#", "#.....#", "#######"});
    auto player = AddPlayer(hero_row, 2, 1);
    AddUnit(rat_row, 4, 1, 0x100);
    main_t& c = Make();
    OpenPhase(c);
    inputter::state_t s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 2, 0}));
    EXPECT_EQ(player->area.low, (stratum::grid_point{3, 1}));
    EXPECT_EQ(player->dir, 2);
    s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 2, 0}));
    EXPECT_EQ(player->area.low, (stratum::grid_point{3, 1})) << "the rat stands there";
    s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 0, 0}));
    EXPECT_EQ(player->area.low, (stratum::grid_point{3, 1})) << "the wall";
    EXPECT_EQ(player->dir, 0);
}

TEST_F(PlayerActions, PendingFloorObjectsGoHighestKindFirstKeepingTheirOrderOtherwise) {
    AddPlayer(hero_row, 3, 3);
    auto trap = AddLower(16777217, 3, 3);    // kind 4
    auto fixture = AddLower(16777218, 3, 3); // kind 8
    auto exit = AddLower(16777219, 3, 3);    // kind 3
    std::shared_ptr<unit::lower_t> gone = AddLower(16777219, 4, 3);
    std::vector<std::pair<std::shared_ptr<unit::lower_t>, bool>> found = {
        {trap, true}, {exit, false}, {fixture, true}, {gone, true}};
    std::weak_ptr<unit::lower_t> weak_gone = gone;
    const main_t::pending_lowers_t pending(found);
    ASSERT_EQ(pending.entries.size(), 4u);
    EXPECT_EQ(pending.entries[0].object.lock(), fixture);
    EXPECT_EQ(pending.entries[1].object.lock(), trap);
    EXPECT_TRUE(pending.entries[1].stepped);
    EXPECT_FALSE(pending.entries[2].stepped);
}

TEST_F(PlayerActions, AnItemSteppedOnGoesIntoTheItemsListUnlessTheListRefuses) {
    auto player = AddPlayer(hero_row, 3, 3);
    auto herb = AddItem(33554433, 3, 3);
    main_t& c = Make();
    log_context_t log(Battle());
    lower_outcome_t taken = pick_up_item(c, *herb, *player, log);
    EXPECT_EQ(taken.item_index, 0);
    ASSERT_EQ(data::item_section(data::item_list_id_t::items).get().size(), 1u);
    Battle().lowers.refresh_index();
    EXPECT_TRUE(Battle().lowers.collect_in_rect(player->area).empty()) << "gone from the floor";

    data::item_section(data::item_list_id_t::items).edit().limit = 1;
    auto second = AddItem(33554434, 3, 3); // a row the table lacks: the list refuses it
    second->item.id = 0;
    lower_outcome_t refused = pick_up_item(c, *second, *player, log);
    EXPECT_EQ(refused.item_index, -1);
    Battle().lowers.refresh_index();
    EXPECT_EQ(Battle().lowers.collect_in_rect(player->area).size(), 1u) << "it stays";
}

TEST_F(PlayerActions, TheAfterActionStepPicksUpTheItemUnderThePlayersNewCell) {
    UsePictureFloor({"#######", "#.....#", "#.....#", "#.....#", "#######"});
    auto player = AddPlayer(hero_row, 3, 3);
    AddItem(33554433, 4, 3);
    main_t& c = Make();
    OpenPhase(c);
    inputter::state_t s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 2, 0}));
    Settle(c);
    EXPECT_EQ(player->area.low, (stratum::grid_point{4, 3})) << "the walk took it onto the item";
    EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().size(), 1u);
    EXPECT_FALSE(c.pending_lowers);

    // Game variable 40 keeps the next cell from counting as stepped on, once.
    AddItem(33554433, 5, 3);
    data::set_ivalue(40, 1);
    s = State();
    ASSERT_TRUE(c.on_action_input(s, {1, 2, 0}));
    Settle(c);
    EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().size(), 1u);
    EXPECT_EQ(data::ivalue_at(40), 0);
}

TEST_F(PlayerActions, PickingUpAtTheUnitsCellDuringThePhase) {
    // (what else lies on the cell) -> items picked, whether the cell was blocked.
    struct case_t {
        const char* name;
        int32_t other; // 0: nothing
        size_t picked;
        bool blocked;
    };
    const case_t cases[] = {
        {"an item alone", 0, 1, false},
        {"an item over a trap that is stood over", 16777217, 1, false},
        {"an item beside a fixture", 16777218, 0, true},
        {"an item beside an exit", 16777219, 0, true},
    };
    auto player = AddPlayer(hero_row, 3, 3);
    int x = 1;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        data::item_section(data::item_list_id_t::items).edit() = data::item_list_t{};
        player->area = {{x, 2}, {x + 1, 3}};
        auto item = AddItem(33554433, x, 2);
        if (c.other)
            AddLower(c.other, x, 2);
        const pick_up_result_t r = pick_up_at_unit_cell(Battle(), *player);
        EXPECT_EQ(r.picked.size(), c.picked);
        EXPECT_EQ(r.blocked, c.blocked);
        EXPECT_EQ(r.left.size(), 0u);
        EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().size(), c.picked);
        EXPECT_EQ(Battle().lowers.any_in_rect(player->area), c.other != 0 || c.picked == 0);
        EXPECT_EQ(Battle().control.last_cell, c.blocked ? -1 : stratum::cell_index(player->area.low));
        Battle().control.last_cell = -1;
        ++x;
    }

    // The cell handled last keeps its items, and a cell without items is not remembered.
    data::item_section(data::item_list_id_t::items).edit() = data::item_list_t{};
    player->area = {{1, 1}, {2, 2}};
    AddItem(33554433, 1, 1);
    Battle().control.last_cell = stratum::cell_index(player->area.low);
    EXPECT_TRUE(pick_up_at_unit_cell(Battle(), *player).picked.empty());
    player->area = {{5, 1}, {6, 2}};
    EXPECT_TRUE(pick_up_at_unit_cell(Battle(), *player).picked.empty());
    EXPECT_EQ(Battle().control.last_cell, stratum::cell_index({1, 1}));
}

TEST_F(PlayerActions, AnExitsYesGivesTheBattleItsResultAndTheControllerGoes) {
    auto player = AddPlayer(hero_row, 3, 3);
    auto exit = AddTrap(16777219, 3, 3);
    exit->no = int32_t(0x80000008u);
    std::weak_ptr<main_t> weak = Make().weak_from_this();
    controller.reset();
    main_t& c = *weak.lock();
    log_context_t log(Battle());
    const uint32_t turn = Battle().turn.element[4];
    std::weak_ptr<Interface::query_msgbox_t> box = ask_exit(c, *exit, *player, log);
    EXPECT_EQ(data::ivalue_at(22), 0);
    if (!box.expired()) {
        EXPECT_TRUE(c.is_busy()) << "the question is awaited";
        box.lock()->on_answer(true);
    }
    EXPECT_EQ(data::last_result().code, 4);
    EXPECT_EQ(data::last_result().value, int32_t(0x80000008u));
    EXPECT_TRUE(weak.expired()) << "the controller removed itself";
    EXPECT_EQ(Battle().turn.element[4], turn);
}

TEST_F(PlayerActions, AFloorEventAnswerActsOnlyOnYesAfterTheRunningCommands) {
    main_t& c = Make();
    std::weak_ptr<main_t> weak = c.weak_from_this();
    struct case_t {
        const char* name;
        bool answer;
        bool controller_gone;
        int calls;
        bool after_a_node;
    };
    const case_t cases[] = {
        {"no does nothing", false, false, 0, false},
        {"yes waits for the running commands", true, false, 1, true},
        {"yes without the controller runs at once", true, true, 1, false},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        int calls = 0;
        bool got_node = false;
        const std::function<void(bool)> answer =
            event_answer(k.controller_gone ? std::weak_ptr<main_t>() : weak,
                         [&](const driver::node_ptr& after) { ++calls, got_node = after != nullptr; });
        answer(k.answer);
        EXPECT_EQ(calls, k.calls);
        EXPECT_EQ(got_node, k.after_a_node);
    }
    event_answer(weak, nullptr)(true); // an empty event is no fault
}

TEST_F(PlayerActions, AnExitWithAQuestionOfItsOwnStaysOnNoAndLeavesOnYes) {
    struct case_t {
        int32_t row;
        int32_t variable_22;
    };
    auto player = AddPlayer(hero_row, 3, 3);
    for (const case_t k : {case_t{16777220, 0}, case_t{16777221, 1}}) {
        SCOPED_TRACE(k.row);
        data::last_result() = data::last_result_t{};
        auto exit = AddTrap(k.row, 3, 3);
        exit->no = int32_t(0x80000001u);
        std::weak_ptr<main_t> weak = Make().weak_from_this();
        controller.reset();
        main_t& c = *weak.lock();
        log_context_t log(Battle());
        std::weak_ptr<Interface::query_msgbox_t> box = ask_exit(c, *exit, *player, log);
        EXPECT_EQ(data::ivalue_at(22), k.variable_22);
        ASSERT_FALSE(box.expired());
        EXPECT_TRUE(c.is_busy()) << "the question is awaited";
        box.lock()->on_answer(false);
        EXPECT_EQ(data::last_result().code, -1) << "no stays on the floor";
        ASSERT_FALSE(weak.expired());

        const size_t held = Battle().owned_queue.size();
        box = ask_exit(c, *exit, *player, log);
        ASSERT_FALSE(box.expired());
        box.lock()->on_answer(true);
        EXPECT_EQ(data::last_result().code, 4);
        EXPECT_EQ(data::last_result().value, int32_t(0x80000001u));
        EXPECT_TRUE(weak.expired()) << "the controller removed itself";
        EXPECT_EQ(Battle().owned_queue.size(), held + 1) << "the battle holds the leaving pose";
    }
}

TEST_F(PlayerActions, ATrapRunsItsSkillUnlessACarriedGuardItemIsUsedUp) {
    SetTable(u"btSkill", "skill", R"([{"id": 16777222, "kind": 2}, {"id": 16777223, "kind": 2}])");
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();

    struct case_t {
        const char* name;
        int32_t row;
        bool guard_item;       // the player carries the item its kind-70 passive uses up
        int32_t engine_answer; // what the trap's skill answers
        bool engine_called;
        bool fired;
        bool stop;
        bool trap_stays;
    };
    const case_t cases[] = {
        {"the skill runs and the walk goes on", 16777222, false, 1, true, true, false, true},
        {"a negative answer drops the rest", 16777222, false, -1, true, true, true, true},
        {"a guard item keeps the trap from going off", 16777222, true, 1, true, false, false, true},
        {"a trap removed after use goes", 16777223, false, 0, true, true, false, false},
        {"a row the skill table lacks runs nothing", 16777217, false, -1, false, true, false, true},
    };
    GiveThePlayerAPassive(*player, 70, 33554433);
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        bag = data::item_list_t{};
        if (k.guard_item) {
            data::item_t herb;
            herb.id = 33554433;
            herb.info = info::unit_row(herb.id)->data();
            herb.stack() = 1;
            bag.add(herb);
        }
        player->invalidate_caches();
        engine.calls.clear();
        engine.AnswerTrapSkills(k.engine_answer);
        auto trap = AddTrap(k.row, 3, 3);
        log_context_t log(Battle());
        log.lines.add(110, nullptr, true);
        const lower_outcome_t outcome = handle_trap(c, *trap, *player, log, false);
        const bool called = !engine.calls.empty() && engine.calls.back().entry == "trap";
        EXPECT_EQ(called, k.engine_called);
        if (called) {
            EXPECT_EQ(engine.calls.back().unit, trap->id);
            EXPECT_EQ(engine.calls.back().flag != 0, k.fired);
        }
        EXPECT_EQ(outcome.stop, k.stop);
        EXPECT_EQ(bag.size(), 0u) << "a guard item is used up";
        Battle().lowers.refresh_index();
        bool stays = false;
        for (const auto& object : Battle().lowers.collect_in_rect(player->area))
            stays = stays || object == trap;
        EXPECT_EQ(stays, k.trap_stays);
        Battle().lowers.erase_object(trap->id);
    }
}

TEST_F(PlayerActions, ThePlayersPassiveMakesEveryPickedUpItemKnown) {
    auto player = AddPlayer(hero_row, 3, 3);
    GiveThePlayerAPassive(*player, 144, 0);
    auto herb = AddItem(33554433, 3, 3);
    herb->item.flags |= data::item_flag::unidentified;
    ASSERT_FALSE(herb->item.is_identified());
    main_t& c = Make();
    log_context_t log(Battle());
    const lower_outcome_t taken = pick_up_item(c, *herb, *player, log);
    ASSERT_EQ(taken.item_index, 0);
    EXPECT_TRUE(data::item_section(data::item_list_id_t::items).get().items[0].is_identified());
}

TEST_F(PlayerActions, AClosedScreensCaptionGivesWayToTheOneBelowIt) {
    files.set(u"btText", testsupport::tagged_from_json(R"({"0": {"40": "Items", "41": "Throw"}})"));
    btText::reset();
    btText::install_text_source();
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Battle().presentation->implement->cockpit_raw->make_drawers(1, 1, {10, 1, 1}, {10, 1, 1}, 1);
    // The caption band's latest line once the presentation has run what was pushed.
    auto shown = [this] {
        for (int i = 0; i < 3; ++i) {
            inputter::state_t step;
            step.running = true;
            step.dt = step.running_dt = 0.1;
            Battle().advancers->sort_if_stale();
            Battle().advancers->for_each(step);
        }
        const auto& queue = Battle().presentation->implement->cockpit_raw->caption_wide->queue;
        return queue.empty() ? std::u16string() : std::u16string(queue.back().second.c_str());
    };
    auto lower = std::make_shared<int>(0);
    auto upper = std::make_shared<int>(1);
    EXPECT_TRUE(view.show_text(40, lower, 0));
    EXPECT_EQ(shown(), u"Items");
    EXPECT_TRUE(view.show_text(41, upper, 0));
    EXPECT_EQ(shown(), u"Throw");
    upper.reset();
    EXPECT_TRUE(view.show_text(0, lower, 0)) << "the lower screen asks again without a caption of its own";
    EXPECT_EQ(shown(), u"Items");
    EXPECT_EQ(view.captions.size(), 1u) << "the closed screen's caption left the stack";

    EXPECT_FALSE(view.show_text(41, nullptr, 1)) << "a reset without an owner shows nothing";
    EXPECT_TRUE(view.captions.empty());
}

TEST_F(PlayerActions, SkillListsAndNamesComeFromThePlayerUnitAsItStands) {
    SetTable(u"btMaster", "master", R"([{"unit_id": 536870913, "skill0": 77, "from0": 1, "to0": 5,
        "skill1": 78, "from1": 4, "to1": 9}])");
    files.set(u"btText",
              testsupport::tagged_from_json(
                  R"({"1": {"570425345": ["Strike", "Strike"]}, "8": {"570425497": "Whirlwind"}})"));
    btText::reset();
    btText::install_text_source();
    main_t& c = Make();
    io_t view(&Battle(), &c);
    EXPECT_TRUE(view.player_skills().empty()) << "no player";
    // The unit fights at level 2 though the party once reached 6: its skills are those of level 2.
    data::sections().pc.edit().set_level(2, 6, 0);
    auto player = AddPlayer(hero_row, 3, 3);
    EXPECT_EQ(view.player_skills(), std::vector<int32_t>{77});

    uint8_t weapon_row[88] = {};
    weapon_row[84] = 0x80;
    const uint8_t plain_row[88] = {};
    EXPECT_EQ(std::u16string(view.coloured_name(0x22000001, weapon_row).c_str()), u"Strike")
        << "no weapon attack: the skill's own name";
    data::status().edit().cache_c = 0x22000099; // the worn weapon's special attack
    EXPECT_EQ(std::u16string(view.coloured_name(0x22000001, weapon_row).c_str()), u"Whirlwind");
    EXPECT_EQ(std::u16string(view.coloured_name(0x22000001, plain_row).c_str()), u"Strike")
        << "a row that does not follow the weapon";
    EXPECT_EQ(std::u16string(view.coloured_name(0x22000001, nullptr).c_str()), u"Strike");
}

TEST_F(PlayerActions, ASummoningSkillTakesItsFourthNameWhileItsValetIsOnTheField) {
    // Three summoning skills (an effect row of kind 75 calling the rat): one with four names, one with
    // three, one whose fourth name is empty; and a skill with four names that summons nothing.
    constexpr int32_t summon = 0x10000060, short_list = 0x10000061, blank = 0x10000062, plain = 0x10000063;
    SetTable(u"btSkill", "skill", R"([
        {"id": 268435552, "kind": 75, "parameters": [536875009, 0, 0]},
        {"id": 268435553, "kind": 75, "parameters": [536875009, 0, 0]},
        {"id": 268435554, "kind": 75, "parameters": [536875009, 0, 0]},
        {"id": 268435555, "kind": 2}])");
    files.set(u"btText", testsupport::tagged_from_json(R"({"1": {
        "268435552": ["Call", "Call Rat", "", "Send Rat Back"],
        "268435553": ["Call", "Call Rat", ""],
        "268435554": ["Call", "Call Rat", "", ""],
        "268435555": ["Bite", "Bite", "", "Bite Again"]}})"));
    btText::reset();
    btText::install_text_source();
    UsePictureFloor({"#######", "#.....#", "#.....#", "#.....#", "#######"});
    main_t& c = Make();
    io_t view(&Battle(), &c);
    auto player = AddPlayer(hero_row, 2, 2);
    auto name = [&view](int32_t id) { return std::u16string(view.coloured_name(id, nullptr).c_str()); };
    EXPECT_EQ(name(summon), u"Call Rat") << "no valet on the field";

    // The skill itself brings the valet: the summoned rat keeps the skill as its key.
    act::action_t record;
    record.state = &Battle();
    logic::fighter_t actor(player);
    const uint8_t* summon_row = (*logic::find_attack_records(summon).first).data();
    logic::exec_request_t request(summon_row, 0, {}, false);
    std::set<int32_t> identified;
    std::unique_ptr<logic::action_t> action =
        logic::make_action(&record, &actor, &identified, &request, summon_row, nullptr);
    auto* hook = dynamic_cast<logic::has_global_before_compute_t*>(action.get());
    ASSERT_NE(hook, nullptr);
    logic::fighters_t fighters{&actor};
    ASSERT_TRUE(hook->before_compute(fighters));
    ASSERT_EQ(fighters.size(), 1u);
    const auto* summoned = dynamic_cast<const unit::valet_unit_t*>(fighters[0]->unit.get());
    ASSERT_NE(summoned, nullptr);
    EXPECT_EQ(summoned->valet_key, summon);
    EXPECT_EQ(name(summon), u"Send Rat Back");
    Battle().units.erase(summoned->id);
    EXPECT_EQ(name(summon), u"Call Rat") << "the summoned valet left the field";

    // A valet keyed to a skill stands on the field: (skill named, valet's key, name).
    struct case_t {
        int32_t skill;
        int32_t key;
        const char16_t* name;
    };
    const case_t cases[] = {
        {summon, summon, u"Send Rat Back"},
        {summon, blank, u"Call Rat"},          // the valet another skill brought
        {plain, plain, u"Bite"},               // the skill summons nothing
        {short_list, short_list, u"Call Rat"}, // no fourth name
        {blank, blank, u"Call Rat"},           // an empty fourth name
    };
    for (const case_t& k : cases) {
        auto valet = AddValet(rat_row, 4, 2);
        valet->valet_key = k.key;
        EXPECT_EQ(name(k.skill), k.name) << std::hex << k.skill << " " << k.key;
        Battle().units.erase(valet->id);
    }
}

TEST_F(PlayerActions, TheGameStateViewAnswersFromTheLiveBattle) {
    EXPECT_EQ(main_t::make_io(), nullptr) << "no running battle";
    main_t& c = Make();
    io_t view(&Battle(), &c);
    EXPECT_TRUE(view.is_battle());
    EXPECT_FALSE(view.has_player());
    auto player = AddPlayer(hero_row, 3, 3);
    EXPECT_TRUE(view.has_player());
    data::status().edit().hp = 0.5;
    EXPECT_EQ(view.player_life().current, 0.0) << "below 1 counts as 0";
    data::status().edit().hp = 12.0;
    EXPECT_EQ(view.player_life().current, 12.0);
    std::vector<int32_t> vars(14, 5);
    data::ivalues() = vars;
    EXPECT_EQ(view.player_gauge().max, 0) << "fewer than 15 variables";
    (void)player;
}

} // namespace

namespace {

TEST_F(PlayerActions, TheNormalAttackLandsOnTheUnitInFront) {
    SetTable(u"btSkill", "skill", R"([
        {"id": 570425345, "skill_word": 570425611, "kind": 2, "parameters": [1, 0, 0], "flag_bytes": [0, 0, 0, 160],
         "unread44": "00000000000000000000803f0000e0400000803f00000000ffffffff000000000000"}])");
    SetTable(u"btMaster", "master",
             R"([{"unit_id": 536870913, "skill0": 570425345, "from0": 1, "to0": 100}])");
    UseDemoRanges();
    UsePictureFloor({"#######", "#.....#", "#.....#", "#######"});
    auto player = AddPlayer(hero_row, 2, 1);
    player->dir = 2;
    auto rat = AddEnemy(rat_row, 3, 1);
    const double before = rat->life();
    ASSERT_GE(before, 1.0);
    main_t& c = Make();
    OpenPhase(c);
    inputter::state_t s = State();
    ASSERT_TRUE(c.on_action_input(s, {3, -1, 0}));
    EXPECT_LT(rat->life(), before) << "the blow took life";
    EXPECT_EQ(c.pointer_mode, main_t::run_attack);
    ASSERT_TRUE(rat->is_alive());

    // Facing a free cell the attack strikes nothing.
    player->dir = 6;
    const double after = rat->life();
    s = State();
    ASSERT_TRUE(c.on_action_input(s, {3, -1, 0}));
    EXPECT_EQ(rat->life(), after);

    // A blow that beats the rat takes it off the floor.
    player->dir = 2;
    rat->set_life(1.0, false);
    s = State();
    ASSERT_TRUE(c.on_action_input(s, {3, -1, 0}));
    EXPECT_FALSE(rat->is_alive());
    EXPECT_EQ(Battle().units.count(rat->id), 0u);
    EXPECT_EQ(data::sections().kill.get().count(rat->row_id()), 1u) << "the defeat was processed";
}

// The player's commands run through the execution engine: the walk through its step, the attack through its
// command run; every command starts with the per-command state reset and the phase's guard clears the
// player controller's command fields.
TEST_F(PlayerActions, EachInputRunsThroughTheEngineAfterThePerCommandStateIsReset) {
    SetTable(u"btSkill", "skill", R"([
        {"id": 570425345, "skill_word": 570425611, "kind": 2, "parameters": [1, 0, 0], "flag_bytes": [0, 0, 0, 160],
         "unread44": "00000000000000000000803f0000e0400000803f00000000ffffffff000000000000"}])");
    SetTable(u"btMaster", "master",
             R"([{"unit_id": 536870913, "skill0": 570425345, "from0": 1, "to0": 100}])");
    UseDemoRanges();
    UsePictureFloor({"#######", "#.....#", "#.....#", "#######"});
    auto player = AddPlayer(hero_row, 2, 1);
    main_t& c = Make();
    OpenPhase(c);
    std::vector<std::string> engine_calls;
    logic::set_engine_call_observer_for_testing([&](const char* call, const unit::unit_t& u) {
        if (&u == player.get())
            engine_calls.push_back(call);
    });
    struct case_t {
        const char* name;
        main_t::action_input_t input;
        std::vector<std::string> calls; // the engine's entries the player's input ran
        uint32_t last_action;           // the player controller's last action afterwards
    };
    const case_t cases[] = {
        {"walk", {1, 2, 0}, {"take_step"}, logic::walk_action_id},
        {"stand", {2, -1, 0}, {}, logic::wait_action_id},
        {"attack", {3, -1, 0}, {"execute_action"}, logic::wait_action_id},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        Settle(c);
        OpenPhase(c);
        data::dung2_t& record = data::dung2();
        const int32_t count_a = record.count_a, count_b = record.count_b;
        record.flag = true;
        record.set_entry(7, 1, 2);
        player->command_places[5] = {1, 2};
        const std::shared_ptr<logic::pc_t> pc = player->get_pc();
        pc->pc_word_c = 0x22000001;
        pc->pc_flag = true;
        engine_calls.clear();
        inputter::state_t s = State();
        ASSERT_TRUE(c.on_action_input(s, k.input));
        EXPECT_EQ(engine_calls, k.calls);
        EXPECT_EQ(record.count_a, count_a + 1);
        EXPECT_EQ(record.count_b, count_b + 1);
        EXPECT_FALSE(record.flag);
        EXPECT_TRUE(record.entries.empty());
        EXPECT_TRUE(player->command_places.empty());
        EXPECT_EQ(pc->pc_id, k.last_action) << "an attack notes no last action of its own";
        EXPECT_EQ(pc->pc_word_c, 0u) << "the guard cleared the command fields";
        EXPECT_EQ(pc->current_record, nullptr);
        EXPECT_FALSE(pc->pc_flag);
    }
    EXPECT_EQ(player->area.low, (stratum::grid_point{3, 1})) << "the walk took its step";
    logic::set_engine_call_observer_for_testing(nullptr);
}

} // namespace

namespace {

// A skill row of the cost bytes and the row flags the tests read.
std::array<uint8_t, 88> SkillRow(int32_t id, int8_t gauge_cost, int8_t limit_cost, uint8_t flags78,
                                 uint8_t flags84) {
    std::array<uint8_t, 88> row{};
    std::memcpy(row.data(), &id, 4);
    row[4] = uint8_t(gauge_cost);
    row[5] = uint8_t(limit_cost);
    row[78] = flags78;
    row[84] = flags84;
    return row;
}

TEST_F(PlayerActions, TheViewsSkillTestChargesBothCostSignsAlikeAndSparesTheNormalAttack) {
    SetTable(u"btMaster", "master",
             R"([{"unit_id": 536870913, "skill0": 570425345, "from0": 1, "to0": 100}])");
    SetTable(u"btSkill", "skill", R"([{"id": 570425345, "kind": 2}])");
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    data::ivalues().assign(20, 0);
    data::ivalues()[14] = 10;
    data::status().edit().mp = 2;
    struct case_t {
        int8_t gauge, limit;
        uint8_t flags78, flags84;
        int32_t id;
        int32_t mp;
        bool can;
    };
    const case_t cases[] = {
        {3, 0, 0, 0, 0x22000002, 2, false},    {-3, 0, 0, 0, 0x22000002, 2, false},
        {3, 0, 0, 0, 0x22000002, 3, true},     {-3, 0, 0, 0, 0x22000002, 3, true},
        {9, 0, 0, 0x80, 0x22000001, 0, true},  // the normal attack ignores its costs
        {9, 0, 0, 0x80, 0x22000002, 0, false}, // another weapon row pays them
        {0, 2, 0x40, 0, 0x22000002, 0, false}, // the limit cost counts only with its flag
        {0, 2, 0, 0, 0x22000002, 0, true},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.gauge) << " " << k.id << " mp " << k.mp);
        data::status().edit().mp = k.mp;
        data::status().edit().tp = 0;
        const auto row = SkillRow(k.id, k.gauge, k.limit, k.flags78, k.flags84);
        EXPECT_EQ(view.can_act(row.data()), k.can);
    }
    EXPECT_FALSE(view.can_act(nullptr));
    (void)player;
}

TEST_F(PlayerActions, TheViewsActionSlotsHandTheirRequestsToTheController) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    inputter::state_t s = State();
    camp::action_context_t context;
    context.input = &s;
    const auto row = SkillRow(0x22000002, 0, 0, 0, 0);
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    bag.items.resize(2);
    bag.items[1].id = 33554433;

    EXPECT_EQ(view.use_skill(row.data(), context), 6);
    EXPECT_EQ(view.use_special(row.data(), 7, context), 6);
    EXPECT_EQ(view.use_listed_item(row.data(), 1, context), 6);
    EXPECT_EQ(view.use_listed_item(row.data(), 2, context), -1) << "an index at the bag's length";
    EXPECT_EQ(view.use_skill(nullptr, context), -1);
    ASSERT_EQ(engine.requests.size(), 3u);
    EXPECT_EQ(engine.requests[0],
              (std::pair<int32_t, int32_t>{0x22000002, logic::exec_request_t::from_holder}));
    EXPECT_EQ(engine.calls[1].direction, 7) << "the target rides in the request";
    EXPECT_EQ(engine.requests[2], (std::pair<int32_t, int32_t>{0x22000002, 1}));
    EXPECT_EQ(c.pointer_mode, main_t::run_request_kind);

    Battle().units.clear();
    EXPECT_EQ(view.use_skill(row.data(), context), -1) << "no player";
    (void)player;
}

} // namespace

namespace {

TEST_F(PlayerActions, ADroppedItemLiesBesideThePlayerAndLeavesTheBag) {
    UsePictureFloor({"#######", "#.....#", "#.....#", "#.....#", "#######"});
    auto player = AddPlayer(hero_row, 3, 2);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    bag.add(data::item_ref_t(info::unit_row(33554433)->data(), 0));
    ASSERT_EQ(bag.size(), 1u);

    EXPECT_FALSE(view.free_cell_for_item(1)) << "past the bag";
    EXPECT_EQ(view.drop_item_at(1, nullptr), -1);
    ASSERT_TRUE(view.free_cell_for_item(0));
    bool flag = true;
    EXPECT_EQ(view.drop_item_at(0, &flag), 2);
    EXPECT_FALSE(flag);
    EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().size(), 0u);
    Battle().lowers.refresh_index();
    const stratum::grid_rect around{{2, 1}, {5, 4}};
    const auto lying = Battle().lowers.collect_in_rect(around);
    ASSERT_EQ(lying.size(), 1u);
    auto* item = dynamic_cast<unit::litem_t*>(lying[0].get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item.id, 33554433);

    // Worn, locked equipment stays in the bag.
    data::item_t ring;
    ring.id = 33554433;
    ring.info = info::unit_row(33554433)->data();
    ring.flags = data::item_flag::unique | data::item_flag::lock;
    ring.owner() = 10;
    data::item_section(data::item_list_id_t::items).edit().items.push_back(ring);
    EXPECT_FALSE(view.item_free_at(0));
    EXPECT_EQ(view.drop_item_at(0, nullptr), -1);
    EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().size(), 1u);
    (void)player;
}

} // namespace

namespace {

TEST_F(PlayerActions, AConsumedBagItemRunsItsOwnSkillRowAsTheListedItemsUse) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    SetTable(u"btSkill", "skill", R"([{"id": 33554433, "cost_bytes": [4, 0], "kind": 3}])");
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    bag.add(data::item_ref_t(info::unit_row(16777218)->data(), 0)); // no skill row
    bag.add(data::item_ref_t(info::unit_row(33554433)->data(), 0));
    ASSERT_EQ(bag.size(), 2u);
    const int32_t tonic_at = bag.items[0].id == 33554433 ? 0 : 1;

    data::set_ivalue(14, 20);
    data::status().get().mp = 10;
    EXPECT_EQ(view.is_consumable(tonic_at), 1);
    EXPECT_TRUE(view.is_consumable_at(tonic_at));
    EXPECT_EQ(view.is_consumable(1 - tonic_at), 0) << "no skill row";
    EXPECT_EQ(view.is_consumable(2), 0) << "past the bag";
    data::status().get().mp = 1;
    EXPECT_EQ(view.is_consumable(tonic_at), -1) << "the costs cannot be paid";

    EXPECT_EQ(view.consume_item_at(1 - tonic_at, 0, nullptr, nullptr), -1);
    EXPECT_TRUE(engine.requests.empty());
    EXPECT_EQ(view.consume_item_at(tonic_at, 0, nullptr, nullptr), 6);
    ASSERT_EQ(engine.requests.size(), 1u);
    EXPECT_EQ(engine.requests[0], (std::pair<int32_t, int32_t>{33554433, tonic_at}));
    EXPECT_EQ(c.pointer_mode, main_t::run_request_kind);
    (void)player;
}

} // namespace

} // namespace btPlayerActions_test
