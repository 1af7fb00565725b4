// The battle's input controller on a bench battle with scripted input and a fake clock: the busy and phase
// tests, the phase events, the key bindings it keeps on the input layer's stacks, the readers of the menu,
// shortcut, command and action inputs, the latches and the radar cycle, and the battle's controller services.
#include "battle/control/btMain.h"

#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/act/state_orders.h"
#include "battle/interface/actor/footer.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/actions/walk_t.h"
#include "battle/unit/ai_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/range_table.h"
#include "battle/logic/valet_turns.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btCampLink.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "platform/win32/time.h"
#include "qlib/SystemTimer.h"
#include "scene/boost.h"
#include "scene/pointer_keeper.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

namespace btMain_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

using battletest::hero_row;
using battletest::rat_row;

class Controller : public battletest::ControllerBench {};

} // namespace

TEST_F(Controller, BusyPrunesOnlyFromTheBackAndWaitsForTheTopProcess) {
    main_t& c = Make();
    auto live = std::make_shared<int>(1);
    c.awaited = {std::make_shared<int>(0), live, std::weak_ptr<int>()};
    EXPECT_TRUE(c.is_busy());
    EXPECT_EQ(c.awaited.size(), 2u) << "the expired front entry stays behind the live one";
    live.reset();
    EXPECT_FALSE(c.is_busy());
    EXPECT_TRUE(c.awaited.empty());

    CProcess top("Top");
    control_state_t& control = Battle().control;
    control.wait_for_top = true;
    control.expected_top = nullptr;
    EXPECT_TRUE(c.is_busy());
    EXPECT_TRUE(control.wait_for_top);
    control.expected_top = &top;
    EXPECT_FALSE(c.is_busy());
    EXPECT_FALSE(control.wait_for_top) << "satisfied, the flag clears";

    control.open_windows = 1;
    EXPECT_TRUE(c.is_busy());
    EXPECT_FALSE(c.can_accept_input());
    control.open_windows = 0;
    EXPECT_TRUE(c.can_accept_input());
    ++Battle().turn.element[6];
    EXPECT_FALSE(c.can_accept_input()) << "not the player's phase";
    EXPECT_TRUE(c.needs_turn_step());
}

TEST_F(Controller, BlockingInputTakesTheLaterTimeAndIgnoresNaN) {
    main_t& c = Make();
    const double now = SystemTimer::now();
    c.block_input_for(std::nan(""));
    EXPECT_EQ(c.blocked_until, 0.0);
    c.block_input_for(1.0);
    EXPECT_DOUBLE_EQ(c.blocked_until, now + 1.0);
    c.block_input_for(0.5);
    EXPECT_DOUBLE_EQ(c.blocked_until, now + 1.0) << "the larger value stays";
    EXPECT_FALSE(c.can_accept_input());
    Advance(1.01);
    EXPECT_TRUE(c.can_accept_input());
    c.blocked_until = std::nan("");
    c.block_input_for(0.25);
    EXPECT_DOUBLE_EQ(c.blocked_until, SystemTimer::now() + 0.25);
}

TEST_F(Controller, OpeningThePhaseResetsItsMembersOnceAfterACursorMove) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    g_settings.cursorAutoMove = 1;
    g_cursor.target = {100, 100};
    c.alt_press = {true, true};
    c.last_action_time = 7.0;
    c.range_view.cell = {4, 4};
    c.pointer_mode = 3;
    const inputter::state_t s = State();
    c.update_phase_flags(s);
    EXPECT_FALSE(c.input_open) << "the cursor move stops first";
    EXPECT_TRUE(c.phase_idle);
    EXPECT_EQ(g_cursor.target.x, -1);
    c.update_phase_flags(s);
    EXPECT_TRUE(c.input_open);
    EXPECT_EQ(c.last_action_time, 0.0);
    EXPECT_EQ(c.alt_press, main_t::press_t{});
    EXPECT_EQ(c.range_view.cell, stratum::unset_point);
    EXPECT_EQ(c.pointer_mode, 0);
    EXPECT_TRUE(c.is_input_open());
    EXPECT_TRUE(c.undecided);
    data::last_result().code = 2;
    c.update_phase_flags(s);
    EXPECT_FALSE(c.undecided);
}

TEST_F(Controller, WithoutAPlayerTheQuestionComesOnceOrTheBattleFinishes) {
    main_t& c = Make();
    const inputter::state_t s = State();
    c.check_phase_events(s);
    EXPECT_FALSE(c.first_idle);
    ASSERT_EQ(c.awaited.size(), 1u) << "the yes/no box is awaited";
    EXPECT_FALSE(c.awaited[0].expired());
    c.check_phase_events(s);
    EXPECT_EQ(c.awaited.size(), 1u) << "asked once";
    EXPECT_NE(c.owner, nullptr);

    // With finish-soon set the controller leaves at once without a box.
    controller.reset();
    Battle().owned->release_all();
    Battle().finish_asap = true;
    std::weak_ptr<main_t> weak = pre_shared::make_pre_shared<main_t>(&Battle(), 0, &phase);
    ASSERT_FALSE(weak.expired()) << "the battle's owner list keeps it";
    weak.lock()->check_phase_events(s);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Controller, TheWinEventWaitsForAnOpeningOrAFlaggedUnit) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    const inputter::state_t s = State();
    int32_t& win = Battle().general.win_event;
    c.check_phase_events(s);
    ASSERT_TRUE(c.input_open);
    win = 1;
    c.check_phase_events(s);
    EXPECT_EQ(win, 1) << "1 fires only in the check in which the phase opens";

    auto rat = AddUnit(rat_row, 6, 6, 0x100);
    rat->flag_byte = 0x02;
    win = 2;
    c.check_phase_events(s);
    EXPECT_EQ(win, 1) << "a flagged unit holds it back";
    EXPECT_FALSE(c.is_busy());

    rat->flag_byte = 0;
    win = 2;
    c.check_phase_events(s);
    EXPECT_EQ(win, 0) << "above 1 fires while the phase is open";
    EXPECT_TRUE(c.is_busy()) << "the wait before the event";
    EXPECT_FALSE(c.input_open);
}

TEST_F(Controller, AWinCounterOfOneFiresWhenThePhaseOpens) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    Battle().general.win_event = 1;
    c.check_phase_events(State());
    EXPECT_EQ(Battle().general.win_event, 0);
}

TEST_F(Controller, KeyBindingsAreKeptOnTheStacksWhileOnTopAndRemovedExactly) {
    const size_t boost = core::boost_bindings.size(), dirs = input_info::direction_key_bindings.size(),
                 diags = input_info::diagonal_key_bindings.size();
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    c.input(State());
    ASSERT_EQ(core::boost_bindings.size(), boost + 1);
    EXPECT_EQ(core::boost_bindings.back().key, uint32_t(VK_LCONTROL));
    EXPECT_EQ(core::boost_bindings.back().pad_button, 2u);
    ASSERT_EQ(input_info::direction_key_bindings.size(), dirs + 1);
    EXPECT_EQ((*input_info::direction_key_bindings.back())[1], uint32_t(VK_UP));
    EXPECT_EQ(input_info::diagonal_key_bindings.size(), diags + 1);
    c.input(State());
    EXPECT_EQ(core::boost_bindings.size(), boost + 1) << "pushed once";

    inputter::state_t below = State();
    below.on_top = false;
    c.input(below);
    EXPECT_EQ(core::boost_bindings.size(), boost);
    c.input(State());
    EXPECT_EQ(core::boost_bindings.size(), boost + 1);
    controller.reset();
    Battle().owned->release_all();
    EXPECT_EQ(core::boost_bindings.size(), boost);
    EXPECT_EQ(input_info::direction_key_bindings.size(), dirs);
    EXPECT_EQ(input_info::diagonal_key_bindings.size(), diags);
}

TEST_F(Controller, TheMenuOpensOnARightClickReleasedInsideTheScreen) {
    main_t& c = Make();
    const inputter::state_t s = State();
    struct Case {
        bool inside;
        int32_t expected;
    };
    for (const Case& k : {Case{true, 1}, Case{false, 0}}) {
        c.right_armed = false;
        c.cursor->inside = k.inside;
        Mouse(1, true);
        EXPECT_EQ(c.read_menu_key(s, true).value, 0);
        NextFrame();
        Mouse(1, false);
        EXPECT_EQ(c.read_menu_key(s, true).value, k.expected) << "inside " << k.inside;
        NextFrame();
        EXPECT_EQ(c.read_menu_key(s, true).value, 0) << "once";
    }
    // Escape forces the menu binding; the modifier makes it no press.
    Key(VK_ESCAPE, true);
    EXPECT_EQ(c.read_menu_key(s, true).value, 1);
    NextFrame();
    Key(VK_ESCAPE, false);
    NextFrame();
    Key(VK_ESCAPE, true);
    c.modifier_held = true;
    EXPECT_EQ(c.read_menu_key(s, true), main_t::key_read_t{});
}

TEST_F(Controller, ShortcutsFromDigitsAndThePadModifiers) {
    main_t& c = Make();
    const inputter::state_t s = State();
    Key('3', true);
    EXPECT_EQ(c.read_shortcut_key(s, true).value, 3);
    NextFrame();
    Key('3', false);
    Key('0', true);
    EXPECT_EQ(c.read_shortcut_key(s, true).value, 10);
    NextFrame();
    struct Case {
        uint32_t flags;
        int button;
        int32_t expected;
    };
    const Case cases[] = {{1, 0, 1},  {1, 3, 4},  {1, 5, 5}, {2, 0, 6},
                          {2, 5, 10}, {2, 4, 10}, {3, 5, 0}, {0, 0, 0}};
    for (const Case& k : cases) {
        PadFlags(k.flags);
        Pad(k.button, true);
        EXPECT_EQ(c.read_shortcut_key(s, true), (main_t::key_read_t{k.expected, false}))
            << "flags " << k.flags << " button " << k.button;
        Pad(k.button, false);
        NextFrame();
    }
}

TEST_F(Controller, CommandKeysGiveTheirCommandIds) {
    main_t& c = Make();
    const inputter::state_t s = State();
    data::KEYCFG::instance().action_14 = data::KEYCFG::overlapable_t::of('K', -1);
    data::KEYCFG::instance().rebuild_overlaps();
    const std::pair<BYTE, int32_t> cases[] = {
        {VK_INSERT, 0x10000050}, {VK_DELETE, 0x10000051}, {'K', 0x10000052}};
    for (const auto& [vk, id] : cases) {
        Key(vk, true);
        EXPECT_EQ(c.read_command_key(s, true).value, id);
        NextFrame();
        Key(vk, false);
        NextFrame();
    }
    EXPECT_EQ(c.read_command_key(s, true).value, 0);
}

TEST_F(Controller, AnActPressStandsOrAttacksByTheStayBindings) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    OpenPhase(c);
    const inputter::state_t s = State();
    Key(VK_RETURN, true);
    EXPECT_EQ(c.read_action_input(s).kind, 3) << "the act binding alone attacks";
    Key(VK_SPACE, true);
    EXPECT_EQ(c.read_action_input(s), (main_t::action_input_t{2, -1, 0})) << "with the stay modifier: stand";
    // With a key on the stay binding the keyboard no longer stands through the stay modifier.
    data::KEYCFG::instance().action_4 = data::KEYCFG::overlapable_t::of('S', -1);
    EXPECT_EQ(c.read_action_input(s).kind, 3);
    Key(VK_RETURN, false);
    Key(VK_SPACE, false);
    Key('S', true);
    EXPECT_EQ(c.read_action_input(s).kind, 2) << "the stay binding alone stands";
}

TEST_F(Controller, AHeldDirectionTowardAnOccupiedCellStandsFacingIt) {
    auto hero = AddPlayer(hero_row, 3, 3);
    auto rat = AddUnit(rat_row, 4, 3, 0x100); // east of the player
    rat->flag_byte = 0x01;
    main_t& c = Make();
    OpenPhase(c);
    const inputter::state_t s = State();
    summary.keyboard.event = 2;
    summary.keyboard.direction8 = 2;
    EXPECT_EQ(c.read_action_input(s).kind, 0) << "the repeat is armed, not yet due";
    Advance(0.2);
    EXPECT_EQ(c.read_action_input(s), (main_t::action_input_t{2, 2, 1}));
    // Toward a free cell the player steps.
    summary.keyboard.direction8 = 4;
    battle_globals().repeat = {};
    c.read_action_input(s);
    Advance(0.2);
    EXPECT_EQ(c.read_action_input(s), (main_t::action_input_t{1, 4, 0}));
    (void)hero;
}

TEST_F(Controller, ALatchedPressIsReplayedWithinThreeTenthsOfASecond) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    const inputter::state_t s = State();
    for (const auto& [age, expected] : {std::pair{0.29, 3}, std::pair{0.31, 0}}) {
        c.input_open = false;
        c.act_latch = {SystemTimer::now(), 1, 0};
        Advance(age);
        OpenPhase(c);
        EXPECT_EQ(c.read_action_input(s).kind, expected) << "after " << age;
        EXPECT_EQ(c.read_action_input(s).kind, 0) << "taken once";
    }
}

TEST_F(Controller, TheRadarCyclesThroughItsModes) {
    AddPlayer(hero_row, 3, 3);
    struct Case {
        std::vector<int32_t> variables;
        BYTE key;
        int32_t expected;
    };
    const Case cases[] = {{{0, 0, 0}, VK_END, 3},
                          {{0, 0, 0}, VK_HOME, 1},
                          {{0, 0, 0, 0, 0, 1}, VK_END, 2},
                          {{0, 0, 0, 0, 0, 3}, VK_END, 1},
                          {{0, 0, 0, 0, 0, 7}, VK_END, 7}};
    for (const Case& k : cases) {
        SetVariables(k.variables);
        main_t& c = Make();
        c.input(State());
        ASSERT_TRUE(c.input_open);
        NextFrame();
        Key(k.key, true);
        c.input(State());
        EXPECT_EQ(data::ivalue_at(5), k.expected) << "key " << int(k.key);
        Key(k.key, false);
        NextFrame();
        controller.reset();
        Battle().owned->release_all();
    }
}

TEST_F(Controller, AResultEndsTheControllerDuringItsOwnStep) {
    AddPlayer(hero_row, 3, 3);
    std::weak_ptr<main_t> weak = pre_shared::make_pre_shared<main_t>(&Battle(), 0, &phase);
    phase = current_phase(Battle());
    weak.lock()->input(State());
    ASSERT_FALSE(weak.expired());
    data::last_result().code = 1;
    weak.lock()->input(State());
    EXPECT_TRUE(weak.expired()) << "the step finished on its own reference, then the controller went";
}

TEST_F(Controller, TheBattlesControllerServices) {
    system_t& b = Battle();
    EXPECT_FALSE(b.has_subject());
    auto rat = AddUnit(rat_row, 6, 6, 0x100);
    b.control.subject = rat;
    EXPECT_TRUE(b.has_subject());
    b.control.subject.reset();
    AddPlayer(hero_row, 3, 3);
    EXPECT_TRUE(b.has_subject());

    EXPECT_FALSE(b.is_walking());
    main_t& c = Make();
    b.player_controller = controller;
    EXPECT_FALSE(b.is_walking());
    c.walk = std::make_unique<main_t::walk_t>();
    EXPECT_TRUE(b.is_walking());
    EXPECT_TRUE(b.player_ready());

    b.setup_token = std::make_shared<int32_t>(0);
    const uint64_t serial = logic::action_serial();
    b.begin_first_turn();
    EXPECT_EQ(b.setup_token, nullptr);
    EXPECT_EQ(logic::action_serial(), serial + 1);
    EXPECT_TRUE(b.control.started);
    b.control.started = false;
    b.begin_first_turn();
    EXPECT_TRUE(b.control.started);
    EXPECT_EQ(logic::action_serial(), serial + 1) << "a second call only marks the battle started";
}

TEST_F(Controller, TheFirstTurnsRefreshOfTheTurnStateIsShownAtOnce) {
    system_t& b = Battle();
    auto hero = AddPlayer(hero_row, 3, 4);
    std::vector<std::array<int32_t, 4>> asked;
    logic::set_valet_turns_refresher_for_testing(
        [&](battle_state_t&, int32_t cell, int32_t x, int32_t y, int32_t z) {
            asked.push_back({cell, x, y, z});
            act::order_list_t orders;
            orders.push_back(std::make_shared<act::log_t>());
            return orders;
        });
    b.setup_token = std::make_shared<int32_t>(0);
    b.begin_first_turn();
    logic::set_valet_turns_refresher_for_testing(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::array<int32_t, 4>{stratum::cell_index({3, 4}), -1, 1, 0}));
    EXPECT_TRUE(b.presentation->driver()->detail->empty()) << "driven until everything has played";

    // Without a first-turn token nothing is asked again.
    b.begin_first_turn();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(b.control.started);
    (void)hero;
}

TEST_F(Controller, TheAlternateBindingTurnsTowardTheNearestOfEightTargets) {
    // The normal attack reaches the eight neighbours whatever the direction, so every direction finds the
    // first enemy of the unit map; the nearest to the cell one step that way wins.
    files.set(u"btRange",
              testsupport::tagged_from_json(
                  R"({"570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}})"));
    logic::rangeinf_t::reset_table();
    stratum::clear_grid_size();
    UsePictureFloor({"#####", "#111#", "#111#", "#111#", "#####"});
    auto hero = AddPlayer(hero_row, 2, 2);
    hero->dir = 0;
    AddEnemy(rat_row, 3, 3);
    main_t& c = Make();
    OpenPhase(c);
    c.alt_press = {true, false};
    EXPECT_EQ(c.read_turn_direction(State()), (main_t::turn_read_t{3, false}));
    EXPECT_EQ(c.alt_press, main_t::press_t{}) << "taken";
    // Without the press nothing turns.
    EXPECT_EQ(c.read_turn_direction(State()).direction, -1);
    logic::rangeinf_t::reset_table();
}

TEST_F(Controller, PressesAreNotLatchedWhileBusyAndLatchedOnesAreCleared) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    c.block_input_for(5.0); // input not open yet: presses are latched for later
    NextFrame();
    Key(VK_RETURN, true);
    c.input(State());
    EXPECT_TRUE(c.latched);
    EXPECT_EQ(c.act_latch.value, 1);
    auto box = std::make_shared<int>(0);
    c.awaited.push_back(box);
    c.input(State());
    EXPECT_FALSE(c.latched);
    EXPECT_EQ(c.act_latch.value, 0);
    EXPECT_EQ(c.cell_latch.value, -1);
}

TEST_F(Controller, HandOverRequestsAreServedSmallestKeyFirstOnePerFrame) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    static const uint8_t skill_row[88] = {};
    auto request = [](int64_t key, const uint8_t* skill) {
        auto r = std::make_unique<player_request_t>();
        r->key = key;
        r->skill = skill;
        return r;
    };
    auto& heap = Battle().control.request_heap;
    heap.push_back(request(5, skill_row));
    heap.push_back(nullptr); // counts as key 0 and is dropped
    heap.push_back(request(2, skill_row));
    heap.push_back(request(1, nullptr)); // no skill: dropped
    c.input(State());
    ASSERT_EQ(heap.size(), 1u);
    EXPECT_EQ(heap[0]->key, 5);
    ASSERT_TRUE(PlayOut(c)) << "the first request's presentation ends";
    c.input(State());
    EXPECT_TRUE(heap.empty());
}

TEST_F(Controller, AWalkMovesItsUnitsAndRecordsOnlyChangedCells) {
    auto hero = AddPlayer(hero_row, 3, 3);
    auto rat = AddUnit(rat_row, 6, 6, 0x100);
    main_t& c = Make();
    c.walk = std::make_unique<main_t::walk_t>();
    c.walk->steps_left = 2;
    c.walk->last_x = 2;
    c.walk->last_y = 3;
    c.walk->places[rat->id] = {6, 5};
    c.walk->places[hero->id] = {3, 3};
    c.input(State());
    EXPECT_EQ(rat->area.low, (stratum::grid_point{6, 5}));
    EXPECT_EQ(rat->dir, 0) << "toward smaller y";
    EXPECT_EQ(hero->dir, -1) << "the same cell gives no direction";
    ASSERT_EQ(c.trail.size(), 1u);
    EXPECT_EQ(c.trail[0].rect, hero->area);
    ASSERT_NE(c.walk, nullptr);
    EXPECT_EQ(c.walk->steps_left, 1);
    c.input(State());
    EXPECT_EQ(c.trail.size(), 1u) << "the player's cell did not change";
    c.input(State());
    EXPECT_EQ(c.walk, nullptr) << "used up";
}

TEST_F(Controller, TurningWhileTheModifierIsHeldUsesItsSharedKey) {
    auto hero = AddPlayer(hero_row, 3, 3);
    hero->dir = 0;
    data::KEYCFG& keys = data::KEYCFG::instance();
    keys.action_6 = data::KEYCFG::overlapable_t::of(VK_SPACE, -1); // shares Space with the menu binding
    keys.rebuild_overlaps();
    ASSERT_FALSE(keys.action_6.keyboard_overlaps.empty());
    main_t& c = Make();
    c.input(State());
    ASSERT_TRUE(c.input_open);
    NextFrame();
    Key(VK_SPACE, true);
    summary.keyboard.event = 2;
    summary.keyboard.direction8 = 2;
    c.input(State());
    EXPECT_TRUE(c.modifier_held);
    EXPECT_EQ(hero->dir, 2);
    EXPECT_EQ(keys.action_6.keyboard_overlaps[0]->state, 2) << "its release fires nothing";
}

TEST_F(Controller, WhileTheShowBindingIsHeldOnlyDiagonalsTurn) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    OpenPhase(c);
    c.modifier_held = true;
    c.show_held = true;
    summary.keyboard.event = 2;
    for (const auto& [direction, expected] : {std::pair{2, -1}, std::pair{3, 3}}) {
        summary.keyboard.direction8 = direction;
        EXPECT_EQ(c.read_turn_direction(State()).direction, expected) << direction;
    }
}

TEST_F(Controller, TheUnitsFootersShowWhileTheShowOrTheModifierBindingIsHeld) {
    const int32_t saved = g_settings.btlTextVisible;
    g_settings.btlTextVisible = 0;
    UsePictureFloor({"#####", "#111#", "#111#", "#111#", "#####"});
    Battle().field_view->floor = stratum::shared_floor();
    AddPlayer(hero_row, 2, 2);
    main_t& c = Make();
    c.input(State());
    ASSERT_TRUE(c.input_open);
    Interface::footer_t::input_t footers;
    struct held_case_t {
        BYTE key;
        bool shown;
    };
    // Shift is the show binding, Tab the modifier, Home a binding that shows nothing.
    const held_case_t cases[] = {{VK_LSHIFT, true}, {VK_TAB, true}, {VK_HOME, false}};
    for (const held_case_t& h : cases) {
        NextFrame();
        Key(h.key, true);
        c.input(State());
        footers.input(State());
        EXPECT_EQ(footers.show, h.shown) << int(h.key);
        NextFrame();
        Key(h.key, false);
        c.input(State());
        footers.input(State());
        EXPECT_FALSE(footers.show) << int(h.key) << ": released, hidden at the next input";
    }
    Battle().field_view->floor.reset();
    g_settings.btlTextVisible = saved;
}

TEST_F(Controller, TheAssistMarksTheAttackCellsTowardAFacedEnemy) {
    files.set(u"btRange",
              testsupport::tagged_from_json(
                  R"({"570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}})"));
    logic::rangeinf_t::reset_table();
    stratum::clear_grid_size();
    UsePictureFloor({"#####", "#111#", "#111#", "#111#", "#####"});
    Battle().field_view->floor = stratum::shared_floor();
    auto hero = AddPlayer(hero_row, 2, 2);
    hero->dir = 3;
    AddEnemy(rat_row, 3, 3);
    main_t::assist_t assist;
    assist.step(Battle(), false);
    EXPECT_GT(assist.time, 0.0) << "the first step only starts the clock";
    EXPECT_EQ(assist.marker, nullptr);
    assist.step(Battle(), false);
    EXPECT_EQ(assist.facing, 3);
    EXPECT_NE(assist.marker, nullptr);
    assist.step(Battle(), true);
    EXPECT_EQ(assist.time, 0.0);
    EXPECT_EQ(assist.marker, nullptr);
    Battle().field_view->floor.reset();
    logic::rangeinf_t::reset_table();
}

TEST_F(Controller, ADashLeavesItsCellsOnTheControllersTrail) {
    UsePictureFloor({"#######", "#11111#", "#######"});
    auto player = AddPlayer(hero_row, 1, 1);
    player->dir = 2;
    main_t& c = Make();
    std::array<uint8_t, 88> row{};
    const int32_t kind = 20, steps = 2;
    std::memcpy(row.data() + 28, &kind, 4);
    std::memcpy(row.data() + 32, &steps, 4);
    logic::fighter_t actor(player);
    std::set<int32_t> identified;
    auto dash = logic::make_action(nullptr, &actor, &identified, nullptr, row.data(), nullptr);
    logic::fighters_t none;
    dynamic_cast<logic::has_global_before_compute_t&>(*dash).before_compute(none);
    EXPECT_EQ(player->area.low, (stratum::grid_point{3, 1}));
    ASSERT_EQ(c.trail.size(), 2u);
    EXPECT_EQ(c.trail[0], (main_t::trail_t{{{2, 1}, {3, 2}}, 0}));
    EXPECT_EQ(c.trail[1], (main_t::trail_t{{{3, 1}, {4, 2}}, 0}));
    logic::set_dash_trail_sink(nullptr);
}

TEST_F(Controller, ALostValetsReplacementJoinsAtTheNextFrame) {
    // Valets 0x20000002 and 0x20000003 in list 900 (weights 1 and 3); the lent condition 0x2400002B.
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 536870914, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "unit_flags": 4},
        {"id": 536870915, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "unit_flags": 4}])");
    SetTable(u"btCondition", "condition", R"([{"id": 603979819}])");
    SetTable(u"btPassive", "passive", R"([{"source_id": 603979819, "passive_id": 1, "kind": 900}])");
    files.set(u"btParam", testsupport::tagged_from_json(
                              R"({"900": {"deliverable": [{"1": 536870914, "3": 536870915}]}})"));
    data::drop_btparam_store();
    std::vector<logic::valet_spawn_request_t> requests;
    logic::set_valet_maker_for_testing(
        {[](battle_state_t&, int32_t) { return true; },
         [&](battle_state_t&, const logic::valet_spawn_request_t& r) -> std::shared_ptr<unit::unit_t> {
             requests.push_back(r);
             return AddUnit(r.unit_id, r.cell->x, r.cell->y, 0x02);
         }});
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    // The pick per state of the valet generator; the state moves one step whatever is drawn.
    struct Case {
        uint32_t seed;
        int32_t picked;
    };
    // The draw is one canonical value from two outputs of a copy, scaled by the total 4: at most 1 picks the
    // first entry.
    const Case cases[] = {{0x55AA55AAu, 536870915},
                          {0x00000001u, 536870914},
                          {0x12345678u, 536870914},
                          {0x0BADF00Du, 536870915}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seed);
        requests.clear();
        Xorshift::xorshift_t<32>& stream = data::dungeon().edit().seed[logic::valet_seed];
        stream.x = k.seed;
        Xorshift::xorshift_t<32> stepped = stream;
        stepped.next();
        data::dungeon().edit().block =
            std::make_unique<std::array<int32_t, 8>>(std::array<int32_t, 8>{5, 4, 2, 3, 3, 40, 900, 0});
        c.input(State());
        EXPECT_FALSE(data::dungeon().get().block) << "taken";
        EXPECT_EQ(data::dungeon().get().seed[logic::valet_seed].x, stepped.x);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].unit_id, k.picked);
        ASSERT_TRUE(requests[0].cell);
        EXPECT_EQ(*requests[0].cell, (stratum::grid_point{5, 4}));
        std::shared_ptr<unit::unit_t> joined;
        for (const auto& [id, u] : Battle().units)
            if (u && u->row_id() == k.picked)
                joined = u;
        ASSERT_TRUE(joined);
        EXPECT_TRUE(joined->has_condition(0x2400002B)) << "lent for good";
        EXPECT_EQ(data::peek_valet(k.picked)->level.experience, 40);
        c.input(State());
        EXPECT_EQ(requests.size(), 1u) << "once";
        Battle().units.erase(joined->id);
    }
    logic::set_valet_maker_for_testing({});

    // Without a maker of its own the battle calls the valet itself onto the remembered cell and registers it.
    data::dungeon().edit().block =
        std::make_unique<std::array<int32_t, 8>>(std::array<int32_t, 8>{5, 4, 2, 3, 3, 40, 900, 0});
    c.input(State());
    EXPECT_FALSE(data::dungeon().get().block);
    std::shared_ptr<unit::valet_unit_t> called;
    for (const auto& [id, u] : Battle().units)
        if (auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(u))
            called = valet;
    ASSERT_TRUE(called);
    EXPECT_EQ(called->area.low, (stratum::grid_point{5, 4}));
    EXPECT_TRUE(called->has_condition(0x2400002B));
    EXPECT_TRUE(Battle().object_keys.count(called->id)) << "registered";
    data::drop_btparam_store();
}

TEST_F(Controller, APresenceRefreshShowsHiddenUnitsOutOfContactAndEndsTheFrame) {
    SetTable(u"btPassive", "passive",
             R"([{"source_id": 536875009, "passive_id": 1, "kind": 91, "target": 3}])");
    Battle().turn.element[1] = 5;
    AddPlayer(hero_row, 0, 0);
    auto shade = AddEnemy(rat_row, 8, 6);
    ASSERT_TRUE(shade->tracked);
    shade->watch_presence();
    shade->presence_cell = std::make_shared<int32_t>(0);
    shade->get_ai()->hidden = true;
    const std::weak_ptr<int32_t> cell = shade->presence_cell;
    main_t& c = Make();

    // Without the battle's request nothing is looked at, and the frame goes on to the player-phase events.
    Battle().control.events = {7};
    c.input(State());
    EXPECT_TRUE(shade->is_hidden());
    EXPECT_TRUE(Battle().control.events.empty());

    Battle().control.presence_refresh = true;
    Battle().control.events = {7};
    c.input(State());
    EXPECT_FALSE(Battle().control.presence_refresh);
    EXPECT_FALSE(shade->is_hidden()) << "out of contact: shown";
    EXPECT_FALSE(shade->presence_cell);
    EXPECT_EQ(Battle().control.events, std::vector<int32_t>{7}) << "the frame ended with the orders";
    inputter::state_t step;
    step.running = step.accepts_input = true;
    step.dt = step.running_dt = 0.1;
    for (int i = 0; i < 8 && !cell.expired(); ++i) {
        Battle().advancers->sort_if_stale();
        Battle().advancers->for_each(step);
    }
    EXPECT_TRUE(cell.expired()) << "let go once the shown orders have played";
    c.input(State());
    EXPECT_TRUE(Battle().control.events.empty()) << "the next frame goes on";
}

TEST_F(Controller, AfterAPassedTurnThePresenceIsLookedAtWhenThePlayersInputOpens) {
    SetTable(u"btPassive", "passive",
             R"([{"source_id": 536875009, "passive_id": 1, "kind": 91, "target": 3}])");
    Battle().turn.element[1] = 5;
    auto hero = AddPlayer(hero_row, 0, 0);
    // The sub-phase of the player's turn, whether the player passed a turn to the others, and whether a
    // hidden enemy out of contact shows.
    struct Case {
        const char* what;
        uint32_t sub_phase;
        bool passed;
        bool shown;
    };
    const Case cases[] = {
        {"a passed turn, the player's input opens in sub-phase 1", 1, true, true},
        {"a passed turn, another sub-phase: the flag goes unused", 0, true, false},
        {"no passed turn", 1, false, false},
    };
    int32_t x = 8;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto shade = AddEnemy(rat_row, x++, 6);
        shade->watch_presence();
        shade->presence_cell = std::make_shared<int32_t>(0);
        shade->get_ai()->hidden = true;
        Battle().turn.element[6] = k.sub_phase;
        main_t& c = Make();
        Battle().turn.further = false;
        if (k.passed) {
            const main_t::phase_pair_t players = current_phase(Battle());
            c.run_npc_turn(*hero, 0);
            EXPECT_TRUE(Battle().turn.further) << "the turn record's flag";
            // The phase pair is the player's again.
            Battle().turn.element[5] = players[0];
            Battle().turn.element[6] = players[1];
        }
        // What was shown before has played.
        Battle().presentation->driver()->drive(10.0);
        Battle().presentation->driver2()->drive(10.0);
        Advance(1.0);
        c.input(State());
        ASSERT_TRUE(c.input_open);
        EXPECT_FALSE(Battle().turn.further) << "cleared once the input opened";
        EXPECT_EQ(shade->is_hidden(), !k.shown);
        EXPECT_EQ(!shade->presence_cell, k.shown);
        Battle().units.erase(shade->id);
    }
}

TEST_F(Controller, TheArrivalLinesAreSpokenOnceWhenThePhaseFirstOpens) {
    // The hero and the rat carry the speaking mark; only units whose speaking flag is set speak in a battle
    // of kind 3.
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "flags70": 32},
        {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "flags70": 32}])");
    data::status().edit().hp = 20.0;
    ASSERT_TRUE(Battle().stage_record);
    auto hero = AddPlayer(hero_row, 3, 3);
    auto rat = AddUnit(rat_row, 6, 6, 0x100);
    auto quiet = AddUnit(rat_row, 7, 6, 0x100);
    rat->flag_byte = 0x02;
    main_t& c = Make();
    auto lines = [&] {
        std::vector<std::pair<int, int>> out;
        for (const sound::voice_t& v : c.take_arrival_lines())
            out.push_back({v.id, v.kind});
        return out;
    };
    using Voices = std::vector<std::pair<int, int>>;
    const Voices hero_line{{uint16_t(hero_row), 1}}, rat_line{{uint16_t(rat_row), 1}};

    // Other battles: the player's line, once per dungeon.
    EXPECT_EQ(lines(), hero_line);
    EXPECT_EQ(lines(), Voices{});
    // Kind 3: the speaking units, once per floor serial.
    (*Battle().stage_record)[0] = 3 << 16;
    (*Battle().stage_record)[1] = 41;
    EXPECT_EQ(lines(), rat_line);
    EXPECT_EQ(lines(), Voices{});
    EXPECT_EQ(logic::remembered_arrival_value(), 41);
    (*Battle().stage_record)[1] = 42;
    EXPECT_EQ(lines(), rat_line);

    // The opening of the phase takes them once per battle.
    (*Battle().stage_record)[1] = 43;
    ASSERT_TRUE(Battle().control.arrival_pending);
    OpenPhase(c);
    EXPECT_FALSE(Battle().control.arrival_pending);
    EXPECT_EQ(logic::remembered_arrival_value(), 43);
    (void)quiet;
}

// A camp link whose menu lives as long as the test holds it.
class MenuLink : public camp_link_t {
  public:
    std::weak_ptr<void> open_camp_menu(const std::shared_ptr<camp::io_t>& view, int32_t kind,
                                       int32_t argument) override {
        (void)view;
        asked.push_back({kind, argument});
        return menu;
    }
    std::shared_ptr<void> menu = std::make_shared<int>(0);
    std::vector<std::pair<int32_t, int32_t>> asked;
};

TEST_F(Controller, TheMenuKeyForgetsAnArmedRightButtonWhetherOrNotTheMenuOpens) {
    AddPlayer(hero_row, 3, 3);
    MenuLink link;
    set_camp_link(&link);
    main_t& c = Make();
    OpenPhase(c);
    inputter::state_t s = State();
    c.right_armed = true;
    EXPECT_TRUE(c.on_menu_key(s));
    EXPECT_FALSE(c.right_armed);
    ASSERT_EQ(link.asked.size(), 1u);
    EXPECT_EQ(link.asked[0], (std::pair<int32_t, int32_t>{1, 0}));
    EXPECT_EQ(c.awaited.size(), 1u) << "the battle waits while the menu lives";
    EXPECT_TRUE(c.swallow_next);
    EXPECT_FALSE(s.fresh_input);

    link.menu.reset();
    c.awaited.clear();
    c.right_armed = true;
    s = State();
    EXPECT_FALSE(c.on_menu_key(s)) << "no menu opened";
    EXPECT_FALSE(c.right_armed);
    EXPECT_TRUE(c.awaited.empty());
    set_camp_link(nullptr);
}

} // namespace btMain_test
